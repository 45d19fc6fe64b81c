// Civil dates of the proleptic Gregorian calendar, times in milliseconds, weekdays and date reals.
#include "builtins/calendar.h"

#include "values/date_real.h"

namespace vesk::builtins {
namespace {

using values::kMillisecondsPerDay;

std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

// The inverse of DaysFromCivil (eras of 400 years, March-based years).
CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = FloorDivide(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::int64_t DaysFromCivil(int year, int month, int day) {
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDivide(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t monthIndex = month > 2 ? month - 3 : month + 9;
  const std::int64_t dayOfYear = (153 * monthIndex + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::int64_t MillisecondsOf(const platform::LocalTime& time) {
  const std::int64_t days = DaysFromCivil(time.year, time.month, time.day);
  return days * kMillisecondsPerDay + ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 +
         time.millisecond;
}

std::optional<platform::LocalTime> LocalTimeOf(std::int64_t milliseconds) {
  const std::int64_t days = FloorDivide(milliseconds, kMillisecondsPerDay);
  const CivilDate date = CivilFromDays(days);
  if (date.year < 1 || date.year > 9999)
    return std::nullopt;
  std::int64_t rest = milliseconds - days * kMillisecondsPerDay;
  platform::LocalTime time;
  time.year = static_cast<int>(date.year);
  time.month = date.month;
  time.day = date.day;
  time.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  time.second = static_cast<int>(rest % 60);
  rest /= 60;
  time.minute = static_cast<int>(rest % 60);
  time.hour = static_cast<int>(rest / 60);
  return time;
}

int DayOfWeek(const platform::LocalTime& time) {
  // 1970-01-01 was a Thursday.
  const std::int64_t days = DaysFromCivil(time.year, time.month, time.day);
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

double ComDateOf(const platform::LocalTime& time) {
  return values::DateRealOf(
      {DaysFromCivil(time.year, time.month, time.day) - DaysFromCivil(1899, 12, 30),
       ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 + time.millisecond});
}

}  // namespace vesk::builtins
