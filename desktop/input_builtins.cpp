// Input simulation: MMV, BTN, KBD, SCKEY, MOUSEORG and LOCKHARD.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/builtin_support.h"
#include "desktop/desktop_builtins.h"
#include "desktop/window_messages.h"
#include "values/text_routines.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using builtins::BuiltinContext;
using platform::ScreenPoint;
using platform::ScreenRect;

// Coordinates posted in direct mode are packed into 16-bit halves.
constexpr std::int64_t kMaxDirectCoordinate = 65535;

std::int64_t PackPoint(std::int64_t x, std::int64_t y) {
  return (y << 16) | x;
}

// Clicks Num Lock around a navigation key while Num Lock is on, so the key means the
// navigation key and Num Lock ends as it was.
class NumLockAround {
 public:
  NumLockAround(DesktopServices& services, int key, BuiltinContext& context)
      : services_(services),
        context_(context),
        active_(keys::IsNavigation(key) && services.Desktop().KeyToggled(keys::kNumLock)) {
    if (active_)
      services_.SendKey(keys::kNumLock, KeyAction::kClick, false, &context_);
  }
  ~NumLockAround() {
    if (active_)
      services_.SendKey(keys::kNumLock, KeyAction::kClick, false, &context_);
  }
  NumLockAround(const NumLockAround&) = delete;
  NumLockAround& operator=(const NumLockAround&) = delete;

 private:
  DesktopServices& services_;
  BuiltinContext& context_;
  bool active_;
};

// ---------------------------------------------------------------------------------------
// MMV

void MoveMouse(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"MMV");
  platform::Desktop& desktop = services.Desktop();
  support::RecordedDelay(call, 3);
  const std::int64_t x = call.args.Integer(1);
  const std::int64_t y = call.args.Integer(2);
  if (services.DirectMode()) {
    support::CheckedRange(x, 0, kMaxDirectCoordinate);
    support::CheckedRange(y, 0, kMaxDirectCoordinate);
    const WindowHandle target = services.DirectTarget();
    if (desktop.IsWindow(target))
      desktop.Post(target, messages::kMouseMove, services.DirectKeyState(), PackPoint(x, y));
    return;
  }
  ScreenPoint point = services.ToScreenPoint(support::ClampToInt(x), support::ClampToInt(y));
  const ScreenRect screen = desktop.VirtualScreen();
  point.x = std::clamp(point.x, screen.left, std::max(screen.left, screen.right - 1));
  point.y = std::clamp(point.y, screen.top, std::max(screen.top, screen.bottom - 1));
  desktop.SetCursorPosition(point);
}

// ---------------------------------------------------------------------------------------
// BTN

struct ButtonEvents {
  std::uint32_t down;
  std::uint32_t up;
  int key;  // the button's virtual key
  HeldInput::Kind held;
};

ButtonEvents EventsOf(MouseButton button) {
  switch (button) {
    case MouseButton::kRight:
      return {platform::kMouseRightDown, platform::kMouseRightUp, keys::kRightButton,
              HeldInput::Kind::kRightButton};
    case MouseButton::kMiddle:
      return {platform::kMouseMiddleDown, platform::kMouseMiddleUp, keys::kMiddleButton,
              HeldInput::Kind::kMiddleButton};
    default:
      return {platform::kMouseLeftDown, platform::kMouseLeftUp, keys::kLeftButton,
              HeldInput::Kind::kLeftButton};
  }
}

void PressButton(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"BTN");
  platform::Desktop& desktop = services.Desktop();
  BuiltinContext& context = call.context;
  support::RecordedDelay(call, 5);
  const bool direct = services.DirectMode();
  std::int64_t x = call.args.Integer(3);
  std::int64_t y = call.args.Integer(4);
  if (direct) {
    support::CheckedRange(x, 0, kMaxDirectCoordinate);
    support::CheckedRange(y, 0, kMaxDirectCoordinate);
  } else if (call.args.count >= 3) {
    ScreenPoint point = services.ToScreenPoint(support::ClampToInt(x), support::ClampToInt(y));
    const ScreenRect screen = desktop.VirtualScreen();
    if (point.x == screen.right)
      point.x = screen.right - 1;
    if (point.y == screen.bottom)
      point.y = screen.bottom - 1;
    if (point.x < screen.left || point.x >= screen.right || point.y < screen.top ||
        point.y >= screen.bottom) {
      return;
    }
    desktop.SetCursorPosition(point);
    x = point.x;
    y = point.y;
  }

  std::int64_t buttonNumber = call.args.Integer(1);
  if (!direct && desktop.ButtonsSwapped()) {
    if (buttonNumber == static_cast<std::int64_t>(MouseButton::kLeft))
      buttonNumber = static_cast<std::int64_t>(MouseButton::kRight);
    else if (buttonNumber == static_cast<std::int64_t>(MouseButton::kRight))
      buttonNumber = static_cast<std::int64_t>(MouseButton::kLeft);
  }
  const int px = support::ClampToInt(x);
  const int py = support::ClampToInt(y);
  if (buttonNumber == static_cast<std::int64_t>(MouseButton::kWheel)) {
    const int amount =
        support::ClampToInt(std::clamp<std::int64_t>(call.args.Integer(2), -(1 << 24), 1 << 24));
    services.SendMouse(platform::kMouseWheel, px, py, direct, amount, &context);
    return;
  }
  if (buttonNumber < 0 || buttonNumber > 2)
    return;
  const auto button = static_cast<MouseButton>(buttonNumber);
  const ButtonEvents events = EventsOf(button);
  const std::int64_t action = call.args.Integer(2);
  const bool press = action == static_cast<std::int64_t>(KeyAction::kClick) ||
                     action == static_cast<std::int64_t>(KeyAction::kDown);
  const bool release = action == static_cast<std::int64_t>(KeyAction::kClick) ||
                       action == static_cast<std::int64_t>(KeyAction::kUp);
  const HeldInput held{events.held, 0, direct ? services.DirectTarget() : 0};
  if (press) {
    const bool wasDown = desktop.AsyncKeyDown(events.key);
    services.SendMouse(events.down, px, py, direct, 0, &context);
    // The program's own watch for the user's clicks must not take this one for theirs.
    if (!wasDown)
      desktop.AsyncKeyDown(events.key);
    services.AddHeld(held);
  }
  if (action == static_cast<std::int64_t>(KeyAction::kClick))
    context.Wait(20);
  if (release) {
    services.SendMouse(events.up, px, py, direct, 0, &context);
    services.RemoveHeld(held);
    if (button == MouseButton::kLeft)
      services.NoteRecentAction();
    else if (button == MouseButton::kRight)
      services.ClearRecentAction();
  }
}

// ---------------------------------------------------------------------------------------
// KBD

void PressKey(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"KBD");
  BuiltinContext& context = call.context;
  support::Wait(context, std::max<std::int64_t>(call.args.Integer(3), 2));
  const int key = support::ClampToInt(call.args.Integer(1));
  const std::int64_t action = call.args.Integer(2);
  const bool direct = services.DirectMode();
  const HeldInput held{HeldInput::Kind::kKey, key, direct ? services.DirectTarget() : 0};
  if (action == static_cast<std::int64_t>(KeyAction::kClick) ||
      action == static_cast<std::int64_t>(KeyAction::kDown)) {
    {
      const NumLockAround numLock(services, key, context);
      services.SendKey(key, KeyAction::kDown, direct, &context);
    }
    services.AddHeld(held);
  }
  if (action == static_cast<std::int64_t>(KeyAction::kClick) ||
      action == static_cast<std::int64_t>(KeyAction::kUp)) {
    services.SendKey(key, KeyAction::kUp, direct, &context);
    services.RemoveHeld(held);
    if (key == keys::kReturn || key == keys::kKeypadEnter)
      services.NoteRecentAction();
  }
}

// ---------------------------------------------------------------------------------------
// SCKEY

bool IsModifierKey(int key) {
  return keys::IsShift(key) || keys::IsControl(key) || keys::IsAlt(key) ||
         key == keys::kLeftWindows || key == keys::kRightWindows;
}

// How the window was when the keys were to be sent.
enum class HiddenState { kShown = 0, kMinimized = 1, kInvisible = 2 };

// Lifts or sets the input lock for the keys and puts it back as it was.
class LockForKeys {
 public:
  LockForKeys(DesktopServices& services, WindowHandle window, bool alt, HiddenState state,
              BuiltinContext& context)
      : services_(services), window_(window), context_(context) {
    if (alt) {
      if (services_.InputLocked()) {
        services_.UnlockInput(0, &context_);
        unlocked_ = true;
      }
    } else if (state != HiddenState::kShown && !services_.InputLocked()) {
      services_.SetInputLocked(true);
      services_.LockInput(window_, &context_);
      locked_ = true;
      context_.Wait(180);
      context_.PumpMessages();
    }
  }
  ~LockForKeys() {
    if (unlocked_) {
      services_.LockInput(window_, &context_);
    } else if (locked_) {
      services_.UnlockInput(0, &context_);
      services_.SetInputLocked(false);
    }
  }
  LockForKeys(const LockForKeys&) = delete;
  LockForKeys& operator=(const LockForKeys&) = delete;

 private:
  DesktopServices& services_;
  WindowHandle window_;
  BuiltinContext& context_;
  bool unlocked_ = false;
  bool locked_ = false;
};

// A minimised or hidden window takes the keys restored far off the screen, and goes back
// to where and how it was afterwards, on every way out.
class OffScreenFocus {
 public:
  OffScreenFocus(DesktopServices& services, WindowHandle window, HiddenState state)
      : desktop_(services.Desktop()), services_(services), window_(window), state_(state) {
    if (state_ == HiddenState::kShown)
      return;
    foreground_ = desktop_.Foreground();
    desktop_.Show(window_, state_ == HiddenState::kMinimized ? platform::ShowCommand::kRestore
                                                             : platform::ShowCommand::kShow);
    rect_ = desktop_.WindowRect(window_);
    platform::Placement away;
    away.x = kFarAway;
    away.y = kFarAway;
    away.keepSize = true;
    desktop_.Place(window_, away);
  }
  ~OffScreenFocus() {
    if (state_ == HiddenState::kShown || !desktop_.IsWindow(window_))
      return;
    platform::Placement back;
    back.x = rect_.left;
    back.y = rect_.top;
    back.keepSize = true;
    desktop_.Place(window_, back);
    desktop_.Show(window_, state_ == HiddenState::kMinimized ? platform::ShowCommand::kMinimize
                                                             : platform::ShowCommand::kHide);
    services_.ForceForeground(foreground_, nullptr);
  }
  OffScreenFocus(const OffScreenFocus&) = delete;
  OffScreenFocus& operator=(const OffScreenFocus&) = delete;

 private:
  static constexpr int kFarAway = 999999;
  platform::Desktop& desktop_;
  DesktopServices& services_;
  WindowHandle window_;
  HiddenState state_;
  WindowHandle foreground_ = 0;
  ScreenRect rect_;
};

// The modifiers SCKEY holds down until the end, released last first on every way out.
class HeldModifiers {
 public:
  HeldModifiers(DesktopServices& services, BuiltinContext& context)
      : services_(services), context_(context) {}
  ~HeldModifiers() { ReleaseAll(); }
  HeldModifiers(const HeldModifiers&) = delete;
  HeldModifiers& operator=(const HeldModifiers&) = delete;

  void Press(int key) {
    services_.SendKey(key, KeyAction::kDown, false, &context_);
    keys_.push_back(key);
  }
  bool Holds(int key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
  // Last pressed, first released.
  void ReleaseAll() {
    while (!keys_.empty()) {
      services_.SendKey(keys_.back(), KeyAction::kUp, false, &context_);
      keys_.pop_back();
    }
  }
  bool HoldsShift() const {
    return std::any_of(keys_.begin(), keys_.end(), [](int key) { return keys::IsShift(key); });
  }

 private:
  DesktopServices& services_;
  BuiltinContext& context_;
  std::vector<int> keys_;
};

// A text argument of SCKEY is typed character by character: with the layout's key where
// it has one, else as the character itself.
void TypeText(DesktopServices& services, std::u16string_view text, const HeldModifiers& modifiers,
              BuiltinContext& context) {
  platform::Desktop& desktop = services.Desktop();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\n' && i > 0 && text[i - 1] == u'\r')
      continue;
    if (c == u'\r' || c == u'\n') {
      services.SendKey(keys::kReturn, KeyAction::kClick, false, &context);
      continue;
    }
    if (c == u'\t') {
      services.SendKey(keys::kTab, KeyAction::kClick, false, &context);
      continue;
    }
    const std::optional<platform::KeyStroke> stroke = desktop.KeyOfCharacter(c);
    if (stroke && !stroke->control && !stroke->alt) {
      const bool shift = stroke->shift && !modifiers.HoldsShift();
      if (shift)
        services.SendKey(keys::kShift, KeyAction::kDown, false, &context);
      services.SendKey(stroke->key, KeyAction::kClick, false, &context);
      if (shift)
        services.SendKey(keys::kShift, KeyAction::kUp, false, &context);
    } else {
      desktop.SendCharacter(c, false);
      desktop.SendCharacter(c, true);
    }
  }
}

// A key argument of one letter or digit names the key of that character, unshifted: "s"
// and "S" both stand for VK_S. Any other text is typed.
std::optional<int> KeyOfOneCharacter(std::u16string_view text) {
  if (text.size() != 1)
    return std::nullopt;
  const char16_t c = text[0];
  if (c >= u'a' && c <= u'z')
    return c - u'a' + u'A';
  if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
    return c;
  return std::nullopt;
}

void SendShortcut(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"SCKEY");
  platform::Desktop& desktop = services.Desktop();
  BuiltinContext& context = call.context;
  const builtins::BuiltinArguments& args = call.args;
  const OneAtATime::Turn turn(services.ShortcutGate(), context, 1);
  if (!turn.Taken())
    return;
  if (args.Text(2).empty())
    return;
  const WindowHandle window = services.Ids().WindowOfId(args.Integer(1));
  if (window == 0)
    return;
  services.WaitInputIdle(window, 1600, &context);
  const HiddenState state = desktop.IsMinimized(window)  ? HiddenState::kMinimized
                            : !desktop.IsVisible(window) ? HiddenState::kInvisible
                                                         : HiddenState::kShown;
  // The key arguments, up to the first empty one.
  int last = 1;
  bool alt = false;
  while (last < args.count && !args.Text(last + 1).empty()) {
    ++last;
    if (values::IsNumericText(args.Text(last), false, true) &&
        keys::IsAlt(support::ClampToInt(args.Integer(last)))) {
      alt = true;
    }
  }
  {
    const LockForKeys lock(services, window, alt, state, context);
    const OffScreenFocus focus(services, window, state);
    services.ForceForeground(window, &context);
    HeldModifiers modifiers(services, context);
    for (int position = 2; position <= last; ++position) {
      if (context.Stopping())
        break;
      services.WaitInputIdle(window, 1000, &context);
      context.Wait(4);
      context.PumpMessages();
      const std::u16string_view text = args.Text(position);
      int key = 0;
      if (values::IsNumericText(text, false, true)) {
        key = support::ClampToInt(args.Integer(position));
      } else if (const std::optional<int> letter = KeyOfOneCharacter(text)) {
        key = *letter;
      } else {
        TypeText(services, text, modifiers, context);
        continue;
      }
      const NumLockAround numLock(services, key, context);
      if (IsModifierKey(key)) {
        if (!modifiers.Holds(key))
          modifiers.Press(key);
      } else {
        services.SendKey(key, KeyAction::kClick, false, &context);
      }
    }
    modifiers.ReleaseAll();
    context.Wait(4);
    context.PumpMessages();
    // The window goes back here, then the lock.
  }
  services.NoteRecentAction();
  context.Wait(4);
  context.PumpMessages();
}

// ---------------------------------------------------------------------------------------
// MOUSEORG, LOCKHARD

void SetMouseOrigin(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"MOUSEORG");
  const std::int64_t value = call.args.Integer(1);
  if (value == kNoWindowId)
    return;
  const std::int64_t mode = call.args.Integer(2);
  OriginMode origin = OriginMode::kWindow;
  if (mode == static_cast<std::int64_t>(OriginMode::kClient))
    origin = OriginMode::kClient;
  else if (mode == static_cast<std::int64_t>(OriginMode::kDirect))
    origin = OriginMode::kDirect;
  services.SetMouseOrigin(value, origin);
}

void LockHardware(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"LOCKHARD");
  if (call.args.Integer(1) != 0) {
    services.SetInputLocked(true);
    services.LockInput(0, &call.context);
  } else {
    services.UnlockInput(0, &call.context);
    services.SetInputLocked(false);
  }
}

}  // namespace

void RegisterInputBuiltins(builtins::BuiltinRegistry& registry, DesktopServices& services) {
  support::Bind(registry, services,
                {
                    {u"MMV", MoveMouse},
                    {u"BTN", PressButton},
                    {u"KBD", PressKey},
                    {u"SCKEY", SendShortcut},
                    {u"MOUSEORG", SetMouseOrigin},
                    {u"LOCKHARD", LockHardware},
                });
}

}  // namespace vesk::desktop
