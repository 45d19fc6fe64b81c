// The built-ins of processes and the system: POFF (shutting down, restarting, logging off,
// suspending, monitor power, screen saver, and the program's own restart).
#pragma once

#include <functional>

#include "builtins/dispatch.h"
#include "platform/power.h"

namespace vesk::desktop {

struct ProcessServices {
  platform::SystemPower& power;
  // Posts the program's restart message with its parameter (the engine's PostRestart).
  std::function<void(int)> postRestart;
};

// The services must outlive the registry's use.
void RegisterProcessBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services);

}  // namespace vesk::desktop
