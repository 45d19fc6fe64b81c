// The Windows program: runs the shell on the Win32 platform. A first argument "/console"
// (or VESK_CONSOLE=1 in the environment) makes the run unattended: PRINT lines and
// messages go to the standard handles and no message box blocks the run.
#include <exception>
#include <string>
#include <vector>

#include "platform/win32/win32_host.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"
#include "shell/exit_codes.h"
#include "shell/run_program.h"

namespace {

// The command-line arguments without the program name.
std::vector<std::u16string> CommandLineArguments() {
  std::vector<std::u16string> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) {
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(vesk::platform::win32::FromWide(argv[i]));
  }
  LocalFree(argv);
  return arguments;
}

bool ConsoleRequestedByEnvironment() {
  wchar_t value[4] = {};
  DWORD length = GetEnvironmentVariableW(L"VESK_CONSOLE", value, 4);
  return length == 1 && value[0] == L'1';
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::u16string> arguments = CommandLineArguments();
  vesk::shell::ProgramOptions options{.console = ConsoleRequestedByEnvironment()};
  if (!arguments.empty() && arguments.front() == u"/console") {
    options.console = true;
    // An unattended run stays unattended when the program starts itself again.
    options.restartSwitches.push_back(arguments.front());
    arguments.erase(arguments.begin());
  }
  vesk::platform::Win32Platform platform(options.console);
  vesk::platform::Host host = platform.host();
  try {
    return vesk::shell::RunProgram(host, arguments, options);
  } catch (const std::exception& error) {
    // The shell catches what a play throws; this is the last resort before the runtime
    // would end the process with an exit code a script could have chosen.
    using vesk::platform::win32::FromWide;
    using vesk::platform::win32::Utf8ToWide;
    host.dialogs.ShowMessage(FromWide(Utf8ToWide(error.what())), u"VESK");
    return vesk::shell::ExitValue(vesk::shell::ExitCode::kInternalError);
  }
}
