// Drawn-text capture of the native build: there are no windows to draw text.
#include "platform/drawn_text.h"

namespace vesk::platform {
namespace {

class HeadlessDrawnText final : public DrawnText {
 public:
  bool Available() override { return false; }
  std::u16string Capture(WindowHandle, ScreenPoint, std::u16string_view,
                         const std::function<bool()>&) override {
    return {};
  }
};

}  // namespace

std::unique_ptr<DrawnText> CreatePlatformDrawnText() {
  return std::make_unique<HeadlessDrawnText>();
}

}  // namespace vesk::platform
