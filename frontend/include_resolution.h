// "CALL file" statements: where they stand in a line, which file they name, and the name of
// the procedure an included file becomes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vesk {

inline constexpr std::u16string_view kScriptExtension = u".VSK";

// A "CALL " in a normalised line.
struct IncludeCall {
  std::size_t fileStart = 0;           // index after "CALL "
  std::u16string filePart;             // up to the first ";" outside double quotes
  std::optional<std::u16string> rest;  // what followed that ";"
};

std::optional<IncludeCall> FindIncludeCall(std::u16string_view line);

// The file a file part names and the arguments that follow the name.
struct IncludeTarget {
  std::u16string path;       // full path, upper case
  std::u16string arguments;  // "(1, 2)" of «CALL SUB(1, 2)», or empty
};

// ".VSK" is added when the name holds none; a relative name is taken in the current
// directory; "/" becomes "\".
IncludeTarget ResolveIncludeTarget(std::u16string_view filePart, platform::FileSystem& files);

// The included file's path with the parentheses of its folder part made full-width, so that
// the first "(" of a call always opens the argument list.
std::u16string IncludeProcedureName(std::u16string_view path);

}  // namespace vesk
