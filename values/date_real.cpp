// Date-time reals: the day and the time of day on both sides of day 0.
#include "values/date_real.h"

#include <cmath>

namespace vesk::values {

double DateRealOf(const DateRealParts& parts) {
  const double fraction = static_cast<double>(parts.millisecondOfDay) / kMillisecondsPerDay;
  const auto days = static_cast<double>(parts.days);
  return parts.days >= 0 ? days + fraction : days - fraction;
}

std::optional<DateRealParts> SplitDateReal(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 1e8)
    return std::nullopt;
  const double whole = std::trunc(value);
  DateRealParts parts;
  parts.days = static_cast<std::int64_t>(whole);
  parts.millisecondOfDay = std::llround(std::fabs(value - whole) * kMillisecondsPerDay);
  if (parts.millisecondOfDay >= kMillisecondsPerDay) {
    parts.millisecondOfDay -= kMillisecondsPerDay;
    parts.days += 1;
  }
  return parts;
}

}  // namespace vesk::values
