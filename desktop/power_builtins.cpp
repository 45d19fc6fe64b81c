// POFF: shutting down, restarting, logging off, suspending, monitor power, the screen saver
// and the program's own restart.
#include <cstdint>
#include <optional>

#include "desktop/builtin_support.h"
#include "desktop/process_builtins.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using platform::MonitorPower;

// The bits of POFF's mode (the P_ constants).
constexpr std::int64_t kForce = 8;            // P_FORCE
constexpr std::int64_t kPowerOff = 16;        // P_POWEROFF
constexpr std::int64_t kShutdown = 32;        // P_SHUTDOWN
constexpr std::int64_t kReboot = 64;          // P_REBOOT
constexpr std::int64_t kLogOff = 128;         // P_LOGOFF
constexpr std::int64_t kSuspend = 256;        // P_SUSPEND
constexpr std::int64_t kSuspend2 = 512;       // P_SUSPEND2
constexpr std::int64_t kMonitorPower = 1024;  // P_MONIPOWER
constexpr std::int64_t kMonitorPower2 = 2048;
constexpr std::int64_t kMonitorPower3 = 4096;
constexpr std::int64_t kScreenSave = 8192;  // P_SCREENSAVE
constexpr std::int64_t kReexecute = 16384;  // P_VESK_REEXEC

enum class PowerAction {
  kNone,
  kHibernate,
  kStandBy,
  kMonitorLow,
  kMonitorOff,
  kMonitorOn,
  kScreenSaver,
  kExitWindows,
};

struct PowerOffPlan {
  PowerAction action = PowerAction::kNone;
  bool force = false;      // the suspend modes
  unsigned exitFlags = 0;  // kExitWindows
  std::optional<int> restart;
};

// The first of the single actions that the mode holds decides, in this order; otherwise the
// restart is posted and the shutdown bits make the ExitWindowsEx flags (mode 0 powers off).
PowerOffPlan Decode(std::int64_t mode, bool restartPlays) {
  struct Single {
    std::int64_t bit;
    PowerAction action;
  };
  constexpr Single kSingles[] = {
      {kSuspend, PowerAction::kHibernate},       {kSuspend2, PowerAction::kStandBy},
      {kMonitorPower, PowerAction::kMonitorLow}, {kMonitorPower2, PowerAction::kMonitorOff},
      {kMonitorPower3, PowerAction::kMonitorOn}, {kScreenSave, PowerAction::kScreenSaver},
  };
  PowerOffPlan plan;
  for (const Single& single : kSingles) {
    if ((mode & single.bit) != 0) {
      plan.action = single.action;
      plan.force = (mode & kForce) != 0;
      return plan;
    }
  }
  if ((mode & kReexecute) != 0) {
    plan.restart = restartPlays ? 1 : 0;
  }
  if (mode == 0) {
    mode = kPowerOff;
  }
  // Only a mode that names a shutdown, restart, power-off or log-off leaves Windows: without
  // one, ExitWindowsEx's flags would mean a log-off that nobody asked for (P_FORCE alone,
  // P_VESK_REEXEC with P_FORCE, bits of no meaning).
  if ((mode & (kPowerOff | kShutdown | kReboot | kLogOff)) == 0) {
    return plan;
  }
  plan.action = PowerAction::kExitWindows;
  plan.exitFlags = platform::kExitLogOff;
  if ((mode & kForce) != 0) {
    plan.exitFlags |= platform::kExitForce;
  }
  if ((mode & kPowerOff) != 0) {
    plan.exitFlags |= platform::kExitShutdown | platform::kExitPowerOff;
  }
  if ((mode & kShutdown) != 0) {
    plan.exitFlags |= platform::kExitShutdown;
  }
  if ((mode & kReboot) != 0) {
    plan.exitFlags |= platform::kExitReboot;
  }
  return plan;
}

// POFF(mode, flag): no result, no error of its own.
void PowerOff(ProcessServices& services, BuiltinCall& call) {
  const PowerOffPlan plan = Decode(call.args.Integer(1), call.args.Integer(2) != 0);
  platform::SystemPower& power = services.power;
  if (plan.action != PowerAction::kNone && !power.Available()) {
    throw builtins::BuiltinError(support::NotAvailableMessage(u"POFF"));
  }
  if (plan.restart && services.postRestart) {
    services.postRestart(*plan.restart);
  }
  switch (plan.action) {
    case PowerAction::kNone:
      break;
    case PowerAction::kHibernate:
    case PowerAction::kStandBy:
      power.Suspend(plan.action == PowerAction::kStandBy, plan.force);
      break;
    case PowerAction::kMonitorLow:
      power.SetMonitorPower(MonitorPower::kLow);
      break;
    case PowerAction::kMonitorOff:
      power.SetMonitorPower(MonitorPower::kOff);
      break;
    case PowerAction::kMonitorOn:
      power.SetMonitorPower(MonitorPower::kOn);
      break;
    case PowerAction::kScreenSaver:
      power.StartScreenSaver();
      break;
    case PowerAction::kExitWindows:
      power.EndSession(plan.exitFlags);
      break;
  }
}

}  // namespace

void RegisterPowerBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services) {
  registry.RegisterBuiltin(u"POFF", [&services](BuiltinCall& call) { PowerOff(services, call); });
}

}  // namespace vesk::desktop
