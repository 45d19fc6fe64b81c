// Controls for unit tests that find nothing and change nothing; a test derives from it and
// overrides only what it watches or answers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/controls.h"

namespace vesk::testing {

class QuietControls : public platform::Controls {
 public:
  using WindowHandle = platform::WindowHandle;

  bool Available() const override { return true; }
  Answer Send(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t, int) override { return {}; }
  std::optional<std::u16string> SendGetText(WindowHandle, std::uint32_t, std::uint64_t, std::size_t,
                                            int) override {
    return std::nullopt;
  }
  bool SendSetText(WindowHandle, std::u16string_view, int) override { return false; }
  std::unique_ptr<platform::RemoteBlock> OpenRemoteBlock(WindowHandle, std::size_t) override {
    return nullptr;
  }
  bool Is64BitProcess(WindowHandle) override { return false; }
  std::uint32_t Style(WindowHandle) override { return 0; }
  std::uint32_t ClassStyle(WindowHandle) override { return 0; }
  int ControlId(WindowHandle) override { return 0; }
  int MenuItemCount(WindowHandle) override { return 0; }
  std::optional<platform::MenuItem> MenuItemAt(WindowHandle, int) override { return std::nullopt; }
  int ScrollPosition(WindowHandle, platform::ScrollBarKind) override { return 0; }
  void SetScrollPosition(WindowHandle, platform::ScrollBarKind, int) override {}
  WindowHandle FocusedControl(WindowHandle) override { return 0; }
  void FocusControl(WindowHandle, WindowHandle) override {}
  platform::ScreenPoint ClientToScreen(WindowHandle, platform::ScreenPoint point) override {
    return point;
  }
  void LockUpdate(WindowHandle) override {}
  std::optional<std::u16string> ReadClipboard() override { return std::nullopt; }
  bool WriteClipboard(std::u16string_view) override { return false; }
};

}  // namespace vesk::testing
