#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "language/expression.h"
#include "tests/unit/language/eval_fixture.h"
#include "values/unicode.h"

namespace vesk::values::testing {
namespace {

struct ValueCase {
  std::u16string_view expression;
  std::u16string_view text;  // text form of the finished value
  int kind;                  // VARTYPE code
};

class Evaluation : public EvalTest {
 protected:
  void Expect(const ValueCase& c) {
    host.errors.clear();
    const EvalResult result = Run(c.expression);
    const std::string what = Utf16ToUtf8(c.expression);
    ASSERT_FALSE(result.error) << what << " errors: " << Errors();
    EXPECT_EQ(Utf16ToUtf8(TextOf(result.value)), Utf16ToUtf8(c.text)) << what;
    EXPECT_EQ(result.value.KindCode(), c.kind) << what;
    EXPECT_TRUE(host.errors.empty()) << what;
  }

  // The expression fails with exactly one message, the evaluator's own.
  void ExpectFailure(std::u16string_view expression, EvalMode mode = EvalMode::kRun) {
    host.errors.clear();
    const EvalResult result = Run(expression, nullptr, mode);
    const std::string what = Utf16ToUtf8(expression);
    EXPECT_TRUE(result.error) << what;
    EXPECT_EQ(result.value.KindCode(), 17) << what;
    ASSERT_EQ(host.errors.size(), 1u) << what << " errors: " << Errors();
    EXPECT_EQ(host.errors[0], mode == EvalMode::kRun ? kRunFailure : kCheckFailure) << what;
  }
};

TEST_F(Evaluation, ArithmeticAndPrecedence) {
  const ValueCase cases[] = {
      {u"1 + 2", u"3", 5},
      {u"2 + 3 * 4", u"14", 5},
      {u"(2 + 3) * 4", u"20", 5},
      {u"1 + 2 * 3 - 4 / 2", u"5", 5},
      {u"10 - 2 - 3", u"5", 5},
      {u"24 / 4 / 2", u"3", 5},
      {u"2 * -3", u"-6", 5},
      {u"-2 * 3", u"-6", 5},
      {u"10 / 4", u"2.5", 5},
      {u"1 / 0", u"0", 5},
      {u"7 MOD 3", u"1", 5},
      {u"-7 MOD 3", u"-1", 5},
      {u"7 MOD -3", u"1", 5},
      {u"7.5 MOD 2", u"0", 5},  // 7.5 rounds to 8 (half to even)
      {u"6.5 MOD 4", u"2", 5},  // 6.5 rounds to 6
      {u"2 + 7 MOD 4", u"5", 5},
      {u"3 - \"1\"", u"2", 5},
      {u"\"6\" * \"7\"", u"42", 5},
      {u"$FF", u"255", 5},
      {u"$1F + 1", u"32", 5},
      {u"1E+5", u"100000", 5},
      {u"1.5E-1 * 10", u"1.5", 5},
      {u"-\"5\"", u"-5", 5},
      {u"+5", u"5", 5},
      {u"-TRUE", u"-1", 2},
      {u"((1))", u"1", 5},
  };
  for (const ValueCase& c : cases)
    Expect(c);
}

TEST_F(Evaluation, AdditionTypingRules) {
  const ValueCase cases[] = {
      {u"\"1\" + \"2\"", u"12", 8},
      {u"1 + \"2\"", u"12", 8},
      {u"\"a\" + 1", u"a1", 8},
      {u"EMPTY + 1", u"1", 5},
      {u"1 + EMPTY", u"1", 5},
      {u"EMPTY + \"x\"", u"x", 8},
      {u"EMPTY + EMPTY", u"", 8},
      {u"TRUE + 1", u"2", 5},
      {u"TRUE + TRUE", u"2", 5},
      {u"NULL + 1", u"1", 8},
      {u"\"x\" + NULL", u"x", 8},
      {u"1 + 2 + \"3\"", u"33", 8},
      {u"\"3\" + 1 + 2", u"312", 8},
      // A text and a number: the number's text form, whatever kind and size it has.
      {u"\"k\" + 123456", u"k123456", 8},
      {u"\"k\" + -42", u"k-42", 8},
      {u"\"k\" + -0", u"k0", 8},
      {u"\"k\" + 2.5", u"k2.5", 8},
      {u"\"k\" + 1 / 3", u"k0.333333333333333", 8},
      {u"\"k\" + 999999999999999", u"k999999999999999", 8},
      {u"\"k\" + 1E+15", u"k1E15", 8},
      {u"\"k\" + -1E+20", u"k-1E20", 8},
      {u"\"k\" + TRUE", u"k1", 8},
      {u"\"k\" + (1 = 1)", u"k1", 8},
      {u"2.5 + \"k\"", u"2.5k", 8},
      {u"-7 + \"k\" + 7", u"-7k7", 8},
  };
  for (const ValueCase& c : cases)
    Expect(c);
}

TEST_F(Evaluation, ComparisonsAndLogic) {
  const ValueCase cases[] = {
      {u"1 < 2", u"1", 17},
      {u"2 <= 1", u"0", 17},
      {u"2 >= 2", u"1", 17},
      {u"1 <> 1", u"0", 17},
      {u"1 < 2 = 1", u"1", 17},  // (1 < 2) = 1
      {u"3 > 2 > 1", u"0", 17},  // (3 > 2) > 1 is 1 > 1
      {u"1 + 1 = 2", u"1", 17},
      {u"\"abc\" = \"ABC\"", u"1", 17},
      {u"10 > \"9\"", u"0", 17},  // compared as text
      {u"1 = \"1\"", u"1", 17},
      {u"0.1 + 0.2 = 0.3", u"0", 17},  // unrounded inside one expression
      {u"EMPTY = EMPTY", u"1", 17},
      {u"\"\" = EMPTY", u"0", 17},
      {u"NOTHING = NOTHING", u"1", 17},
      {u"5 AND 3", u"1", 5},
      {u"5 OR 2", u"7", 5},
      {u"6 XOR 3", u"5", 5},
      {u"-1 AND 255", u"255", 5},
      {u"2.9 OR 0", u"2", 5},
      {u"1 OR 2 AND 0", u"1", 5},  // AND binds tighter
      {u"2 = 2 AND 3 = 3", u"1", 5},
      {u"1 XOR 1 OR 4", u"4", 5},
      {u"!0", u"1", 17},
      {u"!5", u"0", 17},
      {u"!EMPTY", u"1", 17},
      {u"!\"0\"", u"1", 17},
      {u"!0 = 1", u"1", 17},  // (!0) = 1
      {u"!1 + 1", u"1", 5},   // (!1) + 1
  };
  for (const ValueCase& c : cases)
    Expect(c);
}

TEST_F(Evaluation, OnlyTheWholeExpressionIsFinished) {
  const ValueCase cases[] = {
      {u"1 / 3", u"0.333333333333", 5},    {u"2 / 3", u"0.666666666667", 5},
      {u"0.1 + 0.2", u"0.3", 5},           {u"12345678.5", u"12345678.5", 5},
      {u"\"a<#TAB>b\"", u"a\tb", 8},       {u"\"<#DBL>q<#DBL>\"", u"\"q\"", 8},
      {u"\"x\" + \"<#CR>\"", u"x\r\n", 8},
  };
  for (const ValueCase& c : cases)
    Expect(c);

  RunRules rules;
  rules.values.roundValue = true;
  store.SetRules(rules);
  Expect({u"2 / 3", u"0.666666666666667", 5});
  rules.values.sameStr = true;
  store.SetRules(rules);
  Expect({u"\"abc\" = \"ABC\"", u"0", 17});
  rules.values.specialChar = true;
  store.SetRules(rules);
  Expect({u"\"<#TAB>|<#_TAB>\"", u"<#TAB>|\t", 8});
}

TEST_F(Evaluation, RoundedValueKeepsItsRoundingAfterAssignment) {
  Set(u"X", Run(u"0.1 + 0.2").value);
  Expect({u"X = 0.3", u"1", 17});
}

// In place, a whole expression gives what Evaluate gives; the value stays where it is (no
// copy) exactly when finishing would leave it as it is.
TEST_F(Evaluation, InPlaceValuesAreWhatEvaluateGives) {
  const auto expanded = [](std::u16string text) {
    ScriptValue value = ScriptValue::String(std::move(text));
    value.MarkEscapesExpanded();
    return value;
  };
  struct Case {
    const char* what;
    ScriptValue held;  // the value of V
    std::u16string_view expression;
    std::u16string_view text;
    bool borrowed;
  } const cases[] = {
      {"finished text", expanded(u"a<#TAB>b"), u"V", u"a<#TAB>b", true},
      {"text still to expand", ScriptValue::String(u"a<#TAB>b"), u"V", u"a\tb", false},
      {"whole real", ScriptValue::Real(2), u"V", u"2", true},
      {"real to round", ScriptValue::Real(1.0 / 3), u"V", u"0.333333333333", false},
      {"integer", ScriptValue::Integer(7), u"V", u"7", true},
      {"computed", expanded(u"a"), u"V + \"<#TAB>\"", u"a\t", false},
      {"empty expression", expanded(u"a"), u"", u"", false},
  };
  for (const Case& c : cases) {
    Set(u"V", c.held);
    const EvalResult general = evaluator.Evaluate(c.expression, Global());
    ValueRef value;
    ASSERT_TRUE(evaluator.EvaluateInPlace(cache.Tree(c.expression), Global(), value)) << c.what;
    EXPECT_EQ(value.Get(), general.value) << c.what;
    EXPECT_EQ(TextOf(value.Get()), c.text) << c.what;
    EXPECT_EQ(value.IsBorrowed(), c.borrowed) << c.what;
    if (c.borrowed) {
      EXPECT_EQ(&value.Get(), &store.FindVariable(Global(), u"V")->At(0)) << c.what;
    }
  }
  host.errors.clear();
  ValueRef failed;
  EXPECT_FALSE(evaluator.EvaluateInPlace(cache.Tree(u"7 MOD 0"), Global(), failed));
  EXPECT_EQ(TextOf(failed.Get()), u"0");
  EXPECT_EQ(host.errors, (std::vector<std::u16string>{std::u16string(kRunFailure)}));
}

TEST_F(Evaluation, FailuresGiveOneMessage) {
  const std::u16string_view failures[] = {
      u"7 MOD 0",      u"3 - \"x\"",   u"\"x\" * 2",
      u"\"abc",        u"1E5",         u"$ff",
      u"1[0]",         u"-(1)",        u"+(1)",
      u"1 +",          u"* 2",         u"(1 + 2",
      u"1 2",          u"1, 2",        u"!\"x\"",
      u"-\"x\"",       u"NULL * 1",    u"NULL = NULL = NULL AND NULL",
      u"1 = ",         u"1E400 AND 1", u"9.3E18 MOD 2",
      u"ARR()[1] + 2",  // nothing may follow a trailing index
      u"ARR()[3]",     u"ARR()[0][0]", u"GRID()[1]",
      u"\"s\"[0]",
  };
  for (const std::u16string_view expression : failures)
    ExpectFailure(expression);
}

TEST_F(Evaluation, EmptyAndBlankTexts) {
  const EvalResult empty = Run(u"");
  EXPECT_FALSE(empty.error);
  EXPECT_TRUE(empty.value.IsEmpty());
  Expect({u"  ", u"", 8});
}

TEST_F(Evaluation, JapaneseFailureText) {
  host.japanese = true;
  Run(u"1 MOD 0");
  Run(u"1 MOD 0", nullptr, EvalMode::kCheck);
  ASSERT_EQ(host.errors.size(), 2u);
  EXPECT_EQ(host.errors[0], u"型が合っていない or オーバーフロー");
  EXPECT_EQ(host.errors[1], u"式がおかしい or 型が合っていない");
}

TEST_F(Evaluation, EveryOperandRunsLeftToRight) {
  struct Case {
    std::u16string_view expression;
    std::vector<std::u16string> logged;
    bool error;
  } const cases[] = {
      {u"LOG(1) + LOG(2) * LOG(3)", {u"1", u"2", u"3"}, false},
      {u"0 AND LOG(4)", {u"4"}, false},
      {u"1 OR LOG(5)", {u"5"}, false},
      {u"FAILS() + LOG(6)", {u"6"}, true},
      {u"7 MOD 0 = LOG(7)", {u"7"}, true},
      {u"SUM(LOG(8), LOG(9))", {u"8", u"9"}, false},
      {u"-LOG(10)", {}, true},  // a sign before a call fails without calling
  };
  for (const Case& c : cases) {
    resolver.logged.clear();
    const EvalResult result = Run(c.expression);
    EXPECT_EQ(result.error, c.error) << Utf16ToUtf8(c.expression);
    EXPECT_EQ(resolver.logged, c.logged) << Utf16ToUtf8(c.expression);
  }
}

TEST_F(Evaluation, LeftOperandIsReadBeforeTheRightRuns) {
  Set(u"A", ScriptValue::String(u"old"));
  Expect({u"A + SETA(\"new\")", u"old", 8});
  Expect({u"A", u"new", 8});
  Set(u"A", ScriptValue::Real(1));
  Expect({u"A + SETA(5) + A", u"15", 8});
}

TEST_F(Evaluation, CallOutcomes) {
  Expect({u"SUM(2, 3) * 2", u"10", 5});
  Expect({u"ARR()[1]", u"20", 5});
  Expect({u"(ARR())[0]", u"10", 5});
  Expect({u"GRID()[1][2]", u"12", 5});
  Expect({u"GRID()[1, 1]", u"11", 5});

  host.errors.clear();
  EvalResult result = Run(u"REPORTS() + 1");
  EXPECT_TRUE(result.error);
  EXPECT_EQ(host.errors, std::vector<std::u16string>{u"reported by the call"});

  // A call that moves the frame away ends the evaluation silently.
  host.errors.clear();
  result = Run(u"JUMP() + 1");
  EXPECT_TRUE(result.error);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(Evaluation, CallSitesCarryParsedArgumentsAndTheirTarget) {
  const ExpressionTree& tree = cache.Tree(u"SUM(1 + 1, \"a,b\")");
  const CallSite* site = tree.SingleCall();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->Name(), u"SUM");
  ASSERT_EQ(site->Arguments().size(), 2u);
  EXPECT_EQ(site->Arguments()[0].text, u"1 + 1");
  EXPECT_EQ(site->Arguments()[1].text, u"\"a,b\"");
  EXPECT_EQ(site->Target(), nullptr);
  EXPECT_FALSE(Run(u"SUM(1, 2)").error);
  EXPECT_FALSE(Run(u"SUM(1, 2)").error);
  const CallSite* again = cache.Tree(u"SUM(1, 2)").SingleCall();
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->Target(), nullptr);
  EXPECT_EQ(static_cast<const TestTarget*>(again->Target())->name, u"SUM");

  EXPECT_EQ(cache.Tree(u"F()").SingleCall()->Arguments().size(), 0u);
  EXPECT_EQ(cache.Tree(u"F(1) + 1").SingleCall(), nullptr);
  EXPECT_EQ(cache.Tree(u"OBJ.ITEM(1, F(2, 3))").SingleCall()->Name(), u"OBJ.ITEM");
}

TEST_F(Evaluation, CachedTreesGiveTheSameResults) {
  Set(u"B", ScriptValue::Real(4));
  const std::u16string_view texts[] = {u"B * 2 + 1", u"\"x\" + B", u"B / 3", u"B > 3 AND B < 5"};
  for (const std::u16string_view text : texts) {
    const ScriptValue cached = Run(text).value;
    const ScriptValue cachedAgain = Run(text).value;
    const auto fresh = ParseExpression(text);
    const ScriptValue uncached = evaluator.Evaluate(*fresh, Global()).value;
    EXPECT_EQ(cached, uncached) << Utf16ToUtf8(text);
    EXPECT_EQ(cachedAgain, uncached) << Utf16ToUtf8(text);
  }
  EXPECT_EQ(&cache.Tree(u"B * 2 + 1"), &cache.Tree(u"B * 2 + 1"));
}

TEST_F(Evaluation, ByteStringsAddAsNumbersUnlessJustBuilt) {
  Set(u"P", ScriptValue::ByteString("12"));
  Set(u"Q", ScriptValue::ByteString("3"));
  Set(u"W", ScriptValue::ByteString("ab"));
  Expect({u"P + Q", u"15", 5});
  Expect({u"P + W", u"12ab", 256});
  Expect({u"MARKB(12) + Q", u"123", 256});
  Expect({u"P + 1", u"13", 5});
  Expect({u"P + \"1\"", u"121", 8});
}

TEST_F(Evaluation, DottedNames) {
  Expect({u"OBJ.NAME", u"member:OBJ.NAME", 8});
  Expect({u"OBJ.A.B + 1", u"member:OBJ.A.B1", 8});
  EXPECT_EQ(resolver.members, (std::vector<std::u16string>{u"OBJ.NAME", u"OBJ.A.B"}));

  store.AddModuleName(u"M");
  Set(u"M.X", ScriptValue::Real(5));
  Expect({u"M.X * 2", u"10", 5});
  EvalFrame inModule;
  inModule.moduleName = u"M";
  EXPECT_EQ(TextOf(Get(u"THIS.X", &inModule)), u"5");
  EXPECT_EQ(TextOf(Get(u"X", &inModule)), u"5");
  Set(u"X", ScriptValue::Real(7));
  EXPECT_EQ(TextOf(Get(u"GLOBAL.X", &inModule)), u"7");
  EXPECT_EQ(TextOf(Get(u"X", &inModule)), u"5");

  EvalFrame inWith;
  inWith.withTarget = ScriptValue::String(u"M");
  EXPECT_EQ(TextOf(Get(u".X", &inWith)), u"5");
  inWith.withTarget = ScriptValue::String(u"OBJ");
  EXPECT_EQ(TextOf(Get(u".X", &inWith)), u"member:.X");
}

TEST_F(Evaluation, CheckMode) {
  Set(u"A", ScriptValue::Real(1));
  struct Case {
    std::u16string_view expression;
    std::vector<std::u16string> errors;
  } const cases[] = {
      {u"A + 1", {}},
      {u"SUM(A, 2) * 3", {}},
      {u"OBJ.PROP + 1", {}},
      {u"EVENT_PRM[0] + ALL_WIN_ID[1]", {}},
      {u"ARR()[0]", {}},
      {u"Z + 1", {u"It isn't defined: Z"}},
      {u"UNKNOWN(1) + 1", {u"unknown function"}},
      {u"A[Z]", {u"It isn't defined: Z"}},
      {u"A[]", {u"SyntaxError of [ ]"}},
      {u"A[1", {u"SyntaxError of [ ]"}},
      {u"1 MOD 0", {std::u16string(kCheckFailure)}},
      {u"\"open", {std::u16string(kCheckFailure)}},
      {u"A 1", {std::u16string(kCheckFailure)}},
      // Names and calls stand in as 1: a value error that only their stand-ins make is the
      // run's to find, one that a literal makes whatever they hold is the check's.
      {u"10 MOD (A - A)", {}},
      {u"7 MOD (SUM(A, 2) - 1)", {}},
      {u"(A - 1) MOD (A - A) + 2", {}},
      {u"(A * 1E+300 * 1E+300) AND 1", {}},
      {u"A MOD 0", {std::u16string(kCheckFailure)}},
      {u"\"abc\" * A", {std::u16string(kCheckFailure)}},
      {u"\"abc\" MOD (A - A)", {std::u16string(kCheckFailure)}},
  };
  for (const Case& c : cases) {
    host.errors.clear();
    resolver.calls.clear();
    const EvalResult result = Run(c.expression, nullptr, EvalMode::kCheck);
    EXPECT_EQ(result.error, !c.errors.empty()) << Utf16ToUtf8(c.expression);
    EXPECT_EQ(host.errors, c.errors) << Utf16ToUtf8(c.expression);
    EXPECT_TRUE(resolver.calls.empty()) << "check mode must not call";
  }
  host.japanese = true;
  host.errors.clear();
  Run(u"Z", nullptr, EvalMode::kCheck);
  EXPECT_EQ(host.errors, std::vector<std::u16string>{u"変数: Z は参照できません"});
}

// A chain of any length is evaluated without a native frame per operator, and parentheses,
// calls and indexes nested past the limit fail with their own message, before anything is
// called, in both modes.
TEST_F(Evaluation, LongChainsAndDeepNesting) {
  std::u16string chain = u"1";
  for (int i = 1; i < 200000; ++i) {
    chain += u" + 1";
  }
  EXPECT_EQ(TextOf(Get(chain)), u"200000");

  const auto nested = [](int depth, std::u16string_view open, std::u16string_view close) {
    std::u16string text;
    for (int i = 0; i < depth; ++i) {
      text += open;
    }
    text += u"1";
    for (int i = 0; i < depth; ++i) {
      text += close;
    }
    return text;
  };
  const std::u16string limit = Utf8ToUtf16(std::to_string(kMaxExpressionNesting));
  const std::u16string tooDeep = u"Expression nested too deeply (limit " + limit + u")";
  Set(u"A", ScriptValue::Real(1));
  struct Case {
    std::u16string text;
    bool fails;
  } const cases[] = {
      {nested(kMaxExpressionNesting, u"(", u")"), false},
      {nested(kMaxExpressionNesting + 1, u"(", u")"), true},
      {nested(100000, u"(", u")"), true},
      {nested(kMaxExpressionNesting, u"1 + (", u")"), false},
      {nested(kMaxExpressionNesting, u"SUM(1, ", u")"), false},
      {nested(kMaxExpressionNesting + 1, u"SUM(1, ", u")"), true},
      {nested(100000, u"SUM(1, ", u")"), true},
      {nested(100000, u"A[", u"]"), true},
  };
  for (const Case& c : cases) {
    for (const EvalMode mode : {EvalMode::kRun, EvalMode::kCheck}) {
      host.errors.clear();
      resolver.calls.clear();
      const EvalResult result = Run(c.text, nullptr, mode);
      const std::string what = Utf16ToUtf8(c.text.substr(0, 40));
      EXPECT_EQ(result.error, c.fails) << what << " errors: " << Errors();
      if (c.fails) {
        EXPECT_EQ(host.errors, std::vector<std::u16string>{tooDeep}) << what;
        EXPECT_TRUE(resolver.calls.empty()) << what;
      }
    }
  }
}

// The trees of arguments and indexes point into the text of the whole expression: parsing
// a deeply nested expression costs memory in proportion to its text.
TEST(ExpressionParse, NestedTreesShareTheText) {
  std::u16string text = u"1";
  for (int i = 0; i < kMaxExpressionNesting; ++i) {
    text = (i % 2 == 0 ? u"F(2, " : u"A[") + text + (i % 2 == 0 ? u")" : u"]");
  }
  const std::unique_ptr<ExpressionTree> tree = ParseExpression(text);
  ASSERT_FALSE(tree->tooDeep);
  const std::u16string_view whole = tree->Text();
  const auto inside = [&](std::u16string_view part) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
  };
  int depth = 0;
  for (const ExpressionTree* at = tree.get(); at != nullptr; ++depth) {
    EXPECT_TRUE(inside(at->Text())) << depth;
    const ExpressionTree* next = nullptr;
    if (!at->calls.empty()) {
      EXPECT_TRUE(inside(at->calls[0]->Text())) << depth;
      next = at->calls[0]->Arguments()[1].tree;
    } else if (!at->names.empty() && !at->names[0]->indexes.empty()) {
      EXPECT_TRUE(inside(at->names[0]->text)) << depth;
      next = at->names[0]->indexes[0].get();
    }
    at = next;
  }
  EXPECT_EQ(depth, kMaxExpressionNesting + 1);
}

TEST_F(Evaluation, NameErrorsAreReportedOnce) {
  struct Case {
    std::u16string_view expression;
    std::u16string_view message;
  } const cases[] = {
      {u"UNDEFINED + 1", u"It isn't defined: UNDEFINED"},
      {u"1 + NOPE[1]", u"It isn't defined: NOPE"},
  };
  for (const Case& c : cases) {
    host.errors.clear();
    const EvalResult result = Run(c.expression);
    EXPECT_TRUE(result.error);
    EXPECT_EQ(host.errors, std::vector<std::u16string>{std::u16string(c.message)});
  }
}

}  // namespace
}  // namespace vesk::values::testing

namespace vesk::values::testing {
namespace {

// Calls resolve once per site and publish their target for every thread.
class SharedTargetResolver : public CallResolver {
 public:
  CallResult Call(const CallSite& site, EvalFrame& frame) override {
    const CallTarget* target = site.Target();
    if (target == nullptr) {
      target = cache->Adopt(std::make_unique<TestTarget>(std::u16string(site.Name())));
      site.SetTarget(target);
    }
    const EvalResult argument = evaluator->Evaluate(*site.Arguments().at(0).tree, frame);
    return {ScriptValue::Real(ToReal(argument.value).value_or(0) * 2)};
  }
  CallResult ReadMember(const CallSite&, EvalFrame&) override { return {}; }
  bool CheckCall(const CallSite&, EvalFrame&) override { return true; }
  bool CheckMember(const CallSite&, EvalFrame&) override { return true; }

  Evaluator* evaluator = nullptr;
  ExpressionCache* cache = nullptr;
};

TEST(EvaluationThreads, ThreadsShareTreesAndGlobals) {
  RecordingHost host;
  BuiltinConstantLookup constants;
  VariableStore store(host, constants);
  ExpressionCache cache;
  SharedTargetResolver resolver;
  Evaluator evaluator(store, resolver, cache);
  resolver.evaluator = &evaluator;
  resolver.cache = &cache;
  ASSERT_TRUE(evaluator.Assign(u"G", ScriptValue::Real(10), store.GlobalFrame()));

  constexpr int kThreads = 4;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      EvalFrame frame;
      evaluator.Assign(u"L", ScriptValue::Real(t), frame);
      for (int i = 0; i < 200; ++i) {
        const std::u16string fresh = u"L + " + Utf8ToUtf16(std::to_string(i % 50));
        const double expected[] = {t + 10.0, 2.0 * (t + 10), t + (i % 50) * 1.0};
        const std::u16string_view texts[] = {u"L + G", u"DOUBLE(L + G)", fresh};
        for (int k = 0; k < 3; ++k) {
          const EvalResult result = evaluator.Evaluate(texts[k], frame);
          if (result.error || ToReal(result.value) != expected[k])
            ++wrong[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
  EXPECT_TRUE(host.errors.empty());
}

}  // namespace
}  // namespace vesk::values::testing
