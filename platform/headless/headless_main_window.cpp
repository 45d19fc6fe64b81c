// The headless platform has no desktop: no main window.
#include "platform/main_window.h"

namespace vesk::platform {

std::unique_ptr<MainWindow> CreatePlatformMainWindow() {
  return nullptr;
}

}  // namespace vesk::platform
