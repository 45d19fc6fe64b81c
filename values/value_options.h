// The OPTION settings of a run that change how values convert, compare and finish.
#pragma once

namespace vesk::values {

struct ValueOptions {
  bool sameStr = false;      // OPTION SAMESTR: string comparison keeps case
  bool roundValue = false;   // OPTION ROUNDVALUE: no 12-decimal rounding of results
  bool specialChar = false;  // OPTION SPECIALCHAR: only the "<#_" escapes are expanded
};

}  // namespace vesk::values
