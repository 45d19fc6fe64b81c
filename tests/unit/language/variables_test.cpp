#include "language/variables.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "language/declarations.h"
#include "tests/unit/language/eval_fixture.h"
#include "values/unicode.h"

namespace vesk::values::testing {
namespace {

using Messages = std::vector<std::u16string>;

class Variables : public EvalTest {
 protected:
  bool Dim(std::u16string_view items, EvalFrame* frame = nullptr) {
    return DeclareVariables(evaluator, items, DeclarationKind::kDim, frame ? *frame : Global());
  }
  bool Public(std::u16string_view items) {
    return DeclareVariables(evaluator, items, DeclarationKind::kPublic, Global());
  }

  // The text of a read, or the errors it reported.
  std::u16string Read(std::u16string_view name, EvalFrame* frame = nullptr) {
    host.errors.clear();
    const EvalResult result = Run(name, frame);
    if (result.error)
      return u"error: " + (host.errors.empty() ? std::u16string(u"(silent)") : host.errors[0]);
    return TextOf(result.value);
  }

  // The error of one statement-like action, or "" when it succeeded without one.
  template <class Action>
  std::u16string ErrorOf(Action action) {
    host.errors.clear();
    const bool ok = action();
    EXPECT_EQ(ok, host.errors.empty());
    return host.errors.empty() ? u"" : host.errors[0];
  }
};

TEST_F(Variables, ArrayBoundsAndLayout) {
  ASSERT_TRUE(Dim(u"A[2], E[-1], G[1][2] = 1, 2, 3, 4, 5, 6"));
  ASSERT_TRUE(Dim(u"B[] = 5, 6, 7"));
  struct Case {
    std::u16string_view name;
    std::u16string_view text;
  } const cases[] = {
      {u"A[0]", u""},
      {u"A[2]", u""},
      {u"A[3]", u"error: It exceeded arrangement: A"},
      {u"A[-1]", u"error: It exceeded arrangement: A"},
      {u"A", u"error: It is an array: A"},
      {u"A[1][1]", u"error: Dimension isn't suitable: A"},
      {u"A[\"x\"]", u"error: GetAtai:'x' is not a valid integer value"},
      {u"G[0][0]", u"1"},
      {u"G[0][2]", u"3"},
      {u"G[1][0]", u"4"},
      {u"G[1, 0]", u"4"},
      {u"G[1.9][0.5]", u"4"},
      {u"G[1][3]", u"error: It exceeded arrangement: G"},
      {u"G[2][0]", u"error: It exceeded arrangement: G"},
      {u"B[2]", u"7"},
      {u"B[3]", u"error: It exceeded arrangement: B"},
      {u"E[0]", u"error: It exceeded arrangement: E"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(Read(c.name)), Utf16ToUtf8(c.text)) << Utf16ToUtf8(c.name);

  const auto upper = [&](std::u16string_view text) {
    return store.UpperBound(Global(), text).value_or(-99);
  };
  EXPECT_EQ(upper(u"B"), 2);
  EXPECT_EQ(upper(u"G"), 1);
  EXPECT_EQ(upper(u"G[0]"), 2);
  EXPECT_EQ(upper(u"E"), -1);
}

TEST_F(Variables, WritesFollowTheReadRules) {
  ASSERT_TRUE(Dim(u"A[1][1]"));
  Set(u"A[1][0]", ScriptValue::Real(9));
  EXPECT_EQ(Read(u"A[1, 0]"), u"9");
  EXPECT_EQ(ErrorOf([&] { return evaluator.Assign(u"A[2][0]", ScriptValue::Real(1), Global()); }),
            u"It exceeded arrangement: A");
  EXPECT_EQ(ErrorOf([&] { return Dim(u"C[1] = 1, 2, 3"); }), u"It exceeded arrangement");
  EXPECT_EQ(ErrorOf([&] { return evaluator.Assign(u"NEW[1]", ScriptValue::Real(1), Global()); }),
            u"It isn't defined: NEW");

  // A scalar holding an array value is indexed as the value, with the value's bounds.
  Set(u"V", Run(u"GRID()").value);
  Set(u"V[1][2]", ScriptValue::String(u"x"));
  EXPECT_EQ(Read(u"V[1][2]"), u"x");
  EXPECT_EQ(Read(u"V[1]"), u"error: Dimension isn't suitable: V");
  EXPECT_EQ(Read(u"V[2][0]"), u"error: It exceeded arrangement: V");
  EXPECT_EQ(Read(u"GRID()[1][2]"), u"12") << "the function's array is a copy";
}

TEST_F(Variables, ParamStrReadsEmptyBeyondItsEnd) {
  store.DeclareVariable(Global(), u"PARAM_STR", {1});
  Set(u"PARAM_STR[0]", ScriptValue::String(u"first"));
  EXPECT_EQ(Read(u"PARAM_STR[0]"), u"first");
  EXPECT_EQ(Read(u"PARAM_STR[99]"), u"");
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(Variables, FrameScopes) {
  Set(u"G", ScriptValue::Real(1));
  EvalFrame function;
  EXPECT_EQ(Read(u"G", &function), u"1");
  // Assigning a global from a function writes the global.
  Set(u"G", ScriptValue::Real(2), &function);
  EXPECT_EQ(Read(u"G"), u"2");
  // An undeclared name becomes a local of the frame.
  Set(u"L", ScriptValue::Real(3), &function);
  EXPECT_EQ(Read(u"L", &function), u"3");
  EXPECT_EQ(Read(u"L"), u"error: It isn't defined: L");
  // A local declared later hides the global, even after the global was found before.
  ASSERT_TRUE(Dim(u"G = 10", &function));
  EXPECT_EQ(Read(u"G", &function), u"10");
  EXPECT_EQ(Read(u"G"), u"2");
  // Names ignore case.
  EXPECT_EQ(Read(u"g", &function), u"10");
}

TEST_F(Variables, ModuleQualification) {
  store.AddModuleName(u"M");
  ASSERT_TRUE(DeclareVariables(evaluator, u"X = 1", DeclarationKind::kPublic, Global(), u"M"));
  ASSERT_TRUE(Public(u"X = 2, Y = 3"));
  EvalFrame inModule;
  inModule.moduleName = u"M";
  EXPECT_EQ(Read(u"X", &inModule), u"1");
  EXPECT_EQ(Read(u"Y", &inModule), u"3");
  EXPECT_EQ(Read(u"GLOBAL.X", &inModule), u"2");
  EXPECT_EQ(Read(u"X"), u"2");
  EXPECT_EQ(Read(u"M.X"), u"1");
  Set(u"X", ScriptValue::Real(5), &inModule);
  EXPECT_EQ(Read(u"M.X"), u"5");
  EXPECT_EQ(Read(u"X"), u"2");
}

TEST_F(Variables, LookupOrderAfterVariables) {
  store.DefineTextConstant(u"TXT", u"text value");
  ASSERT_TRUE(DeclareConstant(evaluator, u"LIMIT = 10 * 2"));
  Global().tryMessage = u"caught";
  Global().imageX = 12;
  Global().imageY = -3;
  store.Specials().Register(u"G_TEST_NAME",
                            [](const EvalFrame&) { return ScriptValue::Integer(77); });
  struct Case {
    std::u16string_view name;
    std::u16string_view text;
    int kind;
  } const cases[] = {
      {u"TRUE", u"1", 2},
      {u"FALSE", u"0", 2},
      {u"VK_A", u"65", 5},
      {u"HASH_REMOVEALL", u"901", 5},
      {u"EMPTYPARAM", u"__EMPTYPARAM__", 8},
      {u"NULL", u"", 1},
      {u"NOTHING", u"0", 9},
      {u"EMPTY", u"", 0},
      {u"TRY_ERRMSG", u"caught", 8},
      {u"G_IMG_X", u"12", 3},
      {u"G_IMG_Y", u"-3", 3},
      {u"G_TEST_NAME", u"77", 3},
      {u"TXT", u"text value", 8},
      {u"LIMIT", u"20", 5},
  };
  for (const Case& c : cases) {
    const EvalResult result = Run(c.name);
    ASSERT_FALSE(result.error) << Utf16ToUtf8(c.name) << Errors();
    EXPECT_EQ(TextOf(result.value), c.text) << Utf16ToUtf8(c.name);
    EXPECT_EQ(result.value.KindCode(), c.kind) << Utf16ToUtf8(c.name);
  }
  EXPECT_EQ(Read(u"NO_SUCH_NAME"), u"error: It isn't defined: NO_SUCH_NAME");
  host.japanese = true;
  EXPECT_EQ(Read(u"NO_SUCH_NAME"), u"error: 変数: NO_SUCH_NAME が定義されていません");
}

TEST_F(Variables, TimeNamesComeFromTheFrameTimeStamp) {
  // 2024-03-05 (a Tuesday) 14:07:09.042
  Global().timeStamp.dateTime = 45356 + (14 * 3600 + 7 * 60 + 9) / 86400.0;
  Global().timeStamp.milliseconds = 42;
  struct Case {
    std::u16string_view name;
    std::u16string_view text;
    int kind;
  } const cases[] = {
      {u"G_TIME_YY", u"2024", 18}, {u"G_TIME_MM", u"3", 18},  {u"G_TIME_DD", u"5", 18},
      {u"G_TIME_HH", u"14", 18},   {u"G_TIME_NN", u"7", 18},  {u"G_TIME_SS", u"9", 18},
      {u"G_TIME_ZZ", u"42", 18},   {u"G_TIME_WW", u"2", 3},   {u"G_TIME_YY4", u"2024", 8},
      {u"G_TIME_YY2", u"24", 8},   {u"G_TIME_MM2", u"03", 8}, {u"G_TIME_DD2", u"05", 8},
      {u"G_TIME_HH2", u"14", 8},   {u"G_TIME_NN2", u"07", 8}, {u"G_TIME_SS2", u"09", 8},
      {u"G_TIME_ZZ2", u"042", 8},
  };
  for (const Case& c : cases) {
    const ScriptValue value = Get(c.name);
    EXPECT_EQ(TextOf(value), c.text) << Utf16ToUtf8(c.name);
    EXPECT_EQ(value.KindCode(), c.kind) << Utf16ToUtf8(c.name);
  }
}

// Days from 1899-12-30 counted a day at a time, and the weekday by Sakamoto's rule: worked
// out apart from the program's calendar.
long long DaysFromDayZero(int year, int month, int day) {
  const auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const auto dayOfYear = [&](int y, int m, int d) {
    int n = d;
    for (int i = 1; i < m; ++i)
      n += lengths[i - 1] + (i == 2 && leap(y) ? 1 : 0);
    return n;
  };
  long long days = dayOfYear(year, month, day) - dayOfYear(1899, 12, 30);
  for (int y = 1899; y < year; ++y)
    days += leap(y) ? 366 : 365;
  for (int y = year; y < 1899; ++y)
    days -= leap(y) ? 366 : 365;
  return days;
}

int Weekday(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y = month < 3 ? year - 1 : year;
  return (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7;
}

TEST_F(Variables, TimeNamesReadDaysBeforeDayZeroWithTheirTimeOfDay) {
  struct Case {
    int year, month, day, hour, minute, second;
  } const cases[] = {
      {1899, 12, 29, 6, 0, 0}, {1899, 12, 29, 18, 0, 0},   {1899, 12, 28, 0, 0, 1},
      {1899, 12, 30, 6, 0, 0}, {1899, 12, 30, 0, 0, 0},    {1899, 12, 31, 23, 59, 59},
      {1899, 12, 29, 0, 0, 0}, {1899, 12, 29, 23, 59, 59}, {1800, 2, 28, 23, 59, 59},
      {1600, 3, 1, 0, 0, 1},   {1600, 2, 29, 12, 30, 0},   {1000, 1, 1, 7, 8, 9},
      {1970, 1, 1, 12, 0, 0},
  };
  for (const Case& c : cases) {
    const long long days = DaysFromDayZero(c.year, c.month, c.day);
    const double fraction = (c.hour * 3600 + c.minute * 60 + c.second) / 86400.0;
    // Before day 0 the fraction still counts the time of day forward: days - fraction.
    Global().timeStamp.dateTime = days >= 0 ? days + fraction : days - fraction;
    const std::string when = std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                             std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                             std::to_string(c.minute) + ":" + std::to_string(c.second);
    const std::u16string expected[][2] = {
        {u"G_TIME_YY", Utf8ToUtf16(std::to_string(c.year))},
        {u"G_TIME_MM", Utf8ToUtf16(std::to_string(c.month))},
        {u"G_TIME_DD", Utf8ToUtf16(std::to_string(c.day))},
        {u"G_TIME_HH", Utf8ToUtf16(std::to_string(c.hour))},
        {u"G_TIME_NN", Utf8ToUtf16(std::to_string(c.minute))},
        {u"G_TIME_SS", Utf8ToUtf16(std::to_string(c.second))},
        {u"G_TIME_WW", Utf8ToUtf16(std::to_string(Weekday(c.year, c.month, c.day)))},
    };
    for (const auto& [name, text] : expected)
      EXPECT_EQ(TextOf(Get(name)), text) << when << " " << Utf16ToUtf8(name);
  }
}

TEST_F(Variables, DeclarationErrors) {
  store.DefineTextConstant(u"TXT", u"t");
  ASSERT_TRUE(DeclareConstant(evaluator, u"K = 1"));
  Global().hashTables.Declare(u"H", 0);
  struct Case {
    std::u16string_view items;
    std::u16string_view error;
  } const cases[] = {
      {u"TRUE", u"It has already been defined: TRUE"},
      {u"G_TIME_YY", u"It has already been defined: G_TIME_YY"},
      {u"VK_A", u"It has already been defined: VK_A"},
      {u"K", u"It has already been defined: K"},
      {u"TXT", u"It has already been defined: TXT"},
      {u"H", u"It has already been defined: H"},
      {u"A[][]", u"SyntaxError-5"},
      {u"A+B", u"SyntaxError-6"},
      {u"A[1", u"SyntaxError-6"},
      {u"X = 1 = 2", u"SyntaxError-7"},
      {u"OK1, TRUE", u"It has already been defined: TRUE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { return Dim(c.items); }), c.error) << Utf16ToUtf8(c.items);
  EXPECT_EQ(Read(u"OK1"), u"") << "items before the error are declared";

  host.japanese = true;
  EXPECT_EQ(ErrorOf([&] { return Dim(u"TRUE"); }), u"TRUE は予約語です");
  EXPECT_EQ(ErrorOf([&] { return Dim(u"K"); }), u"変数: K は既に定義されています");
}

TEST_F(Variables, PublicRedeclaration) {
  ASSERT_TRUE(Public(u"P[2]"));
  EXPECT_EQ(ErrorOf([&] { return Public(u"P[5]"); }), u"");
  EXPECT_EQ(store.UpperBound(Global(), u"P"), 5);
  EXPECT_EQ(ErrorOf([&] { return Public(u"P[1][1]"); }), u"It has already been defined: P");
  RunRules rules;
  rules.optPublic = true;
  store.SetRules(rules);
  host.japanese = true;
  EXPECT_EQ(ErrorOf([&] { return Public(u"P[2]"); }), u"グローバル変数: P は既に定義されています");
  rules.optPublic = false;
  store.SetRules(rules);
  EXPECT_EQ(ErrorOf([&] { return Public(u"P"); }),
            u"グローバル変数: P は既に定義されています(次元数が違う)");
}

TEST_F(Variables, RedeclaringKeepsValuesByOffset) {
  ASSERT_TRUE(Dim(u"A[1] = 1, 2"));
  ASSERT_TRUE(Dim(u"A[3]"));
  EXPECT_EQ(Read(u"A[1]"), u"2");
  EXPECT_EQ(Read(u"A[3]"), u"") << "the storage grows with the bounds";
}

TEST_F(Variables, Constants) {
  struct Case {
    std::u16string_view text;
    std::u16string_view error;
  } const cases[] = {
      {u"C1 = 1", u""},
      {u"C1 = 1", u""},
      {u"C1 = 2", u"It is multiplex definition: C1"},
      {u"C1 = \"1\"", u"It is multiplex definition: C1"},
      {u"C2 = 1, 2", u"SyntaxError-1"},
      {u"C2 = A[1]", u"SyntaxError-1"},
      {u"C2", u"SyntaxError-1"},
      {u"C2 = \"a,b[\"", u""},
      {u"C 3 = 1", u"SyntaxError-2"},
      {u"NULL = 1", u"It has already been defined: NULL"},
      {u"GV = 1", u"It has already been defined: GV"},
  };
  Set(u"GV", ScriptValue::Real(0));
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { return DeclareConstant(evaluator, c.text); }), c.error)
        << Utf16ToUtf8(c.text);
  EXPECT_EQ(Read(u"C2"), u"a,b[");
  host.japanese = true;
  EXPECT_EQ(ErrorOf([&] { return DeclareConstant(evaluator, u"C1 = 3"); }), u"C1: 多重定義です");
}

TEST_F(Variables, ArrayRoutines) {
  ASSERT_TRUE(Dim(u"S, A[2] = 1, 2, 3"));
  EXPECT_EQ(store.Resize(Global(), u"A", 4), 4);
  EXPECT_EQ(Read(u"A[2]"), u"3");
  EXPECT_EQ(Read(u"A[4]"), u"");
  EXPECT_EQ(store.Resize(Global(), u"A", -5), -1);
  EXPECT_EQ(Read(u"A[0]"), u"error: It exceeded arrangement: A");
  EXPECT_EQ(ErrorOf([&] { return store.Resize(Global(), u"A[0]", 1).has_value(); }),
            u"SyntaxError-22");
  EXPECT_EQ(ErrorOf([&] { return store.Resize(Global(), u"S", 1).has_value(); }),
            u"SyntaxError-23");
  EXPECT_EQ(ErrorOf([&] { return store.Resize(Global(), u"NONE", 1).has_value(); }),
            u"It isn't defined: NONE");

  ASSERT_TRUE(Dim(u"B[1][1]"));
  ASSERT_TRUE(store.SetClear(Global(), u"B", ScriptValue::String(u"z")));
  EXPECT_EQ(Read(u"B[1][1]"), u"z");

  store.ResetSystemArray(Global(), u"ALL_WIN_ID");
  EXPECT_EQ(store.UpperBound(Global(), u"ALL_WIN_ID"), -1);
  store.AppendSystemArray(Global(), u"ALL_WIN_ID", ScriptValue::Integer(5));
  store.AppendSystemArray(Global(), u"ALL_WIN_ID", ScriptValue::Integer(6));
  EXPECT_EQ(store.UpperBound(Global(), u"ALL_WIN_ID"), 1);
  EXPECT_EQ(Read(u"ALL_WIN_ID[1]"), u"6");
  store.ResetSystemArray(Global(), u"ALL_WIN_ID");
  EXPECT_EQ(Read(u"ALL_WIN_ID[0]"), u"error: It exceeded arrangement: ALL_WIN_ID");
}

TEST_F(Variables, CheckOfAssignmentTargets) {
  store.DefineTextConstant(u"TXT", u"t");
  ASSERT_TRUE(DeclareConstant(evaluator, u"K = 1"));
  struct Case {
    std::u16string_view target;
    bool explicitDeclarations;
    std::u16string_view error;
  } const cases[] = {
      {u"FRESH", false, u""},
      {u"FRESH2", true, u"It isn't defined: FRESH2"},
      {u"K", false, u"Value cannot be substituted for the constant"},
      {u"TXT", false, u"Value cannot be substituted for the constant"},
      {u"TRUE", false, u"It has already been defined: TRUE"},
      {u"VK_A", false, u"It has already been defined: VK_A"},
      {u"FRESH[1]", false, u""},
      {u"FRESH[Z]", false, u"It isn't defined: Z"},
      {u"FRESH[1", false, u"SyntaxError of [ ]"},
  };
  EvalFrame checkFrame;
  for (const Case& c : cases) {
    RunRules rules;
    rules.explicitDeclarations = c.explicitDeclarations;
    store.SetRules(rules);
    EXPECT_EQ(ErrorOf([&] { return evaluator.CheckAssignTarget(c.target, checkFrame); }), c.error)
        << Utf16ToUtf8(c.target);
  }
  // FRESH was declared in the check frame by its check.
  host.errors.clear();
  EXPECT_FALSE(Run(u"FRESH + 1", &checkFrame, EvalMode::kCheck).error);
}

TEST_F(Variables, CheckOfDimAndHashTableLines) {
  EvalFrame checkFrame;
  struct Case {
    std::u16string_view items;
    bool hashTable;
    std::u16string_view error;
  } const cases[] = {
      {u"A, B[2] = 1, 2, 3", false, u""},
      {u"A", false, u"It has already been defined: A"},
      {u"TRUE", false, u"It has already been defined: TRUE"},
      {u"C+D", false, u"variable name which is not right: C+D"},
      {u"E =", false, u"SyntaxError-71"},
      {u"F[]", false, u"SyntaxError-70"},
      {u"G[] = 1, 2", false, u""},
      {u"H2 = UNDEFINED_NAME", false, u"It isn't defined: UNDEFINED_NAME"},
      {u"T1, T2 = HASH_CASECARE", true, u""},
      {u"T3[1]", true, u"SyntaxError-73"},
      {u"B", true, u"It has already been defined: B"},
  };
  for (const Case& c : cases) {
    const auto check = [&] {
      return c.hashTable ? CheckHashTableStatement(evaluator, c.items, checkFrame)
                         : CheckDimStatement(evaluator, c.items, checkFrame);
    };
    EXPECT_EQ(ErrorOf(check), c.error) << Utf16ToUtf8(c.items);
  }
  host.errors.clear();
  EXPECT_FALSE(Run(u"B[1] + G[0] + T1[\"k\"]", &checkFrame, EvalMode::kCheck).error) << Errors();
}

TEST_F(Variables, GlobalsRestoredBetweenRepetitions) {
  ASSERT_TRUE(Public(u"N = 1, ARR[1] = 5, 6"));
  Global().hashTables.Declare(u"H", 0).Set(u"k", ScriptValue::Real(1));
  const VariableStore::GlobalSnapshot snapshot = store.SnapshotGlobals();
  EvalFrame function;
  EXPECT_EQ(Read(u"N", &function), u"1");  // remembered slot
  Set(u"N", ScriptValue::Real(2));
  Set(u"ARR[1]", ScriptValue::Real(7));
  Set(u"LATER", ScriptValue::Real(3));
  Set(u"H[\"k\"]", ScriptValue::Real(9));
  store.RestoreGlobals(snapshot);
  EXPECT_EQ(Read(u"N", &function), u"1");
  EXPECT_EQ(Read(u"ARR[1]"), u"6");
  EXPECT_EQ(Read(u"LATER"), u"error: It isn't defined: LATER");
  EXPECT_EQ(Read(u"H[\"k\"]"), u"1");
  // The snapshot is not changed by writes after the restore.
  Set(u"ARR[1]", ScriptValue::Real(8));
  store.RestoreGlobals(snapshot);
  EXPECT_EQ(Read(u"ARR[1]"), u"6");
}

TEST_F(Variables, StoppingAndAbandonedFrames) {
  Set(u"A", ScriptValue::Real(4));
  host.stopping = true;
  EXPECT_EQ(Read(u"A + UNDEFINED"), u"0") << "reads yield 0 while the run stops";
  host.stopping = false;
  EvalFrame leaving;
  leaving.exitFlag = true;
  Set(u"A", ScriptValue::Real(5), &leaving);
  EXPECT_EQ(Read(u"A"), u"4");
}

TEST_F(Variables, SplittingIndexSuffixes) {
  struct Case {
    std::u16string_view text;
    std::u16string_view base;
    std::vector<std::u16string_view> indexes;
    int groups;
    bool wellFormed;
  } const cases[] = {
      {u"A", u"A", {}, 0, true},
      {u"A[1]", u"A", {u"1"}, 1, true},
      {u"A[1][J + 1]", u"A", {u"1", u"J + 1"}, 2, true},
      {u"A[1, B[2], \"]\"]", u"A", {u"1", u"B[2]", u"\"]\""}, 1, true},
      {u"A[F(1, 2)]", u"A", {u"F(1, 2)"}, 1, true},
      {u"A[]", u"A", {}, 1, true},
      {u"A[1]X", u"A", {u"1"}, 1, false},
      {u"A[1", u"A", {}, 0, false},
      {u"A[1,]", u"A", {u"1", u""}, 1, false},
      {u"A[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]",
       u"A",
       {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"13", u"14",
        u"15", u"16"},
       1,
       false},
  };
  for (const Case& c : cases) {
    const IndexSuffix suffix = SplitIndexSuffix(c.text);
    EXPECT_EQ(suffix.base, c.base) << Utf16ToUtf8(c.text);
    EXPECT_EQ(suffix.indexes, c.indexes) << Utf16ToUtf8(c.text);
    EXPECT_EQ(suffix.groups, c.groups) << Utf16ToUtf8(c.text);
    EXPECT_EQ(suffix.wellFormed, c.wellFormed) << Utf16ToUtf8(c.text);
  }
}

TEST_F(Variables, IndexValues) {
  struct Case {
    ScriptValue value;
    std::optional<std::int32_t> index;
  } const cases[] = {
      {ScriptValue::Real(1.9), 1},
      {ScriptValue::Real(-1.9), -1},
      {ScriptValue::String(u"2"), 2},
      {ScriptValue::String(u" 3.7 "), 3},
      {ScriptValue::String(u"$10"), 16},
      {ScriptValue(), 0},
      {ScriptValue::SmallInt(1), 1},
      {ScriptValue::String(u"x"), std::nullopt},
      {ScriptValue::Real(1e10), std::nullopt},
      {ScriptValue::Null(), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IndexToInteger(c.value), c.index) << Utf16ToUtf8(TextOf(c.value));
}

}  // namespace
}  // namespace vesk::values::testing
