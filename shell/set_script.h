// Resolving a script specification (path and parameters) to the script Play runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vesk::shell {

struct ScriptSelection {
  std::u16string path;                     // the current script file
  std::u16string folder;                   // its folder, the current directory while it runs
  std::vector<std::u16string> parameters;  // PARAM_STR of __MAIN__
  int runCount = 0;                        // 0 or less runs once
};

struct ScriptSpecification {
  std::u16string_view text;
  // From the command line: parameters are cut at CR and relative paths are taken in the
  // current directory; otherwise at blanks outside quotes, relative to the program folder.
  bool fromCommandLine = true;
};

// The script text with ".VSK" given to its path when the path has no such extension.
std::u16string WithScriptExtension(std::u16string_view specification, bool fromCommandLine);

// nullopt when the file does not exist; *missingPath then holds the path that was tried.
std::optional<ScriptSelection> ResolveScript(const ScriptSpecification& specification,
                                             std::u16string_view programFolder,
                                             platform::FileSystem& files,
                                             std::u16string* missingPath);

}  // namespace vesk::shell
