#include "desktop/accessible_tree.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "desktop/control_names.h"

namespace vesk::desktop {
namespace {

using platform::AccessibleElement;
using platform::ScreenRect;

// A tree deeper than this, or larger, is a broken provider (a child that lists its parent),
// not a window: the walk ends there instead of running forever.
constexpr int kDeepest = 64;
constexpr int kMostElements = 50000;

bool IsSeparator(char16_t c) {
  return c == u',' || c == u'\uFF65' || c == u'-' || c == u'|' || c == u'\u3000' ||
         c == u'\u30FB' || c == u'\uFF0D' || c == u'\uFF5C';
}

// Elements already reported in one search: an element that the tree exposes twice (same
// place, same name) counts once.
class SeenList {
 public:
  // False when it was seen before.
  bool Add(const std::optional<ScreenRect>& place, const std::u16string& text) {
    if (!place)
      return true;
    auto key = std::make_tuple(place->left, place->top, place->right, place->bottom, text);
    if (std::find(seen_.begin(), seen_.end(), key) != seen_.end())
      return false;
    seen_.push_back(std::move(key));
    return true;
  }

 private:
  std::vector<std::tuple<int, int, int, int, std::u16string>> seen_;
};

// The depth-first walk: each element, then its children (last to first when asked).
// The visitor returns true to end the walk.
class Walk {
 public:
  using Visitor = std::function<bool(std::unique_ptr<AccessibleElement>&, const AccessiblePath&)>;
  Walk(bool fromLast, const WalkStop& stop, Visitor visitor)
      : fromLast_(fromLast), stop_(stop), visitor_(std::move(visitor)) {}

  // The roots in turn, each the first step of its elements' paths.
  void Run(std::vector<std::unique_ptr<AccessibleElement>>& roots) {
    const int count = static_cast<int>(roots.size());
    for (int i = 0; i < count; ++i) {
      const int index = fromLast_ ? count - 1 - i : i;
      AccessiblePath path{index + 1};
      if (Visit(roots[static_cast<std::size_t>(index)], path, 0))
        return;
    }
  }

 private:
  bool Visit(std::unique_ptr<AccessibleElement>& element, AccessiblePath& path, int depth) {
    if (++visited_ > kMostElements || (stop_ && stop_()))
      return true;
    if (visitor_(element, path))
      return true;
    if (!element || depth >= kDeepest)
      return false;
    std::vector<std::unique_ptr<AccessibleElement>> children = element->Children();
    const int count = static_cast<int>(children.size());
    for (int i = 0; i < count; ++i) {
      const int index = fromLast_ ? count - 1 - i : i;
      path.push_back(index + 1);
      const bool done = Visit(children[static_cast<std::size_t>(index)], path, depth + 1);
      path.pop_back();
      if (done)
        return true;
    }
    return false;
  }

  bool fromLast_;
  const WalkStop& stop_;
  Visitor visitor_;
  int visited_ = 0;
};

}  // namespace

bool Qualifies(AccessiblePurpose purpose, std::uint32_t role, std::uint32_t state) {
  using namespace accessible;
  switch (purpose) {
    case AccessiblePurpose::kClick:
      switch (role) {
        case kRoleMenuItem:
        case kRoleLink:
        case kRoleListItem:
        case kRoleOutlineItem:
        case kRolePageTab:
        case kRolePushButton:
        case kRoleCheckButton:
        case kRoleRadioButton:
        case kRoleSlider:
        case kRoleSpinButton:
        case kRoleButtonDropDown:
        case kRoleButtonMenu:
        case kRoleSplitButton:
          return true;
        case kRoleGraphic:
        case kRoleText:
          return (state & kStateLinked) != 0;
        case kRoleClient:
          return (state & kStateSelectable) != 0 && (state & kStateFocusable) != 0;
        default:
          return false;
      }
    case AccessiblePurpose::kText:
      return role == kRoleStaticText;
    case AccessiblePurpose::kEdit:
      return role == kRoleText && (state & kStateReadOnly) == 0;
  }
  return false;
}

std::u16string ElementText(AccessiblePurpose purpose, AccessibleElement& element) {
  std::u16string text = purpose == AccessiblePurpose::kEdit ? element.Value() : element.Name();
  if (std::all_of(text.begin(), text.end(), IsSeparator))
    text.clear();
  return text;
}

std::optional<FoundElement> FindAccessible(AccessibleRoots roots, const AccessibleQuery& query,
                                           const WalkStop& stop) {
  std::optional<FoundElement> found;
  const bool focusedEdit = query.purpose == AccessiblePurpose::kEdit && query.occurrence == 0;
  std::optional<ItemName> name;
  if (query.name)
    name.emplace(*query.name, query.partial, false);
  Occurrence occurrence(std::max<std::int64_t>(query.occurrence, 1));
  bool skipping = query.after.has_value();
  SeenList seen;
  Walk walk(query.fromLast, stop,
            [&](std::unique_ptr<AccessibleElement>& element, const AccessiblePath& path) {
              if (!element)
                return false;
              const std::uint32_t state = element->State();
              if (!Qualifies(query.purpose, element->Role(), state)) {
                skipping = skipping && path != *query.after;
                return false;
              }
              std::u16string text = ElementText(query.purpose, *element);
              std::optional<ScreenRect> location = element->Location();
              // Elements up to the previous hit were reported before: they are seen, and
              // their twins later in the tree do not count again.
              if (!seen.Add(location, text) || skipping) {
                skipping = skipping && path != *query.after;
                return false;
              }
              if (name && !name->Matches(text))
                return false;
              if (focusedEdit ? (state & accessible::kStateFocused) == 0 : !occurrence.Take())
                return false;
              found = FoundElement{std::move(element), path, std::move(text), state, location};
              return true;
            });
  walk.Run(roots);
  return found;
}

std::vector<std::u16string> ListAccessible(AccessibleRoots roots, AccessiblePurpose purpose,
                                           const WalkStop& stop) {
  std::vector<std::u16string> texts;
  SeenList seen;
  Walk walk(false, stop, [&](std::unique_ptr<AccessibleElement>& element, const AccessiblePath&) {
    if (element && Qualifies(purpose, element->Role(), element->State())) {
      std::u16string text = ElementText(purpose, *element);
      if (seen.Add(element->Location(), text))
        texts.push_back(std::move(text));
    }
    return false;
  });
  walk.Run(roots);
  return texts;
}

}  // namespace vesk::desktop
