// The encode launch mode: a script file written again in the VSK05 form.
#pragma once

#include <string>
#include <string_view>

#include "frontend/shell_error_sink.h"
#include "platform/host.h"

namespace vesk {

// The path with the extension of its file name replaced (or added when it has none).
std::u16string ChangeFileExtension(std::u16string_view path, std::u16string_view extension);

struct EncodePaths {
  std::u16string input;   // the script with the extension ".VSK"
  std::u16string output;  // the output path with ".VSK", or the input when none is given
};

EncodePaths EncodeModePaths(std::u16string_view specification, std::u16string_view outputPath);

// Reads the input and writes it in the VSK05 form (UTF-16) to the output. When both are the
// same file, the plain input is first kept beside it with the extension ".ORG"; a script that
// is scrambled already is left as it is. False after an error was reported.
bool EncodeScriptFile(platform::Host& host, const EncodePaths& paths, ShellErrorSink& errors,
                      int startDigit);

}  // namespace vesk
