// The controls of other programs through the Win32 API: messages sent with a time-out,
// memory in the target process (VirtualAllocEx), menus, scroll bars, the focus of another
// thread and the clipboard.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

using win32::FromWide;
using win32::ToWide;

HWND ToHwnd(WindowHandle window) {
  if (window > std::numeric_limits<std::uintptr_t>::max())
    return nullptr;
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowHandle FromHwnd(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

HMENU ToMenu(WindowHandle menu) {
  return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(menu));
}

class Win32RemoteBlock final : public RemoteBlock {
 public:
  Win32RemoteBlock(HANDLE process, void* address, std::size_t size)
      : process_(process), address_(address), size_(size) {}
  ~Win32RemoteBlock() override {
    VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    CloseHandle(process_);
  }
  Win32RemoteBlock(const Win32RemoteBlock&) = delete;
  Win32RemoteBlock& operator=(const Win32RemoteBlock&) = delete;

  std::uint64_t Address() const override {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address_));
  }
  std::size_t Size() const override { return size_; }
  bool Write(std::size_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset > size_ || bytes.size() > size_ - offset)
      return false;
    SIZE_T written = 0;
    return WriteProcessMemory(process_, static_cast<char*>(address_) + offset, bytes.data(),
                              bytes.size(), &written) != FALSE &&
           written == bytes.size();
  }
  bool Read(std::size_t offset, std::span<std::uint8_t> bytes) override {
    std::fill(bytes.begin(), bytes.end(), 0);
    if (offset > size_ || bytes.size() > size_ - offset)
      return false;
    SIZE_T read = 0;
    if (ReadProcessMemory(process_, static_cast<char*>(address_) + offset, bytes.data(),
                          bytes.size(), &read) == FALSE ||
        read != bytes.size()) {
      std::fill(bytes.begin(), bytes.end(), 0);
      return false;
    }
    return true;
  }

 private:
  HANDLE process_;
  void* address_;
  std::size_t size_;
};

// Closes the clipboard on every way out.
class OpenClipboardScope {
 public:
  OpenClipboardScope() : open_(OpenClipboard(nullptr) != FALSE) {}
  ~OpenClipboardScope() {
    if (open_)
      CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  bool Open() const { return open_; }

 private:
  bool open_;
};

HGLOBAL GlobalCopy(const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr)
    return nullptr;
  void* target = GlobalLock(memory);
  if (target == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, data, size);
  GlobalUnlock(memory);
  return memory;
}

class Win32Controls final : public Controls {
 public:
  bool Available() const override { return true; }

  Answer Send(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
              int timeoutMilliseconds) override {
    HWND hwnd = ToHwnd(window);
    if (hwnd == nullptr || !IsWindow(hwnd))
      return {};
    DWORD_PTR result = 0;
    SetLastError(ERROR_SUCCESS);
    if (SendMessageTimeoutW(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam),
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, static_cast<UINT>(timeoutMilliseconds),
                            &result) == 0) {
      const DWORD error = GetLastError();
      return {std::nullopt, error == ERROR_TIMEOUT};
    }
    return {static_cast<std::int64_t>(static_cast<LRESULT>(result)), false};
  }

  std::optional<std::u16string> SendGetText(WindowHandle window, std::uint32_t message,
                                            std::uint64_t wParam, std::size_t maxLength,
                                            int timeoutMilliseconds) override {
    HWND hwnd = ToHwnd(window);
    if (hwnd == nullptr || !IsWindow(hwnd))
      return std::nullopt;
    std::size_t room = maxLength + 1;
    WPARAM first = static_cast<WPARAM>(wParam);
    if (message == WM_GETTEXT) {
      first = static_cast<WPARAM>(room);
    } else {
      // The entry's own length sizes the buffer, which must hold it whole.
      const UINT lengthMessage = message == LB_GETTEXT ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
      DWORD_PTR length = 0;
      if (SendMessageTimeoutW(hwnd, lengthMessage, first, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                              static_cast<UINT>(timeoutMilliseconds), &length) == 0)
        return std::nullopt;
      const auto entry = static_cast<LRESULT>(length);
      if (entry < 0)
        return std::nullopt;
      room = static_cast<std::size_t>(entry) + 1;
    }
    std::vector<wchar_t> buffer(room + 1, L'\0');
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(hwnd, message, first, reinterpret_cast<LPARAM>(buffer.data()),
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, static_cast<UINT>(timeoutMilliseconds),
                            &result) == 0)
      return std::nullopt;
    const auto length = static_cast<LRESULT>(result);
    if (length < 0)
      return std::nullopt;
    const std::size_t kept = std::min({static_cast<std::size_t>(length), room, maxLength});
    std::wstring_view text(buffer.data(), kept);
    if (const std::size_t nul = text.find(L'\0'); nul != text.npos)
      text = text.substr(0, nul);
    return FromWide(text);
  }

  bool SendSetText(WindowHandle window, std::u16string_view text,
                   int timeoutMilliseconds) override {
    HWND hwnd = ToHwnd(window);
    if (hwnd == nullptr || !IsWindow(hwnd))
      return false;
    const std::wstring wide = ToWide(text);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                               SMTO_ABORTIFHUNG | SMTO_BLOCK,
                               static_cast<UINT>(timeoutMilliseconds), &result) != 0;
  }

  std::unique_ptr<RemoteBlock> OpenRemoteBlock(WindowHandle window, std::size_t size) override {
    DWORD process = 0;
    GetWindowThreadProcessId(ToHwnd(window), &process);
    if (process == 0)
      return nullptr;
    HANDLE handle = OpenProcess(
        PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
        FALSE, process);
    if (handle == nullptr)
      return nullptr;
    void* address = VirtualAllocEx(handle, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    if (address == nullptr) {
      CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<Win32RemoteBlock>(handle, address, size);
  }

  bool Is64BitProcess(WindowHandle window) override {
    // This program is 32-bit: a target is 64-bit only on a 64-bit system, when it does not
    // run under the 32-bit layer as this program does.
    BOOL selfWow = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &selfWow) || !selfWow)
      return false;
    DWORD process = 0;
    GetWindowThreadProcessId(ToHwnd(window), &process);
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle == nullptr)
      return false;
    BOOL targetWow = TRUE;
    IsWow64Process(handle, &targetWow);
    CloseHandle(handle);
    return !targetWow;
  }

  std::uint32_t Style(WindowHandle window) override {
    return static_cast<std::uint32_t>(GetWindowLongW(ToHwnd(window), GWL_STYLE));
  }
  std::uint32_t ClassStyle(WindowHandle window) override {
    return static_cast<std::uint32_t>(GetClassLongW(ToHwnd(window), GCL_STYLE));
  }
  int ControlId(WindowHandle window) override { return GetDlgCtrlID(ToHwnd(window)); }

  int MenuItemCount(WindowHandle menu) override {
    return std::max(GetMenuItemCount(ToMenu(menu)), 0);
  }

  std::optional<MenuItem> MenuItemAt(WindowHandle menu, int position) override {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
    if (!GetMenuItemInfoW(ToMenu(menu), static_cast<UINT>(position), TRUE, &info))
      return std::nullopt;
    MenuItem item;
    item.id = info.wID;
    item.submenu = static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(info.hSubMenu));
    item.checked = (info.fState & MFS_CHECKED) != 0;
    item.grayed = (info.fState & (MFS_DISABLED | MFS_GRAYED)) != 0;
    if (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP)) && info.cch > 0) {
      std::vector<wchar_t> text(info.cch + 1, L'\0');
      info.fMask = MIIM_STRING;
      info.dwTypeData = text.data();
      info.cch = static_cast<UINT>(text.size());
      if (GetMenuItemInfoW(ToMenu(menu), static_cast<UINT>(position), TRUE, &info))
        item.text = FromWide(std::wstring_view(text.data(), info.cch));
    }
    return item;
  }

  int ScrollPosition(WindowHandle window, ScrollBarKind bar) override {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    if (!GetScrollInfo(ToHwnd(window), bar == ScrollBarKind::kHorizontal ? SB_HORZ : SB_VERT,
                       &info))
      return 0;
    return info.nPos;
  }

  void SetScrollPosition(WindowHandle window, ScrollBarKind bar, int position) override {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(ToHwnd(window), bar == ScrollBarKind::kHorizontal ? SB_HORZ : SB_VERT, &info,
                  TRUE);
  }

  WindowHandle FocusedControl(WindowHandle window) override {
    HWND hwnd = ToHwnd(window);
    const DWORD target = GetWindowThreadProcessId(hwnd, nullptr);
    const DWORD self = GetCurrentThreadId();
    if (target == 0)
      return 0;
    if (target == self) {
      SetForegroundWindow(hwnd);
      return FromHwnd(GetFocus());
    }
    if (!AttachThreadInput(target, self, TRUE))
      return 0;
    SetForegroundWindow(hwnd);
    HWND focus = GetFocus();
    AttachThreadInput(target, self, FALSE);
    return FromHwnd(focus);
  }

  void FocusControl(WindowHandle window, WindowHandle control) override {
    HWND hwnd = ToHwnd(window);
    HWND target = ToHwnd(control);
    const DWORD thread = GetWindowThreadProcessId(target, nullptr);
    const DWORD self = GetCurrentThreadId();
    const bool attached = thread != 0 && thread != self && AttachThreadInput(thread, self, TRUE);
    SetForegroundWindow(hwnd);
    SetFocus(target);
    if (attached)
      AttachThreadInput(thread, self, FALSE);
  }

  ScreenPoint ClientToScreen(WindowHandle window, ScreenPoint point) override {
    POINT p{point.x, point.y};
    ::ClientToScreen(ToHwnd(window), &p);
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
  }

  void LockUpdate(WindowHandle window) override { LockWindowUpdate(ToHwnd(window)); }

  std::optional<std::u16string> ReadClipboard() override {
    const OpenClipboardScope clipboard;
    if (!clipboard.Open())
      return std::nullopt;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
        const std::size_t room = GlobalSize(data) / sizeof(wchar_t);
        std::u16string out = FromWide(std::wstring_view(text, wcsnlen(text, room)));
        GlobalUnlock(data);
        if (!out.empty())
          return out;
      }
    }
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      if (const auto* text = static_cast<const char*>(GlobalLock(data))) {
        const std::size_t length = strnlen(text, GlobalSize(data));
        std::wstring wide;
        if (length > 0) {
          const int size =
              MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
          wide.resize(static_cast<std::size_t>(std::max(size, 0)));
          MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.data(), size);
        }
        GlobalUnlock(data);
        return FromWide(wide);
      }
    }
    return std::u16string();
  }

  bool WriteClipboard(std::u16string_view text) override {
    const OpenClipboardScope clipboard;
    if (!clipboard.Open())
      return false;
    EmptyClipboard();
    const std::wstring wide = ToWide(text);
    const int ansiSize =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(std::max(ansiSize, 1)), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), ansiSize, nullptr, nullptr);
    bool done = true;
    if (HGLOBAL memory = GlobalCopy(ansi.c_str(), ansi.size())) {
      if (SetClipboardData(CF_TEXT, memory) == nullptr) {
        GlobalFree(memory);
        done = false;
      }
    }
    if (HGLOBAL memory = GlobalCopy(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t))) {
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
        done = false;
      }
    } else {
      done = false;
    }
    return done;
  }
};

}  // namespace

std::unique_ptr<Controls> CreatePlatformControls() {
  return std::make_unique<Win32Controls>();
}

}  // namespace vesk::platform
