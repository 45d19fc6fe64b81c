// The headless platform has no windows and keeps no marks: every instance is the only one,
// and there is no main window to hand a script to.
#include "platform/instances.h"

namespace vesk::platform {
namespace {

class HeadlessMark final : public InstanceMark {};

class HeadlessInstances final : public Instances {
 public:
  std::unique_ptr<InstanceMark> Claim(std::u16string_view) override {
    return std::make_unique<HeadlessMark>();
  }
  WindowHandle OtherMainWindow(WindowHandle) override { return 0; }
  bool PostHandOver(WindowHandle, int) override { return false; }
};

}  // namespace

std::unique_ptr<Instances> CreatePlatformInstances() {
  return std::make_unique<HeadlessInstances>();
}

}  // namespace vesk::platform
