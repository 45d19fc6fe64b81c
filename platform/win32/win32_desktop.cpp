// The desktop of the Windows program: windows, activation and synthetic input through the
// Win32 API.
#include "platform/win32/win32_desktop.h"

#include <psapi.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/win32/win32_text.h"

namespace vesk::platform {
namespace {

using win32::FromWide;

// Title and class texts are read with room for 255 characters.
constexpr int kTextBuffer = 256;
constexpr DWORD kPathBuffer = 1024;

HWND ToHwnd(WindowHandle window) {
  if (window > std::numeric_limits<std::uintptr_t>::max())
    return nullptr;
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowHandle FromHwnd(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

template <class Handle>
WindowHandle FromHandle(Handle handle) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(handle));
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(FromHwnd(window));
  return TRUE;
}

ScreenRect FromRect(const RECT& rect) {
  return {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
          static_cast<int>(rect.bottom)};
}

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr)
      CloseHandle(handle);
  }
};
using ProcessHandle = std::unique_ptr<void, HandleCloser>;

ProcessHandle OpenProcessFor(DWORD access, DWORD process) {
  return ProcessHandle(process == 0 ? nullptr : OpenProcess(access, FALSE, process));
}

// The first module of a process, else the image name the system keeps (which also works
// for a 64-bit process seen from this 32-bit program).
std::u16string ProcessImagePath(DWORD process) {
  if (ProcessHandle handle = OpenProcessFor(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, process)) {
    HMODULE module = nullptr;
    DWORD needed = 0;
    if (EnumProcessModules(handle.get(), &module, sizeof(module), &needed) && module != nullptr) {
      std::array<wchar_t, kPathBuffer> path{};
      const DWORD length = GetModuleFileNameExW(handle.get(), module, path.data(), kPathBuffer);
      if (length > 0)
        return FromWide(std::wstring_view(path.data(), length));
    }
  }
  if (ProcessHandle handle = OpenProcessFor(PROCESS_QUERY_LIMITED_INFORMATION, process)) {
    std::array<wchar_t, kPathBuffer> path{};
    DWORD length = kPathBuffer;
    if (QueryFullProcessImageNameW(handle.get(), 0, path.data(), &length))
      return FromWide(std::wstring_view(path.data(), length));
  }
  return {};
}

int ShowCode(ShowCommand command) {
  switch (command) {
    case ShowCommand::kHide:
      return SW_HIDE;
    case ShowCommand::kShow:
      return SW_SHOW;
    case ShowCommand::kMinimize:
      return SW_MINIMIZE;
    case ShowCommand::kMaximize:
      return SW_SHOWMAXIMIZED;
    case ShowCommand::kNormal:
      return SW_SHOWNORMAL;
    case ShowCommand::kRestore:
      return SW_RESTORE;
  }
  return SW_SHOW;
}

}  // namespace

std::vector<WindowHandle> Win32Desktop::TopLevelWindows() {
  std::vector<WindowHandle> windows;
  windows.reserve(256);
  // The same windows in the same order as EnumWindows, which lists the top-level windows
  // of the calling thread's desktop. Under Wine, EnumWindows also asks the server whether
  // each window still exists before calling back (one round trip per window, as much as
  // reading all the titles); the desktop's listing is a single request. A window that
  // goes away meanwhile reads as one without title, class or rectangle, which the filter
  // drops. The desktop must be named: with none, Wine also lists the message-only windows.
  if (HDESK desktop = GetThreadDesktop(GetCurrentThreadId())) {
    if (EnumDesktopWindows(desktop, CollectWindow, reinterpret_cast<LPARAM>(&windows)))
      return windows;
    windows.clear();
  }
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::vector<WindowHandle> Win32Desktop::DescendantWindows(WindowHandle parent) {
  std::vector<WindowHandle> windows;
  if (HWND window = ToHwnd(parent))
    EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool Win32Desktop::IsWindow(WindowHandle window) {
  HWND hwnd = ToHwnd(window);
  return hwnd != nullptr && ::IsWindow(hwnd) != FALSE;
}

std::u16string Win32Desktop::Title(WindowHandle window) {
  // The text the system keeps for the window: never a message to the window's thread, so
  // a busy thread of this program cannot hold up a search.
  std::array<wchar_t, kTextBuffer> text{};
  const int length = InternalGetWindowText(ToHwnd(window), text.data(), kTextBuffer);
  return length > 0 ? FromWide(std::wstring_view(text.data(), static_cast<std::size_t>(length)))
                    : std::u16string();
}

std::u16string Win32Desktop::ClassName(WindowHandle window) {
  std::array<wchar_t, kTextBuffer> text{};
  const int length = GetClassNameW(ToHwnd(window), text.data(), kTextBuffer);
  return length > 0 ? FromWide(std::wstring_view(text.data(), static_cast<std::size_t>(length)))
                    : std::u16string();
}

std::u16string Win32Desktop::RealClassName(WindowHandle window) {
  std::array<wchar_t, kTextBuffer> text{};
  const UINT length = RealGetWindowClassW(ToHwnd(window), text.data(), kTextBuffer);
  return length > 0 ? FromWide(std::wstring_view(text.data(), length)) : std::u16string();
}

ScreenRect Win32Desktop::WindowRect(WindowHandle window) {
  RECT rect{};
  if (!GetWindowRect(ToHwnd(window), &rect))
    return {};
  return FromRect(rect);
}

ScreenRect Win32Desktop::ClientRect(WindowHandle window) {
  HWND hwnd = ToHwnd(window);
  RECT rect{};
  POINT origin{};
  if (!GetClientRect(hwnd, &rect) || !ClientToScreen(hwnd, &origin))
    return {};
  return {static_cast<int>(origin.x), static_cast<int>(origin.y),
          static_cast<int>(origin.x + rect.right), static_cast<int>(origin.y + rect.bottom)};
}

bool Win32Desktop::IsVisible(WindowHandle window) {
  return IsWindowVisible(ToHwnd(window)) != FALSE;
}

bool Win32Desktop::IsEnabled(WindowHandle window) {
  return IsWindowEnabled(ToHwnd(window)) != FALSE;
}

bool Win32Desktop::IsMinimized(WindowHandle window) {
  return IsIconic(ToHwnd(window)) != FALSE;
}

WindowHandle Win32Desktop::Parent(WindowHandle window) {
  return FromHwnd(GetParent(ToHwnd(window)));
}

WindowHandle Win32Desktop::Owner(WindowHandle window) {
  return FromHwnd(GetWindow(ToHwnd(window), GW_OWNER));
}

bool Win32Desktop::HasChild(WindowHandle window) {
  return GetTopWindow(ToHwnd(window)) != nullptr;
}

WindowHandle Win32Desktop::Foreground() {
  return FromHwnd(GetForegroundWindow());
}

WindowHandle Win32Desktop::WindowAt(ScreenPoint point) {
  return FromHwnd(WindowFromPoint(POINT{point.x, point.y}));
}

std::vector<WindowHandle> Win32Desktop::OwnWindowsOfClass(std::u16string_view className) {
  // A search by class is one question to the system per window found, whatever the number
  // of windows on the desktop.
  const std::wstring wanted = win32::ToWide(className);
  const DWORD self = GetCurrentProcessId();
  std::vector<WindowHandle> windows;
  HWND after = nullptr;
  while ((after = FindWindowExW(nullptr, after, wanted.c_str(), nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(after, &process);
    if (process == self)
      windows.push_back(FromHwnd(after));
  }
  return windows;
}

WindowHandle Win32Desktop::Menu(WindowHandle window) {
  return FromHandle(GetMenu(ToHwnd(window)));
}

WindowHandle Win32Desktop::SystemMenu(WindowHandle window) {
  return FromHandle(GetSystemMenu(ToHwnd(window), FALSE));
}

std::uint32_t Win32Desktop::ProcessOf(WindowHandle window) {
  DWORD process = 0;
  if (HWND hwnd = ToHwnd(window))
    GetWindowThreadProcessId(hwnd, &process);
  return process;
}

std::uint32_t Win32Desktop::CurrentProcess() {
  return GetCurrentProcessId();
}

std::u16string Win32Desktop::ExecutablePath(std::uint32_t process) {
  return ProcessImagePath(process);
}

IdleState Win32Desktop::WaitForInputIdle(WindowHandle window, int milliseconds) {
  // Only the rights the wait needs, so that it also works for processes of other users.
  ProcessHandle process =
      OpenProcessFor(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, ProcessOf(window));
  if (!process)
    return IdleState::kUnknown;
  const DWORD result =
      ::WaitForInputIdle(process.get(), static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds));
  if (result == 0)
    return IdleState::kIdle;
  return result == WAIT_TIMEOUT ? IdleState::kBusy : IdleState::kUnknown;
}

void Win32Desktop::Show(WindowHandle window, ShowCommand command) {
  if (HWND hwnd = ToHwnd(window))
    ShowWindow(hwnd, ShowCode(command));
}

void Win32Desktop::Place(WindowHandle window, const Placement& placement) {
  HWND after = HWND_TOP;
  if (placement.order == ZOrder::kTopMost)
    after = HWND_TOPMOST;
  else if (placement.order == ZOrder::kNoTopMost)
    after = HWND_NOTOPMOST;
  UINT flags = 0;
  if (placement.keepPosition)
    flags |= SWP_NOMOVE;
  if (placement.keepSize)
    flags |= SWP_NOSIZE;
  SetWindowPos(ToHwnd(window), after, placement.x, placement.y, placement.width, placement.height,
               flags);
}

bool Win32Desktop::Post(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                        std::int64_t lParam) {
  return PostMessageW(ToHwnd(window), message, static_cast<WPARAM>(wParam),
                      static_cast<LPARAM>(lParam)) != FALSE;
}

void Win32Desktop::ActivateAttached(WindowHandle window) {
  HWND target = ToHwnd(window);
  HWND foreground = GetForegroundWindow();
  if (target == nullptr || foreground == target)
    return;
  const DWORD targetThread = GetWindowThreadProcessId(target, nullptr);
  const DWORD foregroundThread =
      foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const bool attached = foregroundThread != 0 && foregroundThread != targetThread &&
                        AttachThreadInput(targetThread, foregroundThread, TRUE) != FALSE;
  SetForegroundWindow(target);
  if (attached)
    AttachThreadInput(targetThread, foregroundThread, FALSE);
  BringWindowToTop(target);
}

std::optional<std::uint32_t> Win32Desktop::ForegroundLockTimeout() {
  DWORD timeout = 0;
  if (!SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0))
    return std::nullopt;
  return timeout;
}

void Win32Desktop::SetForegroundLockTimeout(std::uint32_t milliseconds) {
  // For this session only: neither saved in the profile nor broadcast.
  SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                        reinterpret_cast<void*>(static_cast<std::uintptr_t>(milliseconds)), 0);
}

ScreenRect Win32Desktop::VirtualScreen() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

int Win32Desktop::ColorDepth() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr)
    return 0;
  const int depth = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return depth;
}

ScreenPoint Win32Desktop::CursorPosition() {
  POINT point{};
  if (!GetCursorPos(&point))
    return {};
  return {static_cast<int>(point.x), static_cast<int>(point.y)};
}

void Win32Desktop::SetCursorPosition(ScreenPoint point) {
  SetCursorPos(point.x, point.y);
}

bool Win32Desktop::ButtonsSwapped() {
  return GetSystemMetrics(SM_SWAPBUTTON) != 0;
}

bool Win32Desktop::AsyncKeyDown(int key) {
  return (static_cast<unsigned short>(GetAsyncKeyState(key)) & 0x8000U) != 0;
}

bool Win32Desktop::KeyDown(int key) {
  return (static_cast<unsigned short>(GetKeyState(key)) & 0x8000U) != 0;
}

bool Win32Desktop::KeyToggled(int key) {
  return (static_cast<unsigned short>(GetKeyState(key)) & 0x1U) != 0;
}

int Win32Desktop::ScanCode(int key) {
  return static_cast<int>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC));
}

std::optional<KeyStroke> Win32Desktop::KeyOfCharacter(char16_t character) {
  const SHORT code = VkKeyScanW(static_cast<wchar_t>(character));
  const auto bits = static_cast<unsigned short>(code);
  if ((bits & 0xFFU) == 0xFFU)
    return std::nullopt;
  KeyStroke stroke;
  stroke.key = static_cast<int>(bits & 0xFFU);
  stroke.shift = (bits & 0x100U) != 0;
  stroke.control = (bits & 0x200U) != 0;
  stroke.alt = (bits & 0x400U) != 0;
  return stroke;
}

void Win32Desktop::SendKey(int key, int scan, std::uint32_t flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<WORD>(key);
  input.ki.wScan = static_cast<WORD>(scan);
  input.ki.dwFlags = flags;
  SendInput(1, &input, sizeof(INPUT));
}

void Win32Desktop::SendCharacter(char16_t character, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = static_cast<WORD>(character);
  input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &input, sizeof(INPUT));
}

void Win32Desktop::SendMouse(std::uint32_t flags, int x, int y, int wheel) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = x;
  input.mi.dy = y;
  input.mi.mouseData = static_cast<DWORD>(wheel);
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(INPUT));
}

bool Win32Desktop::BlockInput(bool block) {
  return ::BlockInput(block ? TRUE : FALSE) != FALSE;
}

int Win32Desktop::RaisePriority() {
  HANDLE self = GetCurrentProcess();
  const DWORD saved = GetPriorityClass(self);
  SetPriorityClass(self, HIGH_PRIORITY_CLASS);
  return static_cast<int>(saved);
}

void Win32Desktop::RestorePriority(int saved) {
  if (saved != 0)
    SetPriorityClass(GetCurrentProcess(), static_cast<DWORD>(saved));
}

std::unique_ptr<Desktop> CreatePlatformDesktop() {
  return std::make_unique<Win32Desktop>();
}

}  // namespace vesk::platform
