#include "platform/win32/win32_message_pump.h"

#include <utility>

#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

// A window that posts messages to itself without end must not keep one call busy forever.
constexpr int kMessagesPerCall = 10000;
constexpr UINT kWakeMessage = WM_APP + 1;

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pump = reinterpret_cast<Win32MessagePump*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (pump != nullptr) {
    if (message == kWakeMessage) {
      pump->OnWake();
      return 0;
    }
    if (message == WM_HOTKEY) {
      pump->OnHotKey(static_cast<int>(wParam));
      return 0;
    }
    if (message == static_cast<UINT>(EngineMessage::kRestart)) {
      pump->OnEngineMessage(EngineMessage::kRestart, static_cast<std::intptr_t>(wParam));
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterEngineWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, Win32MessagePump::kClassName, &windowClass)) {
    return true;
  }
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = EngineWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = Win32MessagePump::kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Win32MessagePump::~Win32MessagePump() {
  if (window_ != nullptr) {
    for (const auto& [id, pressed] : hotKeys_) {
      ::UnregisterHotKey(window_, id);
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

HWND__* Win32MessagePump::Window() {
  if (window_ == nullptr) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterEngineWindowClass(instance)) {
      return nullptr;
    }
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
    if (window_ != nullptr) {
      SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
  }
  return window_;
}

void Win32MessagePump::ProcessPending() {
  MSG message{};
  for (int count = 0; count < kMessagesPerCall; ++count) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      return;
    }
    if (message.message == WM_QUIT) {
      // Not ours to take: leave it for the loop that waits for it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32MessagePump::SetWakeHandler(std::function<void()> handler) {
  Window();
  wakeHandler_ = std::move(handler);
}

void Win32MessagePump::Wake() {
  if (window_ != nullptr) {
    PostMessageW(window_, kWakeMessage, 0, 0);
  }
}

void Win32MessagePump::OnWake() {
  if (wakeHandler_) {
    wakeHandler_();
  }
}

bool Win32MessagePump::RegisterHotKey(int id, unsigned virtualKey, unsigned modifiers,
                                      std::function<void()> pressed) {
  HWND window = Window();
  if (window == nullptr) {
    return false;
  }
  ::UnregisterHotKey(window, id);
  hotKeys_.erase(id);
  if (!::RegisterHotKey(window, id, modifiers, virtualKey)) {
    return false;
  }
  hotKeys_[id] = std::move(pressed);
  return true;
}

void Win32MessagePump::UnregisterHotKey(int id) {
  if (window_ != nullptr && hotKeys_.erase(id) > 0) {
    ::UnregisterHotKey(window_, id);
  }
}

void Win32MessagePump::SetEngineMessageHandler(
    std::function<void(EngineMessage, std::intptr_t)> handler) {
  Window();
  engineMessageHandler_ = std::move(handler);
}

void Win32MessagePump::PostEngineMessage(EngineMessage message, std::intptr_t parameter) {
  // The window exists once a handler was set on the thread that owns it.
  if (window_ != nullptr) {
    PostMessageW(window_, static_cast<UINT>(message), static_cast<WPARAM>(parameter), 0);
  }
}

void Win32MessagePump::OnEngineMessage(EngineMessage message, std::intptr_t parameter) {
  if (engineMessageHandler_) {
    // A copy: the handler may replace itself.
    const std::function<void(EngineMessage, std::intptr_t)> handler = engineMessageHandler_;
    handler(message, parameter);
  }
}

void Win32MessagePump::OnHotKey(int id) {
  const auto found = hotKeys_.find(id);
  if (found != hotKeys_.end() && found->second) {
    // A copy: the handler may register or unregister hotkeys.
    const std::function<void()> pressed = found->second;
    pressed();
  }
}

}  // namespace vesk::platform
