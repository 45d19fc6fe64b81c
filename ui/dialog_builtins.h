// MSGBOX, INPUT, SLCTBOX and POPUPMENU: the script's own dialogs over the platform's. They
// run on the main thread (the built-in table hands a script thread's call over) and let the
// engine lock go while they wait, so a script thread can find and answer them. A platform
// without dialogs registers none of them: calling one is the error of a built-in that is not
// available on this platform.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "builtins/dispatch.h"
#include "platform/script_dialogs.h"

namespace vesk::ui {

struct DialogServices {
  platform::ScriptDialogs& dialogs;
  // The application title ("VESK - " and the script's name), the caption of every box.
  std::function<std::u16string()> applicationTitle;
  // OPTION DEFAULTFONT of the running script, none without it.
  std::function<std::optional<platform::FontChoice>()> fontOption;
};

// The services must outlive the registry's use.
void RegisterDialogBuiltins(builtins::BuiltinRegistry& registry, const DialogServices& services);

}  // namespace vesk::ui
