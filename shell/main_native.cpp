// The headless program: runs a script given on the command line, prints its PRINT lines to
// standard output and its error report to standard error, and exits with its EXITEXIT value.
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "shell/run_program.h"
#include "values/unicode.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(vesk::values::Utf8ToUtf16(argv[i]));
  }
  vesk::platform::HeadlessPlatform platform;
  vesk::platform::Host host = platform.host();
  return vesk::shell::RunProgram(host, arguments, vesk::shell::ProgramOptions{.console = true});
}
