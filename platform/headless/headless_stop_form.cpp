// The stop form of the native build: there is no screen to show it on (the stop comes from
// a signal or the end of the script). STOPFORM sees Available() false and is not available
// on this platform.
#include "platform/stop_form.h"

namespace vesk::platform {
namespace {

class HeadlessStopForm final : public StopFormWindow {
 public:
  bool Available() const override { return false; }
  void SetStopAction(std::function<void()>) override {}
  void Show(std::u16string_view) override {}
  void Hide() override {}
  bool IsVisible() override { return false; }
  WindowBounds Bounds() override { return {}; }
  void MoveTo(int, int) override {}
  WindowBounds WorkArea() override { return {}; }
};

}  // namespace

std::unique_ptr<StopFormWindow> CreatePlatformStopForm() {
  return std::make_unique<HeadlessStopForm>();
}

}  // namespace vesk::platform
