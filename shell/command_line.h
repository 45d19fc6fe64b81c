// The program's command line: launch mode, script specification and output path.
#pragma once

#include <string>
#include <vector>

namespace vesk::shell {

enum class LaunchMode {
  Normal = 0,
  Keep = 1,
  Run = 2,
  Load = 3,
  Record = 5,
  Encode = 9,
  BuildPreparation = 99,
};

struct LaunchCommand {
  LaunchMode mode = LaunchMode::Normal;
  // "/kumikomi": start-up stops at once; nothing is played.
  bool startupSkipped = false;
  // The first non-option argument, each later one joined after a CR.
  std::u16string scriptSpecification;
  // Encode and build preparation: the last later argument.
  std::u16string outputPath;
  // "--check" before everything else: assemble, compile and check the script, run nothing.
  bool checkOnly = false;
  // Started again by the program itself ("VESK_REBOOT_$2" in the place of the script): run
  // mode, with the script taken from the restart record of the settings file.
  bool restarted = false;
};

inline constexpr std::u16string_view kCheckOnlyOption = u"--check";

// Ends the arguments; everything from it on is ignored.
inline constexpr std::u16string_view kRestartMarker = u"VESK_REBOOT_$2";

LaunchCommand ParseCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace vesk::shell
