#include "platform/win32/win32_host.h"

#include "platform/win32/windows_api.h"

namespace vesk::platform {

Win32Platform::Win32Platform(bool console)
    : system(console), ansi(static_cast<int>(GetACP())), dialogs(system, console) {}

Host Win32Platform::host() {
  return Host{system, files, ansi, clock, pump, dialogs, logWindow};
}

}  // namespace vesk::platform
