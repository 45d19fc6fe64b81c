// Arithmetic, comparison and bit operators on two reals, as the evaluator computes them, for
// the numeric forms of expressions and the functions compiled for numbers.
#pragma once

#include <cstdint>
#include <optional>

#include "language/expression_tree.h"
#include "values/script_value.h"
#include "values/whole_numbers.h"

namespace vesk::engine {

using values::FitsInt32;
using values::IsWholeNumber;
using values::TruncatedInRange;

// x MOD y of whole numbers (IsWholeNumber); y is neither 0 nor -1. A 32-bit division when
// both fit, without converting through 64-bit integers (a library call on 32-bit builds).
inline double WholeRemainder(double x, double y) {
  if (FitsInt32(x) && FitsInt32(y)) {
    return static_cast<double>(static_cast<std::int32_t>(x) % static_cast<std::int32_t>(y));
  }
  return static_cast<double>(static_cast<std::int64_t>(x) % static_cast<std::int64_t>(y));
}

// A real finished as a whole expression's value is (rounded to 12 decimals).
[[gnu::noinline]] double FinishedReal(double value, const values::ValueOptions& options);

// The operands of AND, OR and XOR: truncated toward zero to 64 bits.
std::optional<std::int64_t> Truncated(double real);

// The operands of MOD that are no whole numbers: rounded half to even to 64 bits.
[[gnu::noinline]] std::optional<std::int64_t> RoundedFraction(double real);

// The operands of MOD: whole numbers as they are, others rounded half to even.
inline std::optional<std::int64_t> Rounded(double real) {
  if (IsWholeNumber(real)) {
    return TruncatedInRange(real);
  }
  return RoundedFraction(real);
}

// p MOD q for q other than 0 and -1, with the sign of p: a 32-bit division when both fit,
// which processors do several times faster than a 64-bit one.
inline std::int64_t Remainder(std::int64_t p, std::int64_t q) {
  if (p == static_cast<std::int32_t>(p) && q == static_cast<std::int32_t>(q)) {
    return static_cast<std::int32_t>(p) % static_cast<std::int32_t>(q);
  }
  return p % q;
}

// A divisor of MOD known before the division, 2 to 2^31 - 1 in size, with what takes the
// place of the division: Lemire's remainder by multiplication, exact for every 32-bit
// dividend, several times faster than dividing.
struct KnownDivisor {
  std::uint32_t size = 0;  // 0: none
  std::uint64_t inverse = 0;
};
inline KnownDivisor MakeKnownDivisor(double divisor) {
  const double size = divisor < 0 ? -divisor : divisor;
  if (!(size >= 2 && size <= 2147483647.0) || !IsWholeNumber(size)) {
    return {};
  }
  const auto d = static_cast<std::uint32_t>(size);
  return {d, ~std::uint64_t{0} / d + 1};
}
// x MOD the divisor for a whole x of 32 bits (the sign of x, as the division gives it);
// false for any other x.
inline bool KnownRemainder(double x, const KnownDivisor& divisor, double& out) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) {
    return false;
  }
  const auto p = static_cast<std::int32_t>(x);
  if (static_cast<double>(p) != x) {
    return false;
  }
  const auto n = static_cast<std::uint32_t>(p < 0 ? -static_cast<std::int64_t>(p) : p);
  // The high 64 bits of (inverse * n mod 2^64) * size, in parts that fit 64 bits.
  const std::uint64_t low = divisor.inverse * n;
  const std::uint64_t r =
      ((low >> 32) * divisor.size + (((low & 0xFFFFFFFFu) * divisor.size) >> 32)) >> 32;
  out = static_cast<double>(p < 0 ? -static_cast<std::int64_t>(r) : static_cast<std::int64_t>(r));
  return true;
}

// OR, XOR or AND of the truncated operands; nullopt when one does not fit.
inline std::optional<double> ApplyBits(values::BinaryOperator op, double x, double y) {
  const std::optional<std::int64_t> p = Truncated(x);
  const std::optional<std::int64_t> q = Truncated(y);
  if (!p || !q) {
    return std::nullopt;
  }
  return static_cast<double>(op == values::BinaryOperator::kOr    ? (*p | *q)
                             : op == values::BinaryOperator::kXor ? (*p ^ *q)
                                                                  : (*p & *q));
}

// What one operator does with two reals: arithmetic gives a number, a comparison a truth
// (1 or 0, as a byte). MOD of operands that do not round to whole numbers or by 0, and the
// bit operators, are left to the caller.
enum class Applied { kNumber, kTruth, kGiveUp };

[[gnu::always_inline]] inline Applied ApplyOperator(values::BinaryOperator op, double x, double y,
                                                    double& out) {
  using values::BinaryOperator;
  switch (op) {
    case BinaryOperator::kAdd:
      out = x + y;
      return Applied::kNumber;
    case BinaryOperator::kSubtract:
      out = x - y;
      return Applied::kNumber;
    case BinaryOperator::kMultiply:
      out = x * y;
      return Applied::kNumber;
    case BinaryOperator::kDivide:
      out = y == 0 ? 0.0 : x / y;
      return Applied::kNumber;
    case BinaryOperator::kMod: {
      if (IsWholeNumber(x) && IsWholeNumber(y) && y != 0) {  // the usual case: nothing to round
        out = y == -1 ? 0.0 : WholeRemainder(x, y);
        return Applied::kNumber;
      }
      const std::optional<std::int64_t> p = Rounded(x);
      const std::optional<std::int64_t> q = Rounded(y);
      if (!p || !q || *q == 0) {
        return Applied::kGiveUp;
      }
      out = *q == -1 ? 0.0 : static_cast<double>(Remainder(*p, *q));
      return Applied::kNumber;
    }
    case BinaryOperator::kEqual:
      out = x == y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kNotEqual:
      out = !(x == y) ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kLess:
      out = x < y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kGreater:
      out = x > y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kLessEqual:
      out = x < y || x == y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kGreaterEqual:
      out = x > y || x == y ? 1.0 : 0.0;
      return Applied::kTruth;
    default:
      return Applied::kGiveUp;
  }
}

inline bool IsComparison(values::BinaryOperator op) {
  using values::BinaryOperator;
  return op == BinaryOperator::kEqual || op == BinaryOperator::kNotEqual ||
         op == BinaryOperator::kLess || op == BinaryOperator::kGreater ||
         op == BinaryOperator::kLessEqual || op == BinaryOperator::kGreaterEqual;
}

inline bool IsBitOperator(values::BinaryOperator op) {
  using values::BinaryOperator;
  return op == BinaryOperator::kOr || op == BinaryOperator::kXor || op == BinaryOperator::kAnd;
}

}  // namespace vesk::engine
