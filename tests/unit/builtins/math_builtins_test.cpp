#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/unit/builtins/fake_builtin_context.h"

namespace vesk::builtins {
namespace {

using testing::Describe;
using testing::Utf8;
using values::ScriptValue;

struct Case {
  std::u16string_view call;
  std::string expected;  // Describe() of the result
};

class MathBuiltinsTest : public ::testing::Test {
 protected:
  void ExpectAll(std::span<const Case> cases) {
    for (const Case& c : cases) {
      harness_.context.errors.clear();
      EXPECT_EQ(Describe(harness_.Run(c.call)), c.expected) << Utf8(c.call);
      EXPECT_TRUE(harness_.context.errors.empty()) << Utf8(c.call);
    }
  }
  ScriptValue Run(std::u16string_view call) { return harness_.Run(call); }

  testing::BuiltinHarness harness_;
};

TEST_F(MathBuiltinsTest, RoundingAndParts) {
  const Case cases[] = {
      {u"ROUND(2.5)", "3:2"},
      {u"ROUND(3.5)", "3:4"},
      {u"ROUND(-2.5)", "3:-2"},
      {u"ROUND(-3.5)", "3:-4"},
      {u"ROUND(2.6)", "3:3"},
      {u"ROUND(-0.4)", "3:0"},
      {u"ROUND(1E+10)", "5:10000000000"},  // beyond the integer kind: a real
      {u"INT(-2.7)", "5:-2"},
      {u"INT(2.7)", "5:2"},
      {u"CEIL(-2.7)", "3:-2"},
      {u"CEIL(2.1)", "3:3"},
      {u"CEIL(4)", "3:4"},
      {u"ZCUT(-3)", "17:0"},
      {u"ZCUT(3.5)", "5:3.5"},
      {u"ZCUT(0)", "5:0"},
      {u"ABS(-4)", "5:4"},
      {u"ABS(\"-1.5\")", "5:1.5"},
  };
  ExpectAll(cases);
}

TEST_F(MathBuiltinsTest, PowersLogarithmsAndAngles) {
  const Case cases[] = {
      {u"SQRT(16)", "5:4"},
      {u"POWER(2, 10)", "5:1024"},
      {u"POWER(2, -1)", "5:0.5"},
      {u"LOGN(2, 8)", "5:3"},
      {u"LOGN(10, 1000)", "5:3"},
      {u"LN(1)", "5:0"},
      {u"EXP(0)", "5:1"},
      {u"SIN(0)", "5:0"},
      {u"COS(0)", "5:1"},
      {u"TAN(0)", "5:0"},
      {u"ARCSIN(1)", "5:1.5707963267949"},
      {u"ARCCOS(1)", "5:0"},
      {u"ARCTAN(1)", "5:0.785398163397448"},
  };
  ExpectAll(cases);
}

TEST_F(MathBuiltinsTest, DomainErrorsAndOverflowAreScriptErrors) {
  struct ErrorCase {
    std::u16string_view call;
    std::u16string_view english;
    std::u16string_view japanese;
  };
  constexpr std::u16string_view kInvalid = u"Invalid floating point operation";
  constexpr std::u16string_view kInvalidJa = u"浮動小数点数の無効な演算です";
  const ErrorCase cases[] = {
      {u"SQRT(-1)", kInvalid, kInvalidJa},
      {u"LN(0)", kInvalid, kInvalidJa},
      {u"LN(-1)", kInvalid, kInvalidJa},
      {u"LOGN(1, 8)", kInvalid, kInvalidJa},
      {u"LOGN(2, 0)", kInvalid, kInvalidJa},
      {u"ARCSIN(2)", kInvalid, kInvalidJa},
      {u"ARCCOS(-1.5)", kInvalid, kInvalidJa},
      {u"POWER(-8, 0.5)", kInvalid, kInvalidJa},
      {u"EXP(1000)", u"Floating point overflow", u"浮動小数点数のオーバーフローです"},
      {u"POWER(10, 400)", u"Floating point overflow", u"浮動小数点数のオーバーフローです"},
  };
  for (const ErrorCase& c : cases) {
    for (const Language language : {Language::English, Language::Japanese}) {
      const testing::ScopedLanguage scoped(language);
      harness_.context.errors.clear();
      EXPECT_EQ(Describe(Run(c.call)), "256:") << Utf8(c.call);
      EXPECT_EQ(harness_.context.errors,
                (std::vector<std::u16string>{
                    std::u16string(language == Language::English ? c.english : c.japanese)}))
          << Utf8(c.call);
    }
  }
}

TEST_F(MathBuiltinsTest, RandomStaysInItsRange) {
  std::set<std::int64_t> seen;
  for (int i = 0; i < 200; ++i) {
    const ScriptValue fraction = Run(u"RANDOM()");
    ASSERT_EQ(fraction.Kind(), values::ValueKind::kReal);
    EXPECT_GE(fraction.RealPayload(), 0.0);
    EXPECT_LT(fraction.RealPayload(), 1.0);
    const ScriptValue die = Run(u"RANDOM(6)");
    ASSERT_EQ(die.Kind(), values::ValueKind::kInteger);
    EXPECT_GE(die.IntegerPayload(), 0);
    EXPECT_LT(die.IntegerPayload(), 6);
    seen.insert(die.IntegerPayload());
  }
  EXPECT_GT(seen.size(), 1u);
  const Case emptyRanges[] = {{u"RANDOM(1)", "3:0"}, {u"RANDOM(0)", "3:0"}, {u"RANDOM(-5)", "3:0"}};
  ExpectAll(emptyRanges);
}

TEST_F(MathBuiltinsTest, VartypeGivesTheKindAsAWord) {
  harness_.context.variables[u"A"] = ScriptValue::Array(values::ScriptArray({{0, 1}}));
  harness_.context.variables[u"B"] = ScriptValue::ByteString("x");
  const Case cases[] = {
      {u"VARTYPE(1)", "18:5"},       {u"VARTYPE(TRUE)", "18:2"}, {u"VARTYPE(\"abc\")", "18:8"},
      {u"VARTYPE(EMPTY)", "18:0"},   {u"VARTYPE(NULL)", "18:1"}, {u"VARTYPE(NOTHING)", "18:9"},
      {u"VARTYPE(CLK_BTN)", "18:5"}, {u"VARTYPE(A)", "18:8204"}, {u"VARTYPE(B)", "18:256"},
  };
  ExpectAll(cases);
}

TEST_F(MathBuiltinsTest, ValReadsNumbersWordsAndConstants) {
  const Case cases[] = {
      {u"VAL(\"1,234\")", "5:1234"},  {u"VAL(\" 12 \")", "5:12"},   {u"VAL(\"1E5\")", "5:100000"},
      {u"VAL(\"$FF\")", "5:255"},     {u"VAL(\"abc\", 5)", "5:5"},  {u"VAL(\"abc\", \"d\")", "8:d"},
      {u"VAL(\"abc\")", "3:-999999"}, {u"VAL(\"CLK_BTN\")", "5:1"}, {u"VAL(\"clk_btn\")", "5:1"},
      {u"VAL(\"true\")", "17:1"},     {u"VAL(\"FALSE\")", "17:0"},  {u"VAL(EMPTY)", "5:0"},
      {u"VAL(42)", "5:42"},
  };
  ExpectAll(cases);
}

TEST_F(MathBuiltinsTest, ChknumKeepsSpacesAndWantsAnExponentSign) {
  const Case cases[] = {
      {u"CHKNUM(\"12\")", "17:1"},  {u"CHKNUM(12)", "17:1"},       {u"CHKNUM(\" 12\")", "17:0"},
      {u"CHKNUM(\"1E5\")", "17:0"}, {u"CHKNUM(\"1E+5\")", "17:1"}, {u"CHKNUM(\"abc\")", "17:0"},
      {u"CHKNUM(\"$1F\")", "17:1"}, {u"CHKNUM(\"\")", "17:0"},     {u"CHKNUM(\"-.5\")", "17:1"},
  };
  ExpectAll(cases);
}

}  // namespace
}  // namespace vesk::builtins
