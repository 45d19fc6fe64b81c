#include "engine/number_operators.h"

#include <cmath>

namespace vesk::engine {
namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

double FinishedReal(double value, const values::ValueOptions& options) {
  // A binary fraction of at most 12 places (halves, quarters, ... 1/4096) times 10^12 is a
  // whole number, so rounding to 12 decimals gives the value back: below 2^20 the rounding's
  // long-double steps are exact; up to 2^22 they may miss the last unit of 10^-12, which is
  // below half the last bit of such a value, so the value still comes back. No work to do.
  constexpr double kPlaces = 4096.0;    // 2^12, a divisor of 10^12
  constexpr double kBound = 4194304.0;  // 2^22
  const double scaled = value * kPlaces;
  if (value > -kBound && value < kBound && std::trunc(scaled) == scaled) {
    return value;
  }
  return values::FinishExpressionValue(values::ScriptValue::Real(value), options).RealPayload();
}

std::optional<std::int64_t> Truncated(double real) {
  if (!std::isfinite(real)) {
    return std::nullopt;
  }
  const double t = std::trunc(real);
  if (t < -kTwoTo63 || t >= kTwoTo63) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> RoundedFraction(double real) {
  if (!std::isfinite(real)) {
    return std::nullopt;
  }
  double r = std::round(real);
  if (std::fabs(real - std::trunc(real)) == 0.5) {
    r = 2.0 * std::round(real / 2.0);
  }
  if (r < -kTwoTo63 || r >= kTwoTo63) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(r);
}

}  // namespace vesk::engine
