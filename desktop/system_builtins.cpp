// The small system queries and DROPFILE: KINDOFOS (the operating system's version and
// code), CPUUSERATE (the processors' load), MUSCUR (the mouse cursor's shape), GETKEYSTATE
// (keys, buttons and locks) and DROPFILE (files dropped on a window).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/builtin_support.h"
#include "desktop/process_builtins.h"
#include "desktop/process_state.h"
#include "desktop/window_messages.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using values::ScriptValue;

ScriptValue Truth(bool value) {
  return ScriptValue::SmallInt(value ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// KINDOFOS

constexpr int kWindows9x = 1;
constexpr int kWindowsNt = 2;

// The operating-system code: Windows 95 1, 98 2, Me 3; NT 4 11, 2000 12, XP 13, Server 2003
// 14, Vista 20, 7 21, 8 22; 0 for a system of neither family.
int OsCode(const platform::OsVersion& version) {
  if (version.platformId == kWindows9x) {
    if (version.major != 4)
      return 0;
    if (version.minor == 0)
      return 1;
    return version.minor >= 20 ? 3 : 2;
  }
  if (version.platformId != kWindowsNt)
    return 0;
  if (version.major == 4)
    return 11;
  if (version.major == 5)
    return 12 + version.minor;
  if (version.major >= 6)
    return version.major * 10 - 40 + version.minor;
  return 0;
}

// KINDOFOS(item): 1 the major version, 2 the minor, 3 the build, 4 the platform; otherwise
// the operating-system code.
void KindOfOs(ProcessServices& services, BuiltinCall& call) {
  const platform::OsVersion version = services.system.Version();
  int result = 0;
  switch (call.args.Integer(1)) {
    case 1:
      result = version.major;
      break;
    case 2:
      result = version.minor;
      break;
    case 3:
      result = version.build;
      break;
    case 4:
      result = version.platformId;
      break;
    default:
      result = OsCode(version);
      break;
  }
  call.result = ScriptValue::Integer(result);
}

// ---------------------------------------------------------------------------------------
// CPUUSERATE

constexpr int kCpuTries = 21;
constexpr int kCpuTryPause = 100;

// CPUUSERATE(interval): the load in percent, measured anew only when the last measurement
// is at least the interval (1 to 999 ms, else 1 s) old; -1 when none could be made.
void CpuUseRate(ProcessServices& services, BuiltinCall& call) {
  std::int64_t interval = call.args.Integer(1);
  if (interval < 1 || interval > 999)
    interval = 1000;
  CpuLoadMeter& meter = services.state->cpu;
  platform::Clock& clock = call.context.Clock();
  if (const std::optional<int> recent = meter.Recent(clock.TickMilliseconds(), interval)) {
    call.result = ScriptValue::Integer(*recent);
    return;
  }
  call.result = ScriptValue::Integer(-1);
  for (int attempt = 0; attempt < kCpuTries; ++attempt) {
    if (attempt > 0) {
      support::Wait(call.context, kCpuTryPause);
      if (call.context.Stopping())
        return;
    }
    if (const std::optional<int> load =
            meter.Measure(services.system.ReadCpuTimes(), clock.TickMilliseconds())) {
      call.result = ScriptValue::Integer(*load);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------
// MUSCUR

// MUSCUR(): 1 to 16 for the system cursors in the order of the CUR_ constants, the negative
// handle of any other cursor, 0 for none.
void MouseCursor(ProcessServices& services, BuiltinCall& call) {
  if (!services.system.CursorsAvailable())
    throw builtins::BuiltinError(support::NotAvailableMessage(u"MUSCUR"));
  const std::uint64_t cursor = services.system.CurrentCursor();
  double result = 0;
  if (cursor != 0) {
    const std::vector<std::uint64_t> standard = services.system.StandardCursors();
    const auto found = std::find(standard.begin(), standard.end(), cursor);
    result = found != standard.end() ? static_cast<double>(found - standard.begin() + 1)
                                     : -static_cast<double>(cursor);
  }
  call.result = ScriptValue::Real(result);
}

// ---------------------------------------------------------------------------------------
// GETKEYSTATE

// The TGL_ codes of the locks, and the lock key each one reads.
struct LockCode {
  std::int64_t code;
  int key;
};
constexpr LockCode kLockCodes[] = {
    {10000, keys::kNumLock},  // TGL_NUMLOCK
    {10001, keys::kCapital},  // TGL_CAPSLOCK
    {10002, keys::kScroll},   // TGL_SCROLLLOCK
    {10003, keys::kKana},     // TGL_KANALOCK
};
constexpr std::int64_t kToggleInputMethod = 10004;  // TGL_IME
constexpr int kLastVirtualKey = 255;
// Codes up to this one are mouse buttons and Cancel, left alone in the thread's state.
constexpr int kLastButtonCode = 7;

// GETKEYSTATE(code): TRUE when the key or button is down or was pressed since the last
// look; for the TGL_ codes, when the lock is on (or the input method open).
void GetKeyState(ProcessServices& services, BuiltinCall& call) {
  platform::Desktop& desktop = services.desktop.Desktop();
  std::int64_t code = call.args.Integer(1);
  for (const LockCode& lock : kLockCodes) {
    if (code == lock.code) {
      call.result = Truth(desktop.KeyToggled(lock.key));
      return;
    }
  }
  if (code == kToggleInputMethod) {
    call.result = Truth(services.system.InputMethodOpen());
    return;
  }
  if (code == keys::kKeypadEnter)
    code = keys::kReturn;
  if ((code == keys::kLeftButton || code == keys::kRightButton) && desktop.ButtonsSwapped())
    code = code == keys::kLeftButton ? keys::kRightButton : keys::kLeftButton;
  if (code < 0 || code > kLastVirtualKey) {
    call.result = Truth(false);
    return;
  }
  const int key = static_cast<int>(code);
  const platform::AsyncKey state = services.system.ReadAsyncKey(key);
  const bool pressed = state.down || state.pressedSinceLastRead;
  // A key the system saw but this thread's state missed is cleared there, so that it does
  // not stay down for the program.
  if (pressed && key > kLastButtonCode && !desktop.KeyDown(key))
    services.system.ClearThreadKey(key);
  call.result = Truth(pressed);
}

// ---------------------------------------------------------------------------------------
// DROPFILE

// The file names of the arguments from position 3 on: each is evaluated, and an array gives
// each of its elements.
std::vector<std::u16string> DroppedNames(BuiltinCall& call) {
  std::vector<std::u16string> names;
  for (int position = 3; position <= call.args.count; ++position) {
    const std::optional<ScriptValue> value = call.context.Evaluate(call.args.Text(position));
    if (!value)
      return {};
    if (value->IsArray()) {
      for (const ScriptValue& element : value->ArrayRef().Elements())
        names.push_back(values::ToText(element).value_or(u""));
    } else {
      names.push_back(values::ToText(*value).value_or(u""));
    }
  }
  std::erase_if(names, [](const std::u16string& name) { return name.empty(); });
  return names;
}

// DROPFILE(id, folder, names...): the files are dragged from the folder and dropped 2 pixels
// inside the window's client area. Nothing happens for a window that is gone.
void DropFile(ProcessServices& services, BuiltinCall& call) {
  if (!services.drop.Available())
    throw builtins::BuiltinError(support::NotAvailableMessage(u"DROPFILE"));
  const std::vector<std::u16string> names = DroppedNames(call);
  const WindowHandle window = services.desktop.Ids().WindowOfId(support::Number(call, 1));
  if (window == 0 || names.empty())
    return;
  services.desktop.ForceForeground(window, &call.context);
  const platform::ScreenRect client = services.desktop.Desktop().ClientRect(window);
  services.drop.Drop(call.args.Text(2), names, {client.left + 2, client.top + 2});
}

}  // namespace

void RegisterSystemBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services) {
  struct Binding {
    std::u16string_view name;
    void (*routine)(ProcessServices&, BuiltinCall&);
  };
  constexpr Binding kBindings[] = {
      {u"KINDOFOS", KindOfOs},       {u"CPUUSERATE", CpuUseRate}, {u"MUSCUR", MouseCursor},
      {u"GETKEYSTATE", GetKeyState}, {u"DROPFILE", DropFile},
  };
  for (const Binding& binding : kBindings) {
    registry.RegisterBuiltin(binding.name, [&services, routine = binding.routine](
                                               BuiltinCall& call) { routine(services, call); });
  }
}

}  // namespace vesk::desktop
