// The one list of the libraries of built-ins.
#include "shell/builtin_libraries.h"

#include "builtins/file_builtins.h"
#include "builtins/value_builtins.h"
#include "com/com_builtins.h"
#include "com/office_builtins.h"
#include "desktop/control_builtins.h"
#include "desktop/desktop_builtins.h"
#include "desktop/process_builtins.h"
#include "shell/office_host.h"
#include "ui/balloon_builtins.h"
#include "ui/dialog_builtins.h"

namespace vesk::shell {

void RegisterBuiltinLibraries(builtins::BuiltinRegistry& registry,
                              const BuiltinLibraries& libraries) {
  builtins::RegisterValueBuiltins(registry);
  builtins::RegisterFileBuiltins(registry, libraries.files);
  desktop::RegisterDesktopBuiltins(registry, libraries.desktop);
  desktop::RegisterImageBuiltins(registry, libraries.images);
  desktop::RegisterProcessBuiltins(registry, libraries.processes);
  desktop::RegisterControlBuiltins(registry, libraries.controls);
  ui::RegisterDialogBuiltins(registry, libraries.dialogs);
  ui::RegisterBalloonBuiltins(registry, libraries.balloons);
  com::RegisterComBuiltins(registry, libraries.com, libraries.comObjectCreated);
  com::RegisterOfficeBuiltins(registry, libraries.com,
                              MakeOfficeHost(libraries.desktop, libraries.files.Services().files),
                              libraries.comObjectCreated);
}

}  // namespace vesk::shell
