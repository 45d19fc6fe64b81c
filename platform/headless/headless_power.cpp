// Without a window system the program does not touch the machine's power: every request is
// refused, and POFF's power modes fail with a script error (P_VESK_REEXEC alone still works).
#include "platform/power.h"

namespace vesk::platform {
namespace {

class RefusingSystemPower final : public SystemPower {
 public:
  bool Available() override { return false; }
  bool Suspend(bool, bool) override { return false; }
  void SetMonitorPower(MonitorPower) override {}
  void StartScreenSaver() override {}
  bool EndSession(unsigned) override { return false; }
};

}  // namespace

std::unique_ptr<SystemPower> CreatePlatformSystemPower() {
  return std::make_unique<RefusingSystemPower>();
}

}  // namespace vesk::platform
