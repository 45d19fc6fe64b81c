// System queries on Windows: GetVersionEx, GetSystemTimes, the cursor of the thread under
// the mouse, GetAsyncKeyState and the keyboard state, and the input method's open state.
#include <array>

#include "platform/system_info.h"
#include "platform/win32/windows_api.h"

// clang-format off
#include <imm.h>
// clang-format on

namespace vesk::platform {
namespace {

std::uint64_t Units(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// How long the foreground window's input method may take to answer.
constexpr UINT kInputMethodTimeout = 1000;
constexpr WPARAM kImcGetOpenStatus = 0x0005;

class Win32SystemInfo final : public SystemInfo {
 public:
  OsVersion Version() override {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info))
      return {};
    OsVersion version;
    version.major = static_cast<int>(info.dwMajorVersion);
    version.minor = static_cast<int>(info.dwMinorVersion);
    version.platformId = static_cast<int>(info.dwPlatformId);
    version.build = static_cast<int>(version.platformId == VER_PLATFORM_WIN32_WINDOWS
                                         ? LOWORD(info.dwBuildNumber)
                                         : info.dwBuildNumber);
    return version;
  }

  std::optional<CpuTimes> ReadCpuTimes() override {
    FILETIME idle{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetSystemTimes(&idle, &kernel, &user))
      return std::nullopt;
    // The kernel time includes the idle time.
    return CpuTimes{Units(idle), Units(kernel) + Units(user)};
  }

  bool CursorsAvailable() override { return true; }

  std::uint64_t CurrentCursor() override {
    POINT point{};
    GetCursorPos(&point);
    const HWND under = WindowFromPoint(point);
    const DWORD mine = GetCurrentThreadId();
    const DWORD theirs = under != nullptr ? GetWindowThreadProcessId(under, nullptr) : 0;
    const bool attach = theirs != 0 && theirs != mine && AttachThreadInput(mine, theirs, TRUE);
    const HCURSOR cursor = GetCursor();
    if (attach)
      AttachThreadInput(mine, theirs, FALSE);
    return reinterpret_cast<std::uintptr_t>(cursor);
  }

  std::vector<std::uint64_t> StandardCursors() override {
    static const std::vector<std::uint64_t> cursors = [] {
      const std::array<LPCWSTR, 16> names = {IDC_APPSTARTING, IDC_ARROW,   IDC_CROSS,    IDC_HAND,
                                             IDC_HELP,        IDC_IBEAM,   IDC_ICON,     IDC_NO,
                                             IDC_SIZE,        IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENS,
                                             IDC_SIZENWSE,    IDC_SIZEWE,  IDC_UPARROW,  IDC_WAIT};
      std::vector<std::uint64_t> loaded;
      for (const LPCWSTR name : names)
        loaded.push_back(reinterpret_cast<std::uintptr_t>(LoadCursorW(nullptr, name)));
      return loaded;
    }();
    return cursors;
  }

  AsyncKey ReadAsyncKey(int key) override {
    const SHORT state = GetAsyncKeyState(key);
    return {(state & 0x8000) != 0, (state & 1) != 0};
  }

  void ClearThreadKey(int key) override {
    std::array<BYTE, 256> state{};
    if (key < 0 || key > 255 || !GetKeyboardState(state.data()))
      return;
    state[static_cast<std::size_t>(key)] = 0;
    SetKeyboardState(state.data());
  }

  bool InputMethodOpen() override {
    const HWND inputMethod = ImmGetDefaultIMEWnd(GetForegroundWindow());
    if (inputMethod == nullptr)
      return false;
    DWORD_PTR open = 0;
    if (!SendMessageTimeoutW(inputMethod, WM_IME_CONTROL, kImcGetOpenStatus, 0, SMTO_ABORTIFHUNG,
                             kInputMethodTimeout, &open)) {
      return false;
    }
    return open != 0;
  }
};

}  // namespace

std::unique_ptr<SystemInfo> CreatePlatformSystemInfo() {
  return std::make_unique<Win32SystemInfo>();
}

}  // namespace vesk::platform
