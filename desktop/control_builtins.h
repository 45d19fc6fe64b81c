// The control built-ins: control items (CLKITEM, CHKBTN, SETSLIDER), control texts
// (GETSTR, SENDSTR, GETITEM, GETSLCTLST) and what lies at a point (POSACC). On a platform without a
// desktop each of them fails with a script error that says so.
#pragma once

#include "builtins/dispatch.h"
#include "desktop/control_session.h"

namespace vesk::desktop {

// The services must outlive the registry's use.
void RegisterControlItemBuiltins(builtins::BuiltinRegistry& registry, ControlServices& services);
void RegisterControlTextBuiltins(builtins::BuiltinRegistry& registry, ControlServices& services);
void RegisterAccessibilityBuiltins(builtins::BuiltinRegistry& registry, ControlServices& services);

inline void RegisterControlBuiltins(builtins::BuiltinRegistry& registry,
                                    ControlServices& services) {
  RegisterControlItemBuiltins(registry, services);
  RegisterControlTextBuiltins(registry, services);
  RegisterAccessibilityBuiltins(registry, services);
}

}  // namespace vesk::desktop
