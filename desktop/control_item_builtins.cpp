// Control items: CLKITEM clicks a button, list entry, tab, menu command, tree or list-view
// item or toolbar button by its text; CHKBTN reads a check state; SETSLIDER moves a
// trackbar or scroll bar.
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
#include "desktop/window_messages.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using platform::ScreenPoint;
using platform::ScreenRect;
using values::ScriptValue;

// What one CLKITEM search was asked.
struct ClickRequest {
  WindowHandle window = 0;
  std::u16string name;
  std::uint32_t bits = 0;
  bool check = true;
  std::int64_t occurrence = 0;

  bool Has(std::uint32_t bit) const { return (bits & bit) != 0; }
  bool Back() const { return Has(kind::kBack); }
  bool Partial() const { return Has(kind::kShort); }
  std::uint32_t Clicks() const { return bits & kind::kClickBits; }
  bool Reads() const {
    return Has(kind::kCheckButton | kind::kCheckMenu | kind::kCheckTree | kind::kCheckListView);
  }
  // The collection mask of one family, disabled controls included as the bits say.
  std::uint32_t Family(std::uint32_t family) const {
    return family | (bits & (kind::kWithDisabled | kind::kCheckButton | kind::kCheckTree |
                             kind::kCheckListView | kind::kCheckMenu));
  }
};

// nullopt: the family found nothing, the next is tried.
using FamilyResult = std::optional<std::int64_t>;

// The window is activated unless the search works in the background.
void Activate(ControlSession& session, const ClickRequest& request) {
  if (!request.Back())
    session.Services().ForceForeground(request.window, &session.Context());
}

ScreenPoint Centre(const ScreenRect& rect) {
  return {rect.left + rect.Width() / 2, rect.top + rect.Height() / 2};
}

// ---------------------------------------------------------------------------------------
// Buttons

FamilyResult ClickButtons(ControlSession& session, const ClickRequest& request) {
  platform::Desktop& desktop = session.Desktop();
  const ItemName name(request.name, request.Partial(), true);
  Occurrence occurrence(request.occurrence);
  const std::uint32_t mask =
      request.Family((request.Has(kind::kButton) ? kind::kButton : 0) |
                     (request.Has(kind::kCheckButton) ? kind::kCheckButton : 0));
  bool acted = false;
  for (const WindowHandle button : session.CollectHandles(request.window, mask)) {
    if (!name.Matches(desktop.Title(button)) || !occurrence.Take())
      continue;
    if (request.Has(kind::kCheckButton)) {
      if (!desktop.IsEnabled(button))
        return -1;
      return session.SendOr(button, controls::kButtonGetCheck, 0, 0, -1);
    }
    Activate(session, request);
    if (request.Has(kind::kMouseMove))
      desktop.SetCursorPosition(Centre(desktop.WindowRect(button)));
    if (request.Clicks() != 0) {
      session.PostClick(button, request.Clicks(), {0, 0});
    } else {
      const std::int64_t state = session.SendOr(button, controls::kButtonGetCheck, 0, 0, 0);
      if (state == (request.check ? 1 : 0)) {
        if (!request.Back())
          session.Focus(request.window, button);
      } else {
        desktop.Post(button, controls::kLeftButtonDown, 0, 0);
        desktop.Post(button, controls::kLeftButtonUp, 0, 0);
        // The click is posted: wait until it has landed, so that the next call (another
        // CLKITEM, a CHKBTN) sees the state it asked for instead of clicking again.
        session.AwaitButtonCheck(request.window, button, request.check ? 1 : 0);
      }
    }
    acted = true;
    if (!occurrence.Every())
      break;
  }
  return acted ? FamilyResult(1) : std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Lists and combo boxes

bool IsCombo(std::u16string_view upperClass) {
  return upperClass.find(u"COMBOBOX") != std::u16string_view::npos ||
         upperClass.find(u"COLORBOX") != std::u16string_view::npos;
}

std::vector<std::u16string> Entries(ControlSession& session, WindowHandle list, bool combo) {
  constexpr std::size_t kEntryLength = 2048;
  const std::int64_t count = std::max<std::int64_t>(
      session.SendOr(list, combo ? controls::kComboGetCount : controls::kListGetCount, 0, 0, 0), 0);
  std::vector<std::u16string> entries;
  entries.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 100000)));
  for (std::int64_t i = 0; i < count; ++i) {
    entries.push_back(session.GetText(list,
                                      combo ? controls::kComboGetLbText : controls::kListGetText,
                                      static_cast<std::uint64_t>(i), kEntryLength));
  }
  return entries;
}

// The point of a list box entry, scrolled to the top, in client coordinates.
ScreenPoint ShowListEntry(ControlSession& session, WindowHandle list, int index) {
  session.Send(list, controls::kListSetTopIndex, static_cast<std::uint64_t>(index), 0);
  const std::int64_t top = session.SendOr(list, controls::kListGetTopIndex, 0, 0, 0);
  const std::int64_t height = session.SendOr(list, controls::kListGetItemHeight, 0, 0, 0);
  return {4, static_cast<int>((index - top) * height + height / 2)};
}

// A multiple-selection list box: every tab-separated name selected.
bool SelectSeveral(ControlSession& session, const ClickRequest& request, WindowHandle list,
                   const std::vector<std::u16string>& entries) {
  std::vector<std::u16string_view> wanted;
  std::u16string_view rest = request.name;
  for (;;) {
    const std::size_t tab = rest.find(u'\t');
    wanted.push_back(rest.substr(0, tab));
    if (tab == std::u16string_view::npos)
      break;
    rest.remove_prefix(tab + 1);
  }
  std::vector<ItemName> names;
  for (const std::u16string_view text : wanted)
    names.emplace_back(text, request.Partial(), false);
  std::vector<bool> found(names.size(), false);
  bool cleared = false;
  int first = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (!names[k].Matches(entries[i]))
        continue;
      if (!cleared) {
        session.Send(list, controls::kListSetSel, 0, -1);
        if (names.size() == 1)
          session.Send(list, controls::kListSetCurSel, i, 0);
        cleared = true;
        first = static_cast<int>(i);
      }
      session.Send(list, controls::kListSetSel, 1, static_cast<std::int64_t>(i));
      found[k] = true;
      break;
    }
  }
  if (std::find(found.begin(), found.end(), false) != found.end())
    return false;
  Activate(session, request);
  if (request.Has(kind::kMouseMove) || request.Clicks() != 0) {
    const ScreenPoint point = ShowListEntry(session, list, first);
    if (request.Has(kind::kMouseMove))
      session.MoveCursorToClient(list, point);
    if (request.Clicks() != 0)
      session.PostClick(list, request.Clicks(), point);
  }
  return true;
}

bool SelectInList(ControlSession& session, const ClickRequest& request, WindowHandle list,
                  int index) {
  Activate(session, request);
  if (request.Has(kind::kMouseMove) || request.Clicks() != 0) {
    const ScreenPoint point = ShowListEntry(session, list, index);
    if (request.Has(kind::kMouseMove))
      session.MoveCursorToClient(list, point);
    if (request.Clicks() != 0) {
      session.PostClick(list, request.Clicks(), point);
      return true;
    }
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      session.Context().Wait(50);
      session.Context().PumpMessages();
    }
    session.Send(list, controls::kListSetCurSel, static_cast<std::uint64_t>(index), 0);
    session.Nudge(request.window, list, index == 0 ? keys::kDown : keys::kUp,
                  index == 0 ? keys::kUp : keys::kDown, request.Back());
    if (session.SendOr(list, controls::kListGetCurSel, 0, 0, -1) == index)
      return true;
  }
  return false;
}

bool SelectInCombo(ControlSession& session, const ClickRequest& request, WindowHandle combo,
                   int index) {
  platform::Desktop& desktop = session.Desktop();
  Activate(session, request);
  const ScreenRect rect = desktop.WindowRect(combo);
  if (request.Has(kind::kMouseMove))
    desktop.SetCursorPosition({rect.left, rect.top});
  const ScreenPoint saved = desktop.CursorPosition();
  if (request.Back()) {
    const bool nearRight = desktop.VirtualScreen().right - rect.right <= 10;
    desktop.SetCursorPosition(
        {nearRight ? rect.left - 4 : rect.right + 4, rect.top + rect.Height() / 2});
  }
  bool opened = false;
  if (session.Controls().ClassStyle(combo) & (controls::kClassVRedraw | controls::kClassHRedraw)) {
    session.Send(combo, controls::kComboShowDropDown, 1, 0);
    session.Context().PumpMessages();
    opened = true;
  }
  bool done = false;
  for (int attempt = 0; attempt < 3 && !done; ++attempt) {
    if (attempt > 0) {
      session.Context().Wait(100);
      session.Context().PumpMessages();
    }
    session.Send(combo, controls::kComboSetCurSel, static_cast<std::uint64_t>(index), 0);
    session.Nudge(request.window, combo, index == 0 ? keys::kDown : keys::kUp,
                  index == 0 ? keys::kUp : keys::kDown, request.Back());
    done = session.SendOr(combo, controls::kComboGetCurSel, 0, 0, -1) == index;
  }
  if (opened) {
    if (done)
      session.PressKey(request.window, combo, keys::kReturn, request.Back());
    else
      session.Send(combo, controls::kComboShowDropDown, 0, 0);
  }
  if (request.Back())
    desktop.SetCursorPosition(saved);
  return done;
}

FamilyResult ClickLists(ControlSession& session, const ClickRequest& request) {
  const ItemName name(request.name, request.Partial(), false);
  const bool ofThis = request.Has(kind::kOfThis);
  Occurrence matches(ofThis ? request.occurrence : 0);
  std::int64_t position = 0;
  for (const CollectedControl& list :
       session.Collect(request.window, request.Family(kind::kList))) {
    ++position;
    if (!ofThis && request.occurrence >= 1 && position != request.occurrence)
      continue;
    const bool combo = IsCombo(list.upperClass);
    const std::vector<std::u16string> entries = Entries(session, list.handle, combo);
    const std::uint32_t style = session.Controls().Style(list.handle);
    if (!combo && (style & (controls::kListMultipleSel | controls::kListExtendedSel))) {
      if (SelectSeveral(session, request, list.handle, entries))
        return 1;
      continue;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!name.Matches(entries[i]) || !matches.Take())
        continue;
      const int index = static_cast<int>(i);
      if (combo ? SelectInCombo(session, request, list.handle, index)
                : SelectInList(session, request, list.handle, index))
        return 1;
      break;
    }
    if (!ofThis && request.occurrence >= 1)
      break;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Tabs

FamilyResult ClickTabs(ControlSession& session, const ClickRequest& request) {
  const ItemName name(request.name, request.Partial(), true);
  for (const WindowHandle tab :
       session.CollectHandles(request.window, request.Family(kind::kTab))) {
    const int count = session.TabCount(tab);
    for (int index = 0; index < count; ++index) {
      if (!name.Matches(session.TabText(tab, index)))
        continue;
      Activate(session, request);
      const WindowHandle parent = session.Desktop().Parent(tab);
      session.NotifyParent(parent, tab, controls::kTabSelChanging);
      session.Context().PumpMessages();
      session.Send(tab, controls::kTabSetCurFocus, static_cast<std::uint64_t>(index), 0);
      session.Send(tab, controls::kTabSetCurSel, static_cast<std::uint64_t>(index), 0);
      session.NotifyParent(parent, tab, controls::kTabSelChange);
      session.Context().PumpMessages();
      if (session.SendOr(tab, controls::kTabGetCurSel, 0, 0, -1) != index)
        break;
      if (request.Has(kind::kMouseMove) || request.Clicks() != 0) {
        if (const std::optional<ScreenRect> rect = session.TabRect(tab, index)) {
          const ScreenPoint corner{rect->left, rect->top};
          if (request.Has(kind::kMouseMove))
            session.MoveCursorToClient(tab, corner);
          if (request.Clicks() != 0)
            session.PostClick(tab, request.Clicks(), corner);
        }
      }
      return 1;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Menus

class MenuSearch {
 public:
  MenuSearch(ControlSession& session, const ClickRequest& request, WindowHandle bar)
      : session_(session), request_(request), bar_(bar) {}

  FamilyResult Run(const std::vector<std::u16string>& parts) {
    if (parts.size() <= 1) {
      const ItemName name(parts.empty() ? std::u16string() : parts[0], request_.Partial(), true);
      return Everywhere(bar_, name);
    }
    WindowHandle menu = bar_;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
      const ItemName name(parts[k], request_.Partial(), true);
      WindowHandle next = 0;
      Occurrence occurrence(request_.occurrence);
      const int count = session_.Controls().MenuItemCount(menu);
      for (int position = 0; position < count && next == 0; ++position) {
        const std::optional<platform::MenuItem> item = Item(menu, position);
        if (item && item->submenu != 0 && name.Matches(item->text) && occurrence.Take())
          next = item->submenu;
      }
      if (next == 0)
        return std::nullopt;
      menu = next;
    }
    const ItemName last(parts.back(), request_.Partial(), true);
    bool levelEnded = false;
    return Level(menu, last, false, levelEnded);
  }

 private:
  std::optional<platform::MenuItem> Item(WindowHandle menu, int position) {
    return session_.Controls().MenuItemAt(menu, position);
  }

  FamilyResult Everywhere(WindowHandle menu, const ItemName& name) {
    bool levelEnded = false;
    return Level(menu, name, true, levelEnded);
  }

  // One level's items in order; with `descend` a submenu is searched in place of its item.
  FamilyResult Level(WindowHandle menu, const ItemName& name, bool descend, bool& levelEnded) {
    Occurrence occurrence(request_.occurrence);
    const int count = session_.Controls().MenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
      if (session_.Context().Stopping())
        return std::nullopt;
      const std::optional<platform::MenuItem> item = Item(menu, position);
      if (!item)
        continue;
      if (item->submenu != 0) {
        if (descend) {
          bool inner = false;
          if (FamilyResult found = Level(item->submenu, name, true, inner))
            return found;
        }
        continue;
      }
      if (!name.Matches(item->text) || !occurrence.Take())
        continue;
      Activate(session_, request_);
      if (menu != bar_) {
        session_.Send(request_.window, controls::kInitMenuPopup, menu,
                      static_cast<std::int64_t>(position));
        session_.Context().PumpMessages();
      }
      const platform::MenuItem state = Item(menu, position).value_or(*item);
      if (state.grayed)
        continue;
      if (request_.Has(kind::kCheckMenu))
        return state.checked ? 1 : 0;
      if (state.checked != request_.check) {
        session_.Desktop().Post(request_.window, controls::kCommand, state.id, 0);
        return 1;
      }
      levelEnded = true;
      return std::nullopt;
    }
    return std::nullopt;
  }

  ControlSession& session_;
  const ClickRequest& request_;
  WindowHandle bar_;
};

FamilyResult ClickMenu(ControlSession& session, const ClickRequest& request) {
  const WindowHandle bar = session.Desktop().Menu(request.window);
  if (bar == 0)
    return std::nullopt;
  session.Send(request.window, controls::kInitMenu, bar, 0);
  const std::u16string normalized = NormalizeCaption(values::ToUpperText(request.name));
  return MenuSearch(session, request, bar).Run(SplitItemPath(normalized));
}

// ---------------------------------------------------------------------------------------
// Tree views

class TreeSearch {
 public:
  TreeSearch(ControlSession& session, const ClickRequest& request, WindowHandle tree)
      : session_(session), request_(request), tree_(tree) {}

  // The item at the end of the path, each part selected (and expanded) on the way.
  std::uint64_t Find(const std::vector<std::u16string>& parts) {
    const ItemName first(parts[0], request_.Partial(), false);
    Occurrence occurrence(parts.size() == 1 ? request_.occurrence : 0);
    std::uint64_t item = Walk(session_.TreeNext(tree_, 0, controls::kTreeRoot), first, occurrence);
    if (item == 0)
      return 0;
    Select(item);
    for (std::size_t k = 1; k < parts.size(); ++k) {
      const ItemName name(parts[k], request_.Partial(), false);
      Occurrence among(request_.occurrence);
      std::uint64_t found = 0;
      for (std::uint64_t child = session_.TreeNext(tree_, item, controls::kTreeChild);
           child != 0 && found == 0; child = session_.TreeNext(tree_, child, controls::kTreeNext)) {
        if (name.Matches(values::TrimBlanks(session_.ReadTreeItem(tree_, child).text)) &&
            among.Take())
          found = child;
      }
      if (found == 0)
        return 0;
      item = found;
      Select(item);
    }
    return item;
  }

 private:
  // Depth first from an item and its siblings; the count of a subtree stays there.
  std::uint64_t Walk(std::uint64_t item, const ItemName& name, Occurrence occurrence) {
    for (int guard = 0; item != 0 && guard < 1000000; ++guard) {
      if (session_.Context().Stopping())
        return 0;
      const TreeItem read = session_.ReadTreeItem(tree_, item);
      if (name.Matches(values::TrimBlanks(read.text)) && occurrence.Take())
        return item;
      if (read.hasChildren) {
        if (const std::uint64_t inner =
                Walk(session_.TreeNext(tree_, item, controls::kTreeChild), name, occurrence))
          return inner;
      }
      item = session_.TreeNext(tree_, item, controls::kTreeNext);
    }
    return 0;
  }

  void SelectOnce(std::uint64_t item) {
    DesktopServices& services = session_.Services();
    services.WaitInputIdle(request_.window, 4000, &session_.Context());
    session_.Send(tree_, controls::kTreeSelectItem, controls::kTreeCaret,
                  static_cast<std::int64_t>(item));
    session_.Context().Wait(20);
    session_.Context().PumpMessages();
    services.WaitInputIdle(request_.window, 4000, &session_.Context());
  }

  void Select(std::uint64_t item) {
    SelectOnce(item);
    if ((session_.ReadTreeItem(tree_, item).state & controls::kTreeExpanded) == 0) {
      session_.PressKey(request_.window, tree_, keys::kRight, request_.Back());
      SelectOnce(item);
    }
  }

  ControlSession& session_;
  const ClickRequest& request_;
  WindowHandle tree_;
};

// The check state of a state image: 1 checked, 0 unchecked, -1 none.
int CheckOfStateImage(std::uint32_t state) {
  const int image = static_cast<int>((state & controls::kStateImageMask) >> 12);
  return image == 2 ? 1 : image == 1 ? 0 : -1;
}

FamilyResult ClickTrees(ControlSession& session, const ClickRequest& request) {
  const std::vector<std::u16string> parts = SplitItemPath(values::ToUpperText(
      request.Partial() ? std::u16string_view(request.name) : values::TrimBlanks(request.name)));
  if (parts.empty())
    return std::nullopt;
  const std::uint32_t family = (request.Has(kind::kTree) ? kind::kTree : 0) |
                               (request.Has(kind::kCheckTree) ? kind::kCheckTree : 0);
  for (const WindowHandle tree : session.CollectHandles(request.window, request.Family(family))) {
    if (request.Has(kind::kTree) && !request.Back())
      session.Focus(request.window, tree);
    const std::uint64_t item = TreeSearch(session, request, tree).Find(parts);
    if (item == 0)
      continue;
    const int check = CheckOfStateImage(session.ReadTreeItem(tree, item).state);
    if (request.Has(kind::kCheckTree))
      return std::max(check, 0);
    if (request.Has(kind::kMouseMove) || request.Clicks() != 0) {
      session.Send(tree, controls::kTreeEnsureVisible, 0, static_cast<std::int64_t>(item));
      if (const std::optional<ScreenRect> rect = session.TreeItemRect(tree, item)) {
        const ScreenPoint point{rect->left + 4, rect->top + 4};
        session.MoveCursorToClient(tree, point);
        if (request.Clicks() != 0)
          session.PostClick(tree, request.Clicks(), point);
      }
    } else if (check >= 0 && check != (request.check ? 1 : 0)) {
      session.PressKey(request.window, tree, ' ', request.Back());
    }
    return 1;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// List views

constexpr int kListViewColumnsTried = 8;

FamilyResult ClickListViews(ControlSession& session, const ClickRequest& request) {
  const ItemName name(request.name, request.Partial(), false);
  Occurrence occurrence(request.occurrence);
  const std::uint32_t family = (request.Has(kind::kListView) ? kind::kListView : 0) |
                               (request.Has(kind::kCheckListView) ? kind::kCheckListView : 0);
  const std::uint32_t both = controls::kListViewSelected | controls::kListViewFocused;
  for (const WindowHandle view : session.CollectHandles(request.window, request.Family(family))) {
    if (request.Has(kind::kListView) && !request.Back())
      session.Focus(request.window, view);
    const int count = session.ListViewCount(view);
    const bool keepOthers = session.Desktop().KeyDown(keys::kControl);
    int acted = -1;
    for (int column = 0; column < kListViewColumnsTried; ++column) {
      bool anyText = false;
      std::vector<int> selected;
      for (int i = 0; i < count; ++i) {
        if (session.Context().Stopping())
          return std::nullopt;
        const std::u16string text = session.ListViewText(view, i, column);
        anyText = anyText || !text.empty();
        if (!text.empty() && name.Matches(text) && occurrence.Take()) {
          selected.push_back(i);
          if (!occurrence.Every())
            break;
        }
      }
      // Every item of the pass: the selected matches selected, the others not.
      if (!keepOthers)
        session.SetListViewState(view, -1, 0, both);
      for (const int i : selected)
        session.SetListViewState(view, i, both, both);
      if (!selected.empty())
        acted = selected.back();
      if (anyText || acted >= 0)
        break;
    }
    if (acted < 0)
      continue;
    const std::optional<ScreenPoint> first = session.ListViewPosition(view, 0);
    const std::optional<ScreenPoint> at = session.ListViewPosition(view, acted);
    const bool firstRow = first && at && first->y == at->y;
    session.Nudge(request.window, view, firstRow ? keys::kDown : keys::kUp,
                  firstRow ? keys::kUp : keys::kDown, request.Back());
    const int check = CheckOfStateImage(static_cast<std::uint32_t>(
        session.SendOr(view, controls::kListViewGetItemState, static_cast<std::uint64_t>(acted),
                       controls::kStateImageMask, 0)));
    if (request.Has(kind::kCheckListView))
      return std::max(check, 0);
    if (request.Clicks() != 0) {
      session.Send(view, controls::kListViewEnsureVisible, static_cast<std::uint64_t>(acted), 0);
      if (const std::optional<ScreenPoint> point = session.ListViewPosition(view, acted))
        session.PostClick(view, request.Clicks(), {point->x + 4, point->y + 4});
    } else if (check >= 0) {
      if (check != (request.check ? 1 : 0))
        session.PressKey(request.window, view, ' ', request.Back());
    } else if (request.check) {
      session.PressKey(request.window, view, keys::kReturn, request.Back());
    }
    return 1;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Toolbars

FamilyResult ClickToolbars(ControlSession& session, const ClickRequest& request) {
  const ItemName name(request.name, request.Partial(), true);
  Occurrence occurrence(request.occurrence);
  const bool taskBar = SearchText(session.Desktop().ClassName(request.window)) == u"SHELL_TRAYWND";
  for (const WindowHandle bar :
       session.CollectHandles(request.window, request.Family(kind::kToolbar))) {
    const int count = session.ToolbarCount(bar);
    for (int index = 0; index < count; ++index) {
      const std::optional<ToolbarButton> button = session.ToolbarButtonAt(bar, index);
      if (!button || !(button->state & controls::kToolbarEnabled))
        continue;
      if ((button->state & controls::kToolbarHidden) && !taskBar)
        continue;
      if (!name.Matches(session.ToolbarText(bar, button->command)) || !occurrence.Take())
        continue;
      const auto command = static_cast<std::uint32_t>(button->command);
      if (taskBar)
        session.Send(bar, controls::kToolbarHideButton, command, 0);
      const ScreenRect rect = session.ToolbarRect(bar, index).value_or(ScreenRect{});
      const ScreenPoint corner{rect.left, rect.top};
      if (!request.Back())
        session.Focus(request.window, bar);
      session.Send(bar, controls::kToolbarSetHotItem, static_cast<std::uint64_t>(index), 0);
      if (request.Has(kind::kMouseMove))
        session.MoveCursorToClient(bar, corner);
      if (request.Clicks() != 0) {
        session.PostClick(bar, request.Clicks(), corner);
      } else {
        const bool down =
            (button->state & (controls::kToolbarChecked | controls::kToolbarPressed)) != 0;
        if (down == request.check) {
          session.Context().Wait(20);
          session.Context().PumpMessages();
          session.Send(bar, controls::kToolbarSetHotItem, static_cast<std::uint64_t>(index), 0);
        } else {
          session.PostClick(bar, kind::kLeftClick, corner);
          if (!request.check && (button->state & controls::kToolbarPressed))
            session.Send(bar, controls::kToolbarPressButton, command, 0);
          if (!request.check && (button->state & controls::kToolbarChecked))
            session.Send(bar, controls::kToolbarCheckButton, command, 0);
        }
      }
      return 1;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Accessibility elements

FamilyResult ClickAccessible(ControlSession& session, const ClickRequest& request) {
  AccessibleRequest search;
  search.act = request.Has(kind::kCheckButton) ? AccessibleRequest::Act::kCheck
                                               : AccessibleRequest::Act::kClick;
  search.name = request.name;
  search.bits = request.bits;
  search.check = request.check;
  search.occurrence = request.occurrence;
  const AccessibleOutcome outcome = AccessibleSearch(session, request.window, search);
  if (!outcome.found)
    return std::nullopt;
  return search.act == AccessibleRequest::Act::kCheck ? outcome.checked : 1;
}

// ---------------------------------------------------------------------------------------
// CLKITEM, CHKBTN

// The families in their fixed order; the first that finds the item ends the search.
FamilyResult SearchFamilies(ControlSession& session, const ClickRequest& request) {
  if (request.Has(kind::kButton | kind::kCheckButton))
    if (FamilyResult r = ClickButtons(session, request))
      return r;
  if (request.Has(kind::kList))
    if (FamilyResult r = ClickLists(session, request))
      return r;
  if (request.Has(kind::kTab))
    if (FamilyResult r = ClickTabs(session, request))
      return r;
  if (request.Has(kind::kMenu | kind::kCheckMenu))
    if (FamilyResult r = ClickMenu(session, request))
      return r;
  if (request.Has(kind::kTree | kind::kCheckTree))
    if (FamilyResult r = ClickTrees(session, request))
      return r;
  if (request.Has(kind::kListView | kind::kCheckListView))
    if (FamilyResult r = ClickListViews(session, request))
      return r;
  if (request.Has(kind::kToolbar))
    if (FamilyResult r = ClickToolbars(session, request))
      return r;
  if (request.Has(kind::kAccessible))
    if (FamilyResult r = ClickAccessible(session, request))
      return r;
  return std::nullopt;
}

// A minimised or hidden window's caller gets its foreground window back on every way out.
class ForegroundKeeper {
 public:
  ForegroundKeeper(DesktopServices& services, WindowHandle window,
                   builtins::BuiltinContext& context)
      : services_(services), context_(context) {
    platform::Desktop& desktop = services.Desktop();
    if (desktop.IsMinimized(window) || !desktop.IsVisible(window))
      foreground_ = desktop.Foreground();
  }
  ~ForegroundKeeper() {
    if (foreground_ != 0)
      services_.ForceForeground(foreground_, &context_);
  }
  ForegroundKeeper(const ForegroundKeeper&) = delete;
  ForegroundKeeper& operator=(const ForegroundKeeper&) = delete;

 private:
  DesktopServices& services_;
  builtins::BuiltinContext& context_;
  WindowHandle foreground_ = 0;
};

// After a click a wizard may have replaced its page, or a dialog its window: the ID moves
// to the window that now stands for it, and keeps its number.
void FollowWindow(ControlSession& session, int id, WindowHandle old, const std::u16string& title,
                  const std::u16string& className, bool tabOnly) {
  platform::Desktop& desktop = session.Desktop();
  if (desktop.IsWindow(old) && !tabOnly)
    return;
  const WindowHandle front = desktop.Foreground();
  if (front == 0)
    return;
  WindowHandle replacement = 0;
  if (desktop.ProcessOf(front) == desktop.ProcessOf(old) && desktop.ProcessOf(old) != 0) {
    replacement = front;
    const WindowHandle parent = desktop.Parent(front);
    if (!tabOnly && parent != 0) {
      const bool frontIsOld =
          desktop.Title(front) == title && desktop.ClassName(front) == className;
      const bool parentIsOld =
          desktop.Title(parent) == title && desktop.ClassName(parent) == className;
      if (!frontIsOld || parentIsOld)
        replacement = parent;
    }
  } else if (!desktop.IsWindow(old)) {
    replacement = session.Services().FindTopWindow(title, className);
  }
  if (replacement != 0)
    session.Services().Ids().Repoint(id, replacement);
}

std::int64_t RunClickItem(ControlServices services, builtins::BuiltinContext& context,
                          std::int64_t id, ClickRequest request) {
  context.PumpMessages();
  if (id <= 0)
    return 0;
  DesktopServices& desktopServices = services.desktop;
  request.window = desktopServices.Ids().WindowOfId(id);
  if (request.window == 0)
    return 0;
  platform::Desktop& desktop = desktopServices.Desktop();
  context.PumpMessages();
  const std::u16string title = desktop.Title(request.window);
  const std::u16string className = desktop.ClassName(request.window);
  desktopServices.WaitInputIdle(request.window, 8000, &context);
  const ForegroundKeeper keeper(desktopServices, request.window, context);
  ControlSession session(services, context);
  const FamilyResult result = SearchFamilies(session, request);
  if (!result)
    return 0;
  if (!request.Reads()) {
    context.PumpMessages();
    desktopServices.WaitInputIdle(request.window, 1000, &context);
    FollowWindow(session, static_cast<int>(id), request.window, title, className,
                 request.bits == kind::kTab);
  }
  return *result;
}

void ClickItem(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"CLKITEM");
  const builtins::BuiltinArguments& args = call.args;
  ClickRequest request;
  request.name = std::u16string(args.Text(2));
  request.bits = kind::ClickKind(args.count >= 3 && !args.Text(3).empty() ? args.Integer(3) : 0);
  request.check = args.count >= 4 && !args.Text(4).empty() ? args.Integer(4) != 0 : true;
  request.occurrence = args.count >= 5 ? args.Integer(5) : 0;
  const std::int64_t result = RunClickItem(services, call.context, args.Integer(1), request);
  call.result = request.Reads() ? ScriptValue::Integer(static_cast<std::int32_t>(result))
                                : ScriptValue::SmallInt(result != 0 ? 1 : 0);
}

void CheckButton(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"CHKBTN");
  const builtins::BuiltinArguments& args = call.args;
  const bool accessible = args.count >= 4 && args.Integer(4) != 0;
  ClickRequest request;
  request.name = std::u16string(args.Text(2));
  request.bits = accessible ? kind::kCheckButton | kind::kAccessible
                            : kind::kCheckButton | kind::kCheckTree | kind::kCheckListView;
  request.occurrence = args.count >= 3 && !args.Text(3).empty() ? args.Integer(3) : 1;
  call.context.PumpMessages();
  std::int64_t state = -1;
  if (args.Integer(1) > 0) {
    request.window = services.desktop.Ids().WindowOfId(args.Integer(1));
    if (request.window != 0) {
      ControlSession session(services, call.context);
      if (accessible) {
        services.desktop.ForceForeground(request.window, &call.context);
        state = ClickAccessible(session, request).value_or(-1);
      } else {
        state = SearchFamilies(session, request).value_or(-1);
      }
    }
  }
  call.result = ScriptValue::Integer(static_cast<std::int32_t>(state));
}

// ---------------------------------------------------------------------------------------
// SETSLIDER

constexpr std::int64_t kReadPosition = -10000000;

std::int64_t SliderPosition(ControlSession& session, const CollectedControl& slider) {
  switch (slider.kind) {
    case CollectedControl::Kind::kWindowHScroll:
      return session.Controls().ScrollPosition(slider.handle, platform::ScrollBarKind::kHorizontal);
    case CollectedControl::Kind::kWindowVScroll:
      return session.Controls().ScrollPosition(slider.handle, platform::ScrollBarKind::kVertical);
    case CollectedControl::Kind::kControl:
      break;
  }
  const bool trackbar = slider.upperClass.find(u"TRACKBAR") != std::u16string::npos;
  return session.SendOr(slider.handle,
                        trackbar ? controls::kTrackbarGetPos : controls::kScrollBarGetPos, 0, 0, 0);
}

void SetSliderPosition(ControlSession& session, const CollectedControl& slider, int value) {
  switch (slider.kind) {
    case CollectedControl::Kind::kWindowHScroll:
    case CollectedControl::Kind::kWindowVScroll: {
      const bool horizontal = slider.kind == CollectedControl::Kind::kWindowHScroll;
      session.Controls().SetScrollPosition(
          slider.handle,
          horizontal ? platform::ScrollBarKind::kHorizontal : platform::ScrollBarKind::kVertical,
          value);
      session.Send(slider.handle, horizontal ? controls::kHScroll : controls::kVScroll,
                   controls::kThumbPosition | (static_cast<std::uint64_t>(value & 0xFFFF) << 16),
                   0);
      return;
    }
    case CollectedControl::Kind::kControl:
      break;
  }
  if (slider.upperClass.find(u"TRACKBAR") != std::u16string::npos)
    session.Send(slider.handle, controls::kTrackbarSetPos, 1, value);
  else
    session.Send(slider.handle, controls::kScrollBarSetPos, static_cast<std::uint32_t>(value), 1);
}

void SetSlider(ControlServices& services, BuiltinCall& call) {
  RequireControls(services, u"SETSLIDER");
  const builtins::BuiltinArguments& args = call.args;
  call.result = ScriptValue::SmallInt(0);
  const std::int64_t value = args.Integer(2);
  const std::int64_t wanted = std::max<std::int64_t>(args.count >= 3 ? args.Integer(3) : 1, 1);
  const bool back = !(args.count >= 4 && args.Integer(4) != 0);
  const WindowHandle window =
      args.Integer(1) > 0 ? services.desktop.Ids().WindowOfId(args.Integer(1)) : 0;
  if (window == 0)
    return;
  ControlSession session(services, call.context);
  const std::vector<CollectedControl> sliders = session.Collect(window, kind::kSlider);
  if (wanted > static_cast<std::int64_t>(sliders.size()))
    return;
  const CollectedControl& slider = sliders[static_cast<std::size_t>(wanted - 1)];
  if (value == kReadPosition) {
    call.result = ScriptValue::Integer(static_cast<std::int32_t>(SliderPosition(session, slider)));
    return;
  }
  const int target = support::ClampToInt(value);
  SetSliderPosition(session, slider, target);
  const WindowHandle keyTarget =
      slider.kind == CollectedControl::Kind::kControl ? slider.handle : window;
  session.Nudge(window, keyTarget, target == 0 ? keys::kRight : keys::kLeft,
                target == 0 ? keys::kLeft : keys::kRight, back);
  call.context.PumpMessages();
  std::int64_t position = SliderPosition(session, slider);
  // A control that did not take the value is stepped there with the arrow keys.
  const std::int64_t steps = std::min<std::int64_t>(std::abs(target - position), 10000);
  for (std::int64_t i = 0; i < steps && position != target && !call.context.Stopping(); ++i) {
    session.PressKey(window, keyTarget, position < target ? keys::kRight : keys::kLeft, back);
    position = SliderPosition(session, slider);
  }
  call.result = ScriptValue::SmallInt(1);
}

}  // namespace

void RegisterControlItemBuiltins(builtins::BuiltinRegistry& registry, ControlServices& services) {
  registry.RegisterBuiltin(u"CLKITEM",
                           [&services](BuiltinCall& call) { ClickItem(services, call); });
  registry.RegisterBuiltin(u"CHKBTN",
                           [&services](BuiltinCall& call) { CheckButton(services, call); });
  registry.RegisterBuiltin(u"SETSLIDER",
                           [&services](BuiltinCall& call) { SetSlider(services, call); });
}

}  // namespace vesk::desktop
