// Where the log window goes when it is shown for the first time in the program's life: at
// the main window's left, directly below the main window when that sits too high for the
// log window to fit above it, otherwise directly above; then kept on the desktop.
#pragma once

#include <optional>

#include "platform/host.h"

namespace vesk::ui {

// Pixels between the desktop's right or bottom edge and a window pulled back inside it.
inline constexpr int kInsideDesktopMargin = 20;

// log: the window's current place (its size counts); mainWindow: none when the program has
// no main window on the desktop (the log window then starts at the desktop's top left);
// desktop: the work area. An empty desktop leaves the log window where it is.
platform::WindowBounds FirstShowPlace(const platform::WindowBounds& log,
                                      const std::optional<platform::WindowBounds>& mainWindow,
                                      const platform::WindowBounds& desktop);

}  // namespace vesk::ui
