// The screen of the native build: there is none. CHKIMG, PEEKCOLOR and SAVEIMG see
// Available() false and fail with a script error.
#include "platform/screen.h"

namespace vesk::platform {
namespace {

class HeadlessScreen final : public Screen {
 public:
  bool Available() const override { return false; }
  std::optional<ScreenPixels> Capture(const ScreenRect&) override { return std::nullopt; }
  std::optional<std::uint32_t> PixelColor(ScreenPoint) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<Screen> CreatePlatformScreen() {
  return std::make_unique<HeadlessScreen>();
}

}  // namespace vesk::platform
