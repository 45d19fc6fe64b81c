// Starting other programs (EXEC) and commands of the command interpreter (DOSCMD): the
// start-up options, a started process that can be waited for in short slices, its exit
// code, its input-idle state and the output it writes into a pipe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace vesk::platform {

struct StartOptions {
  // The whole command line, as a user writes it on Windows (program, then arguments;
  // double quotes group blanks).
  std::u16string commandLine;
  // Run commandLine through the command interpreter as it stands (the headless build's
  // /bin/sh -c); the Windows build starts it as it is, since it names "CMD /C" itself.
  bool throughInterpreter = false;
  // Empty: the working directory of this program.
  std::u16string workingDirectory;
  // The place and size asked of the program's first window; negative: the program's own.
  int x = -1;
  int y = -1;
  int width = -1;
  int height = -1;
  // The window is hidden (else shown as the program likes it).
  bool hidden = false;
  // Standard output and standard error go into a pipe that ReadOutput empties.
  bool captureOutput = false;
};

// A started process. Destroying it closes every handle but leaves the process running.
class Process {
 public:
  virtual ~Process() = default;
  virtual std::uint32_t Id() = 0;
  // Waits at most that long (0: only looks); true once the process has ended. Callers keep
  // the time short and repeat, so that a stop request is seen.
  virtual bool WaitForExit(int milliseconds) = 0;
  // The exit code; nullopt while it runs or when it cannot be read.
  virtual std::optional<std::int64_t> ExitCode() = 0;
  // Waits at most that long for the process to wait for input.
  virtual IdleState WaitForInputIdle(int milliseconds) = 0;
  // What the pipe holds now, without waiting for more (empty without a pipe).
  virtual std::string ReadOutput() = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // nullptr when the program cannot be started. A command line or folder holding a NUL
  // character is refused before a backend sees it: the system would cut it there and start
  // something other than what the script named.
  std::unique_ptr<Process> Start(const StartOptions& options) {
    const auto usable = [](std::u16string_view text) {
      return text.find(u'\0') == std::u16string_view::npos;
    };
    if (!usable(options.commandLine) || !usable(options.workingDirectory))
      return nullptr;
    return DoStart(options);
  }
  // Whether commands go to the Windows command interpreter ("CMD /C" and its quoting
  // rule), else to a POSIX shell that takes the command as one argument.
  virtual bool WindowsInterpreter() = 0;

 protected:
  virtual std::unique_ptr<Process> DoStart(const StartOptions& options) = 0;
};

std::unique_ptr<Processes> CreatePlatformProcesses();

}  // namespace vesk::platform
