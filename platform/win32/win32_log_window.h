// The log window: a small stay-on-top window with a read-only multi-line edit control.
// It is created by the thread that uses it (the main thread), whose message processing then
// serves it. It is shown without activation: the window a script works on keeps the
// keyboard focus.
#pragma once

#include <cstddef>

#include "platform/host.h"

struct HWND__;

namespace vesk::platform {

class Win32LogWindow final : public LogWindow {
 public:
  // The window's class and its caption until the program gives it another.
  static constexpr const wchar_t* kClassName = L"VESK.LogWindow";
  static constexpr const wchar_t* kCaption = L"VScript";
  static constexpr int kClientWidth = 215;
  static constexpr int kClientHeight = 86;

  Win32LogWindow() = default;
  ~Win32LogWindow() override;
  Win32LogWindow(const Win32LogWindow&) = delete;
  Win32LogWindow& operator=(const Win32LogWindow&) = delete;

  void AppendLine(std::u16string_view text) override;
  void ReplaceLines(const std::u16string* lines, std::size_t count) override;
  void Clear() override;
  void SetVisible(bool visible) override;
  bool IsVisible() override;
  WindowBounds Bounds() override;
  void SetBounds(const WindowBounds& bounds) override;
  std::u16string Caption() override;
  void SetCaption(std::u16string_view caption) override;
  void Create() override { EnsureCreated(); }
  void SetFont(const FontChoice& font) override;
  WindowBounds WorkArea() override;

  // The top-level window and its edit control (created when needed).
  HWND__* Window();
  HWND__* Edit();

 private:
  bool EnsureCreated();
  void SetText(const std::wstring& text);
  void ScrollToEnd();
  // Keeps at least a grip of the window on the desktop.
  void KeepReachable();

  HWND__* window_ = nullptr;
  HWND__* edit_ = nullptr;
  void* font_ = nullptr;
  FontChoice fontChoice_;
  // Lines in the edit control, counted as given (a line may hold line breaks itself).
  std::size_t lineCount_ = 0;
};

}  // namespace vesk::platform
