// POFF's system actions on Windows. The monitor and screen-saver requests are posted to every
// top-level window rather than sent, so that a window that does not answer cannot hold the
// script.
#include "platform/power.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

// Shutting down, restarting, logging off and suspending need the shutdown privilege.
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool enabled = LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                 AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                 GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return enabled;
}

class Win32SystemPower final : public SystemPower {
 public:
  bool Available() override { return true; }

  bool Suspend(bool standBy, bool force) override {
    EnableShutdownPrivilege();
    return SetSystemPowerState(standBy ? TRUE : FALSE, force ? TRUE : FALSE) != FALSE;
  }

  void SetMonitorPower(MonitorPower state) override {
    if (state == MonitorPower::kOn) {
      SetThreadExecutionState(ES_DISPLAY_REQUIRED);
    }
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, static_cast<LPARAM>(state));
  }

  void StartScreenSaver() override {
    PostMessageW(HWND_BROADCAST, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
  }

  bool EndSession(unsigned flags) override {
    EnableShutdownPrivilege();
    return ExitWindowsEx(flags, 0) != FALSE;
  }
};

}  // namespace

std::unique_ptr<SystemPower> CreatePlatformSystemPower() {
  return std::make_unique<Win32SystemPower>();
}

}  // namespace vesk::platform
