// The accessibility of the native build: there is no window system, so no element is ever
// found.
#include "platform/accessibility.h"

namespace vesk::platform {
namespace {

class HeadlessAccessibility final : public Accessibility {
 public:
  bool Available() override { return false; }
  std::unique_ptr<AccessibleElement> FromWindow(WindowHandle) override { return nullptr; }
  std::unique_ptr<AccessibleElement> FromPoint(ScreenPoint) override { return nullptr; }
  std::unique_ptr<AccessibleElement> JavaFromWindow(WindowHandle) override { return nullptr; }
  std::unique_ptr<AccessibleElement> JavaAtPoint(WindowHandle, ScreenPoint) override {
    return nullptr;
  }
  std::u16string RoleText(std::uint32_t) override { return {}; }
  std::u16string StateText(std::uint32_t) override { return {}; }
};

}  // namespace

std::unique_ptr<Accessibility> CreatePlatformAccessibility() {
  return std::make_unique<HeadlessAccessibility>();
}

}  // namespace vesk::platform
