// The program's own logic from the command line to the exit code, shared by the headless
// `vesk` and the Windows `vesk.exe`.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace vesk::shell {

struct ProgramOptions {
  // Unattended: PRINT lines and error reports also go to the standard handles and no
  // blocking message box is shown. Always on for the headless program.
  bool console = false;
  // Put before the program's own arguments when it starts itself again: the switches its
  // main takes away before the shell sees the command line ("/console").
  std::vector<std::u16string> restartSwitches = {};
};

// Arguments without the program name. Returns the process exit code.
int RunProgram(platform::Host& host, const std::vector<std::u16string>& arguments,
               const ProgramOptions& options);

}  // namespace vesk::shell
