// The controls of the native build: there is no window system. The control built-ins see
// Available() false and fail with a script error.
#include "platform/controls.h"

namespace vesk::platform {
namespace {

class HeadlessControls final : public Controls {
 public:
  bool Available() const override { return false; }
  Answer Send(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t, int) override { return {}; }
  std::optional<std::u16string> SendGetText(WindowHandle, std::uint32_t, std::uint64_t, std::size_t,
                                            int) override {
    return std::nullopt;
  }
  bool SendSetText(WindowHandle, std::u16string_view, int) override { return false; }
  std::unique_ptr<RemoteBlock> OpenRemoteBlock(WindowHandle, std::size_t) override {
    return nullptr;
  }
  bool Is64BitProcess(WindowHandle) override { return false; }
  std::uint32_t Style(WindowHandle) override { return 0; }
  std::uint32_t ClassStyle(WindowHandle) override { return 0; }
  int ControlId(WindowHandle) override { return 0; }
  int MenuItemCount(WindowHandle) override { return 0; }
  std::optional<MenuItem> MenuItemAt(WindowHandle, int) override { return std::nullopt; }
  int ScrollPosition(WindowHandle, ScrollBarKind) override { return 0; }
  void SetScrollPosition(WindowHandle, ScrollBarKind, int) override {}
  WindowHandle FocusedControl(WindowHandle) override { return 0; }
  void FocusControl(WindowHandle, WindowHandle) override {}
  ScreenPoint ClientToScreen(WindowHandle, ScreenPoint point) override { return point; }
  void LockUpdate(WindowHandle) override {}
  std::optional<std::u16string> ReadClipboard() override { return std::nullopt; }
  bool WriteClipboard(std::u16string_view) override { return false; }
};

}  // namespace

std::unique_ptr<Controls> CreatePlatformControls() {
  return std::make_unique<HeadlessControls>();
}

}  // namespace vesk::platform
