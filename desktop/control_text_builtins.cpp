// Control texts: GETSTR reads an edit, static or status-bar text (or the clipboard),
// SENDSTR writes an edit control (or the clipboard), GETITEM lists a window's captions and
// entries into ALL_ITEM_LIST, GETSLCTLST gives what a list, list view or tree view has
// selected.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/accessible_search.h"
#include "desktop/builtin_support.h"
#include "desktop/control_builtins.h"
#include "desktop/control_messages.h"
#include "desktop/control_names.h"
#include "desktop/control_session.h"
#include "desktop/window_matching.h"
#include "values/bilingual.h"
#include "values/text_routines.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using builtins::BuiltinContext;
using values::ScriptValue;

enum TextKind : std::int64_t {
  kEditText = 0,
  kStaticText = 1,
  kStatusText = 2,
  kAccEdit = 3,
  kAccStatic = 4
};

constexpr std::size_t kMaxReadLength = 2000000;
constexpr std::size_t kItemTextRoom = 65001;
constexpr int kClipboardTries = 256;
constexpr std::uint32_t kAccessibleClick = 0x8000000;  // ITM_ACCCLK

WindowHandle WindowOf(ControlServices& services, std::int64_t id) {
  return id < 0 ? 0 : services.desktop.Ids().WindowOfId(id);
}

std::u16string Trimmed(std::u16string_view text) {
  return std::u16string(values::TrimBlanks(text));
}

// ---------------------------------------------------------------------------------------
// The clipboard

std::u16string ReadClipboard(ControlServices& services, BuiltinContext& context) {
  context.PumpMessages();
  for (int attempt = 0; attempt < kClipboardTries && !context.Stopping(); ++attempt) {
    if (std::optional<std::u16string> text = services.controls.ReadClipboard())
      return std::move(*text);
    context.Wait(3);
    context.PumpMessages();
  }
  return {};
}

void WriteClipboard(ControlServices& services, BuiltinContext& context, std::u16string_view text) {
  for (int attempt = 0; attempt < kClipboardTries && !context.Stopping(); ++attempt) {
    if (services.controls.WriteClipboard(text))
      return;
    context.Wait(3);
    context.PumpMessages();
  }
}

// The n-th control of a family, 0 when there are fewer.
WindowHandle NthControl(ControlSession& session, WindowHandle window, std::uint32_t family,
                        std::int64_t n) {
  const std::vector<WindowHandle> found = session.CollectHandles(window, family);
  return n >= 1 && n <= static_cast<std::int64_t>(found.size())
             ? found[static_cast<std::size_t>(n - 1)]
             : 0;
}

// ---------------------------------------------------------------------------------------
// GETSTR

void GetString(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"GETSTR");
  const builtins::BuiltinArguments& args = call.args;
  call.result = ScriptValue::String(std::u16string());
  const std::int64_t id = args.Integer(1);
  if (id == 0) {
    call.result = ScriptValue::String(ReadClipboard(services, call.context));
    return;
  }
  const WindowHandle window = WindowOf(services, id);
  if (window == 0)
    return;
  std::int64_t n = args.count >= 2 ? args.Integer(2) : 0;
  const std::int64_t kind = args.count >= 3 ? args.Integer(3) : kEditText;
  ControlSession session(services, call.context);
  if (kind == kAccEdit || kind == kAccStatic) {
    AccessibleRequest request;
    request.act =
        kind == kAccEdit ? AccessibleRequest::Act::kReadEdit : AccessibleRequest::Act::kReadText;
    request.occurrence = std::max<std::int64_t>(n, kind == kAccEdit ? 0 : 1);
    if (request.occurrence == 0)
      services.desktop.ForceForeground(window, &call.context);
    call.result = ScriptValue::String(AccessibleSearch(session, window, request).text);
    return;
  }
  if (kind == kStatusText) {
    n = std::max<std::int64_t>(n, 1);
    for (const WindowHandle bar : session.CollectHandles(window, kind::kStatusBar)) {
      for (std::u16string& part : session.StatusParts(bar)) {
        if (--n == 0) {
          call.result = ScriptValue::String(std::move(part));
          return;
        }
      }
    }
    return;
  }
  if (kind == kStaticText && n == 0) {
    call.result = ScriptValue::String(session.Desktop().Title(window));
    return;
  }
  const WindowHandle control =
      n <= 0 ? services.controls.FocusedControl(window)
             : NthControl(session, window, kind == kStaticText ? kind::kStatic : kind::kEdit, n);
  if (control == 0)
    return;
  const std::int64_t length = session.SendOr(control, controls::kGetTextLength, 0, 0, 0);
  const bool cut = length > static_cast<std::int64_t>(kMaxReadLength);
  const std::size_t room =
      cut ? kMaxReadLength : static_cast<std::size_t>(std::max<std::int64_t>(length, 0));
  call.result = ScriptValue::String(session.GetText(control, controls::kGetText, 0, room));
  if (cut) {
    throw builtins::BuiltinError(
        Bilingual(u"GetStr: 4MBを超えたので一部切捨てられました",
                  u"GetStr: It cut down a part because character exceeded 2MB"));
  }
}

// ---------------------------------------------------------------------------------------
// SENDSTR

void SendString(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"SENDSTR");
  const builtins::BuiltinArguments& args = call.args;
  BuiltinContext& context = call.context;
  const std::int64_t id = args.Integer(1);
  const std::u16string text(args.Text(2));
  if (id == 0) {
    WriteClipboard(services, context, text);
    return;
  }
  const WindowHandle window = WindowOf(services, id);
  if (window == 0)
    return;
  const std::int64_t n = args.count >= 3 ? args.Integer(3) : 0;
  std::int64_t mode = args.count >= 4 ? args.Integer(4) : 0;
  if (args.count >= 5 && args.Integer(5) != 0) {
    AccessibleRequest request;
    request.act = AccessibleRequest::Act::kWriteEdit;
    request.occurrence = std::max<std::int64_t>(n, 0);
    request.text = text;
    request.replace = mode != 0;
    if (request.occurrence == 0)
      services.desktop.ForceForeground(window, &context);
    ControlSession session(services, context);
    AccessibleSearch(session, window, request);
    return;
  }
  platform::Desktop& desktop = services.desktop.Desktop();
  context.Wait(4);
  context.PumpMessages();
  services.desktop.WaitInputIdle(window, 8000, &context);
  const WindowHandle foreground =
      desktop.IsMinimized(window) || !desktop.IsVisible(window) ? desktop.Foreground() : 0;
  ControlSession session(services, context);
  const WindowHandle target = n <= 0 ? services.controls.FocusedControl(window)
                                     : NthControl(session, window, kind::kEdit, n);
  if (foreground != 0)
    services.desktop.ForceForeground(foreground, &context);
  if (target == 0)
    return;
  if (session.UpperClass(target).find(u"DATETIMEPICK") != std::u16string::npos) {
    session.PostClick(target, kind::kLeftClick, {6, 6});
    context.PumpMessages();
    mode = 0;
  }
  context.PumpMessages();
  if (mode != 0) {
    services.controls.SendSetText(target, text, 1000);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\n' && i > 0 && text[i - 1] == u'\r')
        continue;
      desktop.Post(target, controls::kChar, text[i], 1);
      if (text[i] == u'\r')
        context.PumpMessages();
    }
    context.PumpMessages();
  }
  desktop.Post(target, controls::kEditSetModify, 1, 0);
  if (desktop.Foreground() == window) {
    session.Focus(window, target);
  } else {
    constexpr std::int64_t kOutside = (29999 << 16) | 29999;
    desktop.Post(target, controls::kLeftButtonDown, 0, kOutside);
    desktop.Post(target, controls::kLeftButtonUp, 0, kOutside);
  }
  context.PumpMessages();
  if (mode == 0)
    context.PumpMessages();
}

// ---------------------------------------------------------------------------------------
// GETITEM

class ItemLister {
 public:
  ItemLister(ControlSession& session, WindowHandle window, bool enabledOnly)
      : session_(session), window_(window), enabledOnly_(enabledOnly) {}

  std::vector<ScriptValue>& Items() { return items_; }

  void Add(std::u16string text) { items_.push_back(ScriptValue::String(std::move(text))); }

  std::vector<WindowHandle> Family(std::uint32_t family) {
    return session_.CollectHandles(window_, family | (enabledOnly_ ? 0 : kind::kWithDisabled));
  }

  // The controls that n selects: 1 to 99 the n-th, 0 the first, below 0 the first 99.
  std::vector<WindowHandle> Selected(std::uint32_t family, std::int64_t n) {
    std::vector<WindowHandle> all = Family(family);
    if (n < 0) {
      if (all.size() > 99)
        all.resize(99);
      return all;
    }
    const std::int64_t index = n == 0 ? 1 : n;
    if (index > 99 || index > static_cast<std::int64_t>(all.size()))
      return {};
    return {all[static_cast<std::size_t>(index - 1)]};
  }

  void Buttons() {
    for (const WindowHandle button : Family(kind::kButton))
      Add(NormalizeCaption(session_.Desktop().Title(button)));
  }

  void Tabs() {
    for (const WindowHandle tab : Family(kind::kTab)) {
      const int count = session_.TabCount(tab);
      for (int i = 0; i < count; ++i)
        Add(NormalizeCaption(session_.TabText(tab, i)));
    }
  }

  void Menus() {
    const WindowHandle bar = session_.Desktop().Menu(window_);
    if (bar == 0)
      return;
    session_.Send(window_, controls::kInitMenu, bar, 0);
    MenuLevel(bar, u"", 0);
  }

  void Trees(std::int64_t n) {
    for (const WindowHandle tree : Selected(kind::kTree, n))
      TreeLevel(tree, session_.TreeNext(tree, 0, controls::kTreeRoot), u"", 0);
  }

  void ListViews(std::int64_t n, std::int64_t column) {
    for (const WindowHandle view : Selected(kind::kListView, n)) {
      const int columns = session_.ListViewColumns(view);
      if (column < 0) {
        for (int c = 0; c < columns; ++c)
          Add(Trimmed(session_.ListViewHeader(view, c)));
        continue;
      }
      if (column > 1 && column > columns)
        continue;
      const int read = column <= 1 ? 0 : static_cast<int>(column - 1);
      const int count = session_.ListViewCount(view);
      for (int i = 0; i < count && !session_.Context().Stopping(); ++i)
        Add(Trimmed(session_.ListViewText(view, i, read)));
    }
  }

  void Lists(std::int64_t n) {
    for (const WindowHandle list : Selected(kind::kList, n)) {
      const std::u16string upper = session_.UpperClass(list);
      const bool combo = upper.find(u"COMBOBOX") != std::u16string::npos ||
                         upper.find(u"COLORBOX") != std::u16string::npos;
      const std::int64_t count = std::max<std::int64_t>(
          session_.SendOr(list, combo ? controls::kComboGetCount : controls::kListGetCount, 0, 0,
                          0),
          0);
      for (std::int64_t i = 0; i < count && !session_.Context().Stopping(); ++i) {
        std::u16string entry = Trimmed(
            session_.GetText(list, combo ? controls::kComboGetLbText : controls::kListGetText,
                             static_cast<std::uint64_t>(i), kItemTextRoom));
        if (!entry.empty())
          Add(std::move(entry));
      }
    }
  }

  void Texts(std::uint32_t family) {
    for (const WindowHandle control : Family(family))
      Add(Trimmed(session_.GetText(control, controls::kGetText, 0, kItemTextRoom)));
  }

  void StatusBars() {
    for (const WindowHandle bar : Family(kind::kStatusBar)) {
      for (std::u16string& part : session_.StatusParts(bar))
        Add(std::move(part));
    }
  }

  void Toolbars() {
    const bool taskBar = SearchText(session_.Desktop().ClassName(window_)) == u"SHELL_TRAYWND";
    for (const WindowHandle bar : Family(kind::kToolbar)) {
      const int count = session_.ToolbarCount(bar);
      for (int i = 0; i < count; ++i) {
        const std::optional<ToolbarButton> button = session_.ToolbarButtonAt(bar, i);
        if (!button || (enabledOnly_ && !(button->state & controls::kToolbarEnabled)) ||
            ((button->state & controls::kToolbarHidden) && !taskBar))
          continue;
        std::u16string text = NormalizeCaption(session_.ToolbarText(bar, button->command));
        if (text.size() >= 2)
          Add(std::move(text));
      }
    }
  }

 private:
  static constexpr int kMaxDepth = 64;

  void MenuLevel(WindowHandle menu, const std::u16string& path, int depth) {
    platform::Controls& controls = session_.Controls();
    const int count = controls.MenuItemCount(menu);
    for (int position = 0; position < count && depth < kMaxDepth; ++position) {
      if (depth > 0) {
        session_.Send(window_, controls::kInitMenuPopup, menu, position);
      }
      const std::optional<platform::MenuItem> item = controls.MenuItemAt(menu, position);
      if (!item)
        continue;
      const std::u16string caption = NormalizeCaption(item->text);
      if (caption.empty() || (enabledOnly_ && item->grayed))
        continue;
      const std::u16string itemPath = path.empty() ? caption : path + u"\\" + caption;
      if (item->submenu != 0)
        MenuLevel(item->submenu, itemPath, depth + 1);
      else
        Add(itemPath);
    }
  }

  void TreeLevel(WindowHandle tree, std::uint64_t item, const std::u16string& path, int depth) {
    for (int guard = 0; item != 0 && depth < kMaxDepth && guard < 1000000; ++guard) {
      if (session_.Context().Stopping())
        return;
      const TreeItem read = session_.ReadTreeItem(tree, item);
      const std::u16string text = Trimmed(read.text);
      const std::u16string itemPath = path.empty() ? text : path + u"\\" + text;
      const std::uint64_t child =
          read.hasChildren ? session_.TreeNext(tree, item, controls::kTreeChild) : 0;
      if (child != 0)
        TreeLevel(tree, child, itemPath, depth + 1);
      else if (!read.hasChildren)
        Add(itemPath);
      item = session_.TreeNext(tree, item, controls::kTreeNext);
    }
  }

  ControlSession& session_;
  WindowHandle window_;
  bool enabledOnly_;
  std::vector<ScriptValue> items_;
};

void GetItems(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"GETITEM");
  const builtins::BuiltinArguments& args = call.args;
  BuiltinContext& context = call.context;
  context.SetSystemArray(u"ALL_ITEM_LIST", {});
  call.result = ScriptValue::Integer(0);
  const WindowHandle window = WindowOf(services, args.Integer(1));
  if (window == 0)
    return;
  const auto bits = static_cast<std::uint32_t>(args.Integer(2));
  const std::int64_t n = args.count >= 3 ? args.Integer(3) : 0;
  const std::int64_t column = args.count >= 4 ? args.Integer(4) : 0;
  const bool enabledOnly = args.count >= 5 && args.Integer(5) != 0;
  ControlSession session(services, context);
  ItemLister lister(session, window, enabledOnly);
  if (bits & kind::kButton)
    lister.Buttons();
  if (bits & kind::kTab)
    lister.Tabs();
  if (bits & kind::kMenu)
    lister.Menus();
  if (bits & kind::kTree)
    lister.Trees(n);
  if (bits & kind::kListView)
    lister.ListViews(n, column);
  if (bits & kind::kList)
    lister.Lists(n);
  if (bits & kind::kEdit)
    lister.Texts(kind::kEdit);
  if (bits & kind::kStatic)
    lister.Texts(kind::kStatic);
  if (bits & kind::kStatusBar)
    lister.StatusBars();
  if (bits & kind::kToolbar)
    lister.Toolbars();
  if (bits & (kAccessibleClick | kind::kAccessibleText)) {
    if ((bits & kind::kBack) == 0)
      services.desktop.ForceForeground(window, &context);
    for (const auto& [bit, purpose] :
         {std::pair{kAccessibleClick, AccessiblePurpose::kClick},
          std::pair{kind::kAccessibleText, AccessiblePurpose::kText}}) {
      if (bits & bit) {
        for (std::u16string& text : AccessibleListing(session, window, purpose))
          lister.Add(std::move(text));
      }
    }
  }
  const auto count = static_cast<std::int32_t>(lister.Items().size());
  context.SetSystemArray(u"ALL_ITEM_LIST", std::move(lister.Items()));
  call.result = ScriptValue::Integer(count);
}

// ---------------------------------------------------------------------------------------
// GETSLCTLST

std::u16string TreeSelection(ControlSession& session, WindowHandle tree) {
  std::vector<std::u16string> parts;
  std::uint64_t item = session.TreeNext(tree, 0, controls::kTreeCaret);
  for (int depth = 0; item != 0 && depth < 256; ++depth) {
    parts.push_back(Trimmed(session.ReadTreeItem(tree, item).text));
    item = session.TreeNext(tree, item, controls::kTreeParent);
  }
  std::u16string path;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!path.empty())
      path += u'\\';
    path += *part;
  }
  return path;
}

void GetSelection(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"GETSLCTLST");
  const builtins::BuiltinArguments& args = call.args;
  call.result = ScriptValue::String(std::u16string());
  const WindowHandle window = WindowOf(services, args.Integer(1));
  if (window == 0)
    return;
  const std::int64_t n = std::max<std::int64_t>(args.count >= 2 ? args.Integer(2) : 1, 1);
  const int column =
      static_cast<int>(std::clamp<std::int64_t>(args.count >= 3 ? args.Integer(3) : 0, 0, 255));
  ControlSession session(services, call.context);
  const std::vector<CollectedControl> found =
      session.Collect(window, kind::kList | kind::kTree | kind::kListView);
  if (n > static_cast<std::int64_t>(found.size()))
    return;
  const CollectedControl& control = found[static_cast<std::size_t>(n - 1)];
  const std::u16string& upper = control.upperClass;
  std::u16string text;
  auto append = [&text](std::u16string_view part) {
    if (!text.empty())
      text += u'\t';
    text += part;
  };
  constexpr std::size_t kEntryLength = 2048;
  if (upper.find(u"TREEVIEW") != std::u16string::npos) {
    text = TreeSelection(session, control.handle);
  } else if (upper.find(u"LISTVIEW") != std::u16string::npos) {
    constexpr std::uint64_t kNextSelected = 0x2;
    std::int64_t item = -1;
    for (int guard = 0; guard < 1000000; ++guard) {
      item = session.SendOr(control.handle, controls::kListViewGetNextItem,
                            static_cast<std::uint64_t>(item), kNextSelected, -1);
      if (item < 0)
        break;
      append(Trimmed(session.ListViewText(control.handle, static_cast<int>(item), column)));
    }
  } else if (upper.find(u"COMBOBOX") != std::u16string::npos ||
             upper.find(u"COLORBOX") != std::u16string::npos) {
    const std::int64_t selected =
        session.SendOr(control.handle, controls::kComboGetCurSel, 0, 0, -1);
    if (selected >= 0)
      text = session.GetText(control.handle, controls::kComboGetLbText,
                             static_cast<std::uint64_t>(selected), kEntryLength);
  } else {
    const std::int64_t count = session.SendOr(control.handle, controls::kListGetCount, 0, 0, 0);
    for (std::int64_t i = 0; i < count; ++i) {
      if (session.SendOr(control.handle, controls::kListGetSel, static_cast<std::uint64_t>(i), 0,
                         0) > 0)
        append(session.GetText(control.handle, controls::kListGetText,
                               static_cast<std::uint64_t>(i), kEntryLength));
    }
  }
  call.result = ScriptValue::String(std::move(text));
}

}  // namespace

void RegisterControlTextBuiltins(builtins::BuiltinRegistry& registry, ControlServices& services) {
  registry.RegisterBuiltin(u"GETSTR",
                           [&services](BuiltinCall& call) { GetString(services, call); });
  registry.RegisterBuiltin(u"SENDSTR",
                           [&services](BuiltinCall& call) { SendString(services, call); });
  registry.RegisterBuiltin(u"GETITEM",
                           [&services](BuiltinCall& call) { GetItems(services, call); });
  registry.RegisterBuiltin(u"GETSLCTLST",
                           [&services](BuiltinCall& call) { GetSelection(services, call); });
}

}  // namespace vesk::desktop
