#include "engine/select_compare.h"

#include <gtest/gtest.h>

namespace vesk::engine {
namespace {

using values::ScriptValue;

TEST(SelectCompareTest, TextsCompareWithoutLetterCaseUnlessSameStr) {
  EXPECT_EQ(SelectForm(ScriptValue::String(u"aBc"), false), ScriptValue::String(u"ABC"));
  EXPECT_EQ(SelectForm(ScriptValue::String(u"aBc"), true), ScriptValue::String(u"aBc"));
  EXPECT_EQ(SelectForm(ScriptValue::Nothing(), false), SelectForm(ScriptValue::Nothing(), true));
  EXPECT_EQ(SelectForm(ScriptValue::Real(2), false), ScriptValue::Real(2));
}

TEST(SelectCompareTest, PlainVariantEquality) {
  struct Case {
    ScriptValue a;
    ScriptValue b;
    std::optional<bool> equal;
  };
  const Case cases[] = {
      {ScriptValue::Real(1), ScriptValue::Real(1), true},
      {ScriptValue::Real(1), ScriptValue::Byte(1), true},
      {ScriptValue::Real(1), ScriptValue::String(u"1"), true},
      {ScriptValue::Real(1), ScriptValue::String(u"X"), std::nullopt},
      {ScriptValue::String(u"A"), ScriptValue::String(u"A"), true},
      {ScriptValue::String(u"A"), ScriptValue::String(u"a"), false},
      {ScriptValue(), ScriptValue(), true},
      {ScriptValue(), ScriptValue::Real(0), true},
      {ScriptValue(), ScriptValue::String(u""), true},
      {ScriptValue::Null(), ScriptValue::Null(), true},
      {ScriptValue::Null(), ScriptValue::Real(0), false},
      {ScriptValue::Nothing(), ScriptValue::Real(0), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VariantEqual(c.a, c.b), c.equal);
    EXPECT_EQ(VariantEqual(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace vesk::engine
