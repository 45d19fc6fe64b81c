// Date-time values as reals, as COM and the G_TIME_ names count them: days since 1899-12-30
// with the time of day as the fraction. Before that day the whole part counts the days back
// and the fraction is still the time of day, forward from midnight: -1.25 is 1899-12-29
// 06:00, not 1899-12-28 18:00 (and -0.25, like 0.25, is 1899-12-30 06:00).
#pragma once

#include <cstdint>
#include <optional>

namespace vesk::values {

inline constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

struct DateRealParts {
  std::int64_t days = 0;              // since 1899-12-30, negative before it
  std::int64_t millisecondOfDay = 0;  // 0 to kMillisecondsPerDay - 1
};

double DateRealOf(const DateRealParts& parts);

// The day and the time of day (rounded to the millisecond; a time that rounds to midnight
// begins the next day). nullopt for a value that is not finite or lies more than 1e8 days
// from day 0.
std::optional<DateRealParts> SplitDateReal(double value);

}  // namespace vesk::values
