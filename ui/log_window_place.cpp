#include "ui/log_window_place.h"

namespace vesk::ui {

platform::WindowBounds FirstShowPlace(const platform::WindowBounds& log,
                                      const std::optional<platform::WindowBounds>& mainWindow,
                                      const platform::WindowBounds& desktop) {
  if (desktop.width <= 0 || desktop.height <= 0) {
    return log;
  }
  platform::WindowBounds place = log;
  if (mainWindow) {
    place.left = mainWindow->left;
    place.top = mainWindow->top < log.height ? mainWindow->top + mainWindow->height
                                             : mainWindow->top - log.height;
  } else {
    place.left = desktop.left;
    place.top = desktop.top;
  }
  const int right = desktop.left + desktop.width;
  const int bottom = desktop.top + desktop.height;
  if (place.left + place.width > right) {
    place.left = right - kInsideDesktopMargin - place.width;
  }
  if (place.top + place.height > bottom) {
    place.top = bottom - kInsideDesktopMargin - place.height;
  }
  if (place.left < desktop.left) {
    place.left = desktop.left;
  }
  if (place.top < desktop.top) {
    place.top = desktop.top;
  }
  return place;
}

}  // namespace vesk::ui
