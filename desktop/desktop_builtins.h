// The desktop built-ins: window identification (GETID, GETALLWIN, GETCTLHND, IDTOHND,
// HNDTOID), window control (ACW, CTRLWIN, STATUS) and input (MMV, BTN, KBD, SCKEY,
// MOUSEORG, LOCKHARD) and screen images (CHKIMG, PEEKCOLOR, SAVEIMG). On a platform without
// a desktop each of them fails with a script error that says so.
#pragma once

#include "builtins/dispatch.h"
#include "desktop/desktop_services.h"
#include "desktop/screen_images.h"

namespace vesk::desktop {

void RegisterWindowBuiltins(builtins::BuiltinRegistry& registry, DesktopServices& services);
void RegisterInputBuiltins(builtins::BuiltinRegistry& registry, DesktopServices& services);
// The images object must outlive the registry's use.
void RegisterImageBuiltins(builtins::BuiltinRegistry& registry, ScreenImages& images);

// The services must outlive the registry's use.
inline void RegisterDesktopBuiltins(builtins::BuiltinRegistry& registry,
                                    DesktopServices& services) {
  RegisterWindowBuiltins(registry, services);
  RegisterInputBuiltins(registry, services);
}

}  // namespace vesk::desktop
