#include "desktop/desktop_services.h"

#include <algorithm>
#include <utility>

#include "builtins/builtin_context.h"
#include "desktop/window_messages.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinContext;

// One slice of a wait on another process: short enough for the stop hotkey to be seen.
constexpr int kIdleSliceMilliseconds = 50;

void Pump(BuiltinContext* context) {
  if (context != nullptr)
    context->PumpMessages();
}

// Restores the foreground lock timeout on every way out of an activation.
class ForegroundLockGuard {
 public:
  explicit ForegroundLockGuard(platform::Desktop& desktop)
      : desktop_(desktop), saved_(desktop.ForegroundLockTimeout()) {
    if (saved_)
      desktop_.SetForegroundLockTimeout(0);
  }
  ~ForegroundLockGuard() {
    if (saved_)
      desktop_.SetForegroundLockTimeout(*saved_);
  }
  ForegroundLockGuard(const ForegroundLockGuard&) = delete;
  ForegroundLockGuard& operator=(const ForegroundLockGuard&) = delete;

 private:
  platform::Desktop& desktop_;
  std::optional<std::uint32_t> saved_;
};

class PriorityGuard {
 public:
  explicit PriorityGuard(platform::Desktop& desktop)
      : desktop_(desktop), saved_(desktop.RaisePriority()) {}
  ~PriorityGuard() { desktop_.RestorePriority(saved_); }
  PriorityGuard(const PriorityGuard&) = delete;
  PriorityGuard& operator=(const PriorityGuard&) = delete;

 private:
  platform::Desktop& desktop_;
  int saved_;
};

bool IsExtendedKey(int key) {
  using namespace keys;
  switch (key) {
    case kRightShift:
    case kRightControl:
    case kRightMenu:
    case kKeypadEnter:
    case kUp:
    case kDown:
    case kLeft:
    case kRight:
    case kInsert:
    case kDelete:
    case kHome:
    case kEnd:
    case kPrior:
    case kNext:
    case kDivide:
      return true;
    default:
      return false;
  }
}

// The right-hand modifiers and the keypad Enter go out as the generic key, extended.
int SentKey(int key) {
  using namespace keys;
  switch (key) {
    case kRightShift:
      return kShift;
    case kRightControl:
      return kControl;
    case kRightMenu:
      return kMenu;
    case kKeypadEnter:
      return kReturn;
    default:
      return key;
  }
}

std::int64_t PackPoint(int x, int y) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
                                   (static_cast<std::uint32_t>(x) & 0xFFFF));
}

}  // namespace

std::u16string HeldInput::Text() const {
  std::u16string text;
  switch (kind) {
    case Kind::kLeftButton:
      text = u"LEFTDOWN";
      break;
    case Kind::kRightButton:
      text = u"RIGHTDOWN";
      break;
    case Kind::kMiddleButton:
      text = u"MIDDLEDOWN";
      break;
    case Kind::kKey:
      text = u"KBD";
      for (const char c : std::to_string(key))
        text.push_back(static_cast<char16_t>(c));
      break;
  }
  if (directTo != 0) {
    text.push_back(u',');
    for (const char c : std::to_string(directTo))
      text.push_back(static_cast<char16_t>(c));
  }
  return text;
}

DesktopServices::DesktopServices(platform::Desktop& desktop)
    : desktop_(desktop), ids_(desktop), mainThread_(std::this_thread::get_id()) {}

DesktopServices::~DesktopServices() {
  EndOfRun();
}

void DesktopServices::SetOwnWindowHooks(OwnWindowHooks hooks) {
  const std::lock_guard lock(mutex_);
  ownWindows_ = std::move(hooks);
}

std::vector<WindowHandle> DesktopServices::UnlistedWindows() const {
  std::function<std::vector<WindowHandle>()> unlisted;
  {
    const std::lock_guard lock(mutex_);
    unlisted = ownWindows_.unlisted;
  }
  if (unlisted)
    return unlisted();
  std::vector<WindowHandle> own;
  for (const std::u16string_view className : kOwnWindowClasses) {
    for (const WindowHandle window : desktop_.OwnWindowsOfClass(className))
      own.push_back(window);
  }
  return own;
}

void DesktopServices::SetBalloonLocator(std::function<WindowHandle()> locator) {
  const std::lock_guard lock(mutex_);
  balloonLocator_ = std::move(locator);
}

WindowHandle DesktopServices::FindOwnWindow(OwnWindow which, bool mainThread) const {
  std::function<WindowHandle(OwnWindow, bool)> find;
  std::function<WindowHandle()> balloon;
  {
    const std::lock_guard lock(mutex_);
    find = ownWindows_.find;
    balloon = balloonLocator_;
  }
  if (which == OwnWindow::kBalloon && balloon)
    return balloon();
  if (find)
    return find(which, mainThread);
  if (which == OwnWindow::kLogWindow || which == OwnWindow::kMainWindow) {
    const std::vector<WindowHandle> found = desktop_.OwnWindowsOfClass(
        which == OwnWindow::kLogWindow ? kLogWindowClass : kMainWindowClass);
    return found.empty() ? 0 : found.front();
  }
  return 0;
}

void DesktopServices::SetHostingControls(
    std::function<std::vector<WindowHandle>(WindowHandle)> find) {
  const std::lock_guard lock(mutex_);
  hostingControls_ = std::move(find);
}

// ---------------------------------------------------------------------------------------
// Run lifecycle

void DesktopServices::StartOfRun() {
  ids_.Clear();
  {
    const std::lock_guard lock(mutex_);
    mainThread_ = std::this_thread::get_id();
    lastSearchTitle_.clear();
    lastMainTitle_.clear();
    originValue_ = 0;
    originMode_ = OriginMode::kWindow;
    originPoint_ = {};
    direct_ = {};
  }
  recentAction_.store(false);
  inputLocked_.store(false);
}

void DesktopServices::EndOfRun() {
  ReleaseHeldInput();
  if (inputLocked_.exchange(false))
    desktop_.BlockInput(false);
}

void DesktopServices::ReleaseHeldInput() {
  std::vector<HeldInput> held;
  {
    const std::lock_guard lock(mutex_);
    held.swap(held_);
  }
  if (held.empty())
    return;
  const platform::ScreenRect screen = desktop_.VirtualScreen();
  const int centreX = screen.Width() / 2;
  const int centreY = screen.Height() / 2;
  for (const HeldInput& input : held) {
    const bool direct = input.directTo != 0;
    if (direct && !desktop_.IsWindow(input.directTo))
      continue;
    if (input.kind == HeldInput::Kind::kKey) {
      const int key = input.key;
      const int scan = desktop_.ScanCode(key);
      if (direct) {
        const std::uint32_t extended = IsExtendedKey(key) ? 0x01000000U : 0;
        const std::int64_t lParam = (static_cast<std::int64_t>(scan) << 16) + 1 + extended +
                                    static_cast<std::int64_t>(0xC0000000U);
        desktop_.Post(input.directTo, messages::kKeyUp, static_cast<std::uint64_t>(SentKey(key)),
                      lParam);
      } else {
        desktop_.SendKey(SentKey(key), scan,
                         platform::kKeyUp | (IsExtendedKey(key) ? platform::kKeyExtended : 0));
      }
      continue;
    }
    std::uint32_t flag = platform::kMouseLeftUp;
    std::uint32_t message = messages::kLeftButtonUp;
    if (input.kind == HeldInput::Kind::kRightButton) {
      flag = platform::kMouseRightUp;
      message = messages::kRightButtonUp;
    } else if (input.kind == HeldInput::Kind::kMiddleButton) {
      flag = platform::kMouseMiddleUp;
      message = messages::kMiddleButtonUp;
    }
    if (direct)
      desktop_.Post(input.directTo, message, 0, PackPoint(centreX, centreY));
    else
      desktop_.SendMouse(flag, centreX, centreY, 0);
  }
}

std::vector<HeldInput> DesktopServices::HeldInputs() const {
  const std::lock_guard lock(mutex_);
  return held_;
}

void DesktopServices::AddHeld(const HeldInput& input) {
  const std::lock_guard lock(mutex_);
  if (std::find(held_.begin(), held_.end(), input) == held_.end())
    held_.push_back(input);
}

void DesktopServices::RemoveHeld(const HeldInput& input) {
  const std::lock_guard lock(mutex_);
  std::erase(held_, input);
}

void DesktopServices::SetMainScriptThread(std::thread::id thread) {
  const std::lock_guard lock(mutex_);
  mainThread_ = thread;
}

bool DesktopServices::OnMainScriptThread() const {
  const std::lock_guard lock(mutex_);
  return mainThread_ == std::this_thread::get_id();
}

// ---------------------------------------------------------------------------------------
// Window search and activation

WindowHandle DesktopServices::FindTopWindow(std::u16string_view title,
                                            std::u16string_view className) {
  const std::vector<WindowHandle> own = UnlistedWindows();
  return WindowSearch(desktop_, own).FindTopWindow(title, className);
}

WindowHandle DesktopServices::FindChildWindow(WindowHandle parent, std::u16string_view title) {
  const std::vector<WindowHandle> own = UnlistedWindows();
  return WindowSearch(desktop_, own).FindChildWindow(parent, title);
}

WindowHandle DesktopServices::FindProcessWindow(std::uint32_t process) {
  const std::vector<WindowHandle> own = UnlistedWindows();
  return WindowSearch(desktop_, own).FindProcessWindow(process);
}

std::vector<ListedWindow> DesktopServices::ListTopWindows() {
  const std::vector<WindowHandle> own = UnlistedWindows();
  return WindowSearch(desktop_, own).ListTopWindows();
}

void DesktopServices::ForceForeground(WindowHandle window, BuiltinContext* context) {
  if (window == 0 || !desktop_.IsWindow(window))
    return;
  desktop_.ActivateAttached(window);
  if (desktop_.Foreground() == window)
    return;
  const ForegroundLockGuard unlocked(desktop_);
  Pump(context);
  desktop_.ActivateAttached(window);
  if (desktop_.Foreground() == window)
    return;
  Pump(context);
  if (const WindowHandle main = FindOwnWindow(OwnWindow::kMainWindow, true);
      main != 0 && desktop_.IsWindow(main)) {
    desktop_.ActivateAttached(main);
    Pump(context);
  }
  desktop_.ActivateAttached(window);
}

bool DesktopServices::WaitInputIdle(WindowHandle window, int milliseconds,
                                    BuiltinContext* context) {
  Pump(context);
  if (window == 0 || !desktop_.IsWindow(window))
    return false;
  if (desktop_.ProcessOf(window) == desktop_.CurrentProcess())
    return false;
  bool timedOut = false;
  if (context == nullptr) {
    timedOut = desktop_.WaitForInputIdle(window, std::min(milliseconds, kIdleSliceMilliseconds)) ==
               platform::IdleState::kBusy;
  } else {
    platform::Clock& clock = context->Clock();
    const std::uint64_t start = clock.TickMilliseconds();
    for (;;) {
      const std::uint64_t waited = clock.TickMilliseconds() - start;
      const int left = milliseconds - static_cast<int>(std::min<std::uint64_t>(waited, 1U << 30));
      const platform::IdleState state =
          desktop_.WaitForInputIdle(window, std::clamp(left, 0, kIdleSliceMilliseconds));
      if (state != platform::IdleState::kBusy)
        break;
      if (left <= kIdleSliceMilliseconds) {
        timedOut = true;
        break;
      }
      if (context->Stopping())
        break;
      context->PumpMessages();
    }
  }
  Pump(context);
  return timedOut;
}

// ---------------------------------------------------------------------------------------
// Input

bool DesktopServices::DirectMode() const {
  const std::lock_guard lock(mutex_);
  return originMode_ == OriginMode::kDirect && originValue_ != 0;
}

WindowHandle DesktopServices::DirectTarget() const {
  const std::lock_guard lock(mutex_);
  return originMode_ == OriginMode::kDirect ? static_cast<WindowHandle>(originValue_) : 0;
}

std::uint32_t DesktopServices::DirectKeyState() const {
  const std::lock_guard lock(mutex_);
  std::uint32_t state = 0;
  if (direct_.left)
    state |= messages::kMkLeftButton;
  if (direct_.right)
    state |= messages::kMkRightButton;
  if (direct_.shift != 0)
    state |= messages::kMkShift;
  if (direct_.control != 0)
    state |= messages::kMkControl;
  if (direct_.middle)
    state |= messages::kMkMiddleButton;
  return state;
}

void DesktopServices::SetMouseOrigin(std::int64_t value, OriginMode mode) {
  WindowHandle target = 0;
  if (mode == OriginMode::kDirect && value != 0)
    target = ids_.WindowOfIdOrHandle(value);
  const std::lock_guard lock(mutex_);
  originMode_ = mode;
  originValue_ = value;
  if (mode == OriginMode::kDirect) {
    direct_ = {};
    originValue_ = static_cast<std::int64_t>(target);
  }
}

void DesktopServices::SetOriginPoint(platform::ScreenPoint point) {
  const std::lock_guard lock(mutex_);
  originPoint_ = point;
}

std::optional<platform::ScreenRect> DesktopServices::OriginFrame() {
  std::int64_t value = 0;
  OriginMode mode = OriginMode::kWindow;
  {
    const std::lock_guard lock(mutex_);
    value = originValue_;
    mode = originMode_;
  }
  if (value == 0)
    return std::nullopt;
  const WindowHandle window =
      mode == OriginMode::kDirect ? static_cast<WindowHandle>(value) : ids_.WindowOfId(value);
  if (window != 0 && desktop_.IsWindow(window) && !desktop_.IsMinimized(window)) {
    const platform::ScreenRect rect =
        mode == OriginMode::kWindow ? desktop_.WindowRect(window) : desktop_.ClientRect(window);
    SetOriginPoint({rect.left, rect.top});
    return rect;
  }
  const std::lock_guard lock(mutex_);
  return platform::ScreenRect{originPoint_.x, originPoint_.y, originPoint_.x, originPoint_.y};
}

platform::ScreenPoint DesktopServices::ToScreenPoint(int x, int y) {
  const std::optional<platform::ScreenRect> frame = OriginFrame();
  if (!frame)
    return {x, y};
  return {x + frame->left, y + frame->top};
}

void DesktopServices::SendKey(int key, KeyAction action, bool direct, BuiltinContext* context) {
  const int scan = desktop_.ScanCode(key);
  const bool extended = IsExtendedKey(key);
  const int sent = SentKey(key);
  if (direct) {
    SendDirectKey(key, sent, scan, extended, action, context);
    return;
  }
  const std::uint32_t flags = extended ? platform::kKeyExtended : 0;
  if (action == KeyAction::kClick || action == KeyAction::kDown) {
    const bool wasDown = desktop_.AsyncKeyDown(sent);
    desktop_.SendKey(sent, scan, flags);
    if (!wasDown)
      desktop_.AsyncKeyDown(sent);
  }
  if (action == KeyAction::kClick || action == KeyAction::kUp)
    desktop_.SendKey(sent, scan, flags | platform::kKeyUp);
}

void DesktopServices::SendDirectKey(int key, int sent, int scan, bool extended, KeyAction action,
                                    BuiltinContext* context) {
  const WindowHandle target = DirectTarget();
  if (target == 0 || !desktop_.IsWindow(target))
    return;
  const bool press = action == KeyAction::kClick || action == KeyAction::kDown;
  const bool release = action == KeyAction::kClick || action == KeyAction::kUp;
  const std::int64_t lParam =
      (static_cast<std::int64_t>(scan) << 16) + 1 + (extended ? 0x01000000 : 0);
  if (press) {
    DirectState logical;
    {
      const std::lock_guard lock(mutex_);
      if (keys::IsShift(key))
        direct_.shift = key;
      else if (keys::IsControl(key))
        direct_.control = key;
      else if (keys::IsAlt(key))
        direct_.alt = key;
      logical = direct_;
    }
    // The physical modifiers are brought into line with the logical ones for the moment
    // the target reads them, then put back.
    struct Change {
      int key;
      bool press;  // pressed for the moment (else released for the moment)
    };
    std::vector<Change> changes;
    for (const auto& [generic, held] :
         {std::pair{keys::kShift, logical.shift}, std::pair{keys::kControl, logical.control},
          std::pair{keys::kMenu, logical.alt}}) {
      const bool physical = desktop_.KeyDown(generic);
      if (physical && held == 0)
        changes.push_back({generic, false});
      else if (!physical && held != 0)
        changes.push_back({generic, true});
    }
    for (const Change& change : changes)
      SendKey(change.key, change.press ? KeyAction::kDown : KeyAction::kUp, false, context);
    desktop_.Post(target, messages::kKeyDown, static_cast<std::uint64_t>(sent), lParam);
    Pump(context);
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
      SendKey(change->key, change->press ? KeyAction::kUp : KeyAction::kDown, false, context);
  }
  if (release) {
    {
      const std::lock_guard lock(mutex_);
      if (keys::IsShift(key))
        direct_.shift = 0;
      else if (keys::IsControl(key))
        direct_.control = 0;
      else if (keys::IsAlt(key))
        direct_.alt = 0;
    }
    desktop_.Post(target, messages::kKeyUp, static_cast<std::uint64_t>(sent),
                  lParam + static_cast<std::int64_t>(0xC0000000U));
  }
}

void DesktopServices::SendMouse(std::uint32_t flags, int x, int y, bool direct, int amount,
                                BuiltinContext* context) {
  if (direct) {
    SendDirectMouse(flags, x, y, context);
    return;
  }
  desktop_.SendMouse(flags, x, y, amount * platform::kWheelDelta);
}

void DesktopServices::SendDirectMouse(std::uint32_t flags, int x, int y, BuiltinContext* context) {
  WindowHandle target = DirectTarget();
  if (target == 0 || !desktop_.IsWindow(target))
    return;
  std::function<std::vector<WindowHandle>(WindowHandle)> hosting;
  {
    const std::lock_guard lock(mutex_);
    hosting = hostingControls_;
  }
  if (hosting) {
    const platform::ScreenRect client = desktop_.ClientRect(target);
    WindowHandle inside = 0;
    for (const WindowHandle control : hosting(target)) {
      platform::ScreenRect rect = desktop_.WindowRect(control);
      rect.left -= client.left;
      rect.right -= client.left;
      rect.top -= client.top;
      rect.bottom -= client.top;
      if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom)
        inside = control;
    }
    if (inside != 0) {
      target = inside;
      x = 1;
      y = 1;
    }
  }
  const std::uint32_t before = DirectKeyState();
  desktop_.Post(target, messages::kMouseMove, before, PackPoint(x + 1, y + 1));
  desktop_.Post(target, messages::kMouseMove, before,
                PackPoint(std::max(x - 1, 0), std::max(y - 1, 0)));
  desktop_.Post(target, messages::kMouseMove, before, PackPoint(x, y));

  std::uint32_t message = 0;
  {
    const std::lock_guard lock(mutex_);
    switch (flags) {
      case platform::kMouseLeftDown:
        message = messages::kLeftButtonDown;
        direct_.left = true;
        break;
      case platform::kMouseLeftUp:
        message = messages::kLeftButtonUp;
        direct_.left = false;
        break;
      case platform::kMouseRightDown:
        message = messages::kRightButtonDown;
        direct_.right = true;
        break;
      case platform::kMouseRightUp:
        message = messages::kRightButtonUp;
        direct_.right = false;
        break;
      case platform::kMouseMiddleDown:
        message = messages::kMiddleButtonDown;
        direct_.middle = true;
        break;
      case platform::kMouseMiddleUp:
        message = messages::kMiddleButtonUp;
        direct_.middle = false;
        break;
      default:
        break;
    }
  }
  if (message == 0)
    return;
  DirectState logical;
  {
    const std::lock_guard lock(mutex_);
    logical = direct_;
  }
  std::vector<int> pressed;
  if (logical.shift != 0 && !desktop_.KeyDown(keys::kShift))
    pressed.push_back(keys::kShift);
  if (logical.control != 0 && !desktop_.KeyDown(keys::kControl))
    pressed.push_back(keys::kControl);
  for (const int key : pressed)
    SendKey(key, KeyAction::kDown, false, context);
  // The button's own MK_ flag is set in its down message and clear in its up message, as
  // the system's own mouse messages have it.
  desktop_.Post(target, message, DirectKeyState(), PackPoint(x, y));
  Pump(context);
  for (auto key = pressed.rbegin(); key != pressed.rend(); ++key)
    SendKey(*key, KeyAction::kUp, false, context);
}

void DesktopServices::LockInput(WindowHandle window, BuiltinContext* context) {
  if (!inputLocked_.load())
    return;
  Pump(context);
  if (window != 0)
    WaitInputIdle(window, 8000, context);
  desktop_.BlockInput(true);
  const PriorityGuard raised(desktop_);
  // Keys the user holds as the lock begins would stay down: each is clicked once, with the
  // lock lifted for the click. Mouse buttons are left alone.
  constexpr int kFirstKey = 0x08;
  constexpr int kLastKey = 145;
  for (int key = 0; key < 256; ++key)
    desktop_.AsyncKeyDown(key);
  for (int round = 0; round < 2; ++round) {
    for (int key = kFirstKey; key <= kLastKey; ++key) {
      if (!desktop_.AsyncKeyDown(key))
        continue;
      desktop_.BlockInput(false);
      SendKey(key, KeyAction::kClick, false, context);
      desktop_.BlockInput(true);
      desktop_.AsyncKeyDown(key);
    }
  }
}

void DesktopServices::UnlockInput(WindowHandle window, BuiltinContext* context) {
  if (!inputLocked_.load())
    return;
  desktop_.BlockInput(false);
  if (window != 0 && desktop_.IsWindow(window))
    WaitInputIdle(window, 8000, context);
}

// ---------------------------------------------------------------------------------------
// GETID's shared titles

bool DesktopServices::ExchangeLastSearchTitle(std::u16string_view title) {
  const std::lock_guard lock(mutex_);
  if (lastSearchTitle_ == title)
    return false;
  lastSearchTitle_ = title;
  return true;
}

void DesktopServices::SetLastMainTitle(std::u16string title) {
  const std::lock_guard lock(mutex_);
  lastMainTitle_ = std::move(title);
}

std::u16string DesktopServices::LastMainTitle() const {
  const std::lock_guard lock(mutex_);
  return lastMainTitle_;
}

}  // namespace vesk::desktop
