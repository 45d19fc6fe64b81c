// The stop form on Windows: a small top-most window with a caption but no border icons, one
// "STOP" button filling its client area, and a taskbar button. It never activates itself:
// the window a script works on keeps the focus, and a click on STOP still presses it.
#include <functional>
#include <string>

#include "platform/stop_form.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

constexpr const wchar_t* kClassName = L"VESK.StopForm";
constexpr int kButtonId = 1;
constexpr int kClientWidth = 122;
constexpr int kClientHeight = 24;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME | WS_EX_NOACTIVATE;

LRESULT CALLBACK StopFormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* stop = reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
        if (stop != nullptr && *stop) {
          (*stop)();
        }
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing the form in any way stops the play; the form itself lives on.
      if (stop != nullptr && *stop) {
        (*stop)();
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterStopFormClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, kClassName, &windowClass)) {
    return true;
  }
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = StopFormProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

class Win32StopForm final : public StopFormWindow {
 public:
  Win32StopForm() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterStopFormClass(instance)) {
      return;
    }
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    window_ = CreateWindowExW(kExStyle, kClassName, L"VESK", kStyle, 0, 0, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr) {
      return;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&stop_));
    button_ = CreateWindowExW(0, L"BUTTON", L"STOP", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0,
                              kClientWidth, kClientHeight, window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance,
                              nullptr);
    SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
  }
  ~Win32StopForm() override {
    if (window_ != nullptr) {
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
  }
  Win32StopForm(const Win32StopForm&) = delete;
  Win32StopForm& operator=(const Win32StopForm&) = delete;

  bool Available() const override { return true; }
  void SetStopAction(std::function<void()> stop) override { stop_ = std::move(stop); }

  void Show(std::u16string_view caption) override {
    if (window_ == nullptr) {
      return;
    }
    SetWindowTextW(window_, win32::ToWide(caption).c_str());
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }

  void Hide() override {
    if (window_ != nullptr) {
      ShowWindow(window_, SW_HIDE);
    }
  }

  bool IsVisible() override { return window_ != nullptr && IsWindowVisible(window_) != FALSE; }

  WindowBounds Bounds() override {
    RECT frame{};
    if (window_ == nullptr || !GetWindowRect(window_, &frame)) {
      return {};
    }
    return WindowBounds{frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
  }

  void MoveTo(int left, int top) override {
    if (window_ != nullptr) {
      SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  WindowBounds WorkArea() override {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
      return {};
    }
    return WindowBounds{area.left, area.top, area.right - area.left, area.bottom - area.top};
  }

 private:
  HWND window_ = nullptr;
  HWND button_ = nullptr;
  std::function<void()> stop_;
};

}  // namespace

std::unique_ptr<StopFormWindow> CreatePlatformStopForm() {
  return std::make_unique<Win32StopForm>();
}

}  // namespace vesk::platform
