// Date arithmetic on the proleptic Gregorian calendar, without the operating system: the
// local time comes from the platform clock, everything else is computed here.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"

namespace vesk::builtins {

// Days from 1970-01-01 to the date (negative before it).
std::int64_t DaysFromCivil(int year, int month, int day);

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second);

// Milliseconds from 1970-01-01 00:00:00.000 to the time.
std::int64_t MillisecondsOf(const platform::LocalTime& time);

// The time that many milliseconds after 1970-01-01; nullopt outside the years 1 to 9999.
std::optional<platform::LocalTime> LocalTimeOf(std::int64_t milliseconds);

// Sunday 0 to Saturday 6.
int DayOfWeek(const platform::LocalTime& time);

// The date real of the time (values/date_real.h): days since 1899-12-30 with the time of day
// as the fraction.
double ComDateOf(const platform::LocalTime& time);

}  // namespace vesk::builtins
