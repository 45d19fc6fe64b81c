// How the control built-ins name what they act on: the control families that a kind
// argument selects, the comparison of an item name with a caption or entry, item paths
// ("File\Open", "HKEY_CURRENT_USER\Software") and the occurrence count. Plain texts in,
// choices out; nothing here asks the window system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::desktop {

// The bits of a kind argument (CLK_, ITM_, CHK_ constants).
namespace kind {
// Families.
inline constexpr std::uint32_t kButton = 0x1;
inline constexpr std::uint32_t kList = 0x2;
inline constexpr std::uint32_t kMenu = 0x4;
inline constexpr std::uint32_t kTab = 0x8;
inline constexpr std::uint32_t kTree = 0x10;
inline constexpr std::uint32_t kListView = 0x20;
inline constexpr std::uint32_t kToolbar = 0x40;
inline constexpr std::uint32_t kAccessible = 0x8000;
inline constexpr std::uint32_t kEdit = 0x20000;
inline constexpr std::uint32_t kStatic = 0x40000;
inline constexpr std::uint32_t kStatusBar = 0x80000;
inline constexpr std::uint32_t kSlider = 0x100000;
inline constexpr std::uint32_t kEvery = 0x200000;
inline constexpr std::uint32_t kAccessibleText = 0x10000000;
// Check-state reads.
inline constexpr std::uint32_t kCheckButton = 0x400000;
inline constexpr std::uint32_t kCheckMenu = 0x800000;
inline constexpr std::uint32_t kCheckTree = 0x1000000;
inline constexpr std::uint32_t kCheckListView = 0x2000000;
// Disabled controls take part too (GETITEM, GETCTLHND).
inline constexpr std::uint32_t kWithDisabled = 0x4000000;
// Behaviour of CLKITEM.
inline constexpr std::uint32_t kShort = 0x100;
inline constexpr std::uint32_t kBack = 0x200;
inline constexpr std::uint32_t kMouseMove = 0x400;
inline constexpr std::uint32_t kLeftClick = 0x800;
inline constexpr std::uint32_t kRightClick = 0x1000;
inline constexpr std::uint32_t kDoubleClick = 0x2000;
inline constexpr std::uint32_t kOfThis = 0x4000;
inline constexpr std::uint32_t kFromLast = 0x10000;
inline constexpr std::uint32_t kContinue = 0x20000000;
inline constexpr std::uint32_t kClickBits = kLeftClick | kRightClick | kDoubleClick;
// All families that CLKITEM clicks.
inline constexpr std::uint32_t kAllClickable = 255;

// CLKITEM's kind after its defaults: 0 or less, or behaviour bits alone, add all families.
std::uint32_t ClickKind(std::int64_t kindArgument);
}  // namespace kind

// What is known of a child window when the families are chosen.
struct ControlFacts {
  std::u16string upperClass;  // trimmed, upper case (the base class where known)
  bool parentIsComboBoxEx = false;
  bool hasChildWindows = false;
};

// Whether a control of that class belongs to a family the mask selects. The mask's
// CHK_BTN, CHK_TREEVEW and CHK_LSTVEW select buttons, tree views and list views too.
bool FamilySelected(std::uint32_t mask, const ControlFacts& control);
// The one family bit of a control (kButton, kList, ... kSlider), 0 for none of them; the
// first that fits in the order of the kind bits.
std::uint32_t FamilyOf(const ControlFacts& control);

// An item name as it is compared: upper case, trimmed unless partial, and for captions
// (buttons, tabs, menus, toolbars) reduced by NormalizeCaption on both sides.
class ItemName {
 public:
  ItemName(std::u16string_view name, bool partial, bool caption);
  // The candidate as the control gives it.
  bool Matches(std::u16string_view candidate) const;
  const std::u16string& Text() const { return name_; }

 private:
  std::u16string name_;
  std::u16string halfName_;
  bool partial_;
  bool caption_;
};

// An item path split at "\": at most 32 parts, blanks before a part dropped, empty parts
// skipped, blanks at the end of a part kept.
std::vector<std::u16string> SplitItemPath(std::u16string_view name);

// The occurrence rule of one search: below 1 every match counts, else only the n-th.
class Occurrence {
 public:
  explicit Occurrence(std::int64_t wanted) : wanted_(wanted) {}
  bool Every() const { return wanted_ < 1; }
  // A match was found: whether it is the one to act on.
  bool Take() { return wanted_ < 1 || ++seen_ == wanted_; }

 private:
  std::int64_t wanted_;
  std::int64_t seen_ = 0;
};

}  // namespace vesk::desktop
