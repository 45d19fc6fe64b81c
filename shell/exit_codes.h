// The exit codes of a run started with a script on the command line that did not end
// normally, and of --check. A run that ends normally gives 0 or its EXITEXIT value. The
// values stay clear of 1 and 2 (general failure, wrong use), 126 and 127 (a command that
// cannot run or is not found) and 128 and above (signals); README lists them.
#pragma once

namespace vesk::shell {

enum class ExitCode : int {
  kCheckFoundErrors = 1,   // --check found an error in the script or its includes
  kScriptError = 100,      // an unhandled script error ended the run
  kSourceError = 101,      // the front end or the check before the run found an error
  kMissingScript = 102,    // the script file does not exist or cannot be read
  kMissingInclude = 103,   // a file the script includes (CALL) cannot be read
  kInternalError = 104,    // a fault of the program itself, not of the script
  kInstanceRefused = 105,  // another instance runs and "NotMultiplex" refused this start
};

inline int ExitValue(ExitCode code) {
  return static_cast<int>(code);
}

}  // namespace vesk::shell
