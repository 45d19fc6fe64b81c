// The time built-ins: GETTIME and SLEEP.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "builtins/calendar.h"
#include "builtins/routine_support.h"
#include "builtins/value_builtins.h"
#include "values/bilingual.h"

namespace vesk::builtins {
namespace {

using support::Concat;
using values::ScriptValue;

// -------------------------------------------------------------------------------------
// GETTIME

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// Beyond this many days every stamp leaves the calendar's years 1 to 9999.
constexpr double kMaxDays = 3'700'000;

std::u16string WrongDate(std::u16string_view text) {
  return Concat({u"It is wrong date:", text});
}

// Digit pairs of a date text at [at, at + count); nullopt when they are not all digits.
std::optional<int> NumberAt(std::u16string_view digits, std::size_t at, std::size_t count) {
  int n = 0;
  for (const char16_t c : digits.substr(at, count)) {
    if (c < u'0' || c > u'9')
      return std::nullopt;
    n = n * 10 + (c - u'0');
  }
  return n;
}

// The time a date text names: "2000/01/02 00:00:01", "20000102000001" or a date alone.
// nullopt when the text does not form a valid date.
std::optional<platform::LocalTime> ParseDateText(std::u16string_view text) {
  std::u16string digits;
  for (const char16_t c : text) {
    if (c != u'/' && c != u':' && c != u' ')
      digits.push_back(c);
  }
  platform::LocalTime time;
  const auto year = NumberAt(digits, 0, 4);
  const auto month = NumberAt(digits, 4, 2);
  const auto day = NumberAt(digits, 6, 2);
  if (!year || !month || !day || !IsValidDate(*year, *month, *day))
    return std::nullopt;
  time.year = *year;
  time.month = *month;
  time.day = *day;
  if (digits.size() >= 14) {
    const auto hour = NumberAt(digits, 8, 2);
    const auto minute = NumberAt(digits, 10, 2);
    const auto second = NumberAt(digits, 12, 2);
    if (!hour || !minute || !second || !IsValidTime(*hour, *minute, *second))
      return std::nullopt;
    time.hour = *hour;
    time.minute = *minute;
    time.second = *second;
  }
  return time;
}

bool HasDateDigits(std::u16string_view text) {
  std::size_t count = 0;
  for (const char16_t c : text) {
    if (c != u'/' && c != u':' && c != u' ')
      ++count;
  }
  return count >= 8;
}

// The stamp moved by a number of days; nullopt when it leaves the calendar.
std::optional<platform::LocalTime> AddDays(const platform::LocalTime& time, double days) {
  if (!(std::fabs(days) <= kMaxDays))
    return std::nullopt;
  const auto offset = static_cast<std::int64_t>(std::llround(days * kMillisecondsPerDay));
  return LocalTimeOf(MillisecondsOf(time) + offset);
}

void GetTime(BuiltinCall& call) {
  BuiltinContext& context = call.context;
  const double days = call.args.Real(1);
  const std::u16string_view dateText = call.args.Text(2);
  const platform::LocalTime now = context.Clock().Now();

  platform::LocalTime base = now;
  if (HasDateDigits(dateText)) {
    if (const std::optional<platform::LocalTime> date = ParseDateText(dateText))
      base = *date;
    else
      context.ReportError(WrongDate(dateText));
  }
  std::optional<platform::LocalTime> stamp = AddDays(base, days);
  if (!stamp) {
    context.ReportError(WrongDate(call.args.Text(1)));
    stamp = base;
  }
  context.SetTimeStamp(*stamp);

  const std::int64_t wholeDays =
      DaysFromCivil(stamp->year, stamp->month, stamp->day) - DaysFromCivil(2000, 1, 1);
  const std::int64_t seconds =
      wholeDays * 86400 + stamp->hour * 3600LL + stamp->minute * 60LL + stamp->second;
  call.result = ScriptValue::Real(static_cast<double>(seconds));
}

// -------------------------------------------------------------------------------------
// SLEEP

constexpr int kSliceMilliseconds = 50;
// The longest wait SLEEP takes: about 24 days, far beyond any script's need.
constexpr double kMaxSleepMilliseconds = 2'000'000'000;

void Sleep(BuiltinCall& call) {
  BuiltinContext& context = call.context;
  if (call.args.count > 1)
    throw BuiltinError(Bilingual(u"SLEEP: 引数の数が多すぎます", u"SLEEP: Too many argument"));
  const double seconds = call.args.Real(1);
  if (seconds == 0) {
    context.PumpMessages();
    return;
  }
  const double requested = std::trunc(seconds * 1000);
  if (requested < 0) {
    throw BuiltinError(
        Bilingual(u"SLEEP: 待ち時間が負の値です", u"SLEEP: The wait time is negative"));
  }
  const auto total = static_cast<std::int64_t>(std::fmin(requested, kMaxSleepMilliseconds));

  platform::Clock& clock = context.Clock();
  const std::uint64_t start = clock.TickMilliseconds();
  context.Wait(static_cast<int>(total % 100));
  const std::int64_t slices = total / 100 * 2;
  std::uint64_t pausedFor = 0;
  for (std::int64_t counted = 0; counted < slices;) {
    if (context.Stopping())
      return;
    const std::uint64_t sliceStart = clock.TickMilliseconds();
    context.Wait(kSliceMilliseconds);
    context.PumpMessages();
    if (context.Paused()) {
      // Time spent paused does not count.
      pausedFor += clock.TickMilliseconds() - sliceStart;
      continue;
    }
    ++counted;
    const std::uint64_t elapsed = clock.TickMilliseconds() - start - pausedFor;
    if (elapsed > static_cast<std::uint64_t>(total))
      break;
  }
  context.PumpMessages();
}

}  // namespace

void RegisterTimeBuiltins(BuiltinRegistry& registry) {
  registry.RegisterBuiltin(u"GETTIME", GetTime);
  registry.RegisterBuiltin(u"SLEEP", Sleep);
}

}  // namespace vesk::builtins
