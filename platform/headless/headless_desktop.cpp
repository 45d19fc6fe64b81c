// The desktop of the native build: there is none. Every call reports no window and does
// nothing; the desktop built-ins see Available() false and fail with a script error.
#include <memory>

#include "platform/desktop.h"

namespace vesk::platform {
namespace {

class HeadlessDesktop final : public Desktop {
 public:
  bool Available() const override { return false; }

  std::vector<WindowHandle> TopLevelWindows() override { return {}; }
  std::vector<WindowHandle> DescendantWindows(WindowHandle) override { return {}; }
  bool IsWindow(WindowHandle) override { return false; }
  std::u16string Title(WindowHandle) override { return {}; }
  std::u16string ClassName(WindowHandle) override { return {}; }
  std::u16string RealClassName(WindowHandle) override { return {}; }
  ScreenRect WindowRect(WindowHandle) override { return {}; }
  ScreenRect ClientRect(WindowHandle) override { return {}; }
  bool IsVisible(WindowHandle) override { return false; }
  bool IsEnabled(WindowHandle) override { return false; }
  bool IsMinimized(WindowHandle) override { return false; }
  WindowHandle Parent(WindowHandle) override { return 0; }
  WindowHandle Owner(WindowHandle) override { return 0; }
  bool HasChild(WindowHandle) override { return false; }
  WindowHandle Foreground() override { return 0; }
  WindowHandle WindowAt(ScreenPoint) override { return 0; }
  std::vector<WindowHandle> OwnWindowsOfClass(std::u16string_view) override { return {}; }
  WindowHandle Menu(WindowHandle) override { return 0; }
  WindowHandle SystemMenu(WindowHandle) override { return 0; }

  std::uint32_t ProcessOf(WindowHandle) override { return 0; }
  std::uint32_t CurrentProcess() override { return 0; }
  std::u16string ExecutablePath(std::uint32_t) override { return {}; }
  IdleState WaitForInputIdle(WindowHandle, int) override { return IdleState::kUnknown; }

  void Show(WindowHandle, ShowCommand) override {}
  void Place(WindowHandle, const Placement&) override {}
  bool Post(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t) override { return false; }
  void ActivateAttached(WindowHandle) override {}
  std::optional<std::uint32_t> ForegroundLockTimeout() override { return std::nullopt; }
  void SetForegroundLockTimeout(std::uint32_t) override {}

  ScreenRect VirtualScreen() override { return {}; }
  int ColorDepth() override { return 0; }
  ScreenPoint CursorPosition() override { return {}; }
  void SetCursorPosition(ScreenPoint) override {}
  bool ButtonsSwapped() override { return false; }
  bool AsyncKeyDown(int) override { return false; }
  bool KeyDown(int) override { return false; }
  bool KeyToggled(int) override { return false; }
  int ScanCode(int) override { return 0; }
  std::optional<KeyStroke> KeyOfCharacter(char16_t) override { return std::nullopt; }
  void SendKey(int, int, std::uint32_t) override {}
  void SendCharacter(char16_t, bool) override {}
  void SendMouse(std::uint32_t, int, int, int) override {}
  bool BlockInput(bool) override { return false; }
  int RaisePriority() override { return 0; }
  void RestorePriority(int) override {}
};

}  // namespace

std::unique_ptr<Desktop> CreatePlatformDesktop() {
  return std::make_unique<HeadlessDesktop>();
}

}  // namespace vesk::platform
