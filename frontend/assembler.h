// Source assembly: the script file (and later the files it includes) read, normalised and
// wrapped into one list of lines for the compiler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace vesk {

// Errors found before a script exists (missing files, misplaced FEND) go to the shell.
class ShellErrorSink {
public:
  virtual ~ShellErrorSink() = default;
  virtual void ReportShellError(std::u16string_view message) = 0;
};

// Modification time of each assembled file, in assembly order, kept across plays.
struct SourceSlots {
  std::vector<std::int64_t> times;
};

struct AssemblyResult {
  std::vector<std::u16string> lines;  // the assembled source
  bool failed = false;
  bool changed = false;  // a file is new or newer than at the previous play
};

AssemblyResult AssembleSource(platform::Host& host, std::u16string_view mainFile,
                              SourceSlots& slots, ShellErrorSink& errors);

// One source line as the compiler wants it: comment cut, trimmed, upper case outside strings.
std::u16string NormaliseLine(std::u16string_view line);

}  // namespace vesk
