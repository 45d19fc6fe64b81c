// POSACC: what lies at a point of a window, read through accessibility, else captured as
// the text the window draws there.
#include <array>
#include <string>
#include <string_view>

#include "desktop/accessible_search.h"
#include "desktop/builtin_support.h"
#include "desktop/control_builtins.h"
#include "desktop/window_matching.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using values::ScriptValue;

// Windows whose drawing is not theirs to capture: shell and browser windows.
bool DrawsForOthers(std::u16string_view upperClass) {
  static constexpr std::array<std::u16string_view, 4> kWindows = {
      u"CABINETWCLASS", u"EXPLOREWCLASS", u"IEFRAME", u"MOZILLAWINDOWCLASS"};
  for (const std::u16string_view name : kWindows) {
    if (upperClass == name)
      return true;
  }
  return false;
}
bool HostsOthers(std::u16string_view upperClass) {
  return upperClass == u"#32768" || upperClass == u"INTERNET EXPLORER_SERVER" ||
         upperClass == u"MOZILLAWINDOWCLASS";
}

void PointAccessible(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"POSACC");
  const builtins::BuiltinArguments& args = call.args;
  call.result = ScriptValue::String(std::u16string());
  const std::int64_t id = args.Integer(1);
  const auto mode = static_cast<PointMode>(args.count >= 4 ? args.Integer(4) : 0);
  DesktopServices& desktopServices = services.desktop;
  platform::Desktop& desktop = desktopServices.Desktop();
  const WindowHandle window = id == 0 ? 0 : desktopServices.Ids().WindowOfIdOrHandle(id);
  if (id != 0 && window == 0)
    return;
  ControlSession session(services, call.context);
  const platform::ScreenPoint clientPoint{support::ClampToInt(args.Integer(2)),
                                          support::ClampToInt(args.Integer(3))};
  if (window != 0)
    desktopServices.WaitInputIdle(window, 1000, &call.context);
  const platform::ScreenPoint point =
      window == 0 ? clientPoint : services.controls.ClientToScreen(window, clientPoint);
  const WindowHandle control = desktop.WindowAt(point);
  const std::u16string controlClass = control != 0 ? session.UpperClass(control) : u"";
  const WindowHandle parent = control != 0 ? desktop.Parent(control) : 0;
  for (const WindowHandle java : {window, control, parent}) {
    if (java == 0)
      continue;
    if (std::unique_ptr<platform::AccessibleElement> element =
            services.accessibility.JavaAtPoint(java, point)) {
      if (window != 0)
        desktopServices.ForceForeground(window, &call.context);
      call.result = ScriptValue::String(PointText(*element, mode, services.accessibility));
      return;
    }
  }
  if (mode != PointMode::kDrawn) {
    if (window != 0 && controlClass != u"#32768")
      desktopServices.ForceForeground(window, &call.context);
    if (std::unique_ptr<platform::AccessibleElement> element =
            services.accessibility.FromPoint(point)) {
      // An element that has nothing to say still ends the search: what it shows is not
      // drawn text of the program.
      call.result = ScriptValue::String(PointText(*element, mode, services.accessibility));
      return;
    }
  }
  if ((mode != PointMode::kAccessibilityThenDrawn && mode != PointMode::kDrawn) || id <= 0 ||
      control == 0 || !desktop.IsVisible(window) || !services.drawnText.Available())
    return;
  if (DrawsForOthers(session.UpperClass(window)) || HostsOthers(controlClass) ||
      (parent != 0 && HostsOthers(session.UpperClass(parent))))
    return;
  desktopServices.ForceForeground(window, &call.context);
  const platform::ScreenPoint inControl{point.x - desktop.ClientRect(control).left,
                                        point.y - desktop.ClientRect(control).top};
  builtins::BuiltinContext& context = call.context;
  call.result = ScriptValue::String(services.drawnText.Capture(
      control, inControl, desktop.Title(control), [&context] { return context.Stopping(); }));
}

}  // namespace

void RegisterAccessibilityBuiltins(builtins::BuiltinRegistry& registry, ControlServices& services) {
  registry.RegisterBuiltin(u"POSACC",
                           [&services](BuiltinCall& call) { PointAccessible(services, call); });
}

}  // namespace vesk::desktop
