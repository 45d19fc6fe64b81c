// FUKIDASI and STOPFORM: the balloon of the calling script thread and the stop form. Both run
// on the main thread (a script thread's call is handed over). A platform without windows
// registers neither: calling one is the error of a built-in not available on this platform.
#pragma once

#include <functional>
#include <optional>

#include "builtins/dispatch.h"
#include "platform/host.h"
#include "ui/balloons.h"
#include "ui/stop_form.h"

namespace vesk::ui {

struct BalloonServices {
  Balloons& balloons;
  StopForm& stopForm;
  // The slot of the script thread the call belongs to, Balloons::kMainScript for the main
  // script.
  std::function<int()> caller;
  // OPTION DEFAULTFONT of the running script, none without it.
  std::function<std::optional<platform::FontChoice>()> fontOption;
};

// The services must outlive the registry's use.
void RegisterBalloonBuiltins(builtins::BuiltinRegistry& registry, const BalloonServices& services);

}  // namespace vesk::ui
