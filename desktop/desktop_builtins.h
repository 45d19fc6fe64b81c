// The desktop built-ins: window identification (GETID, GETALLWIN, GETCTLHND, IDTOHND,
// HNDTOID), window control (ACW, CTRLWIN, STATUS) and input (MMV, BTN, KBD, SCKEY,
// MOUSEORG, LOCKHARD). On a platform without a desktop each of them fails with a script
// error that says so.
#pragma once

#include "builtins/dispatch.h"
#include "desktop/desktop_services.h"

namespace vesk::desktop {

void RegisterWindowBuiltins(builtins::BuiltinRegistry& registry, DesktopServices& services);
void RegisterInputBuiltins(builtins::BuiltinRegistry& registry, DesktopServices& services);

// The services must outlive the registry's use.
inline void RegisterDesktopBuiltins(builtins::BuiltinRegistry& registry,
                                    DesktopServices& services) {
  RegisterWindowBuiltins(registry, services);
  RegisterInputBuiltins(registry, services);
}

}  // namespace vesk::desktop
