// The built-ins of processes and the system: EXEC and DOSCMD (exec_builtins.cpp), POFF
// (power_builtins.cpp), KINDOFOS, CPUUSERATE, MUSCUR, GETKEYSTATE and DROPFILE
// (system_builtins.cpp), SOUND and CHKSND (sound_builtins.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "builtins/dispatch.h"
#include "desktop/desktop_services.h"
#include "platform/file_drop.h"
#include "platform/file_system.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/sound.h"
#include "platform/system_info.h"

namespace vesk::desktop {

// What the built-ins keep between calls (CPUUSERATE's last reading, CHKSND's checks).
class ProcessState;

struct ProcessServices {
  DesktopServices& desktop;
  platform::FileSystem& files;
  platform::SystemPower& power;
  platform::Processes& processes;
  platform::SystemInfo& system;
  platform::Sound& sound;
  platform::FileDrop& drop;
  // Posts the program's restart message with its parameter (the engine's PostRestart).
  std::function<void(int)> postRestart;
  // The main window's staying-on-top step: false holds it while EXEC starts a program, so
  // that the program can come to the front; true lets it go on. May be empty.
  std::function<void(bool)> allowKeepOnTop;
  // A value of the settings file (section, key); SOUND reads "Beep" of "SET". May be empty.
  std::function<std::u16string(std::u16string_view, std::u16string_view)> readSetting;
  // Made by RegisterProcessBuiltins.
  std::shared_ptr<ProcessState> state;
};

// The services must outlive the registry's use.
void RegisterProcessBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services);

// A script has been compiled: CHKSND's checks of files start afresh, against this moment.
void NoteScriptCompiled(ProcessServices& services);

void RegisterExecBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services);
void RegisterPowerBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services);
void RegisterSystemBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services);
void RegisterSoundBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services);

}  // namespace vesk::desktop
