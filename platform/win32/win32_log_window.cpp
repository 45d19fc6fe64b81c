#include "platform/win32/win32_log_window.h"

#include <algorithm>
#include <string>

#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

constexpr int kEditId = 1;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
// Shown by the program it never activates itself (a window manager would otherwise give the
// new window the focus); the user's click takes that away and activates it as usual.
constexpr DWORD kWindowExStyle = WS_EX_TOPMOST | WS_EX_NOACTIVATE;
// The part of the window that must stay on the desktop, in pixels.
constexpr int kReachableMargin = 60;

// The text as the edit control needs it: every line break "\r\n", no null characters.
std::wstring ControlText(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = static_cast<wchar_t>(text[i]);
    if (c == L'\r' || c == L'\n') {
      out += L"\r\n";
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
        ++i;
      }
    } else {
      out.push_back(c == L'\0' ? L' ' : c);
    }
  }
  return out;
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_USERDATA));
  if (message == WM_KEYDOWN && wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return 0;
  }
  if (message == WM_CHAR && wParam == 1) {  // Ctrl+A as a character: no beep.
    return 0;
  }
  return CallWindowProcW(original, edit, message, wParam, lParam);
}

LRESULT CALLBACK LogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (HWND edit = GetDlgItem(window, kEditId)) {
        MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      }
      return 0;
    case WM_SETFOCUS:
      if (HWND edit = GetDlgItem(window, kEditId)) {
        SetFocus(edit);
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      // Read-only, yet drawn like a text field rather than like a dialog.
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_MOUSEACTIVATE: {
      const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
      if ((exStyle & WS_EX_NOACTIVATE) != 0) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
      }
      return MA_ACTIVATE;
    }
    case WM_CLOSE:
      // The log lives as long as the program: closing only hides it.
      ShowWindow(window, SW_HIDE);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterLogWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, Win32LogWindow::kClassName, &windowClass)) {
    return true;
  }
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = LogWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = Win32LogWindow::kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Win32LogWindow::~Win32LogWindow() {
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
  if (font_ != nullptr) {
    DeleteObject(static_cast<HFONT>(font_));
  }
}

HWND__* Win32LogWindow::Window() {
  EnsureCreated();
  return window_;
}

HWND__* Win32LogWindow::Edit() {
  EnsureCreated();
  return edit_;
}

bool Win32LogWindow::EnsureCreated() {
  if (window_ != nullptr) {
    return true;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterLogWindowClass(instance)) {
    return false;
  }
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, kWindowExStyle);
  RECT workArea{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  window_ = CreateWindowExW(kWindowExStyle, kClassName, kCaption, kWindowStyle, workArea.left,
                            workArea.top, frame.right - frame.left, frame.bottom - frame.top,
                            nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) {
    return false;
  }
  RECT client{};
  GetClientRect(window_, &client);
  // Vertical scroll bar only and no word wrap: long lines scroll sideways with the caret.
  edit_ =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                          ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                      0, 0, client.right, client.bottom, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), instance, nullptr);
  if (edit_ == nullptr) {
    DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  // No limit but memory; the log itself keeps the number of lines down.
  SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
  SetWindowLongPtrW(edit_, GWLP_USERDATA,
                    SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  if (!fontChoice_.name.empty()) {
    FontChoice font = fontChoice_;
    fontChoice_ = {};
    SetFont(font);
  }
  return true;
}

void Win32LogWindow::SetFont(const FontChoice& font) {
  if (font == fontChoice_ && font_ != nullptr) {
    return;
  }
  fontChoice_ = font;
  if (window_ == nullptr) {
    return;  // Taken when the window is made.
  }
  // Windows substitutes another font when the one named is missing.
  HFONT made = CreateFontW(-font.size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, win32::ToWide(font.name).c_str());
  if (made == nullptr) {
    return;
  }
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (font_ != nullptr) {
    DeleteObject(static_cast<HFONT>(font_));
  }
  font_ = made;
}

WindowBounds Win32LogWindow::WorkArea() {
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    return {};
  }
  return WindowBounds{area.left, area.top, area.right - area.left, area.bottom - area.top};
}

void Win32LogWindow::AppendLine(std::u16string_view text) {
  if (!EnsureCreated()) {
    return;
  }
  std::wstring addition = lineCount_ > 0 ? L"\r\n" : L"";
  addition += ControlText(text);
  int end = GetWindowTextLengthW(edit_);
  SendMessageW(edit_, EM_SETSEL, end, end);
  SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(addition.c_str()));
  ++lineCount_;
  ScrollToEnd();
  if (IsWindowVisible(window_)) {
    KeepReachable();
  }
}

void Win32LogWindow::ReplaceLines(const std::u16string* lines, std::size_t count) {
  if (!EnsureCreated()) {
    return;
  }
  std::wstring text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      text += L"\r\n";
    }
    text += ControlText(lines[i]);
  }
  SetText(text);
  lineCount_ = count;
  ScrollToEnd();
}

void Win32LogWindow::Clear() {
  if (window_ == nullptr) {
    return;  // Nothing shown yet: no need for a window.
  }
  SetText(L"");
  lineCount_ = 0;
}

void Win32LogWindow::SetVisible(bool visible) {
  if (!visible) {
    if (window_ != nullptr) {
      ShowWindow(window_, SW_HIDE);
    }
    return;
  }
  if (!EnsureCreated()) {
    return;
  }
  if (!IsWindowVisible(window_)) {
    const LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle | WS_EX_NOACTIVATE);
  }
  KeepReachable();
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ScrollToEnd();
}

bool Win32LogWindow::IsVisible() {
  return window_ != nullptr && IsWindowVisible(window_) != FALSE;
}

WindowBounds Win32LogWindow::Bounds() {
  RECT frame{};
  if (!EnsureCreated() || !GetWindowRect(window_, &frame)) {
    return {};
  }
  return WindowBounds{frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

void Win32LogWindow::SetBounds(const WindowBounds& bounds) {
  if (!EnsureCreated()) {
    return;
  }
  SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (IsWindowVisible(window_)) {
    KeepReachable();
  }
}

std::u16string Win32LogWindow::Caption() {
  if (window_ == nullptr) {
    return win32::FromWide(kCaption);
  }
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
  return win32::FromWide(text);
}

void Win32LogWindow::SetCaption(std::u16string_view caption) {
  if (EnsureCreated()) {
    SetWindowTextW(window_, win32::ToWide(caption).c_str());
  }
}

void Win32LogWindow::SetText(const std::wstring& text) {
  SetWindowTextW(edit_, text.c_str());
}

void Win32LogWindow::ScrollToEnd() {
  // The caret goes to the start of the last line, so that the view shows the last lines
  // from their beginning even when one of them is too long for the window.
  LRESULT lastLine = SendMessageW(edit_, EM_GETLINECOUNT, 0, 0) - 1;
  LRESULT start = SendMessageW(edit_, EM_LINEINDEX, lastLine > 0 ? lastLine : 0, 0);
  SendMessageW(edit_, EM_SETSEL, start, start);
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

void Win32LogWindow::KeepReachable() {
  RECT bounds{};
  if (!GetWindowRect(window_, &bounds)) {
    return;
  }
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  int width = bounds.right - bounds.left;
  int x = std::max<int>(std::min<int>(bounds.left, right - kReachableMargin), left - width / 2);
  int y = std::max<int>(std::min<int>(bounds.top, bottom - kReachableMargin), top);
  if (x != bounds.left || y != bounds.top) {
    SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace vesk::platform
