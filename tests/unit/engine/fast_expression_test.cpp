// The numeric form of expressions must give exactly the evaluator's value (kind and
// payload) or give up; giving up must leave everything unchanged.
#include "engine/fast_expression.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/language/eval_fixture.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

using values::ScriptValue;

class FastExpressionTest : public values::testing::EvalTest {
 protected:
  FastExpressionTest() {
    Set(u"X", ScriptValue::Real(7.5));
    Set(u"Y", ScriptValue::Real(3));
    Set(u"Z", ScriptValue::Real(0));
    Set(u"NEG", ScriptValue::Real(-2.5));
    Set(u"BIG", ScriptValue::Real(1e300 * 1e10));
    Set(u"TEXT", ScriptValue::String(u"5"));
    Set(u"FLAG", ScriptValue::Byte(1));
    store.DeclareVariable(Global(), u"A", {2, 3});
    for (int i = 0; i < 12; ++i)
      store.FindVariable(Global(), u"A")->MutableAt(static_cast<std::size_t>(i)) =
          ScriptValue::Real(i * 1.5);
  }

  // The evaluator's value, and the numeric form's when it has one.
  void Compare(std::u16string_view text, bool expectFast) {
    SCOPED_TRACE(values::Utf16ToUtf8(text));
    const values::ExpressionTree& tree = cache.Tree(text);
    const std::unique_ptr<FastExpression> fast = FastExpression::Build(tree);
    std::optional<ScriptValue> quick;
    if (fast)
      quick = fast->Evaluate(store, Global());
    EXPECT_EQ(quick.has_value(), expectFast);
    const values::EvalResult general = evaluator.Evaluate(tree, Global());
    if (!quick)
      return;
    ASSERT_FALSE(general.error) << Errors();
    EXPECT_EQ(quick->Kind(), general.value.Kind());
    if (quick->Kind() == values::ValueKind::kReal && std::isnan(quick->RealPayload()))
      EXPECT_TRUE(std::isnan(general.value.RealPayload()));
    else
      EXPECT_EQ(*quick, general.value);
  }
};

TEST_F(FastExpressionTest, GivesTheEvaluatorsValue) {
  const std::u16string_view same[] = {
      u"X + Y",
      u"X - Y * 2",
      u"X / Z",
      u"X / Y",
      u"1 / 3",
      u"0.1 + 0.2",
      u"X MOD Y",
      u"NEG MOD Y",
      u"2.5 MOD 2",
      u"3.5 MOD 2",
      u"-X MOD 4",
      u"X MOD -1",
      u"X AND 6",
      u"X OR 1",
      u"NEG XOR 3",
      u"X > Y",
      u"X < Y",
      u"X = 7.5",
      u"X <> 7.5",
      u"X >= Y",
      u"Y <= 3",
      u"!Z",
      u"!X",
      u"-X",
      u"(X > Y) + 1",
      u"(X > Y) AND 1",
      u"X * Y - NEG / 2",
      u"Y - X > NEG",
      u"-X <= Y * 2",
      u"A[2][3] + A[1, 2]",
      u"A[0][1.9]",
      u"BIG > 1",
      u"BIG - BIG",
      u"1E+15 + 0.5",
      u"123456789.123456789",
      u"0.0000000000001",
      u"X * 1E+300 * 1E+300",
  };
  for (const std::u16string_view text : same)
    Compare(text, true);
}

TEST_F(FastExpressionTest, GivesUpOnWhatItDoesNotHandle) {
  const std::u16string_view general[] = {
      u"TEXT + 1",   // a text
      u"FLAG + 1",   // a byte held by a variable
      u"1 < 2 = 1",  // a comparison of a byte
      u"(X > Y) > Y", u"Y = (X > Y)",
      u"X MOD Z",    // the error of MOD 0
      u"A[3][0]",    // out of range
      u"A[1]",       // a part of the array
      u"UNDEFINED",  // not a variable
      u"TRUE + 1",   // not a variable either
      u"BIG MOD 2",  // no integer
  };
  for (const std::u16string_view text : general)
    Compare(text, false);
}

TEST_F(FastExpressionTest, BuildsOnlyForNumericTrees) {
  const std::u16string_view none[] = {u"\"a\" + X", u"LOG(1)", u"OBJ.NAME", u"A[]", u"(X", u""};
  for (const std::u16string_view text : none)
    EXPECT_EQ(FastExpression::Build(cache.Tree(text)), nullptr) << values::Utf16ToUtf8(text);
}

TEST_F(FastExpressionTest, ConditionsRoundBeforeTheTest) {
  const std::unique_ptr<FastExpression> tiny = FastExpression::Build(cache.Tree(u"X * 1E-14"));
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->Truth(store, Global()), false);
  const std::unique_ptr<FastExpression> nonzero = FastExpression::Build(cache.Tree(u"X - 7"));
  EXPECT_EQ(nonzero->Truth(store, Global()), true);
}

TEST_F(FastExpressionTest, StoresWhereTheVariableLayerWould) {
  const std::unique_ptr<values::NameNode> element = values::ParseName(u"A[1][Y]");
  const std::unique_ptr<FastExpression::Target> target = FastExpression::BuildTarget(*element);
  ASSERT_NE(target, nullptr);
  ScriptValue value = ScriptValue::Real(42);
  ASSERT_TRUE(FastExpression::Store(*target, store, Global(), value));
  EXPECT_EQ(Get(u"A[1][3]"), ScriptValue::Real(42));

  // Out of range and new names go the general way, untouched.
  const std::unique_ptr<values::NameNode> outside = values::ParseName(u"A[5][0]");
  ScriptValue other = ScriptValue::Real(1);
  EXPECT_FALSE(
      FastExpression::Store(*FastExpression::BuildTarget(*outside), store, Global(), other));
  const std::unique_ptr<values::NameNode> fresh = values::ParseName(u"NEWNAME");
  EXPECT_FALSE(FastExpression::Store(*FastExpression::BuildTarget(*fresh), store, Global(), other));
  EXPECT_EQ(store.FindVariable(Global(), u"NEWNAME"), nullptr);
  EXPECT_TRUE(host.errors.empty()) << Errors();
}

TEST_F(FastExpressionTest, RemembersSlotsUntilTheNamesChange) {
  const std::unique_ptr<FastExpression> sum = FastExpression::Build(cache.Tree(u"X + LATE"));
  EXPECT_FALSE(sum->Evaluate(store, Global()).has_value());
  Set(u"LATE", ScriptValue::Real(1));
  EXPECT_EQ(sum->Evaluate(store, Global()), ScriptValue::Real(8.5));
  // A local of the same name in another frame is found there, not in the globals.
  values::EvalFrame local;
  store.DeclareVariable(local, u"X", {}).MutableAt(0) = ScriptValue::Real(100);
  EXPECT_EQ(sum->Evaluate(store, local), ScriptValue::Real(101));
  EXPECT_EQ(sum->Evaluate(store, Global()), ScriptValue::Real(8.5));
}

// x = x op ...: one lookup of x, the same value as evaluating and storing, and nothing
// changed where the general way has to do it.
TEST_F(FastExpressionTest, UpdatesTheTargetAsEvaluatingAndStoringWould) {
  struct Case {
    std::u16string_view target;
    std::u16string_view value;
    bool updates;  // takes the one-lookup form
  };
  const Case cases[] = {
      {u"X", u"X + Y", true},
      {u"x", u"X * 0.1", true},
      {u"NEG", u"NEG MOD Y", true},
      {u"X", u"X / 3", true},
      {u"X", u"X - A[1][2]", true},
      {u"X", u"X MOD Z", true},
      {u"TEXT", u"TEXT + 1", true},
      {u"X", u"Y + X", false},
      {u"X", u"X > Y", false},
      {u"X", u"X AND 6", false},
      {u"A[1][1]", u"A[1][1] + 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(values::Utf16ToUtf8(c.value));
    const std::unique_ptr<values::NameNode> name = values::ParseName(c.target);
    const std::unique_ptr<FastExpression::Target> target = FastExpression::BuildTarget(*name);
    const std::unique_ptr<FastExpression> fast = FastExpression::Build(cache.Tree(c.value));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(fast, nullptr);
    ASSERT_EQ(fast->UpdatesTarget(*target), c.updates);
    if (!c.updates)
      continue;
    const ScriptValue before = Get(c.target);
    const std::optional<ScriptValue> expected = fast->Evaluate(store, Global());
    EXPECT_EQ(fast->Update(*target, store, Global()), expected.has_value());
    EXPECT_EQ(Get(c.target), expected.value_or(before));
  }
  EXPECT_TRUE(host.errors.empty()) << Errors();
}

// MOD by a number in the text divides by multiplying; every sign and size gives the
// evaluator's remainder.
TEST_F(FastExpressionTest, ModByANumberGivesTheEvaluatorsRemainder) {
  const double dividends[] = {0,           -0.0,       1,           -1,         7,
                              -7,          12,         -12,         2147483647, -2147483647,
                              -2147483648, 2147483648, -2147483649, 4294967295, 123456789,
                              -987654321,  1e15,       2.5,         -3.5,       0.49};
  const std::u16string_view divisors[] = {u"2",  u"3",     u"5",          u"7",          u"10",
                                          u"-3", u"65537", u"2147483647", u"2147483648", u"1",
                                          u"-1", u"0.5",   u"2.5",        u"-2147483647"};
  const std::unique_ptr<values::NameNode> name = values::ParseName(u"V");
  const std::unique_ptr<FastExpression::Target> target = FastExpression::BuildTarget(*name);
  int quickCount = 0;
  for (const std::u16string_view divisor : divisors) {
    const std::u16string text = u"V MOD " + std::u16string(divisor);
    const values::ExpressionTree& tree = cache.Tree(text);
    const std::unique_ptr<FastExpression> fast = FastExpression::Build(tree);
    ASSERT_NE(fast, nullptr);
    ASSERT_TRUE(fast->UpdatesTarget(*target));
    for (const double dividend : dividends) {
      SCOPED_TRACE(values::Utf16ToUtf8(divisor) + " " + std::to_string(dividend));
      Set(u"V", ScriptValue::Real(dividend));
      const std::optional<ScriptValue> quick = fast->Evaluate(store, Global());
      const values::EvalResult general = evaluator.Evaluate(tree, Global());
      if (!quick)
        continue;
      ++quickCount;
      ASSERT_FALSE(general.error) << Errors();
      ASSERT_EQ(general.value.Kind(), values::ValueKind::kReal);
      EXPECT_EQ(quick->RealPayload(), general.value.RealPayload());
      EXPECT_EQ(std::signbit(quick->RealPayload()), std::signbit(general.value.RealPayload()));
      // V = V MOD ... writes the same.
      ASSERT_TRUE(fast->Update(*target, store, Global()));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(Get(u"V").RealPayload()),
                std::bit_cast<std::uint64_t>(quick->RealPayload()));
    }
  }
  EXPECT_GT(quickCount, 200);  // the whole dividends by every usable divisor at least
}

// Finishing skips the rounding for binary fractions; it must give what the rounding gives.
TEST(FinishedRealTest, GivesWhatTheRoundingGives) {
  const values::ValueOptions options;
  std::vector<double> values = {0.1,        1.0 / 3, -2.675,     1048575.75,     1048576.5,
                                -1048575.5, 1e-13,   123456.789, 0.000244140625, 3e-300};
  for (int k = 1; k <= 14; ++k) {
    for (const double whole :
         {0.0, 1.0, 7.0, 999.0, 65535.0, 1048575.0, -3.0, -1048575.0, 3000000.0, -4194303.0})
      values.push_back(whole + std::ldexp(1.0, -k) * (k % 3 == 0 ? 3 : 1));
  }
  // And a spread of fractions with up to 12 binary places across the whole range.
  std::uint64_t seed = 12345;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const int places = 1 + static_cast<int>((seed >> 60) % 12);
    const auto units = static_cast<std::int64_t>(seed >> 20) % (std::int64_t{1} << (22 + places));
    values.push_back(std::ldexp(static_cast<double>(n % 2 == 0 ? units : -units), -places));
  }
  for (const double value : values) {
    SCOPED_TRACE(value);
    const double expected =
        values::FinishExpressionValue(ScriptValue::Real(value), options).RealPayload();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(FinishedReal(value, options)),
              std::bit_cast<std::uint64_t>(expected));
  }
}

}  // namespace
}  // namespace vesk::engine
