// The accessibility search that the control built-ins switch to on request (CLKITEM with
// CLK_ACC, CHKBTN's and SENDSTR's flag, GETSTR's STR_ACC_ kinds, GETITEM's ITM_ACCCLK and
// ITM_ACCTXT): which window's tree is walked, the memory that lets CLK_CONTINUE go on
// after the previous hit, and what is done with the element found. Also the texts POSACC
// reads from the element at a point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/accessible_tree.h"
#include "desktop/control_session.h"

namespace vesk::desktop {

struct AccessibleRequest {
  enum class Act {
    kClick,      // CLKITEM: the default action, unless the checked state already fits
    kCheck,      // CHKBTN: the checked state
    kReadText,   // GETSTR(STR_ACC_STATIC)
    kReadEdit,   // GETSTR(STR_ACC_EDIT)
    kWriteEdit,  // SENDSTR: the element's value
  } act = Act::kClick;
  std::u16string name;     // for clicks and checks
  std::uint32_t bits = 0;  // CLK_SHORT, CLK_BACK, CLK_MUSMOVE, CLK_FROMLAST, CLK_CONTINUE
  bool check = true;       // the state a click brings about
  std::int64_t occurrence = 1;
  std::u16string text;  // what SENDSTR writes
  bool replace = true;  // SENDSTR: replace the value, or append to it
};

struct AccessibleOutcome {
  bool found = false;
  std::int64_t checked = 0;  // kCheck: 1 or 0
  std::u16string text;       // kReadText, kReadEdit
};

AccessibleOutcome AccessibleSearch(ControlSession& session, WindowHandle window,
                                   const AccessibleRequest& request);
// GETITEM: the texts of the window's clickable or static-text elements.
std::vector<std::u16string> AccessibleListing(ControlSession& session, WindowHandle window,
                                              AccessiblePurpose purpose);

// POSACC's modes.
enum class PointMode : std::int64_t {
  kAccessibilityThenDrawn = 0,
  kAccessibility = 1,
  kDrawn = 2,
  kName = 3,
  kValue = 4,
  kRole = 5,
  kState = 6,
  kDescription = 7,
};
// What an element at a point reads as in that mode; empty when it has nothing.
std::u16string PointText(platform::AccessibleElement& element, PointMode mode,
                         platform::Accessibility& accessibility);

}  // namespace vesk::desktop
