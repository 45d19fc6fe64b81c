#include "builtins/builtin_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/unit/builtins/fake_builtin_context.h"

namespace vesk::builtins {
namespace {

using testing::Utf8;

TEST(BuiltinTableTest, HoldsEveryNameOnceInItsFixedPlace) {
  const auto table = BuiltinTable();
  ASSERT_EQ(table.size(), 118u);
  std::set<std::u16string_view> names;
  for (const BuiltinSpec& spec : table)
    EXPECT_TRUE(names.insert(spec.name).second) << Utf8(spec.name);

  struct Row {
    int number;
    std::u16string_view name;
    int minArguments;
    BuiltinOwner owner;
  };
  const Row rows[] = {
      {0, u"INT", 1, BuiltinOwner::kValues},
      {12, u"GETID", 1, BuiltinOwner::kWindowIds},
      {16, u"SLEEP", 0, BuiltinOwner::kValues},
      {28, u"COPY", 3, BuiltinOwner::kValues},
      {43, u"SETCLEAR", 2, BuiltinOwner::kVariables},
      {49, u"SLCTBOX", 3, BuiltinOwner::kDialogs},
      {72, u"SPEAK", 0, BuiltinOwner::kSpeech},
      {88, u"CEIL", 1, BuiltinOwner::kValues},
      {92, u"DROPFILE", 3, BuiltinOwner::kProcesses},
      {104, u"XLSETDATA", 2, BuiltinOwner::kOfficeApps},
      {111, u"WRITEINI", 3, BuiltinOwner::kFiles},
      {115, u"EVAL", 1, BuiltinOwner::kValues},
      {117, u"CHRB", 1, BuiltinOwner::kValues},
  };
  for (const Row& row : rows) {
    const BuiltinSpec& spec = BuiltinSpecOf(row.number);
    EXPECT_EQ(spec.name, row.name) << row.number;
    EXPECT_EQ(spec.minArguments, row.minArguments) << Utf8(row.name);
    EXPECT_EQ(spec.owner, row.owner) << Utf8(row.name);
  }
  EXPECT_THROW(BuiltinSpecOf(118), std::out_of_range);
  EXPECT_THROW(BuiltinSpecOf(-1), std::out_of_range);
}

TEST(BuiltinTableTest, MathGroupIsZeroToElevenAndEightyEightToNinetyOne) {
  for (int number = 0; number < kBuiltinCount; ++number) {
    const bool math = number <= 11 || (number >= 88 && number <= 91);
    EXPECT_EQ(BuiltinSpecOf(number).handling == ArgumentHandling::kMath, math) << number;
  }
}

TEST(BuiltinTableTest, WindowsInputAndFilesBelongToTheMainThread) {
  const std::set<std::u16string_view> mainThread = {
      u"MSGBOX",
      u"INPUT",
      u"FUKIDASI",
      u"SLCTBOX",
      u"POPUPMENU",
      u"BTN",
      u"KBD",
      u"LOCKHARD",
      u"CLKITEM",
      u"CHKBTN",
      u"CHKIMG",
      u"POSACC",
      u"DROPFILE",
      u"SOUND",
      u"FOPEN",
      u"FCLOSE",
      u"FGET",
      u"FPUT",
      u"FDELLINE",
      u"CREATEFORM",
      u"GETFORMDATA",
      u"SETFORMDATA",
      // The log window and the stop form are windows of the main thread too.
      u"LOGPRINT",
      u"STOPFORM",
  };
  for (const BuiltinSpec& spec : BuiltinTable())
    EXPECT_EQ(spec.mainThread, mainThread.contains(spec.name)) << Utf8(spec.name);
}

// Only these take the time since the previous built-in call off their waits; the dispatcher
// measures it for them alone.
TEST(BuiltinTableTest, MouseAndActivationWaitLessTheIdleTime) {
  const std::set<std::u16string_view> waiting = {u"MMV", u"BTN", u"ACW"};
  for (const BuiltinSpec& spec : BuiltinTable())
    EXPECT_EQ(spec.waitsLessIdle, waiting.contains(spec.name)) << Utf8(spec.name);
}

TEST(BuiltinTableTest, ArgumentPositionsAsListed) {
  struct Case {
    std::u16string_view name;
    std::set<int> textOnly;    // among positions 1 to 6, and 34
    std::set<int> nonNumeric;  // among positions 1 to 6, and 34
    std::set<int> emptyText;
  };
  const Case cases[] = {
      {u"GETID", {}, {1, 2, 3, 4, 5, 6, 34}, {}},
      {u"MSGBOX", {}, {1, 3, 4, 5, 6, 34}, {}},
      {u"CLKITEM", {}, {2}, {3}},
      {u"LENGTH", {1}, {1}, {}},
      {u"SLCTBOX", {3, 4, 5, 6, 34}, {3, 4, 5, 6, 34}, {}},
      {u"TOKEN", {2}, {1, 2}, {}},
      {u"RECOSTATE", {2, 3, 4, 5, 6, 34}, {2, 3, 4, 5, 6, 34}, {}},
      {u"DROPFILE", {3, 4, 5, 6, 34}, {2, 3, 4, 5, 6, 34}, {}},
      {u"XLSETDATA", {2}, {1, 2, 3, 4, 5, 6, 34}, {}},
      {u"CHR", {}, {}, {}},
      {u"VARTYPE", {}, {1}, {}},
      {u"BETWEENSTR", {}, {1, 2, 3}, {}},
      {u"GETTIME", {}, {2}, {}},  // the date text
  };
  for (const Case& c : cases) {
    const BuiltinSpec& spec = BuiltinSpecOf(*FindBuiltin(c.name));
    for (const int position : {1, 2, 3, 4, 5, 6, 34}) {
      EXPECT_EQ(spec.textOnly.Contains(position), c.textOnly.contains(position))
          << Utf8(c.name) << " text-only " << position;
      EXPECT_EQ(spec.nonNumeric.Contains(position), c.nonNumeric.contains(position))
          << Utf8(c.name) << " non-numeric " << position;
      EXPECT_EQ(spec.emptyText.Contains(position), c.emptyText.contains(position))
          << Utf8(c.name) << " empty text " << position;
    }
  }
}

TEST(BuiltinTableTest, FindsNamesIgnoringCaseAndTheGlobalPrefix) {
  struct Case {
    std::u16string_view name;
    std::optional<int> number;
  };
  const Case cases[] = {
      {u"TRIM", 51},
      {u"trim", 51},
      {u"Trim", 51},
      {u"GLOBAL.TRIM", 51},
      {u"GLOBAL.trim", 51},
      {u"global.TRIM", std::nullopt},
      {u"INT", 0},
      {u"CHRB", 117},
      {u"TRIMX", std::nullopt},
      {u"", std::nullopt},
      {u"GLOBAL.", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindBuiltin(c.name), c.number) << Utf8(c.name);
}

TEST(BuiltinTableTest, PositionListsReadAsWritten) {
  static_assert(Positions("").Empty());
  static_assert(Positions("1,3").Contains(1) && !Positions("1,3").Contains(2));
  static_assert(Positions("2,4..").Contains(4) && Positions("2,4..").Contains(34));
  static_assert(!Positions("2,4..").Contains(3) && !Positions("2,4..").Contains(0));
  SUCCEED();
}

}  // namespace
}  // namespace vesk::builtins
