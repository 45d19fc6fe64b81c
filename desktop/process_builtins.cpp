// The registration of the process and system built-ins and their shared state.
#include "desktop/process_builtins.h"

#include "desktop/process_state.h"

namespace vesk::desktop {

void RegisterProcessBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services) {
  if (!services.state)
    services.state = std::make_shared<ProcessState>();
  RegisterExecBuiltins(registry, services);
  RegisterPowerBuiltins(registry, services);
  RegisterSystemBuiltins(registry, services);
  RegisterSoundBuiltins(registry, services);
}

void NoteScriptCompiled(ProcessServices& services) {
  if (services.state)
    services.state->sounds.Reset(services.sound.Now());
}

}  // namespace vesk::desktop
