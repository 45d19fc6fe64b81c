// The Win32 desktop: the windows of the session, activation and synthetic input.
#pragma once

#include "platform/desktop.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {

class Win32Desktop final : public Desktop {
 public:
  bool Available() const override { return true; }

  std::vector<WindowHandle> TopLevelWindows() override;
  std::vector<WindowHandle> DescendantWindows(WindowHandle parent) override;
  bool IsWindow(WindowHandle window) override;
  std::u16string Title(WindowHandle window) override;
  std::u16string ClassName(WindowHandle window) override;
  std::u16string RealClassName(WindowHandle window) override;
  ScreenRect WindowRect(WindowHandle window) override;
  ScreenRect ClientRect(WindowHandle window) override;
  bool IsVisible(WindowHandle window) override;
  bool IsEnabled(WindowHandle window) override;
  bool IsMinimized(WindowHandle window) override;
  WindowHandle Parent(WindowHandle window) override;
  WindowHandle Owner(WindowHandle window) override;
  bool HasChild(WindowHandle window) override;
  WindowHandle Foreground() override;
  WindowHandle WindowAt(ScreenPoint point) override;
  std::vector<WindowHandle> OwnWindowsOfClass(std::u16string_view className) override;
  WindowHandle Menu(WindowHandle window) override;
  WindowHandle SystemMenu(WindowHandle window) override;

  std::uint32_t ProcessOf(WindowHandle window) override;
  std::uint32_t CurrentProcess() override;
  std::u16string ExecutablePath(std::uint32_t process) override;
  IdleState WaitForInputIdle(WindowHandle window, int milliseconds) override;

  void Show(WindowHandle window, ShowCommand command) override;
  void Place(WindowHandle window, const Placement& placement) override;
  bool Post(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
            std::int64_t lParam) override;
  void ActivateAttached(WindowHandle window) override;
  std::optional<std::uint32_t> ForegroundLockTimeout() override;
  void SetForegroundLockTimeout(std::uint32_t milliseconds) override;

  ScreenRect VirtualScreen() override;
  int ColorDepth() override;
  ScreenPoint CursorPosition() override;
  void SetCursorPosition(ScreenPoint point) override;
  bool ButtonsSwapped() override;
  bool AsyncKeyDown(int key) override;
  bool KeyDown(int key) override;
  bool KeyToggled(int key) override;
  int ScanCode(int key) override;
  std::optional<KeyStroke> KeyOfCharacter(char16_t character) override;
  void SendKey(int key, int scan, std::uint32_t flags) override;
  void SendCharacter(char16_t character, bool up) override;
  void SendMouse(std::uint32_t flags, int x, int y, int wheel) override;
  bool BlockInput(bool block) override;
  int RaisePriority() override;
  void RestorePriority(int saved) override;
};

}  // namespace vesk::platform
