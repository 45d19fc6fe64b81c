// The one list of the libraries of built-ins: a new library adds its services to
// BuiltinLibraries and one line to RegisterBuiltinLibraries.
#pragma once

#include <functional>

#include "builtins/dispatch.h"

namespace vesk::builtins {
class FileTable;
}

namespace vesk::com {
class ComSession;
}

namespace vesk::desktop {
struct ControlServices;
class DesktopServices;
class ScreenImages;
struct ProcessServices;
}  // namespace vesk::desktop

namespace vesk::ui {
struct BalloonServices;
struct DialogServices;
}  // namespace vesk::ui

namespace vesk::shell {

// What the libraries' routines keep; each must live as long as the registry.
struct BuiltinLibraries {
  builtins::FileTable& files;
  desktop::DesktopServices& desktop;
  desktop::ScreenImages& images;
  desktop::ProcessServices& processes;
  desktop::ControlServices& controls;
  ui::DialogServices& dialogs;
  ui::BalloonServices& balloons;
  com::ComSession& com;
  std::function<void()> comObjectCreated;  // a created object marks the run for a COM restart
};

// Registers the routines of every library. The engine registers its own (LOGPRINT, RESIZE,
// SETCLEAR) when it is made.
void RegisterBuiltinLibraries(builtins::BuiltinRegistry& registry,
                              const BuiltinLibraries& libraries);

}  // namespace vesk::shell
