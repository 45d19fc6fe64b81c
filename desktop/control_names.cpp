#include "desktop/control_names.h"

#include "desktop/window_matching.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

bool IsButtonClass(std::u16string_view c) {
  return Contains(c, u"BUTTON") || Contains(c, u"BTN") || Contains(c, u"CHECKBOX") ||
         Contains(c, u"3STATE");
}
bool IsListClass(const ControlFacts& f) {
  const std::u16string_view c = f.upperClass;
  if (Contains(c, u"COMBOBOX"))
    return !(f.parentIsComboBoxEx && !Contains(c, u"COMBOBOXEX"));
  return Contains(c, u"COLORBOX") || Contains(c, u"LISTBOX");
}
bool IsTabClass(std::u16string_view c) {
  return Contains(c, u"TABCONTROL") || Contains(c, u"PAGECONTROL");
}
bool IsAccessibleHost(const ControlFacts& f) {
  const std::u16string_view c = f.upperClass;
  return !f.hasChildWindows || c == u"SHELLDLL_DEFVIEW" || Contains(c, u"TABCONTROL") ||
         c == u"WMPAPPHOST" || c == u"INTERNET EXPLORER_SERVER" || c == u"MOZILLAWINDOWCLASS";
}
bool IsEditClass(std::u16string_view c) {
  return Contains(c, u"EDIT") || Contains(c, u"DATETIMEPICK") || Contains(c, u"HM32CLIENT") ||
         c == u"EDTBX" || (c.size() == 4 && c.starts_with(u"_WW"));
}
bool IsStaticClass(std::u16string_view c) {
  return Contains(c, u"STATIC") || Contains(c, u"STATUS") || Contains(c, u"MSOUNISTAT");
}
bool IsSliderClass(std::u16string_view c) {
  return Contains(c, u"TRACKBAR") || Contains(c, u"SCROLL");
}

}  // namespace

std::uint32_t kind::ClickKind(std::int64_t kindArgument) {
  if (kindArgument <= 0)
    return kAllClickable;
  const auto bits = static_cast<std::uint32_t>(kindArgument);
  if ((bits & ~0x3F00u) == 0)
    return bits + kAllClickable;
  return bits;
}

bool FamilySelected(std::uint32_t mask, const ControlFacts& control) {
  const std::u16string_view c = control.upperClass;
  if (c.empty())
    return false;
  if (mask & kind::kEvery)
    return true;
  if ((mask & (kind::kButton | kind::kCheckButton)) && IsButtonClass(c))
    return true;
  if ((mask & kind::kList) && IsListClass(control))
    return true;
  if ((mask & kind::kTab) && IsTabClass(c))
    return true;
  if ((mask & (kind::kTree | kind::kCheckTree)) && Contains(c, u"TREEVIEW"))
    return true;
  if ((mask & (kind::kListView | kind::kCheckListView)) && Contains(c, u"LISTVIEW"))
    return true;
  if ((mask & kind::kToolbar) && Contains(c, u"TOOLBAR"))
    return true;
  if ((mask & kind::kAccessible) && IsAccessibleHost(control)) {
    if (!Contains(c, u"ACTIVEX") || mask == (kind::kAccessible | kind::kOfThis))
      return true;
  }
  if ((mask & kind::kEdit) && IsEditClass(c))
    return true;
  if ((mask & kind::kStatic) && IsStaticClass(c))
    return true;
  if ((mask & kind::kStatusBar) && Contains(c, u"STATUSBAR"))
    return true;
  if ((mask & kind::kSlider) && IsSliderClass(c))
    return true;
  if ((mask & kind::kAccessibleText) && c == u"INTERNET EXPLORER_SERVER")
    return true;
  return false;
}

std::uint32_t FamilyOf(const ControlFacts& control) {
  for (const std::uint32_t bit :
       {kind::kButton, kind::kList, kind::kTab, kind::kTree, kind::kListView, kind::kToolbar,
        kind::kEdit, kind::kStatusBar, kind::kStatic, kind::kSlider}) {
    if (FamilySelected(bit, control))
      return bit;
  }
  return 0;
}

ItemName::ItemName(std::u16string_view name, bool partial, bool caption)
    : partial_(partial), caption_(caption) {
  std::u16string upper = values::ToUpperText(name);
  if (!partial)
    upper = std::u16string(values::TrimBlanks(upper));
  name_ = caption ? NormalizeCaption(upper) : std::move(upper);
  halfName_ = ToHalfWidth(name_);
}

bool ItemName::Matches(std::u16string_view candidate) const {
  std::u16string text = values::ToUpperText(candidate);
  if (caption_)
    text = NormalizeCaption(text);
  if (text == name_)
    return true;
  if (!partial_) {
    if (values::TrimBlanks(text) == name_)
      return true;
  } else if (name_.empty() || Contains(text, name_)) {
    return true;
  }
  const std::u16string half = ToHalfWidth(text);
  return half == halfName_ || (partial_ && Contains(half, halfName_));
}

std::vector<std::u16string> SplitItemPath(std::u16string_view name) {
  constexpr std::size_t kMaxParts = 32;
  std::vector<std::u16string> parts;
  while (parts.size() < kMaxParts) {
    const std::size_t cut = name.find(u'\\');
    std::u16string_view part = name.substr(0, cut);
    while (!part.empty() && part.front() <= u' ')
      part.remove_prefix(1);
    if (!part.empty())
      parts.emplace_back(part);
    if (cut == std::u16string_view::npos)
      break;
    name.remove_prefix(cut + 1);
  }
  return parts;
}

}  // namespace vesk::desktop
