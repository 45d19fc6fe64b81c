#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "builtins/calendar.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "values/date_real.h"

namespace vesk::builtins {
namespace {

using testing::Describe;
using testing::Utf8;

platform::LocalTime Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0) {
  return {year, month, day, hour, minute, second, millisecond};
}

bool Same(const platform::LocalTime& a, const platform::LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

std::string Show(const platform::LocalTime& t) {
  char text[40];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

class GetTimeTest : public ::testing::Test {
 protected:
  // Thursday, 2024-02-29 13:45:30.250.
  GetTimeTest() { harness_.context.clock.now = Time(2024, 2, 29, 13, 45, 30, 250); }

  testing::BuiltinHarness harness_;
};

TEST_F(GetTimeTest, SecondsSince2000AndTheStamp) {
  struct Case {
    std::u16string_view call;
    std::string seconds;
    platform::LocalTime stamp;
  };
  const Case cases[] = {
      {u"GETTIME(0, \"2000/01/02 00:00:01\")", "5:86401", Time(2000, 1, 2, 0, 0, 1)},
      {u"GETTIME(0, \"20000102000001\")", "5:86401", Time(2000, 1, 2, 0, 0, 1)},
      {u"GETTIME(1, \"2000/01/01\")", "5:86400", Time(2000, 1, 2)},
      {u"GETTIME(0.5, \"2000/01/01\")", "5:43200", Time(2000, 1, 1, 12)},
      {u"GETTIME(-1, \"2000/01/01\")", "5:-86400", Time(1999, 12, 31)},
      {u"GETTIME(0, \"1999/12/31 12:00:00\")", "5:-43200", Time(1999, 12, 31, 12)},
      {u"GETTIME(0, \"2000/02/29 23:59:59\")", "5:5183999", Time(2000, 2, 29, 23, 59, 59)},
      {u"GETTIME(0, \"2000\")", "5:762529530", Time(2024, 2, 29, 13, 45, 30, 250)},
      // 8825 days from 2000-01-01 to 2024-02-29, then 13:45:30.
      {u"GETTIME()", "5:762529530", Time(2024, 2, 29, 13, 45, 30, 250)},
      {u"GETTIME(1)", "5:762615930", Time(2024, 3, 1, 13, 45, 30, 250)},
      {u"GETTIME(-365)", "5:730993530", Time(2023, 3, 1, 13, 45, 30, 250)},
  };
  for (const Case& c : cases) {
    harness_.context.timeStamp.reset();
    EXPECT_EQ(Describe(harness_.Run(c.call)), c.seconds) << Utf8(c.call);
    ASSERT_TRUE(harness_.context.timeStamp) << Utf8(c.call);
    EXPECT_TRUE(Same(*harness_.context.timeStamp, c.stamp))
        << Utf8(c.call) << ": " << Show(*harness_.context.timeStamp);
  }
  EXPECT_TRUE(harness_.context.errors.empty());
}

TEST_F(GetTimeTest, AWrongDateIsReportedAndTheStampStaysNowPlusDays) {
  const std::u16string_view dates[] = {u"2001/02/29",          u"2000/13/01",
                                       u"2000/00/10",          u"abcd1234",
                                       u"2000/01/02 25:00:00", u"2000/01/02 10:60:00"};
  for (const std::u16string_view date : dates) {
    harness_.context.errors.clear();
    const std::u16string call = u"GETTIME(1, \"" + std::u16string(date) + u"\")";
    EXPECT_EQ(Describe(harness_.Run(call)), "5:762615930") << Utf8(date);
    EXPECT_EQ(harness_.context.errors,
              (std::vector<std::u16string>{u"It is wrong date:" + std::u16string(date)}));
    EXPECT_TRUE(Same(*harness_.context.timeStamp, Time(2024, 3, 1, 13, 45, 30, 250)));
  }
}

TEST_F(GetTimeTest, DaysBeyondTheCalendarAreAWrongDate) {
  EXPECT_EQ(Describe(harness_.Run(u"GETTIME(1E+9)")), "5:762529530");
  EXPECT_EQ(harness_.context.errors, (std::vector<std::u16string>{u"It is wrong date:1000000000"}));
}

TEST(CalendarTest, DaysWeekdaysAndComDates) {
  struct Case {
    platform::LocalTime time;
    int dayOfWeek;
    double comDate;
  };
  const Case cases[] = {
      {Time(1899, 12, 30), 6, 0},        {Time(1899, 12, 30, 6), 6, 0.25},
      {Time(1899, 12, 29, 6), 5, -1.25}, {Time(1970, 1, 1), 4, 25569},
      {Time(2000, 1, 1), 6, 36526},      {Time(2000, 1, 1, 18), 6, 36526.75},
      {Time(2024, 2, 29), 4, 45351},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayOfWeek(c.time), c.dayOfWeek) << Show(c.time);
    EXPECT_DOUBLE_EQ(ComDateOf(c.time), c.comDate) << Show(c.time);
  }
}

TEST(CalendarTest, DateRealsSplitBackIntoTheDayAndTimeTheyWereMadeOf) {
  const std::int64_t dayZero = MillisecondsOf(Time(1899, 12, 30));
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> pick(MillisecondsOf(Time(1700, 1, 1)),
                                                   MillisecondsOf(Time(2100, 1, 1)));
  for (int i = 0; i < 5000; ++i) {
    const std::int64_t milliseconds = pick(random);
    const platform::LocalTime time = *LocalTimeOf(milliseconds);
    const std::optional<values::DateRealParts> parts = values::SplitDateReal(ComDateOf(time));
    ASSERT_TRUE(parts) << Show(time);
    EXPECT_EQ(parts->days * values::kMillisecondsPerDay + parts->millisecondOfDay,
              milliseconds - dayZero)
        << Show(time);
  }
}

TEST(CalendarTest, MillisecondsRoundTripAcrossTheWholeCalendar) {
  const platform::LocalTime times[] = {
      Time(1, 1, 1),
      Time(1600, 2, 29, 1, 2, 3, 4),
      Time(1900, 2, 28, 23, 59, 59, 999),
      Time(1969, 12, 31, 23),
      Time(2000, 2, 29),
      Time(2100, 3, 1, 12),
      Time(9999, 12, 31, 23, 59, 59, 999),
  };
  for (const platform::LocalTime& time : times) {
    const std::optional<platform::LocalTime> back = LocalTimeOf(MillisecondsOf(time));
    ASSERT_TRUE(back) << Show(time);
    EXPECT_TRUE(Same(*back, time)) << Show(time) << " came back as " << Show(*back);
  }
  EXPECT_FALSE(LocalTimeOf(MillisecondsOf(Time(1, 1, 1)) - 1));
  EXPECT_FALSE(LocalTimeOf(MillisecondsOf(Time(9999, 12, 31, 23, 59, 59, 999)) + 1));
  EXPECT_EQ(MillisecondsOf(Time(1970, 1, 2)), 86'400'000);
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
}

class SleepTest : public ::testing::Test {
 protected:
  testing::BuiltinHarness harness_;
  testing::FakeBuiltinContext& context_ = harness_.context;
};

TEST_F(SleepTest, WaitsInSlicesAndPumpsMessages) {
  struct Case {
    std::u16string_view call;
    std::vector<int> waits;
    int pumps;
  };
  const std::vector<int> twentySlices(20, 50);
  std::vector<int> oneSecond{0};
  oneSecond.insert(oneSecond.end(), twentySlices.begin(), twentySlices.end());
  const Case cases[] = {
      {u"SLEEP()", {}, 1},        {u"SLEEP(0)", {}, 1},
      {u"SLEEP(0.0001)", {0}, 1}, {u"SLEEP(0.25)", {50, 50, 50, 50, 50}, 5},
      {u"SLEEP(0.05)", {50}, 1},  {u"SLEEP(1)", oneSecond, 21},
  };
  for (const Case& c : cases) {
    context_.waits.clear();
    context_.pumps = 0;
    EXPECT_EQ(Describe(harness_.Run(c.call)), "256:") << Utf8(c.call);
    EXPECT_EQ(context_.waits, c.waits) << Utf8(c.call);
    EXPECT_EQ(context_.pumps, c.pumps) << Utf8(c.call);
  }
  EXPECT_TRUE(context_.errors.empty());
}

TEST_F(SleepTest, AStopEndsTheWait) {
  context_.stopWhen = [this] { return context_.pumps >= 3; };
  harness_.Run(u"SLEEP(10)");
  EXPECT_EQ(context_.clock.SleptMilliseconds(), 150);
  EXPECT_EQ(context_.pumps, 3);
}

TEST_F(SleepTest, PausedTimeDoesNotCount) {
  int asked = 0;
  context_.pausedWhen = [&asked] { return ++asked <= 4; };
  harness_.Run(u"SLEEP(1)");
  EXPECT_EQ(context_.clock.SleptMilliseconds(), 1200);
}

TEST_F(SleepTest, TooManyArgumentsOrANegativeTime) {
  struct Case {
    std::u16string_view call;
    std::u16string_view english;
    std::u16string_view japanese;
  };
  const Case cases[] = {
      {u"SLEEP(1, 2)", u"SLEEP: Too many argument", u"SLEEP: 引数の数が多すぎます"},
      {u"SLEEP(-1)", u"SLEEP: The wait time is negative", u"SLEEP: 待ち時間が負の値です"},
  };
  for (const Case& c : cases) {
    for (const Language language : {Language::English, Language::Japanese}) {
      const testing::ScopedLanguage scoped(language);
      context_.errors.clear();
      harness_.Run(c.call);
      EXPECT_EQ(context_.errors, (std::vector<std::u16string>{std::u16string(
                                     language == Language::English ? c.english : c.japanese)}));
    }
  }
  EXPECT_EQ(context_.clock.SleepCalls(), 0);
}

}  // namespace
}  // namespace vesk::builtins
