// The headless program: runs a script given on the command line, prints its PRINT lines to
// standard output and its error report to standard error, and exits with its EXITEXIT value
// (or the code of the failure that ended it). Without arguments it prints its usage.
#include <exception>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "shell/exit_codes.h"
#include "shell/run_program.h"
#include "shell/usage.h"
#include "values/unicode.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(vesk::values::Utf8ToUtf16(argv[i]));
  }
  if (arguments.empty()) {
    arguments.emplace_back(vesk::shell::kHelpOption);
  }
  vesk::platform::HeadlessPlatform platform;
  vesk::platform::Host host = platform.host();
  try {
    return vesk::shell::RunProgram(host, arguments, vesk::shell::ProgramOptions{.console = true});
  } catch (const std::exception& error) {
    // The shell catches what a play throws; this is the last resort.
    host.system.WriteStderr(std::string("VESK: ") + error.what() + "\n");
    return vesk::shell::ExitValue(vesk::shell::ExitCode::kInternalError);
  }
}
