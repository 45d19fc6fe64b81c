// The balloons of the native build: there is no screen to show them on. FUKIDASI sees
// Available() false and is not available on this platform.
#include "platform/balloon.h"

namespace vesk::platform {
namespace {

class HeadlessBalloons final : public Balloons {
 public:
  bool Available() const override { return false; }
  BalloonPoint MeasureText(std::u16string_view, const FontChoice&) override { return {}; }
  BalloonHandle Create() override { return 0; }
  void Show(BalloonHandle, const BalloonLook&, BalloonPoint) override {}
  void Hide(BalloonHandle) override {}
  void Destroy(BalloonHandle) override {}
};

}  // namespace

std::unique_ptr<Balloons> CreatePlatformBalloons() {
  return std::make_unique<HeadlessBalloons>();
}

}  // namespace vesk::platform
