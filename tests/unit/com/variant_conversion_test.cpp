#include "com/variant_conversion.h"

#include <gtest/gtest.h>

#include "com/com_object.h"
#include "tests/unit/com/fake_automation.h"

namespace vesk::com {
namespace {

using values::ScriptValue;

TEST(VariantConversion, ArgumentsFollowTheCallTable) {
  struct Case {
    const char* what;
    ScriptValue value;
    std::uint16_t type;
    std::int64_t integer;
    double real;
  };
  const Case cases[] = {
      {"TRUE", ScriptValue::SmallInt(1), 11, -1, 0},
      {"FALSE", ScriptValue::SmallInt(0), 11, 0, 0},
      {"other small integer", ScriptValue::SmallInt(7), 2, 7, 0},
      {"whole real", ScriptValue::Real(2.0), 3, 2, 0},
      {"negative whole real", ScriptValue::Real(-40000.0), 3, -40000, 0},
      {"real with a fraction", ScriptValue::Real(2.5), 5, 0, 2.5},
      {"whole real beyond 32 bits", ScriptValue::Real(3e10), 5, 0, 3e10},
      {"omitted", ScriptValue::String(u"__EMPTYPARAM__"), 10, platform::kStatusParamNotFound, 0},
      {"date", ScriptValue::ComReal(values::ValueKind::kDate, 45000.5), 7, 0, 45000.5},
  };
  for (const Case& c : cases) {
    const platform::Variant variant = ToArgument(c.value);
    EXPECT_EQ(variant.type, c.type) << c.what;
    EXPECT_EQ(variant.integer, c.integer) << c.what;
    EXPECT_EQ(variant.real, c.real) << c.what;
  }
  const platform::Variant text = ToArgument(ScriptValue::ByteString("abc"));
  EXPECT_EQ(text.type, 8);
  EXPECT_EQ(text.text, u"abc");
}

TEST(VariantConversion, PlainWritesKeepNumbersAndTurnBooleansIntoIntegers) {
  EXPECT_EQ(ToPlainVariant(ScriptValue::SmallInt(1)).type, 2);
  EXPECT_EQ(ToPlainVariant(ScriptValue::Real(2.0)).type, 5);
  const platform::Variant boolean = ToPlainVariant(ScriptValue::Boolean(true));
  EXPECT_EQ(boolean.type, 3);
  EXPECT_EQ(boolean.integer, -1);
}

TEST(VariantConversion, ArraysObjectsAndNothingGoBothWays) {
  values::ScriptArray array({values::ArrayBounds{0, 1}, values::ArrayBounds{1, 3}});
  for (std::size_t i = 0; i < array.Size(); ++i)
    array.Elements()[i] = i % 2 == 0 ? ScriptValue::Real(static_cast<double>(i))
                                     : ScriptValue::String(u"t" + std::u16string(1, u'0' + i));
  const platform::Variant variant = ToArgument(ScriptValue::Array(array));
  ASSERT_EQ(variant.type, platform::Variant::kArray);
  EXPECT_EQ(variant.bounds, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}, {1, 3}}));
  EXPECT_EQ(FromVariant(variant), ScriptValue::Array(array));

  auto fake = std::make_shared<testing::FakeObject>();
  const ScriptValue object = ObjectValue(fake);
  const platform::Variant objectVariant = ToArgument(object);
  EXPECT_EQ(objectVariant.type, 9);
  EXPECT_EQ(objectVariant.object, fake);
  EXPECT_EQ(AutomationObjectOf(FromVariant(objectVariant)), fake.get());

  const platform::Variant nothing = ToArgument(ScriptValue::Nothing());
  EXPECT_EQ(nothing.type, 9);
  EXPECT_EQ(nothing.object, nullptr);
  EXPECT_TRUE(FromVariant(nothing).IsNothing());
}

TEST(VariantConversion, FinalBooleansReadAsMinusOneOrZero) {
  platform::Variant boolean;
  boolean.type = 11;
  boolean.integer = -1;
  EXPECT_EQ(FinalResult(FromVariant(boolean)), ScriptValue::SmallInt(-1));
  boolean.integer = 0;
  EXPECT_EQ(FinalResult(FromVariant(boolean)), ScriptValue::SmallInt(0));
  EXPECT_EQ(FinalResult(ScriptValue::Real(1)), ScriptValue::Real(1));
}

}  // namespace
}  // namespace vesk::com
