#include "shell/command_line.h"

#include <optional>

namespace vesk::shell {
namespace {

std::optional<LaunchMode> ModeOfOption(const std::u16string& argument) {
  if (argument == u"/k" || argument == u"/K") {
    return LaunchMode::Keep;
  }
  if (argument == u"/l" || argument == u"/L") {
    return LaunchMode::Load;
  }
  if (argument == u"/rec") {
    return LaunchMode::Record;
  }
  if (argument == u"/a" || argument == u"/A") {
    return LaunchMode::Encode;
  }
  if (argument == u"/_exe_bild") {
    return LaunchMode::BuildPreparation;
  }
  return std::nullopt;
}

}  // namespace

LaunchCommand ParseCommandLine(const std::vector<std::u16string>& arguments) {
  LaunchCommand command;
  bool first = true;
  bool haveScript = false;
  for (const std::u16string& argument : arguments) {
    if (argument == kRestartMarker) {
      if (first) {
        command.mode = LaunchMode::Run;
        command.restarted = true;
      }
      break;
    }
    if (first && !command.checkOnly && argument == kCheckOnlyOption) {
      command.checkOnly = true;
      continue;
    }
    if (first) {
      first = false;
      command.mode = LaunchMode::Run;
      if (argument == u"/kumikomi") {
        command.startupSkipped = true;
        return command;
      }
      if (std::optional<LaunchMode> mode = ModeOfOption(argument)) {
        command.mode = *mode;
        continue;
      }
    }
    bool converts =
        command.mode == LaunchMode::Encode || command.mode == LaunchMode::BuildPreparation;
    if (!haveScript) {
      command.scriptSpecification = argument;
      haveScript = true;
    } else if (converts) {
      command.outputPath = argument;
    } else {
      command.scriptSpecification += u'\r';
      command.scriptSpecification += argument;
    }
  }
  return command;
}

}  // namespace vesk::shell
