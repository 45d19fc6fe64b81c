// The accessibility search's walk over an element tree: which elements qualify for a click,
// a text or an edit, the text an element is known by, the seen list that counts an element
// exposed twice once, the child-index path that a continued search starts after, and the
// listing of every qualifying text. Elements in, choices out; nothing here acts on them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace vesk::desktop {

// Roles and states of the accessibility interface that the search reads.
namespace accessible {
inline constexpr std::uint32_t kRoleClient = 10;
inline constexpr std::uint32_t kRoleMenuItem = 12;
inline constexpr std::uint32_t kRoleLink = 30;
inline constexpr std::uint32_t kRoleListItem = 34;
inline constexpr std::uint32_t kRoleOutlineItem = 36;
inline constexpr std::uint32_t kRolePageTab = 37;
inline constexpr std::uint32_t kRoleGraphic = 40;
inline constexpr std::uint32_t kRoleStaticText = 41;
inline constexpr std::uint32_t kRoleText = 42;
inline constexpr std::uint32_t kRolePushButton = 43;
inline constexpr std::uint32_t kRoleCheckButton = 44;
inline constexpr std::uint32_t kRoleRadioButton = 45;
inline constexpr std::uint32_t kRoleSlider = 51;
inline constexpr std::uint32_t kRoleSpinButton = 52;
inline constexpr std::uint32_t kRoleButtonDropDown = 56;
inline constexpr std::uint32_t kRoleButtonMenu = 57;
inline constexpr std::uint32_t kRoleSplitButton = 62;

inline constexpr std::uint32_t kStateSelected = 0x2;
inline constexpr std::uint32_t kStateFocused = 0x4;
inline constexpr std::uint32_t kStatePressed = 0x8;
inline constexpr std::uint32_t kStateChecked = 0x10;
inline constexpr std::uint32_t kStateReadOnly = 0x40;
inline constexpr std::uint32_t kStateFocusable = 0x100000;
inline constexpr std::uint32_t kStateSelectable = 0x200000;
inline constexpr std::uint32_t kStateLinked = 0x400000;
// An element in any of these states counts as checked.
inline constexpr std::uint32_t kCheckedStates = kStateSelected | kStatePressed | kStateChecked;
}  // namespace accessible

// What an element is looked for as.
enum class AccessiblePurpose {
  kClick,  // CLKITEM, CHKBTN, GETITEM's clickable elements
  kText,   // static texts
  kEdit,   // editable texts, known by their value
};

bool Qualifies(AccessiblePurpose purpose, std::uint32_t role, std::uint32_t state);
// The name (the value for an edit); a name made only of separators reads as empty.
std::u16string ElementText(AccessiblePurpose purpose, platform::AccessibleElement& element);

using AccessiblePath = std::vector<int>;

// The element the last search acted on, so that CLK_CONTINUE goes on after it.
struct AccessibleMemory {
  platform::WindowHandle window = 0;  // the window the script named
  platform::WindowHandle tree = 0;    // the window whose tree was walked
  AccessiblePath path;
};

struct AccessibleQuery {
  AccessiblePurpose purpose = AccessiblePurpose::kClick;
  // Matched by the item-name rules; without a name the occurrence alone chooses.
  std::optional<std::u16string> name;
  bool partial = false;
  // The n-th qualifying match; below 1 the first, except for an edit, where 0 takes the
  // one that has the keyboard focus.
  std::int64_t occurrence = 1;
  bool fromLast = false;
  // Only elements after this one (in the walk's order) count.
  std::optional<AccessiblePath> after;
};

struct FoundElement {
  std::unique_ptr<platform::AccessibleElement> element;
  AccessiblePath path;  // the root's number, then child indexes from 1, from the root down
  std::u16string text;
  std::uint32_t state = 0;
  std::optional<platform::ScreenRect> location;
};

// Called for every element visited; true ends the walk (a stop request of the script).
using WalkStop = std::function<bool()>;

// The trees one search walks, in order (a null root is passed over). Paths start with the
// root's number, from 1; elements that two trees share count once.
using AccessibleRoots = std::vector<std::unique_ptr<platform::AccessibleElement>>;

std::optional<FoundElement> FindAccessible(AccessibleRoots roots, const AccessibleQuery& query,
                                           const WalkStop& stop);
// The texts of every qualifying element, in the walk's order, each element once.
std::vector<std::u16string> ListAccessible(AccessibleRoots roots, AccessiblePurpose purpose,
                                           const WalkStop& stop);

}  // namespace vesk::desktop
