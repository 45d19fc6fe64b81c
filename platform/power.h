// What POFF asks of the system: shutting down, restarting or logging off (ExitWindowsEx),
// suspending, switching the monitor's power and starting the screen saver.
#pragma once

#include <memory>

namespace vesk::platform {

// ExitWindowsEx flags.
inline constexpr unsigned kExitLogOff = 0x0;
inline constexpr unsigned kExitShutdown = 0x1;
inline constexpr unsigned kExitReboot = 0x2;
inline constexpr unsigned kExitForce = 0x4;
inline constexpr unsigned kExitPowerOff = 0x8;

// The lParam of SC_MONITORPOWER.
enum class MonitorPower { kLow = 1, kOff = 2, kOn = -1 };

class SystemPower {
 public:
  virtual ~SystemPower() = default;
  // False on a platform that cannot do any of this (the headless one).
  virtual bool Available() = 0;
  // SetSystemPowerState: stand-by, else hibernation; force does not ask the applications.
  virtual bool Suspend(bool standBy, bool force) = 0;
  // SC_MONITORPOWER to every top-level window; switching on also asks that the display stay
  // on (ES_DISPLAY_REQUIRED).
  virtual void SetMonitorPower(MonitorPower state) = 0;
  // SC_SCREENSAVE to every top-level window.
  virtual void StartScreenSaver() = 0;
  // Ends the session: ExitWindowsEx with the flags above, the shutdown privilege enabled
  // first.
  virtual bool EndSession(unsigned flags) = 0;
};

std::unique_ptr<SystemPower> CreatePlatformSystemPower();

}  // namespace vesk::platform
