#include "builtins/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/builtins/fake_builtin_context.h"

namespace vesk::builtins {
namespace {

using testing::Describe;
using testing::ScopedLanguage;
using values::ScriptValue;

class DispatchTest : public ::testing::Test {
 protected:
  // Puts a routine in place of the built-in that keeps what it received.
  void Capture(std::u16string_view name) {
    harness_.registry.RegisterBuiltin(name, [this](BuiltinCall& call) {
      received_ = call.args;
      idle_.push_back(call.idleMilliseconds);
      ++calls_;
      call.result = ScriptValue::String(u"ran");
    });
  }
  ScriptValue Run(std::u16string_view call) { return harness_.Run(call); }
  testing::FakeBuiltinContext& Context() { return harness_.context; }
  std::vector<std::u16string>& Errors() { return harness_.context.errors; }

  testing::BuiltinHarness harness_;
  BuiltinArguments received_;
  std::vector<std::int64_t> idle_;
  int calls_ = 0;
  int runsBeforeRoutine_ = 0;
};

TEST_F(DispatchTest, EvaluatedArgumentsArriveAsTextsNumbersAndValues) {
  Capture(u"GETID");
  EXPECT_EQ(Describe(Run(u"GETID(\"Note\", 2.75, -3.5, \"1E+3\", \" 12 \", 1E+40)")), "8:ran");
  EXPECT_TRUE(Errors().empty());
  ASSERT_EQ(received_.count, 6);
  struct Expected {
    int position;
    std::u16string_view text;
    double real;
    std::int64_t integer;
  };
  const Expected expected[] = {
      {1, u"Note", 0, 0},
      {2, u"2.75", 2.75, 2},
      {3, u"-3.5", -3.5, -3},
      {4, u"1E+3", 1000, 1000},
      {5, u" 12 ", 12, 12},
      // A large number keeps its value although its text lacks the exponent's sign.
      {6, u"1E40", 1e40, std::numeric_limits<std::int64_t>::max()},
      {7, u"", 0, 0},  // omitted: 0 and the empty text
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(received_.Text(e.position), e.text) << e.position;
    EXPECT_EQ(received_.Real(e.position), e.real) << e.position;
    EXPECT_EQ(received_.Integer(e.position), e.integer) << e.position;
  }
  EXPECT_EQ(Describe(received_.Value(1)), "8:Note");
  EXPECT_EQ(Describe(received_.Value(2)), "5:2.75");
  EXPECT_EQ(Describe(received_.Value(3)), "0:");  // only the first two keep their values
}

// A number argument is the number its text form reads as, whenever that text reads as a
// number: for whole numbers below 10^15 that is the value itself, beyond it the 15 digits
// of the text decide; a zero reads as 0 whatever its sign.
TEST_F(DispatchTest, NumbersAreWhatTheirTextsReadAs) {
  Capture(u"GETID");
  struct Case {
    std::u16string_view argument;
    std::u16string_view text;
    double real;
  } const cases[] = {
      {u"65", u"65", 65},
      {u"-5", u"-5", -5},
      {u"100000000000000", u"100000000000000", 1e14},
      {u"999999999999999", u"999999999999999", 999999999999999},
      {u"-999999999999999", u"-999999999999999", -999999999999999},
      {u"1E+15", u"1E15", 1e15},
      {u"1234567890123456", u"1.23456789012346E15", 1234567890123456},
      {u"123456789012345.6", u"123456789012346", 123456789012346},
      {u"0.5", u"0.5", 0.5},
      {u"-0", u"0", 0},
  };
  // The same in the positions that keep their values (whose texts are made when read) and
  // in one that does not.
  for (const Case& c : cases) {
    const std::u16string argument(c.argument);
    Run(u"GETID(" + argument + u", " + argument + u", " + argument + u")");
    for (int position = 1; position <= 3; ++position) {
      const std::string where = values::Utf16ToUtf8(argument) + " at " + std::to_string(position);
      EXPECT_EQ(received_.Text(position), c.text) << where;
      EXPECT_EQ(received_.Real(position), c.real) << where;
      EXPECT_EQ(std::signbit(received_.Real(position)), std::signbit(c.real)) << where << " sign";
    }
  }
  // A text argument is its own text form, wherever the dispatcher keeps it.
  Run(u"GETID(\" 7 \", \"x\", \"8\")");
  EXPECT_EQ(received_.Text(1), u" 7 ");
  EXPECT_EQ(received_.Real(1), 7);
  EXPECT_EQ(received_.Text(2), u"x");
  EXPECT_EQ(received_.Text(3), u"8");
  EXPECT_EQ(received_.Real(3), 8);
  EXPECT_EQ(Describe(received_.Value(2)), "8:x");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DispatchTest, NullObjectAndErrorValuesHaveTheirOwnTexts) {
  Capture(u"GETID");
  Context().variables[u"FAILED"] = ScriptValue::Error(5);
  Run(u"GETID(NULL, NOTHING, FAILED)");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(received_.Text(1), std::u16string(1, u'\0'));
  EXPECT_EQ(received_.Text(2), u"0");
  EXPECT_EQ(received_.Text(3), u"ERROR");
  EXPECT_EQ(received_.Value(1).Kind(), values::ValueKind::kNull);
}

TEST_F(DispatchTest, TextOnlyArgumentsArriveUnevaluated) {
  Capture(u"SLCTBOX");
  Run(u"SLCTBOX(1, 0, ONE TWO ,  \"x\" , 7)");
  EXPECT_TRUE(Errors().empty());
  ASSERT_EQ(received_.count, 5);
  EXPECT_EQ(received_.Text(3), u"ONE TWO");
  EXPECT_EQ(received_.Text(4), u"\"x\"");
  EXPECT_EQ(received_.Real(5), 7);  // a numeric source text still counts as a number
  EXPECT_EQ(Context().evaluated, (std::vector<std::u16string>{u"1", u"0"}));
}

TEST_F(DispatchTest, VartypeSeesTheValueButNoText) {
  Capture(u"VARTYPE");
  Run(u"VARTYPE(\"abc\")");
  EXPECT_EQ(received_.Text(1), u"");
  EXPECT_EQ(Describe(received_.Value(1)), "8:abc");
}

TEST_F(DispatchTest, SckeyNamesKeysByOneCharacter) {
  Capture(u"SCKEY");
  Run(u"SCKEY(0, A, 5, VK_SHIFT, Z)");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Context().evaluated,
            (std::vector<std::u16string>{u"0", u"VK_A", u"VK_5", u"VK_SHIFT", u"VK_Z"}));
  EXPECT_EQ(received_.Real(2), 65);
  EXPECT_EQ(received_.Real(3), 53);
  EXPECT_EQ(received_.Real(5), 90);
}

TEST_F(DispatchTest, NonNumericTextWhereANumberBelongsIsAnError) {
  struct Case {
    std::u16string_view builtin;
    std::u16string_view call;
    std::u16string_view english;
    std::u16string_view japanese;
  };
  const Case cases[] = {
      {u"CHR", u"CHR(\"A\")", u"Definition is wrong: A", u"A: 定義が間違っています"},
      {u"COPY", u"COPY(\"abc\", \"x\", 1)", u"Definition is wrong: x", u"x: 定義が間違っています"},
      {u"SLEEP", u"SLEEP(\"1E5\")", u"Definition is wrong: 1E5", u"1E5: 定義が間違っています"},
      {u"COPY", u"COPY(\"abc\", 1, EMPTY)", u"Definition is wrong: ", u": 定義が間違っています"},
      {u"CLKITEM", u"CLKITEM(\"w\", \"OK\")", u"Definition is wrong: w",
       u"w: 定義が間違っています"},
      {u"CLKITEM", u"CLKITEM(1, \"OK\", \"x\")", u"Definition is wrong: x",
       u"x: 定義が間違っています"},
  };
  for (const Case& c : cases) {
    for (const Language language : {Language::English, Language::Japanese}) {
      const ScopedLanguage scoped(language);
      Capture(c.builtin);
      Errors().clear();
      EXPECT_EQ(Describe(Run(c.call)), "17:0") << testing::Utf8(c.call);
      EXPECT_EQ(Errors(), (std::vector<std::u16string>{std::u16string(
                              language == Language::English ? c.english : c.japanese)}))
          << testing::Utf8(c.call);
    }
  }
  EXPECT_EQ(calls_, 0);
}

TEST_F(DispatchTest, ClkitemTakesAnEmptyThirdArgument) {
  Capture(u"CLKITEM");
  EXPECT_EQ(Describe(Run(u"CLKITEM(1, \"OK\", \"\")")), "8:ran");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DispatchTest, ThirtyFourArgumentsAndNoMore) {
  Capture(u"GETID");
  std::u16string arguments = u"1";
  for (int i = 2; i <= 34; ++i)
    arguments += u", " + values::Utf8ToUtf16(std::to_string(i));
  EXPECT_EQ(Describe(Run(u"GETID(" + arguments + u")")), "8:ran");
  EXPECT_EQ(received_.count, 34);
  EXPECT_EQ(received_.Real(34), 34);

  EXPECT_EQ(Describe(Run(u"GETID(" + arguments + u", 35)")), "17:0");
  EXPECT_EQ(Errors(),
            (std::vector<std::u16string>{u"Error: There are too many arguments to the Function"}));
  EXPECT_EQ(calls_, 1);

  const ScopedLanguage japanese(Language::Japanese);
  Errors().clear();
  Run(u"GETID(" + arguments + u", 35)");
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"Error: 関数への引数が多すぎます"}));
}

TEST_F(DispatchTest, ArgumentsSplitOutsideQuotesParenthesesAndBrackets) {
  Capture(u"GETID");
  Run(u"GETID(\"a,b\", A[1], F(1, 2), , 5)");
  // The fake evaluates only the first argument; the next one fails and stops the call.
  EXPECT_EQ(Context().evaluated, (std::vector<std::u16string>{u"\"a,b\"", u"A[1]"}));

  Capture(u"SLCTBOX");
  Run(u"SLCTBOX(1, 2, F(1, 2), A[1, 2], \"x, y\", , LAST)");
  EXPECT_EQ(received_.count, 7);
  EXPECT_EQ(received_.Text(3), u"F(1, 2)");
  EXPECT_EQ(received_.Text(4), u"A[1, 2]");
  EXPECT_EQ(received_.Text(5), u"\"x, y\"");
  EXPECT_EQ(received_.Text(6), u"");
  EXPECT_EQ(received_.Text(7), u"LAST");
}

TEST_F(DispatchTest, AFailedEvaluationStopsTheCall) {
  Capture(u"COPY");
  EXPECT_EQ(Describe(Run(u"COPY(UNKNOWN, 1, 2)")), "17:0");
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"It isn't defined: UNKNOWN"}));
  EXPECT_EQ(Context().evaluated.size(), 1u);
  EXPECT_EQ(calls_, 0);
}

TEST_F(DispatchTest, AStopBetweenArgumentsEndsTheCallQuietly) {
  Capture(u"GETID");
  Context().stopWhen = [this] { return Context().evaluated.size() >= 2; };
  EXPECT_EQ(Describe(Run(u"GETID(1, 2, 3)")), "17:0");
  EXPECT_EQ(Context().evaluated.size(), 2u);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(calls_, 0);
}

TEST_F(DispatchTest, ABuiltinWithoutRoutineSaysSoWithoutEvaluating) {
  EXPECT_EQ(Describe(Run(u"GETID(\"Notepad\")")), "17:0");
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"GETID: not available on this platform"}));
  EXPECT_TRUE(Context().evaluated.empty());

  const ScopedLanguage japanese(Language::Japanese);
  Errors().clear();
  Run(u"SPEAK(\"hello\")");
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"SPEAK: このプラットフォームでは使えません"}));
}

TEST_F(DispatchTest, RegistrationByNumberOrNameOfBuiltinsOnly) {
  BuiltinRegistry registry;
  EXPECT_TRUE(registry.RegisterBuiltin(12, [](BuiltinCall&) {}));
  EXPECT_TRUE(registry.RegisterBuiltin(u"msgbox", [](BuiltinCall&) {}));
  EXPECT_FALSE(registry.RegisterBuiltin(118, [](BuiltinCall&) {}));
  EXPECT_FALSE(registry.RegisterBuiltin(u"NOSUCH", [](BuiltinCall&) {}));
  EXPECT_NE(registry.RoutineOf(12), nullptr);
  EXPECT_NE(registry.RoutineOf(14), nullptr);
  EXPECT_EQ(registry.RoutineOf(13), nullptr);
  EXPECT_EQ(registry.RoutineOf(-1), nullptr);
}

// A quick form must read its arguments as the protocol would: it is refused where the table
// row reads a position otherwise, and a routine registered later drops it.
TEST_F(DispatchTest, QuickFormsFitTheirTableRows) {
  using Takes = QuickForm::Takes;
  const QuickForm::Routine routine = [](std::span<const QuickArgument>, const values::ValueOptions&,
                                        ScriptValue&) {};
  const QuickForm textNumber{2, 2, {Takes::kText, Takes::kNumber}, routine};
  const QuickForm numberFirst{1, 1, {Takes::kNumber}, routine};
  struct Case {
    std::u16string_view name;
    QuickForm form;
    bool taken;
  };
  const Case cases[] = {
      {u"COPY", textNumber, true},
      {u"COPY", {2, 2, {Takes::kText, Takes::kText}, routine}, false},  // a number position
      {u"COPY", {2, 2, {Takes::kText, Takes::kNumber}, nullptr}, false},
      {u"COPY", {3, 2, {Takes::kText, Takes::kNumber}, routine}, false},
      {u"COPY", {0, 5, {}, routine}, false},  // more than the record holds
      {u"LENGTH", numberFirst, false},        // a text-only position
      {u"SCKEY", {2, 2, {Takes::kNumber, Takes::kNumber}, routine}, false},  // key letters
      {u"INT", numberFirst, false},                                          // the math group
      {u"FGET", {2, 2, {Takes::kNumber, Takes::kNumber}, routine}, false},   // main thread
      {u"MMV", {2, 2, {Takes::kNumber, Takes::kNumber}, routine}, false},    // waits
      {u"CHR", numberFirst, true},
  };
  for (const Case& c : cases) {
    BuiltinRegistry registry;
    ASSERT_TRUE(registry.RegisterBuiltin(c.name, [](BuiltinCall&) {}));
    EXPECT_EQ(registry.RegisterQuick(c.name, c.form), c.taken)
        << Describe(ScriptValue::String(c.name));
    const int number = *FindBuiltin(c.name);
    EXPECT_EQ(registry.QuickFormOf(number) != nullptr, c.taken);
    registry.RegisterBuiltin(c.name, [](BuiltinCall&) {});
    EXPECT_EQ(registry.QuickFormOf(number), nullptr);
  }
  BuiltinRegistry empty;
  EXPECT_FALSE(empty.RegisterQuick(u"COPY", textNumber));  // no routine yet
}

TEST_F(DispatchTest, AFailingRoutineKeepsItsResultSoFarAndReportsItsOwnMessage) {
  harness_.registry.RegisterBuiltin(u"GETID", [](BuiltinCall& call) {
    call.result = ScriptValue::String(u"part");
    throw BuiltinError(u"broken");
  });
  harness_.registry.RegisterBuiltin(
      u"EXEC", [](BuiltinCall&) { throw std::runtime_error("plain failure"); });
  EXPECT_EQ(Describe(Run(u"GETID(1)")), "8:part");
  // Any other exception is a fault of the program, not a script error: the statement that
  // made the call reports it as an internal error.
  EXPECT_THROW(Run(u"EXEC(\"x\")"), std::runtime_error);
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"broken"}));
}

TEST_F(DispatchTest, MainThreadBuiltinsRunThereAfterTheirArguments) {
  harness_.registry.RegisterBuiltin(u"MSGBOX", [this](BuiltinCall& call) {
    runsBeforeRoutine_ = Context().mainThreadRuns;
    call.result = ScriptValue::String(std::u16string(call.args.Text(1)));
  });
  harness_.registry.RegisterBuiltin(u"FOPEN",
                                    [](BuiltinCall&) { throw BuiltinError(u"cannot open"); });
  EXPECT_EQ(Describe(Run(u"MSGBOX(\"hi\")")), "8:hi");
  EXPECT_EQ(runsBeforeRoutine_, 1);
  EXPECT_EQ(Describe(Run(u"FOPEN(\"x\")")), "256:");
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"cannot open"}));
  EXPECT_EQ(Context().mainThreadRuns, 2);
  Run(u"TRIM(\"x\")");
  EXPECT_EQ(Context().mainThreadRuns, 2);
}

TEST_F(DispatchTest, MathGroupNeedsNumbers) {
  struct Case {
    std::u16string_view call;
    std::string result;
    std::u16string_view error;  // English
  };
  const Case cases[] = {
      {u"SQRT(\"16\")", "5:4", u""},
      {u"SQRT(TRUE)", "5:1", u""},
      {u"SQRT(EMPTY)", "5:0", u""},
      {u"POWER(2)", "5:1", u""},  // a missing argument is 0
      {u"POWER(2, 10, 3, NOT EVALUATED)", "5:1024", u""},
      {u"SQRT(\"abc\")", "17:0", u"Things except numerical value: \"abc\""},
      {u"SQRT(NULL)", "17:0", u"Things except numerical value: NULL"},
      {u"LOGN(2, \"x\")", "17:0", u"Things except numerical value: \"x\""},
  };
  for (const Case& c : cases) {
    Errors().clear();
    EXPECT_EQ(Describe(Run(c.call)), c.result) << testing::Utf8(c.call);
    EXPECT_EQ(Errors().empty() ? u"" : Errors().front(), c.error) << testing::Utf8(c.call);
  }
  const ScopedLanguage japanese(Language::Japanese);
  Errors().clear();
  Run(u"SIN(\"abc\")");
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"\"abc\": 数値以外である"}));
}

// The built-ins that wait less the idle time (MMV, BTN, ACW) get the gap since the previous
// call of any built-in outside the math group ended; the others have no use for it.
TEST_F(DispatchTest, IdleTimeIsTheGapSinceThePreviousCallUpTo999) {
  Capture(u"MMV");
  Capture(u"GETID");
  auto& clock = Context().clock;
  clock.SleepMilliseconds(5000);
  Run(u"MMV(1, 1)");  // the first call of a run
  clock.SleepMilliseconds(250);
  Run(u"MMV(1, 1)");
  clock.SleepMilliseconds(100);
  Run(u"INT(1)");  // the math group neither reads nor sets the finish time
  clock.SleepMilliseconds(100);
  Run(u"MMV(1, 1)");
  clock.SleepMilliseconds(300);
  Run(u"GETID(1)");  // sets the finish time
  clock.SleepMilliseconds(40);
  Run(u"MMV(1, 1)");
  clock.SleepMilliseconds(1500);
  Run(u"MMV(1, 1)");
  EXPECT_EQ(idle_, (std::vector<std::int64_t>{999, 250, 200, 0, 40, 999}));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DispatchTest, NamesIgnoreCaseAndTheGlobalPrefix) {
  EXPECT_EQ(Describe(Run(u"trim(\"  a  \")")), "8:a");
  EXPECT_EQ(Describe(Run(u"GLOBAL.TRIM(\" b \")")), "8:b");
}

// -------------------------------------------------------------------------------------
// The check pass

class FakeCheckContext : public BuiltinCheckContext {
 public:
  std::vector<std::u16string> expressions;
  std::vector<std::u16string> variableNames;
  std::vector<std::u16string> errors;

  void CheckExpression(std::u16string_view expression) override {
    expressions.emplace_back(expression);
    if (expression == u"BAD")
      errors.push_back(u"bad expression");
  }
  void CheckVariableName(std::u16string_view name) override { variableNames.emplace_back(name); }
  bool IsConstant(std::u16string_view name) override { return values::IsBuiltinConstantName(name); }
  void ReportError(std::u16string_view message) override { errors.emplace_back(message); }
  bool Stopped() override { return !errors.empty(); }
};

void Check(std::u16string_view name, std::u16string_view arguments, FakeCheckContext& context) {
  CheckBuiltinCall(*FindBuiltin(name), arguments, context);
}

TEST(BuiltinCheckTest, TooFewArgumentsAreLacking) {
  struct Case {
    std::u16string_view name;
    std::u16string_view arguments;
    std::u16string_view english;
    std::u16string_view japanese;
  };
  const Case cases[] = {
      {u"COPY", u"\"abc\", 1", u"Argument is lacking:COPY", u"COPY：引数が足りません"},
      {u"CTRLWIN", u"", u"Argument is lacking:CTRLWIN", u"CTRLWIN：引数が足りません"},
      {u"INT", u"  ", u"Argument is lacking:INT", u"INT：引数が足りません"},
      {u"SLEEP", u"", u"", u""},
      {u"COPY", u"\"abc\", 1, 2", u"", u""},
  };
  for (const Case& c : cases) {
    for (const Language language : {Language::English, Language::Japanese}) {
      const testing::ScopedLanguage scoped(language);
      FakeCheckContext context;
      Check(c.name, c.arguments, context);
      const std::u16string_view expected = language == Language::English ? c.english : c.japanese;
      EXPECT_EQ(context.errors.empty() ? u"" : context.errors.front(), expected)
          << testing::Utf8(c.name);
    }
  }
}

TEST(BuiltinCheckTest, ArgumentsAreCheckedByTheirKind) {
  FakeCheckContext context;
  Check(u"SLCTBOX", u"1, 2, CHOICES, \"a\", X[1]", context);
  EXPECT_EQ(context.expressions, (std::vector<std::u16string>{u"1", u"2"}));
  // Text-only arguments are variable names, unless they hold a double quote.
  EXPECT_EQ(context.variableNames, (std::vector<std::u16string>{u"CHOICES", u"X[1]"}));
  EXPECT_TRUE(context.errors.empty());

  FakeCheckContext keys;
  Check(u"SCKEY", u"0, A, VK_SHIFT, 7", keys);
  EXPECT_EQ(keys.expressions, (std::vector<std::u16string>{u"0", u"VK_A", u"VK_SHIFT", u"VK_7"}));
}

TEST(BuiltinCheckTest, TokenNeedsAVariableNotAConstant) {
  FakeCheckContext variable;
  Check(u"TOKEN", u"\",\", LINE", variable);
  EXPECT_EQ(variable.variableNames, (std::vector<std::u16string>{u"LINE"}));
  EXPECT_TRUE(variable.errors.empty());

  FakeCheckContext constant;
  Check(u"TOKEN", u"\",\", CLK_BTN", constant);
  EXPECT_EQ(constant.errors, (std::vector<std::u16string>{u"Constant cannot be used:CLK_BTN"}));

  const testing::ScopedLanguage japanese(Language::Japanese);
  FakeCheckContext japaneseConstant;
  Check(u"TOKEN", u"\",\", CLK_BTN", japaneseConstant);
  EXPECT_EQ(japaneseConstant.errors, (std::vector<std::u16string>{u"CLK_BTN:定数は使えません"}));
}

TEST(BuiltinCheckTest, TheFirstErrorEndsTheCheck) {
  FakeCheckContext context;
  Check(u"COPY", u"BAD, 1", context);
  EXPECT_EQ(context.expressions, (std::vector<std::u16string>{u"BAD"}));
  EXPECT_EQ(context.errors, (std::vector<std::u16string>{u"bad expression"}));
}

TEST(BuiltinCheckTest, UnclosedCallMessage) {
  EXPECT_EQ(FunctionNotClosedMessage(), u"Function isn't properly close");
  const testing::ScopedLanguage japanese(Language::Japanese);
  EXPECT_EQ(FunctionNotClosedMessage(), u"関数が正しく閉じていません");
}

}  // namespace
}  // namespace vesk::builtins
