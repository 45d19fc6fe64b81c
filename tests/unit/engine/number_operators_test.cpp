// Whole-number checks and MOD at the edges of 32 and 64 bits: the Windows program takes
// narrower instructions for reals within 32 bits and must give what the evaluator gives.
#include "engine/number_operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/fast_expression.h"
#include "tests/unit/language/eval_fixture.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

using values::ScriptValue;

TEST(NumberOperatorsTest, TellsWholeNumbersAtTheEdges) {
  const double twoTo31 = 2147483648.0;
  const double twoTo52 = 4503599627370496.0;
  const double twoTo53 = 9007199254740992.0;
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double real;
    bool whole;
  } cases[] = {
      {0.0, true},
      {-0.0, true},
      {0.5, false},
      {-0.5, false},
      {1e-300, false},
      {twoTo31 - 1, true},
      {twoTo31 - 0.5, false},
      {twoTo31, true},
      {-twoTo31, true},
      {-twoTo31 - 0.5, false},
      {-twoTo31 - 1, true},
      {123456789012.25, false},
      {-123456789012.0, true},
      {twoTo52 - 0.5, false},
      {-(twoTo52 - 0.5), false},
      {twoTo52 - 1, true},
      {twoTo52, true},
      {twoTo52 + 1, true},
      {twoTo53 - 1, true},
      {-(twoTo53 - 1), true},
      {twoTo53, false},  // from here doubles skip integers
      {-twoTo53, false},
      {1e300, false},
      {infinity, false},
      {-infinity, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWholeNumber(c.real), c.whole) << c.real;
}

class NumberOperatorsEvalTest : public values::testing::EvalTest {};

// MOD and the finishing of reals through the numeric form, compared with the evaluator,
// whose arithmetic is 64-bit throughout.
TEST_F(NumberOperatorsEvalTest, ModAndFinishingMatchTheEvaluator) {
  const std::u16string_view texts[] = {
      u"2147483647 MOD 10",
      u"-2147483648 MOD 7",
      u"-2147483648 MOD -2147483648",
      u"2147483647 MOD -2147483648",
      u"2147483648 MOD 7",
      u"-2147483649 MOD 10",
      u"7 MOD 2147483648",
      u"-7 MOD -2147483649",
      u"9007199254740991 MOD 1000",
      u"-9007199254740991 MOD 65536",
      u"4503599627370495.5 MOD 7",
      u"2147483647.5 MOD 2",
      u"-2147483648.5 MOD 3",
      u"2147483647.5 + 0",
      u"4503599627370495.5 * 1",
      u"-4503599627370495.5 * 1",
      u"0.1 * 3",
  };
  for (const std::u16string_view text : texts) {
    SCOPED_TRACE(values::Utf16ToUtf8(text));
    const values::ExpressionTree& tree = cache.Tree(text);
    const std::unique_ptr<FastExpression> fast = FastExpression::Build(tree);
    ASSERT_NE(fast, nullptr);
    const std::optional<ScriptValue> quick = fast->Evaluate(store, Global());
    ASSERT_TRUE(quick.has_value());
    const values::EvalResult general = evaluator.Evaluate(tree, Global());
    ASSERT_FALSE(general.error) << Errors();
    EXPECT_EQ(*quick, general.value);
  }
}

}  // namespace
}  // namespace vesk::engine
