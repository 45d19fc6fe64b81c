// The application shell's reporter: problems found before a script exists (missing files,
// a misplaced FEND, a scrambled file that cannot be restored).
#pragma once

#include <string_view>

namespace vesk {

class ShellErrorSink {
 public:
  virtual ~ShellErrorSink() = default;
  // A beep, then a message box (or, while preparing a build, the error file).
  virtual void ReportShellError(std::u16string_view message) = 0;
};

}  // namespace vesk
