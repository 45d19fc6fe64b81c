// What the desktop built-ins need from the window system: the windows and their
// properties, activation and placement, and synthetic keyboard and mouse input. Windows
// are plain numbers here (the handle's value, 0 for none); nothing above this interface
// sees a window-system type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

using WindowHandle = std::uint64_t;

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

enum class ShowCommand {
  kHide,
  kShow,
  kMinimize,
  kMaximize,
  kNormal,   // restores a minimised or maximised window and shows it
  kRestore,  // restores a minimised window
};

enum class ZOrder { kTop, kTopMost, kNoTopMost };

// A change of position, size and place in the Z-order.
struct Placement {
  ZOrder order = ZOrder::kTop;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool keepPosition = false;
  bool keepSize = false;
};

// What a wait for a process to become input-idle found.
enum class IdleState {
  kIdle,     // the process waits for input
  kBusy,     // the time ran out first
  kUnknown,  // no process, none that can be opened, or one without a message queue
};

// Keyboard event flags.
inline constexpr std::uint32_t kKeyExtended = 0x1;
inline constexpr std::uint32_t kKeyUp = 0x2;

// Mouse event flags: the button transitions and the wheel.
inline constexpr std::uint32_t kMouseLeftDown = 0x2;
inline constexpr std::uint32_t kMouseLeftUp = 0x4;
inline constexpr std::uint32_t kMouseRightDown = 0x8;
inline constexpr std::uint32_t kMouseRightUp = 0x10;
inline constexpr std::uint32_t kMouseMiddleDown = 0x20;
inline constexpr std::uint32_t kMouseMiddleUp = 0x40;
inline constexpr std::uint32_t kMouseWheel = 0x800;
// One notch of the wheel.
inline constexpr int kWheelDelta = 120;

// The key and the modifiers that type a character on the current keyboard layout.
struct KeyStroke {
  int key = 0;
  bool shift = false;
  bool control = false;
  bool alt = false;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // False on a platform without a window system; every other call then does nothing and
  // reports no window.
  virtual bool Available() const = 0;

  // --- Windows
  // Top-level windows in Z-order, top first.
  virtual std::vector<WindowHandle> TopLevelWindows() = 0;
  // Every descendant of the window, depth first.
  virtual std::vector<WindowHandle> DescendantWindows(WindowHandle parent) = 0;
  virtual bool IsWindow(WindowHandle window) = 0;
  // At most 255 characters.
  virtual std::u16string Title(WindowHandle window) = 0;
  virtual std::u16string ClassName(WindowHandle window) = 0;
  // The system class a window's class is based on ("Button" for a subclassed button).
  virtual std::u16string RealClassName(WindowHandle window) = 0;
  virtual ScreenRect WindowRect(WindowHandle window) = 0;
  // The client area in screen coordinates.
  virtual ScreenRect ClientRect(WindowHandle window) = 0;
  virtual bool IsVisible(WindowHandle window) = 0;
  virtual bool IsEnabled(WindowHandle window) = 0;
  virtual bool IsMinimized(WindowHandle window) = 0;
  // The parent, or the owner of a top-level window, as GetParent reports it.
  virtual WindowHandle Parent(WindowHandle window) = 0;
  virtual WindowHandle Owner(WindowHandle window) = 0;
  virtual bool HasChild(WindowHandle window) = 0;
  virtual WindowHandle Foreground() = 0;
  // The deepest window at a screen point.
  virtual WindowHandle WindowAt(ScreenPoint point) = 0;
  // The top-level windows of this process with exactly that class.
  virtual std::vector<WindowHandle> OwnWindowsOfClass(std::u16string_view className) = 0;
  virtual WindowHandle Menu(WindowHandle window) = 0;
  virtual WindowHandle SystemMenu(WindowHandle window) = 0;

  // --- Processes
  virtual std::uint32_t ProcessOf(WindowHandle window) = 0;
  virtual std::uint32_t CurrentProcess() = 0;
  // The executable of a process; empty when it cannot be read.
  virtual std::u16string ExecutablePath(std::uint32_t process) = 0;
  // Waits at most that long for the window's process to become input-idle. Callers keep
  // the time short and repeat, so that a stop request is seen.
  virtual IdleState WaitForInputIdle(WindowHandle window, int milliseconds) = 0;

  // --- Window control
  virtual void Show(WindowHandle window, ShowCommand command) = 0;
  virtual void Place(WindowHandle window, const Placement& placement) = 0;
  virtual bool Post(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                    std::int64_t lParam) = 0;
  // One activation attempt: the window's input is attached to that of the foreground
  // window's thread while it is made the foreground window, then brought to the top.
  // Nothing happens when it is the foreground window already.
  virtual void ActivateAttached(WindowHandle window) = 0;
  // The time during which the system keeps other programs from taking the foreground.
  virtual std::optional<std::uint32_t> ForegroundLockTimeout() = 0;
  virtual void SetForegroundLockTimeout(std::uint32_t milliseconds) = 0;

  // --- Screen and input
  virtual ScreenRect VirtualScreen() = 0;
  // Planes times bits per pixel.
  virtual int ColorDepth() = 0;
  virtual ScreenPoint CursorPosition() = 0;
  virtual void SetCursorPosition(ScreenPoint point) = 0;
  virtual bool ButtonsSwapped() = 0;
  // Whether the key is down now, as the hardware state says (GetAsyncKeyState); reading
  // it also consumes the "pressed since the last read" note.
  virtual bool AsyncKeyDown(int key) = 0;
  // The key state as this thread's input sees it: down, and toggled (Num Lock on).
  virtual bool KeyDown(int key) = 0;
  virtual bool KeyToggled(int key) = 0;
  virtual int ScanCode(int key) = 0;
  // nullopt when the keyboard layout has no key for the character.
  virtual std::optional<KeyStroke> KeyOfCharacter(char16_t character) = 0;
  virtual void SendKey(int key, int scan, std::uint32_t flags) = 0;
  // A character typed without a key of the layout (one UTF-16 unit, down or up).
  virtual void SendCharacter(char16_t character, bool up) = 0;
  // A button or wheel event at the cursor; x and y are passed along without moving it.
  virtual void SendMouse(std::uint32_t flags, int x, int y, int wheel) = 0;
  // Blocks the user's keyboard and mouse; false when the system cannot.
  virtual bool BlockInput(bool block) = 0;
  // Raises the process's priority for a short critical step; returns what to restore.
  virtual int RaisePriority() = 0;
  virtual void RestorePriority(int saved) = 0;
};

// The desktop of this build's platform (a desktop that is not available on a platform
// without a window system).
std::unique_ptr<Desktop> CreatePlatformDesktop();

}  // namespace vesk::platform
