// Other instances on Windows: named mutexes mark running instances, and another instance's
// main window is found by its class among the top-level windows.
#include <cstdint>
#include <string>

#include "platform/instances.h"
#include "platform/win32/win32_main_window.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

HWND ToHwnd(WindowHandle handle) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

class MutexMark final : public InstanceMark {
 public:
  explicit MutexMark(HANDLE mutex) : mutex_(mutex) {}
  ~MutexMark() override {
    if (mutex_ != nullptr) {
      CloseHandle(mutex_);
    }
  }
  MutexMark(const MutexMark&) = delete;
  MutexMark& operator=(const MutexMark&) = delete;

 private:
  HANDLE mutex_;
};

class Win32Instances final : public Instances {
 public:
  std::unique_ptr<InstanceMark> Claim(std::u16string_view name) override {
    const std::wstring wide = win32::ToWide(name);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    const DWORD error = GetLastError();
    if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      return nullptr;
    }
    // A mutex of another user's instance cannot be opened, but it exists.
    if (mutex == nullptr && error == ERROR_ACCESS_DENIED) {
      return nullptr;
    }
    // Any other failure leaves no mark behind, and refuses nobody.
    return std::make_unique<MutexMark>(mutex);
  }

  WindowHandle OtherMainWindow(WindowHandle own) override {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, win32::kMainWindowClass, nullptr)) != nullptr) {
      if (window != ToHwnd(own)) {
        return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
      }
    }
    return 0;
  }

  bool PostHandOver(WindowHandle window, int mode) override {
    return PostMessageW(ToHwnd(window), win32::kHandOverMessage, static_cast<WPARAM>(mode), 0) !=
           FALSE;
  }
};

}  // namespace

std::unique_ptr<Instances> CreatePlatformInstances() {
  return std::make_unique<Win32Instances>();
}

}  // namespace vesk::platform
