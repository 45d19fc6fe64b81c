// Whole numbers among reals: the test and the truncation every number-reading routine uses,
// with the narrower instructions 32-bit x86 offers.
#pragma once

#include <cfloat>
#include <cstdint>

namespace vesk::values {

// Where 64-bit integers take two registers (32-bit x86), converting a real to one and back
// goes through the x87 unit, switching its rounding mode twice, and dividing one is a library
// call. Reals within 32 bits take the single SSE2 instructions there instead, with the same
// results.
inline constexpr bool kNarrowRegisters = sizeof(void*) < sizeof(std::int64_t);

inline bool FitsInt32(double real) {
  return real > -2147483649.0 && real < 2147483648.0;
}

// A real toward zero, for one whose whole part lies within the 64-bit range.
inline std::int64_t TruncatedInRange(double real) {
  if (kNarrowRegisters && FitsInt32(real)) {
    return static_cast<std::int32_t>(real);
  }
  return static_cast<std::int64_t>(real);
}

// A whole number within the range where doubles count every integer: nothing to round.
inline bool IsWholeNumber(double real) {
  constexpr double kTwoTo52 = 4503599627370496.0;
  constexpr double kTwoTo53 = 9007199254740992.0;
  // The sum below must be rounded to a double: not so with x87 arithmetic, whose registers
  // hold 64 bits of mantissa (a build without -mfpmath=sse).
  if constexpr (kNarrowRegisters && FLT_EVAL_METHOD == 0) {
    // Adding 2^52 rounds a smaller magnitude to a whole number (to nearest, the mode reals
    // always compute in); from 2^52 on every double is whole. Not std::fabs: GCC gives that
    // to the x87 unit here.
    const double magnitude = real < 0 ? -real : real;
    if (magnitude < kTwoTo52) {
      return (magnitude + kTwoTo52) - kTwoTo52 == magnitude;
    }
    return magnitude < kTwoTo53;
  }
  return real > -kTwoTo53 && real < kTwoTo53 &&
         static_cast<double>(static_cast<std::int64_t>(real)) == real;
}

}  // namespace vesk::values
