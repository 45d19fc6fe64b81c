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
using values::kNarrowRegisters;
using values::TruncatedInRange;

// p MOD q as a real; q is neither 0 nor -1.
inline double Remainder(std::int64_t p, std::int64_t q) {
  if (kNarrowRegisters && p == static_cast<std::int32_t>(p) && q == static_cast<std::int32_t>(q)) {
    return static_cast<double>(static_cast<std::int32_t>(p) % static_cast<std::int32_t>(q));
  }
  return static_cast<double>(p % q);
}

// x MOD y of whole numbers (IsWholeNumber); y is neither 0 nor -1.
inline double WholeRemainder(double x, double y) {
  if (kNarrowRegisters && FitsInt32(x) && FitsInt32(y)) {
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
      out = *q == -1 ? 0.0 : Remainder(*p, *q);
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
