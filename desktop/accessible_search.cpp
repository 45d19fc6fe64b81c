#include "desktop/accessible_search.h"

#include <string_view>
#include <utility>

#include "desktop/window_messages.h"
#include "values/text_routines.h"

namespace vesk::desktop {
namespace {

using platform::AccessibleElement;
using Act = AccessibleRequest::Act;

bool IsBrowser(std::u16string_view upperClass) {
  return upperClass == u"IEFRAME" || upperClass.starts_with(u"SLEIPNIR") ||
         upperClass.starts_with(u"LUNASCAPE");
}

// The window whose tree is walked: a browser's page, otherwise the window itself.
WindowHandle TreeWindow(ControlSession& session, WindowHandle window) {
  if (!IsBrowser(session.UpperClass(window)))
    return window;
  for (const CollectedControl& host : session.Collect(window, kind::kAccessible)) {
    if (host.upperClass == u"INTERNET EXPLORER_SERVER")
      return host.handle;
  }
  return 0;
}

AccessiblePurpose PurposeOf(Act act) {
  switch (act) {
    case Act::kClick:
    case Act::kCheck:
      return AccessiblePurpose::kClick;
    case Act::kReadText:
      return AccessiblePurpose::kText;
    case Act::kReadEdit:
    case Act::kWriteEdit:
      break;
  }
  return AccessiblePurpose::kEdit;
}

// The trees of a window: its Java contexts when it is a Java window; else its elements,
// then those of its controls that host elements of their own (a system whose window tree
// does not lead into them still finds them; what both lead to counts once).
AccessibleRoots RootsOf(ControlSession& session, WindowHandle tree) {
  platform::Accessibility& accessibility = session.Accessibility();
  AccessibleRoots roots;
  if (std::unique_ptr<AccessibleElement> java = accessibility.JavaFromWindow(tree)) {
    roots.push_back(std::move(java));
    return roots;
  }
  roots.push_back(accessibility.FromWindow(tree));
  for (const CollectedControl& host : session.Collect(tree, kind::kAccessible))
    roots.push_back(accessibility.FromWindow(host.handle));
  return roots;
}

// Where the search runs: a Java window itself, a browser's page, otherwise the window.
WindowHandle SearchedWindow(ControlSession& session, WindowHandle window) {
  if (session.Accessibility().JavaFromWindow(window))
    return window;
  return TreeWindow(session, window);
}

void Settle(ControlSession& session, int milliseconds) {
  session.Context().Wait(milliseconds);
  session.Context().PumpMessages();
}

}  // namespace

AccessibleOutcome AccessibleSearch(ControlSession& session, WindowHandle window,
                                   const AccessibleRequest& request) {
  AccessibleOutcome outcome;
  platform::Accessibility& accessibility = session.Accessibility();
  if (!accessibility.Available())
    return outcome;
  AccessibleMemory& memory = session.ContinueMemory();
  AccessibleQuery query;
  query.purpose = PurposeOf(request.act);
  query.partial = (request.bits & kind::kShort) != 0;
  query.fromLast = (request.bits & kind::kFromLast) != 0;
  query.occurrence = request.occurrence;
  if (query.purpose == AccessiblePurpose::kClick)
    query.name = request.name;
  WindowHandle tree = 0;
  if ((request.bits & kind::kContinue) && memory.window == window && memory.tree != 0 &&
      session.Desktop().IsWindow(memory.tree)) {
    tree = memory.tree;
    query.after = memory.path;
  } else {
    tree = SearchedWindow(session, window);
  }
  if (tree == 0)
    return outcome;
  builtins::BuiltinContext& context = session.Context();
  std::optional<FoundElement> found =
      FindAccessible(RootsOf(session, tree), query, [&context] { return context.Stopping(); });
  context.PumpMessages();
  if (!found)
    return outcome;
  outcome.found = true;
  AccessibleElement& element = *found->element;
  const bool checked = (found->state & accessible::kCheckedStates) != 0;
  if ((request.bits & kind::kMouseMove) && found->location) {
    const platform::ScreenRect& place = *found->location;
    session.Desktop().SetCursorPosition(
        {place.left + place.Width() / 2, place.top + place.Height() / 2});
  }
  switch (request.act) {
    case Act::kCheck:
      outcome.checked = checked ? 1 : 0;
      break;
    case Act::kClick:
      // A push button reads as unchecked: the default check TRUE clicks it, FALSE leaves it.
      if (checked != request.check && !element.DoDefaultAction())
        session.PressKey(window, tree, keys::kSpace, (request.bits & kind::kBack) != 0);
      break;
    case Act::kReadText:
    case Act::kReadEdit:
      outcome.text = std::move(found->text);
      break;
    case Act::kWriteEdit:
      element.TakeFocus();
      element.SetValue(request.replace ? request.text : found->text + request.text);
      break;
  }
  memory = AccessibleMemory{window, tree, std::move(found->path)};
  Settle(session, 10);
  if (request.act == Act::kClick || PurposeOf(request.act) == AccessiblePurpose::kEdit)
    Settle(session, 20);
  return outcome;
}

std::vector<std::u16string> AccessibleListing(ControlSession& session, WindowHandle window,
                                              AccessiblePurpose purpose) {
  session.ContinueMemory() = AccessibleMemory{};
  platform::Accessibility& accessibility = session.Accessibility();
  if (!accessibility.Available())
    return {};
  const WindowHandle tree = SearchedWindow(session, window);
  if (tree == 0)
    return {};
  builtins::BuiltinContext& context = session.Context();
  return ListAccessible(RootsOf(session, tree), purpose, [&context] { return context.Stopping(); });
}

std::u16string PointText(AccessibleElement& element, PointMode mode,
                         platform::Accessibility& accessibility) {
  switch (mode) {
    case PointMode::kName:
      return element.Name();
    case PointMode::kValue:
      return element.Value();
    case PointMode::kDescription:
      return element.Description();
    case PointMode::kRole:
      return accessibility.RoleText(element.Role());
    case PointMode::kState: {
      std::u16string text;
      const std::uint32_t state = element.State();
      for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
        if ((state & bit) == 0)
          continue;
        if (!text.empty())
          text += u',';
        text += accessibility.StateText(bit);
      }
      return text;
    }
    case PointMode::kAccessibilityThenDrawn:
    case PointMode::kAccessibility:
    case PointMode::kDrawn:
      break;
  }
  std::u16string name = element.Name();
  return name.empty() ? element.Value() : name;
}

}  // namespace vesk::desktop
