// EXEC (start a program and find its window, or wait for its exit code) and DOSCMD (run a
// command of the command interpreter and return its output or exit code). Every wait on the
// other process looks at it without blocking and then waits through the calling script's
// context, so the stop hotkey and the other script threads keep working.
#include <algorithm>
#include <cstdint>
#include <string>

#include "desktop/builtin_support.h"
#include "desktop/command_line.h"
#include "desktop/process_builtins.h"
#include "values/ansi.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using builtins::BuiltinContext;
using values::ScriptValue;

// One look at the other process, then this much waiting.
constexpr int kPollMilliseconds = 10;
// Tries of the search for a started program's window, 20 ms apart.
constexpr int kWindowSearchTries = 51;
// Looks at the foreground window for a program that hands its work over, 500 ms apart.
constexpr int kHandOverLooks = 11;
// The longest EXEC waits for a program to be ready for input before it looks for its window.
constexpr int kIdleWaitMilliseconds = 20000;
constexpr int kHandOverIdleWaitMilliseconds = 500;
// EXEC ends with a wait that gives the new window time to settle.
constexpr int kSettleMilliseconds = 400;

// The main window's staying-on-top step stands still while a program starts.
class KeepOnTopPause {
 public:
  explicit KeepOnTopPause(const std::function<void(bool)>& allow) : allow_(allow) {
    if (allow_)
      allow_(false);
  }
  ~KeepOnTopPause() {
    if (allow_)
      allow_(true);
  }
  KeepOnTopPause(const KeepOnTopPause&) = delete;
  KeepOnTopPause& operator=(const KeepOnTopPause&) = delete;

 private:
  const std::function<void(bool)>& allow_;
};

std::int64_t Elapsed(platform::Clock& clock, std::uint64_t start) {
  return static_cast<std::int64_t>(clock.TickMilliseconds() - start);
}

// Waits until the process waits for input, has ended, or the time (negative: none) ran out.
void WaitForInputIdle(platform::Process& process, std::int64_t milliseconds,
                      BuiltinContext& context) {
  platform::Clock& clock = context.Clock();
  const std::uint64_t start = clock.TickMilliseconds();
  for (;;) {
    if (process.WaitForInputIdle(0) != platform::IdleState::kBusy || process.WaitForExit(0))
      return;
    if (context.Stopping() || (milliseconds >= 0 && Elapsed(clock, start) >= milliseconds))
      return;
    context.Wait(kPollMilliseconds);
    context.PumpMessages();
  }
}

// The window that a program handing its work to another process shows at the front.
bool IsHandOverWindow(HandOver handOver, std::u16string_view className) {
  const std::u16string upper = values::ToUpperText(className);
  switch (handOver) {
    case HandOver::kExplorer:
      return upper == u"EXPLOREWCLASS" || upper == u"CABINETWCLASS" || upper == u"IEFRAME";
    case HandOver::kControlPanel:
      return upper == u"RUNDLL" || upper == u"#32770";
    case HandOver::kHelp:
      return upper == u"MS_WINDOC";
    case HandOver::kNone:
      break;
  }
  return false;
}

WindowHandle FindStartedWindow(ProcessServices& services, platform::Process& process,
                               HandOver handOver, BuiltinContext& context) {
  platform::Desktop& desktop = services.desktop.Desktop();
  WindowHandle window = 0;
  if (handOver == HandOver::kNone) {
    for (int attempt = 0; attempt < kWindowSearchTries; ++attempt) {
      window = services.desktop.FindProcessWindow(process.Id());
      if ((window != 0 && desktop.IsVisible(window)) || context.Stopping())
        break;
      context.Wait(20);
      context.PumpMessages();
    }
    return window;
  }
  for (int look = 0; look < kHandOverLooks && window == 0; ++look) {
    support::Wait(context, 500);
    if (context.Stopping())
      break;
    const WindowHandle front = desktop.Foreground();
    if (front != 0 && IsHandOverWindow(handOver, desktop.ClassName(front)))
      window = front;
  }
  if (handOver == HandOver::kControlPanel) {
    context.Wait(20);
    context.PumpMessages();
  }
  return window;
}

// EXEC(command, wait, x, y, width, height): the window ID of the started program (-1 when
// none was found), with the wait flag its exit code; -1 when it cannot start.
void Exec(ProcessServices& services, BuiltinCall& call) {
  call.result = ScriptValue::Integer(kNoWindowId);
  const std::u16string_view command = call.args.Text(1);
  if (values::TrimBlanks(command).empty())
    return;
  const auto given = [&call](int position) {
    return call.args.count >= position ? support::ClampToInt(call.args.Integer(position)) : -1;
  };
  const bool wait = call.args.Integer(2) != 0;
  platform::StartOptions options;
  options.commandLine = command;
  options.x = given(3);
  options.y = given(4);
  options.width = given(5);
  options.height = given(6);
  const ExecCommand parts = ReadExecCommand(command);
  if (!parts.folder.empty() && services.files.DirectoryExists(parts.folder))
    options.workingDirectory = parts.folder;

  BuiltinContext& context = call.context;
  std::int64_t result = kNoWindowId;
  {
    const KeepOnTopPause pause(services.allowKeepOnTop);
    const std::unique_ptr<platform::Process> process = services.processes.Start(options);
    if (!process)
      return;
    if (wait) {
      WaitForInputIdle(*process, -1, context);
      while (!process->WaitForExit(0) && !context.Stopping()) {
        context.Wait(kPollMilliseconds);
        context.PumpMessages();
      }
      result = process->ExitCode().value_or(-1);
    } else {
      const bool quick =
          parts.handOver == HandOver::kControlPanel || parts.handOver == HandOver::kHelp;
      WaitForInputIdle(*process, quick ? kHandOverIdleWaitMilliseconds : kIdleWaitMilliseconds,
                       context);
      const WindowHandle window = FindStartedWindow(services, *process, parts.handOver, context);
      const bool move = options.x >= 0 && options.y >= 0;
      const bool size = options.width > 0 && options.height > 0;
      if (window != 0 && (options.x >= 0 || options.y >= 0 || size)) {
        platform::Placement placement;
        placement.x = options.x;
        placement.y = options.y;
        placement.width = options.width;
        placement.height = options.height;
        placement.keepPosition = !move;
        placement.keepSize = !size;
        services.desktop.Desktop().Place(window, placement);
      }
      result = services.desktop.Ids().IdOfWindow(window);
    }
  }
  services.desktop.NoteRecentAction();
  support::Wait(context, kSettleMilliseconds);
  call.result = result >= INT32_MIN && result <= INT32_MAX
                    ? ScriptValue::Integer(static_cast<std::int32_t>(result))
                    : ScriptValue::Real(static_cast<double>(result));
}

// The command's output as ANSI text; NUL characters become blanks.
std::u16string OutputText(const std::string& bytes) {
  std::u16string text = values::AnsiCodecInUse().Decode(bytes);
  std::replace(text.begin(), text.end(), u'\0', u' ');
  return text;
}

// DOSCMD(command, wait, show, kind): wait 0 waits until the command ends, a positive wait at
// most that many milliseconds, a negative one not at all. With the window hidden and a wait
// of 0 or more the output is captured: the result is its text, or with kind 1 the exit code
// (-1 while the command still runs). Otherwise the result is empty. A command still running
// when the wait ends is left to run; what it writes later is lost.
void DosCommand(ProcessServices& services, BuiltinCall& call) {
  const std::u16string_view command = call.args.Text(1);
  const std::int64_t wait = call.args.Integer(2);
  const bool show = call.args.Integer(3) != 0;
  const std::int64_t kind = call.args.Integer(4);
  const bool capture = !show && wait >= 0 && kind >= 0;

  platform::StartOptions options;
  options.commandLine = services.processes.WindowsInterpreter() ? InterpreterCommandLine(command)
                                                                : std::u16string(command);
  options.throughInterpreter = true;
  options.hidden = !show;
  options.captureOutput = capture;

  BuiltinContext& context = call.context;
  std::string output;
  std::optional<std::int64_t> exitCode;
  if (const std::unique_ptr<platform::Process> process = services.processes.Start(options)) {
    if (wait >= 0) {
      platform::Clock& clock = context.Clock();
      const std::uint64_t start = clock.TickMilliseconds();
      // The pipe is emptied while the command runs, so that it never fills and holds the
      // command.
      for (;;) {
        output += process->ReadOutput();
        if (process->WaitForExit(0) || context.Stopping())
          break;
        const std::int64_t left = wait - Elapsed(clock, start);
        if (wait > 0 && left <= 0)
          break;
        context.Wait(static_cast<int>(wait > 0 ? std::min<std::int64_t>(left, kPollMilliseconds)
                                               : kPollMilliseconds));
      }
      output += process->ReadOutput();
    }
    exitCode = process->ExitCode();
  }
  if (!capture)
    call.result = ScriptValue::String(std::u16string());
  else if (kind == 1)
    call.result = ScriptValue::Real(static_cast<double>(exitCode.value_or(-1)));
  else
    call.result = ScriptValue::String(OutputText(output));
}

}  // namespace

void RegisterExecBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services) {
  registry.RegisterBuiltin(u"EXEC", [&services](BuiltinCall& call) { Exec(services, call); });
  registry.RegisterBuiltin(u"DOSCMD",
                           [&services](BuiltinCall& call) { DosCommand(services, call); });
}

}  // namespace vesk::desktop
