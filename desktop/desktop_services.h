// The desktop's share of a script run: the window ID table, the state that the window and
// input built-ins keep between calls (last searched titles, the recent-action flag, the
// mouse origin, held keys and buttons, the input lock), and the operations that other
// desktop libraries build on (activation, waiting for a program to be idle, key and mouse
// events, the input lock).
//
// The program owns one object for its whole life. The engine calls StartOfRun when a run
// starts and EndOfRun on every way a run ends; the destructor releases whatever is still
// held, so input is never left pressed when the program exits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/one_at_a_time.h"
#include "desktop/window_id_table.h"
#include "desktop/window_search.h"
#include "platform/desktop.h"

namespace vesk::builtins {
class BuiltinContext;
}

namespace vesk::desktop {

// The program's own windows that the special GETID titles name.
enum class OwnWindow {
  kLogWindow,   // __GET_LOGPRINT_WIN__
  kMainWindow,  // __GET_THISVESK_WIN__, and the helper of activation
  kBalloon,     // __GET_FUKIDASI_WIN__
  kForm,        // __GET_FORM_WIN__
};

// The classes of the program's own top-level windows that scripts never see. Without
// hooks, these are the unlisted windows, and the log window is found by its class.
inline constexpr std::u16string_view kLogWindowClass = u"VESK.LogWindow";
inline constexpr std::u16string_view kMainWindowClass = u"TFOYA.UNICODECLASS";
inline constexpr std::u16string_view kBalloonClass = u"VESK.Balloon";
inline constexpr std::u16string_view kStopFormClass = u"VESK.StopForm";
inline constexpr std::u16string_view kOwnWindowClasses[] = {kLogWindowClass, kMainWindowClass,
                                                            kBalloonClass, kStopFormClass};

// What the rest of the program tells the desktop about its windows, replacing the search
// by class above. Either may be left empty.
struct OwnWindowHooks {
  // Windows never listed for scripts: the log window, the main window and its hidden
  // owner, the stop form, the balloons of the engine and of each script thread.
  std::function<std::vector<WindowHandle>()> unlisted;
  // The window for a special title, 0 when there is none; mainThread: asked from the main
  // script thread (a script thread's own balloon comes first otherwise).
  std::function<WindowHandle(OwnWindow which, bool mainThread)> find;
};

enum class KeyAction { kClick = 0, kDown = 1, kUp = 2 };

enum class MouseButton { kLeft = 0, kRight = 1, kMiddle = 2, kWheel = 9 };

// How mouse coordinates of scripts are taken (MOUSEORG).
enum class OriginMode {
  kWindow = 0,  // relative to the origin window's rectangle
  kClient = 1,  // relative to its client area
  kDirect = 2,  // messages posted to one target window, in its client coordinates
};

// A key or button pressed by a script and not yet released.
struct HeldInput {
  enum class Kind { kLeftButton, kRightButton, kMiddleButton, kKey };
  Kind kind = Kind::kKey;
  int key = 0;                // the key code, for kKey
  WindowHandle directTo = 0;  // the direct-mode target it was pressed in, or 0
  bool operator==(const HeldInput&) const = default;
  // "LEFTDOWN", "KBD65", "KBD65,1234" ...
  std::u16string Text() const;
};

class DesktopServices {
 public:
  explicit DesktopServices(platform::Desktop& desktop);
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  platform::Desktop& Desktop() { return desktop_; }
  WindowIdTable& Ids() { return ids_; }
  void SetOwnWindowHooks(OwnWindowHooks hooks);
  // The balloon of the calling script thread, else the main script's, 0 for none
  // (__GET_FUKIDASI_WIN__); asked before the hooks above.
  void SetBalloonLocator(std::function<WindowHandle()> locator);
  std::vector<WindowHandle> UnlistedWindows() const;
  WindowHandle FindOwnWindow(OwnWindow which, bool mainThread) const;

  // --- Run lifecycle
  // Empties the ID table and the per-run state; the calling thread becomes the main
  // script thread.
  void StartOfRun();
  // Releases held keys and buttons and the input lock. Safe to call more than once and
  // from any thread.
  void EndOfRun();
  // Every held key and button is released (to its direct-mode window where it was pressed
  // in direct mode).
  void ReleaseHeldInput();
  std::vector<HeldInput> HeldInputs() const;

  void SetMainScriptThread(std::thread::id thread);
  bool OnMainScriptThread() const;

  // Set by THREAD, EXEC and the input built-ins: the next GETID waits longer for a new
  // window, since something was just started or clicked.
  void NoteRecentAction() { recentAction_.store(true); }
  void ClearRecentAction() { recentAction_.store(false); }
  bool RecentAction() const { return recentAction_.load(); }

  // --- Window search and activation
  // The search over the current desktop, without the program's own windows.
  WindowHandle FindTopWindow(std::u16string_view title, std::u16string_view className);
  WindowHandle FindChildWindow(WindowHandle parent, std::u16string_view title);
  WindowHandle FindProcessWindow(std::uint32_t process);
  std::vector<ListedWindow> ListTopWindows();

  // Brings the window to the foreground, if need be by lifting the system's foreground
  // lock for a moment (always put back).
  void ForceForeground(WindowHandle window, builtins::BuiltinContext* context);
  // Waits until the window's process is input-idle, at most `milliseconds`, in short
  // slices with message processing; a stop request ends the wait. True when the time ran
  // out. Returns at once for no window and for the program's own windows.
  bool WaitInputIdle(WindowHandle window, int milliseconds, builtins::BuiltinContext* context);

  // --- Input
  // One key event, or a click (down, then up).
  void SendKey(int key, KeyAction action, bool direct, builtins::BuiltinContext* context);
  // One mouse event (platform::kMouse... flags); the wheel turns by amount notches.
  void SendMouse(std::uint32_t flags, int x, int y, bool direct, int amount,
                 builtins::BuiltinContext* context);
  // A script coordinate made a screen coordinate by the mouse origin.
  platform::ScreenPoint ToScreenPoint(int x, int y);
  // The mouse origin's frame: its window's rectangle (window mode) or client area, nullopt
  // when no origin is set. For an origin window that is gone or minimised, an empty
  // rectangle at the last origin point.
  std::optional<platform::ScreenRect> OriginFrame();
  // MOUSEORG: value 0 switches the origin off; in direct mode the value is a window ID or
  // handle and the logical modifier and button state starts empty.
  void SetMouseOrigin(std::int64_t value, OriginMode mode);
  void SetOriginPoint(platform::ScreenPoint point);
  // The target window of direct mode, 0 when not in direct mode.
  WindowHandle DirectTarget() const;
  bool DirectMode() const;
  // MK_ flags of the logical direct-mode state.
  std::uint32_t DirectKeyState() const;

  void AddHeld(const HeldInput& input);
  void RemoveHeld(const HeldInput& input);

  // The input lock of LOCKHARD; LockInput and UnlockInput do nothing unless it is set.
  bool InputLocked() const { return inputLocked_.load(); }
  void SetInputLocked(bool locked) { inputLocked_.store(locked); }
  void LockInput(WindowHandle window, builtins::BuiltinContext* context);
  void UnlockInput(WindowHandle window, builtins::BuiltinContext* context);

  // --- GETID's shared titles
  // The title of the last GETID that took the default wait; returns whether it differs
  // from the title, storing the title in that case.
  bool ExchangeLastSearchTitle(std::u16string_view title);
  void SetLastMainTitle(std::u16string title);
  std::u16string LastMainTitle() const;

  // SCKEY runs one at a time in the whole program.
  OneAtATime& ShortcutGate() { return shortcutGate_; }

  // Hosting controls that direct-mode clicks go to instead of the target (set by the
  // control library); empty by default.
  void SetHostingControls(std::function<std::vector<WindowHandle>(WindowHandle)> find);

 private:
  struct DirectState {
    int shift = 0;  // the key code that holds it logically, or 0
    int control = 0;
    int alt = 0;
    bool left = false;
    bool right = false;
    bool middle = false;
  };

  void SendDirectKey(int key, int sentKey, int scan, bool extended, KeyAction action,
                     builtins::BuiltinContext* context);
  void SendDirectMouse(std::uint32_t flags, int x, int y, builtins::BuiltinContext* context);

  platform::Desktop& desktop_;
  WindowIdTable ids_;

  mutable std::mutex mutex_;
  OwnWindowHooks ownWindows_;
  std::function<WindowHandle()> balloonLocator_;
  std::function<std::vector<WindowHandle>(WindowHandle)> hostingControls_;
  std::thread::id mainThread_;
  std::u16string lastSearchTitle_;
  std::u16string lastMainTitle_;
  std::int64_t originValue_ = 0;
  OriginMode originMode_ = OriginMode::kWindow;
  platform::ScreenPoint originPoint_;
  DirectState direct_;
  std::vector<HeldInput> held_;

  std::atomic<bool> recentAction_{false};
  std::atomic<bool> inputLocked_{false};
  OneAtATime shortcutGate_;
};

}  // namespace vesk::desktop
