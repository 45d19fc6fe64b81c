// What the control built-ins need from the window system beyond platform/desktop.h: window
// messages sent with a time-out, memory in another process for messages that carry a
// pointer, window styles, menus, the scroll bars of a window, the keyboard focus of another
// thread and the clipboard. Handles are plain numbers, as in platform/desktop.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace vesk::platform {

// A block of memory in the process that owns a window, for the messages whose parameters
// point at structures. The block is released when the object goes.
class RemoteBlock {
 public:
  virtual ~RemoteBlock() = default;
  // The block's address as the target process sees it.
  virtual std::uint64_t Address() const = 0;
  virtual std::size_t Size() const = 0;
  // False when the target cannot be written or read (it exited, or refuses access); a
  // failed read leaves the bytes zero.
  virtual bool Write(std::size_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual bool Read(std::size_t offset, std::span<std::uint8_t> bytes) = 0;
};

// One item of a menu.
struct MenuItem {
  std::u16string text;  // empty for a separator
  std::uint32_t id = 0;
  WindowHandle submenu = 0;
  bool checked = false;
  bool grayed = false;  // disabled or grayed
};

enum class ScrollBarKind { kHorizontal, kVertical };

class Controls {
 public:
  virtual ~Controls() = default;

  // False on a platform without a window system; every other call then fails.
  virtual bool Available() const = 0;

  // The message sent and its result, waiting at most that long and not at all for a
  // window whose thread does not answer; no result for no window, a refused message or a
  // time-out (then timedOut is set). Only for messages whose parameters are numbers or
  // point into the target's own memory.
  struct Answer {
    std::optional<std::int64_t> result;
    bool timedOut = false;
  };
  virtual Answer Send(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                      std::int64_t lParam, int timeoutMilliseconds) = 0;
  // The messages whose text the system carries between processes itself: WM_GETTEXT,
  // LB_GETTEXT and CB_GETLBTEXT (index in wParam), and WM_SETTEXT. At most maxLength
  // characters are read; nullopt on a time-out or failure.
  virtual std::optional<std::u16string> SendGetText(WindowHandle window, std::uint32_t message,
                                                    std::uint64_t wParam, std::size_t maxLength,
                                                    int timeoutMilliseconds) = 0;
  virtual bool SendSetText(WindowHandle window, std::u16string_view text,
                           int timeoutMilliseconds) = 0;

  // A block of that size in the window's process; nullptr when it cannot be had.
  virtual std::unique_ptr<RemoteBlock> OpenRemoteBlock(WindowHandle window, std::size_t size) = 0;
  // Whether the window's process is a 64-bit process (its structures are laid out so).
  virtual bool Is64BitProcess(WindowHandle window) = 0;

  virtual std::uint32_t Style(WindowHandle window) = 0;
  // The style bits of the window's class (CS_).
  virtual std::uint32_t ClassStyle(WindowHandle window) = 0;
  virtual int ControlId(WindowHandle window) = 0;

  // The menu items of a menu, in order.
  virtual int MenuItemCount(WindowHandle menu) = 0;
  virtual std::optional<MenuItem> MenuItemAt(WindowHandle menu, int position) = 0;

  // A window's own scroll bar: its position, or set with redraw.
  virtual int ScrollPosition(WindowHandle window, ScrollBarKind bar) = 0;
  virtual void SetScrollPosition(WindowHandle window, ScrollBarKind bar, int position) = 0;

  // The control that has the keyboard focus in the window's thread (attached for the
  // question), after the window was made the foreground window; 0 when none or the attach
  // fails.
  virtual WindowHandle FocusedControl(WindowHandle window) = 0;
  // The window made the foreground window and the control given the focus, attached to
  // the control's thread for it.
  virtual void FocusControl(WindowHandle window, WindowHandle control) = 0;
  // Client coordinates of a window made screen coordinates.
  virtual ScreenPoint ClientToScreen(WindowHandle window, ScreenPoint point) = 0;
  virtual void LockUpdate(WindowHandle window) = 0;

  // The clipboard's Unicode text, else its ANSI text; nullopt while another program holds
  // the clipboard open.
  virtual std::optional<std::u16string> ReadClipboard() = 0;
  // The text put on the clipboard as Unicode and as ANSI text; false while it is busy.
  virtual bool WriteClipboard(std::u16string_view text) = 0;
};

// The controls of this build's platform.
std::unique_ptr<Controls> CreatePlatformControls();

}  // namespace vesk::platform
