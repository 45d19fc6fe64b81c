// Window identification and window control: GETID, GETALLWIN, GETCTLHND, IDTOHND,
// HNDTOID, ACW, CTRLWIN and STATUS.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/builtin_support.h"
#include "desktop/desktop_builtins.h"
#include "desktop/window_matching.h"
#include "desktop/window_messages.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using builtins::BuiltinContext;
using platform::ScreenRect;
using values::ScriptValue;

// Special titles of GETID, served at once.
constexpr std::u16string_view kActiveWindow = u"GET_ACTIVE_WIN";
constexpr std::u16string_view kWindowAtCursor = u"GET_FROMPOINT_WIN";
constexpr std::u16string_view kControlAtCursor = u"__GET_FROMPOINT_OBJ__";
constexpr std::u16string_view kLogWindow = u"__GET_LOGPRINT_WIN__";
constexpr std::u16string_view kMainWindow = u"__GET_THISVESK_WIN__";
constexpr std::u16string_view kBalloonWindow = u"__GET_FUKIDASI_WIN__";
constexpr std::u16string_view kFormWindow = u"__GET_FORM_WIN__";

// The most steps GET_FROMPOINT_WIN walks up from the window under the cursor.
constexpr int kMaxParentSteps = 100;

ScriptValue IdResult(int id) {
  return ScriptValue::Integer(id);
}

ScriptValue HandleResult(WindowHandle window) {
  return ScriptValue::Real(static_cast<double>(window));
}

// ---------------------------------------------------------------------------------------
// GETID

struct GetIdRequest {
  std::u16string title;
  std::u16string className;
  double waitSeconds = 0;
  std::u16string childTitle;
};

class WindowFinder {
 public:
  WindowFinder(DesktopServices& services, BuiltinContext& context)
      : services_(services), desktop_(services.Desktop()), context_(context) {}

  int Find(GetIdRequest request);

 private:
  std::optional<WindowHandle> SpecialWindow(std::u16string_view title, bool mainThread);
  WindowHandle WindowAtCursor();
  WindowHandle Fallback(std::u16string_view title, std::u16string_view className,
                        bool internetExplorer);

  DesktopServices& services_;
  platform::Desktop& desktop_;
  BuiltinContext& context_;
};

std::optional<WindowHandle> WindowFinder::SpecialWindow(std::u16string_view title,
                                                        bool mainThread) {
  if (title == kActiveWindow)
    return desktop_.Foreground();
  if (title == kWindowAtCursor)
    return WindowAtCursor();
  if (title == kControlAtCursor)
    return desktop_.WindowAt(desktop_.CursorPosition());
  if (title == kLogWindow)
    return services_.FindOwnWindow(OwnWindow::kLogWindow, mainThread);
  if (title == kMainWindow)
    return services_.FindOwnWindow(OwnWindow::kMainWindow, mainThread);
  if (title == kBalloonWindow)
    return services_.FindOwnWindow(OwnWindow::kBalloon, mainThread);
  if (title == kFormWindow)
    return services_.FindOwnWindow(OwnWindow::kForm, mainThread);
  return std::nullopt;
}

// The top-level window under the cursor: from the window there up through its parents
// until a listed top-level window is reached.
WindowHandle WindowFinder::WindowAtCursor() {
  WindowHandle window = desktop_.WindowAt(desktop_.CursorPosition());
  if (window == 0)
    return 0;
  std::vector<WindowHandle> listed;
  for (const ListedWindow& top : services_.ListTopWindows())
    listed.push_back(top.handle);
  for (int step = 0; step < kMaxParentSteps; ++step) {
    if (std::find(listed.begin(), listed.end(), window) != listed.end())
      break;
    const WindowHandle parent = desktop_.Parent(window);
    if (parent == 0)
      break;
    const ScreenRect rect = desktop_.WindowRect(parent);
    if (rect.Width() == 0 || rect.Height() == 0)
      break;
    window = parent;
  }
  return window;
}

WindowHandle WindowFinder::Fallback(std::u16string_view title, std::u16string_view className,
                                    bool internetExplorer) {
  const std::optional<FallbackSearch> search = TitleFallback(title, className, internetExplorer);
  if (!search)
    return 0;
  if (search->classOnly) {
    const std::vector<WindowHandle> own = services_.UnlistedWindows();
    return WindowSearch(desktop_, own).FindByClass(search->className);
  }
  return services_.FindTopWindow(search->title, search->className);
}

int WindowFinder::Find(GetIdRequest request) {
  std::u16string title = std::move(request.title);
  // An empty or Null title looks for a window without title (by class).
  if (title.empty() || title == std::u16string_view(u"\0", 1))
    title = kNoTitleMarker;
  const bool mainThread = services_.OnMainScriptThread();
  if (mainThread)
    services_.SetLastMainTitle(title);

  const double requested = std::trunc(request.waitSeconds * 1000);
  std::int64_t wait = static_cast<std::int64_t>(std::clamp(requested, -1e12, 1e12));
  if (request.waitSeconds > 0 && wait == 0)
    wait = 1;

  title = values::ToUpperText(title);
  const std::u16string className = values::ToUpperText(request.className);
  const std::u16string childTitle = values::ToUpperText(request.childTitle);
  const bool internetExplorer = className == u"IEFRAME";

  if (const std::optional<WindowHandle> special = SpecialWindow(title, mainThread))
    return services_.Ids().IdOfWindow(*special);

  int minimumTries = 10;
  std::int64_t limit = 100;
  if (wait > 0) {
    minimumTries = 1;
    limit = wait;
  } else if (wait == 0 && services_.ExchangeLastSearchTitle(title)) {
    // A title not searched just before: the window may still be opening.
    if (services_.RecentAction()) {
      minimumTries = 40;
      limit = 8000;
      services_.ClearRecentAction();
    } else {
      minimumTries = 20;
      limit = 800;
    }
  }

  platform::Clock& clock = context_.Clock();
  const std::uint64_t start = clock.TickMilliseconds();
  WindowHandle found = 0;
  bool paused = false;
  for (int tries = 0;;) {
    if (wait >= 0 && tries >= minimumTries &&
        static_cast<std::int64_t>(clock.TickMilliseconds() - start) >= limit) {
      break;
    }
    found = services_.FindTopWindow(title, className);
    if (found != 0 && !childTitle.empty())
      found = services_.FindChildWindow(found, childTitle);
    if (found != 0 || context_.Stopping() || (wait > 0 && wait <= 10))
      break;
    for (int round = 0; round < 2; ++round) {
      context_.Wait(10);
      context_.PumpMessages();
    }
    paused = true;
    ++tries;
    if (tries % 100 == 0) {
      found = Fallback(title, className, internetExplorer);
      if (found != 0)
        break;
    }
    if (wait < 0 && tries > 99999)
      tries = 0;
  }
  if (found == 0 && !context_.Stopping())
    found = Fallback(title, className, internetExplorer);
  if (found != 0) {
    if (paused || services_.RecentAction()) {
      context_.Wait(10);
      context_.PumpMessages();
      services_.WaitInputIdle(found, 1000, &context_);
    }
    if (wait < 0 || wait > 10)
      context_.Wait(2);
    context_.PumpMessages();
  }
  return services_.Ids().IdOfWindow(found);
}

void GetId(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"GETID");
  GetIdRequest request{std::u16string(call.args.Text(1)), std::u16string(call.args.Text(2)),
                       call.args.Real(3), std::u16string(call.args.Text(4))};
  call.result = IdResult(WindowFinder(services, call.context).Find(std::move(request)));
}

// ---------------------------------------------------------------------------------------
// GETALLWIN, IDTOHND, HNDTOID

void GetAllWindows(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"GETALLWIN");
  std::vector<ScriptValue> ids;
  for (const ListedWindow& window : services.ListTopWindows())
    ids.push_back(IdResult(services.Ids().IdOfWindow(window.handle)));
  const auto count = static_cast<std::int32_t>(ids.size());
  call.context.SetSystemArray(u"ALL_WIN_ID", std::move(ids));
  call.result = ScriptValue::Integer(count);
}

void IdToHandle(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"IDTOHND");
  call.result = HandleResult(services.Ids().WindowOfId(support::Number(call, 1)));
}

void HandleToId(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"HNDTOID");
  const WindowHandle handle = HandleOfNumber(support::Number(call, 1));
  const bool window = handle != 0 && services.Desktop().IsWindow(handle);
  call.result = IdResult(window ? services.Ids().IdOfWindow(handle) : kNoWindowId);
}

// ---------------------------------------------------------------------------------------
// GETCTLHND

// The controls of a window in screen order (top to bottom, then left to right).
std::vector<WindowHandle> ControlsInScreenOrder(platform::Desktop& desktop, WindowHandle window) {
  struct Placed {
    WindowHandle handle;
    ScreenRect rect;
  };
  std::vector<Placed> controls;
  for (const WindowHandle control : desktop.DescendantWindows(window))
    controls.push_back({control, desktop.WindowRect(control)});
  std::stable_sort(controls.begin(), controls.end(), [](const Placed& a, const Placed& b) {
    return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
  });
  std::vector<WindowHandle> handles;
  handles.reserve(controls.size());
  for (const Placed& placed : controls)
    handles.push_back(placed.handle);
  return handles;
}

bool IsButtonFamily(platform::Desktop& desktop, WindowHandle control) {
  return SearchText(desktop.RealClassName(control)) == u"BUTTON";
}

void GetControlHandle(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"GETCTLHND");
  platform::Desktop& desktop = services.Desktop();
  call.result = HandleResult(0);
  const WindowHandle window = services.Ids().WindowOfIdOrHandle(support::Number(call, 1));
  if (window == 0)
    return;
  const std::u16string name = SearchText(call.args.Text(2));
  if (name == u"GET_MENU_HND") {
    call.result = HandleResult(desktop.Menu(window));
    return;
  }
  if (name == u"GET_SYSMENU_HND") {
    call.result = HandleResult(desktop.SystemMenu(window));
    return;
  }
  const std::int64_t wanted = std::max<std::int64_t>(support::Number(call, 3), 1);
  const std::vector<WindowHandle> controls = ControlsInScreenOrder(desktop, window);

  const std::u16string caption = NormalizeCaption(name);
  const std::u16string halfCaption = ToHalfWidth(caption);
  std::int64_t seen = 0;
  for (const WindowHandle control : controls) {
    if (!IsButtonFamily(desktop, control))
      continue;
    const std::u16string text = NormalizeCaption(SearchText(desktop.Title(control)));
    if ((text == caption || ToHalfWidth(text) == halfCaption) && ++seen == wanted) {
      call.result = HandleResult(control);
      return;
    }
  }
  seen = 0;
  for (const WindowHandle control : controls) {
    if (!desktop.IsEnabled(control))
      continue;
    if ((SearchText(desktop.ClassName(control)) == name ||
         SearchText(desktop.RealClassName(control)) == name) &&
        ++seen == wanted) {
      call.result = HandleResult(control);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------
// ACW

// Dialogs and control-panel windows take a moment to show: up to 41 waits of about 100 ms
// until the window is visible.
void WaitUntilVisible(platform::Desktop& desktop, WindowHandle window, BuiltinContext& context) {
  constexpr int kWaits = 41;
  for (int i = 0; i < kWaits && desktop.IsVisible(window) == false; ++i) {
    for (int slice = 0; slice < 10; ++slice) {
      context.Wait(10);
      context.PumpMessages();
    }
    if (context.Stopping())
      return;
  }
}

// One of those waits, whatever the window shows.
void OneSettlingWait(BuiltinContext& context) {
  for (int slice = 0; slice < 10; ++slice) {
    context.Wait(10);
    context.PumpMessages();
  }
}

bool WaitsToBeShown(platform::Desktop& desktop, WindowHandle window) {
  const std::u16string className = SearchText(desktop.ClassName(window));
  return className == u"RUNDLL" || className == u"#32770";
}

void ActivateWindow(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"ACW");
  platform::Desktop& desktop = services.Desktop();
  const builtins::BuiltinArguments& args = call.args;
  const int x = support::ClampToInt(args.Integer(2));
  const int y = support::ClampToInt(args.Integer(3));
  services.SetOriginPoint({x, y});
  support::RecordedDelay(call, 6);
  std::int64_t id = args.Integer(1);
  if (id < 0)
    return;
  if (id == kForegroundWindowId) {
    // A recorded ACW without an ID names the window of the main script's last GETID.
    if (std::u16string last = services.LastMainTitle(); !last.empty())
      id = WindowFinder(services, call.context).Find(GetIdRequest{std::move(last), {}, 0, {}});
  }
  const WindowHandle window = services.Ids().WindowOfId(id);
  if (window == 0)
    return;
  const ScreenRect rect = desktop.WindowRect(window);

  platform::Placement placement;
  placement.order = platform::ZOrder::kTop;
  placement.x = x;
  placement.y = y;
  placement.width = support::ClampToInt(args.Integer(4));
  placement.height = support::ClampToInt(args.Integer(5));
  placement.keepPosition =
      args.Text(2).empty() || args.Text(3).empty() || (x == rect.left && y == rect.top);
  placement.keepSize = (placement.width == rect.Width() && placement.height == rect.Height()) ||
                       (placement.width <= 0 && placement.height <= 0);
  // One size given, the other not: the other keeps its value rather than collapsing the
  // window to nothing.
  if (placement.width <= 0)
    placement.width = rect.Width();
  if (placement.height <= 0)
    placement.height = rect.Height();

  if (!placement.keepPosition || !placement.keepSize)
    desktop.Show(window, platform::ShowCommand::kNormal);
  services.ForceForeground(window, &call.context);
  desktop.Place(window, placement);
  if (WaitsToBeShown(desktop, window))
    WaitUntilVisible(desktop, window, call.context);
}

// ---------------------------------------------------------------------------------------
// CTRLWIN

enum WindowCommand : std::int64_t {
  kActivate = 1,
  kClose = 2,
  kCloseByQuit = 3,
  kHide = 4,
  kShow = 5,
  kMinimize = 6,
  kMaximize = 7,
  kNormal = 8,
  kTopMost = 9,
  kNoTopMost = 10,
};

void ControlWindow(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"CTRLWIN");
  platform::Desktop& desktop = services.Desktop();
  BuiltinContext& context = call.context;
  constexpr std::int64_t kLow = -2147483648LL;
  constexpr std::int64_t kHigh = 4294967295LL;
  const std::int64_t command = support::CheckedRange(call.args.Integer(2), kLow, kHigh);
  const std::int64_t wParam = support::CheckedRange(call.args.Integer(3), kLow, kHigh);
  const std::int64_t lParam = support::CheckedRange(call.args.Integer(4), kLow, kHigh);

  const WindowHandle window = services.Ids().WindowOfId(call.args.Integer(1));
  if (window == 0)
    return;
  services.WaitInputIdle(window, 1000, &context);
  OneSettlingWait(context);
  context.PumpMessages();

  const auto closeBy = [&](std::uint32_t message, std::uint64_t commandParam) {
    context.PumpMessages();
    services.WaitInputIdle(window, 2000, &context);
    desktop.Post(window, message, commandParam, 0);
    OneSettlingWait(context);
    services.NoteRecentAction();
  };
  platform::Placement layer;
  layer.keepPosition = true;
  layer.keepSize = true;
  switch (command) {
    case kActivate:
      services.ForceForeground(window, &context);
      break;
    case kClose:
      closeBy(messages::kSysCommand, messages::kScClose);
      break;
    case kCloseByQuit:
      closeBy(messages::kQuit, 0);
      break;
    case kHide:
      desktop.Show(window, platform::ShowCommand::kHide);
      break;
    case kShow:
      desktop.Show(window, platform::ShowCommand::kShow);
      break;
    case kMinimize:
      desktop.Show(window, platform::ShowCommand::kMinimize);
      break;
    case kMaximize:
      desktop.Show(window, platform::ShowCommand::kMaximize);
      break;
    case kNormal:
      desktop.Show(window, platform::ShowCommand::kShow);
      desktop.Show(window, platform::ShowCommand::kNormal);
      break;
    case kTopMost:
      layer.order = platform::ZOrder::kTopMost;
      desktop.Place(window, layer);
      break;
    case kNoTopMost:
      layer.order = platform::ZOrder::kNoTopMost;
      desktop.Place(window, layer);
      break;
    default:
      desktop.Post(window, static_cast<std::uint32_t>(command), static_cast<std::uint32_t>(wParam),
                   static_cast<std::int32_t>(lParam));
      break;
  }
  context.PumpMessages();
}

// ---------------------------------------------------------------------------------------
// STATUS

enum StatusItem : std::int64_t {
  kX = 1,
  kY,
  kWidth,
  kHeight,
  kClientX,
  kClientY,
  kClientWidth,
  kClientHeight,
  kTitle,
  kIcon,
  kVisible,
  kActive,
  kClass,
  kBusy,
  kParent,
  kPath,
  kProcess,
};

void Status(DesktopServices& services, BuiltinCall& call) {
  support::RequireDesktop(services, u"STATUS");
  platform::Desktop& desktop = services.Desktop();
  const std::int64_t item = call.args.Integer(2);
  const WindowHandle window = services.Ids().WindowOfId(call.args.Integer(1));
  const auto number = [&](std::int64_t value) {
    call.result = ScriptValue::Integer(static_cast<std::int32_t>(value));
  };
  const auto text = [&](std::u16string_view value) {
    call.result = ScriptValue::String(std::u16string(values::TrimBlanks(value)));
  };
  if (window == 0) {
    if (item == kTitle || item == kClass || item == kPath)
      text(u"");
    else
      number(0);
    return;
  }
  switch (item) {
    case kX:
      number(desktop.WindowRect(window).left);
      break;
    case kY:
      number(desktop.WindowRect(window).top);
      break;
    case kWidth:
      number(desktop.WindowRect(window).Width());
      break;
    case kHeight:
      number(desktop.WindowRect(window).Height());
      break;
    case kClientX:
      number(desktop.ClientRect(window).left);
      break;
    case kClientY:
      number(desktop.ClientRect(window).top);
      break;
    case kClientWidth:
      number(desktop.ClientRect(window).Width());
      break;
    case kClientHeight:
      number(desktop.ClientRect(window).Height());
      break;
    case kTitle:
      text(desktop.Title(window));
      break;
    case kIcon:
      number(desktop.IsMinimized(window) ? 1 : 0);
      break;
    case kVisible:
      number(desktop.IsVisible(window) ? 1 : 0);
      break;
    case kActive:
      number(desktop.Foreground() == window ? 1 : 0);
      break;
    case kClass:
      text(desktop.ClassName(window));
      break;
    case kBusy:
      number(desktop.WaitForInputIdle(window, 50) == platform::IdleState::kBusy ? 1 : 0);
      break;
    case kParent:
      number(services.Ids().IdOfWindow(desktop.Parent(window)));
      break;
    case kPath:
      text(desktop.ExecutablePath(desktop.ProcessOf(window)));
      break;
    case kProcess:
      call.result = ScriptValue::Real(desktop.ProcessOf(window));
      break;
    default:
      number(0);
      break;
  }
}

}  // namespace

void RegisterWindowBuiltins(builtins::BuiltinRegistry& registry, DesktopServices& services) {
  support::Bind(registry, services,
                {
                    {u"GETID", GetId},
                    {u"GETALLWIN", GetAllWindows},
                    {u"GETCTLHND", GetControlHandle},
                    {u"IDTOHND", IdToHandle},
                    {u"HNDTOID", HandleToId},
                    {u"ACW", ActivateWindow},
                    {u"CTRLWIN", ControlWindow},
                    {u"STATUS", Status},
                });
}

}  // namespace vesk::desktop
