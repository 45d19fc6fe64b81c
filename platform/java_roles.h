// How a Java context's role and state texts (as the Java Access Bridge gives them in
// English, "push button" and "enabled,focusable,visible,checked") read as the role number
// and state bits of Active Accessibility, so that one search serves both.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace vesk::platform {

struct JavaRoleAndState {
  std::uint32_t role = 0;
  std::uint32_t state = 0;
};

inline bool HasJavaState(std::u16string_view states, std::u16string_view name) {
  std::size_t start = 0;
  while (start <= states.size()) {
    std::size_t end = states.find(u',', start);
    if (end == std::u16string_view::npos)
      end = states.size();
    if (states.substr(start, end - start) == name)
      return true;
    start = end + 1;
  }
  return false;
}

inline JavaRoleAndState JavaRole(std::u16string_view role, std::u16string_view states) {
  static constexpr std::pair<std::u16string_view, std::uint32_t> kRoles[] = {
      {u"push button", 43},
      {u"toggle button", 43},
      {u"check box", 44},
      {u"radio button", 45},
      {u"menu item", 12},
      {u"check box menu item", 12},
      {u"radio button menu item", 12},
      {u"menu", 12},
      {u"page tab", 37},
      {u"list item", 34},
      {u"hyperlink", 30},
      {u"label", 41},
      {u"text", 42},
      {u"password text", 42},
      {u"text area", 42},
      {u"editable text", 42},
      {u"combo box", 46},
      {u"slider", 51},
      {u"spin box", 52},
      {u"frame", 9},
  };
  static constexpr std::pair<std::u16string_view, std::uint32_t> kStates[] = {
      {u"selected", 0x2}, {u"focused", 0x4},        {u"pressed", 0x8},
      {u"checked", 0x10}, {u"focusable", 0x100000}, {u"selectable", 0x200000},
  };
  JavaRoleAndState out;
  for (const auto& [name, number] : kRoles) {
    if (role == name)
      out.role = number;
  }
  for (const auto& [name, bit] : kStates) {
    if (HasJavaState(states, name))
      out.state |= bit;
  }
  constexpr std::uint32_t kReadOnly = 0x40;
  constexpr std::uint32_t kInvisible = 0x8000;
  if (out.role == 42 && !HasJavaState(states, u"editable"))
    out.state |= kReadOnly;
  if (!HasJavaState(states, u"visible"))
    out.state |= kInvisible;
  return out;
}

}  // namespace vesk::platform
