#include "values/script_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "tests/unit/values/test_codec.h"
#include "values/ansi.h"
#include "values/unicode.h"

namespace vesk::values {
namespace {

class TestObject : public ScriptObject {};

ScriptArray TwoByThree() {
  return ScriptArray({{1, 2}, {0, 2}});
}

TEST(ScriptValueKinds, FactoriesReportTheirCodes) {
  struct Case {
    ScriptValue value;
    int code;
  } const cases[] = {
      {ScriptValue(), 0},
      {ScriptValue::Null(), 1},
      {ScriptValue::SmallInt(1), 2},
      {ScriptValue::Integer(-7), 3},
      {ScriptValue::Real(1), 5},
      {ScriptValue::ComInteger(ValueKind::kCurrency, 10000), 6},
      {ScriptValue::ComReal(ValueKind::kDate, 45000), 7},
      {ScriptValue::String(u"x"), 8},
      {ScriptValue::Nothing(), 9},
      {ScriptValue::Object(std::make_shared<TestObject>()), 9},
      {ScriptValue::Error(kParamNotFound), 10},
      {ScriptValue::Boolean(true), 11},
      {ScriptValue::Byte(1), 17},
      {ScriptValue::Word(5), 18},
      {ScriptValue::ComInteger(ValueKind::kInt64, 1LL << 40), 20},
      {ScriptValue::ByteString("x"), 256},
      {ScriptValue::Array(TwoByThree()), 8204},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.KindCode(), c.code);
  EXPECT_TRUE(ScriptValue::Nothing().IsNothing());
  EXPECT_FALSE(ScriptValue::Object(std::make_shared<TestObject>()).IsNothing());
  EXPECT_THROW(ScriptValue::ComInteger(ValueKind::kString, 1), std::invalid_argument);
  EXPECT_THROW(ScriptValue::ComReal(ValueKind::kInteger, 1), std::invalid_argument);
}

TEST(ScriptValueKinds, ClearReleasesTheObject) {
  auto object = std::make_shared<TestObject>();
  ScriptValue value = ScriptValue::Object(object);
  ScriptValue copy = value;
  EXPECT_EQ(object.use_count(), 3);
  value.Clear();
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(object.use_count(), 2);
}

// Every pair of kinds, through each way a value is copied or moved: the target ends up
// equal to the source, the source of a copy is untouched, and nothing is shared that should
// not be.
TEST(ScriptValueKinds, CopiesMovesAndAssignmentsBetweenAllKinds) {
  const auto object = std::make_shared<TestObject>();
  std::vector<ScriptValue> samples = {
      ScriptValue(),
      ScriptValue::Null(),
      ScriptValue::Integer(-7),
      ScriptValue::Real(2.5),
      ScriptValue::ComReal(ValueKind::kDate, 45000.25),
      ScriptValue::String(u"a text long enough to live outside the inline buffer"),
      ScriptValue::ByteString("bytes long enough to live outside the inline buffer"),
      ScriptValue::Object(object),
      ScriptValue::Nothing(),
      ScriptValue::Array(TwoByThree()),
  };
  for (const ScriptValue& from : samples) {
    const ScriptValue copied(from);
    EXPECT_TRUE(copied == from) << from.KindCode();
    ScriptValue source = from;
    const ScriptValue moved(std::move(source));
    EXPECT_TRUE(moved == from) << from.KindCode();
    EXPECT_EQ(source.Kind(), from.Kind());  // a moved-from value keeps its kind
    for (const ScriptValue& to : samples) {
      ScriptValue target = to;
      target = from;
      EXPECT_TRUE(target == from) << to.KindCode() << " <- " << from.KindCode();
      ScriptValue again = to;
      ScriptValue taken = from;
      again = std::move(taken);
      EXPECT_TRUE(again == from) << to.KindCode() << " <- " << from.KindCode();
    }
  }
  EXPECT_EQ(object.use_count(), 2);  // the sample and the local pointer
  ScriptValue real = ScriptValue::String(u"x");
  real.SetReal(-0.5);
  EXPECT_TRUE(real == ScriptValue::Real(-0.5));
  EXPECT_THROW(real.Text(), std::bad_variant_access);
  EXPECT_THROW(ScriptValue::Real(1).IntegerPayload(), std::bad_variant_access);
  EXPECT_FALSE(ScriptValue::Real(std::nan("")) == ScriptValue::Real(std::nan("")));
}

// A value replaced by an element of the array it holds: the element is read before the array
// goes.
TEST(ScriptValueKinds, AssigningAnElementOfItsOwnArray) {
  for (const ScriptValue& element :
       {ScriptValue::Real(4), ScriptValue::String(u"an element text that needs the heap"),
        ScriptValue::Array(TwoByThree())}) {
    const std::int32_t at[] = {1, 0};
    ScriptValue holder = ScriptValue::Array(TwoByThree());
    *holder.MutableArray().At(at) = element;
    holder = *holder.ArrayRef().At(at);
    EXPECT_TRUE(holder == element) << element.KindCode();
    ScriptValue mover = ScriptValue::Array(TwoByThree());
    *mover.MutableArray().At(at) = element;
    mover = std::move(*mover.MutableArray().At(at));
    EXPECT_TRUE(mover == element) << element.KindCode();
  }
}

TEST(ScriptArrayLayout, FirstIndexVariesFastest) {
  const ScriptArray array = TwoByThree();
  EXPECT_EQ(array.Size(), 6u);
  struct Case {
    std::vector<std::int32_t> indexes;
    std::optional<std::size_t> offset;
  } const cases[] = {
      {{1, 0}, 0},
      {{2, 0}, 1},
      {{1, 1}, 2},
      {{2, 2}, 5},
      {{0, 0}, std::nullopt},
      {{3, 0}, std::nullopt},
      {{1, 3}, std::nullopt},
      {{1}, std::nullopt},
      {{1, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(array.Offset(c.indexes), c.offset);
  EXPECT_EQ(ScriptArray({{0, -1}}).Size(), 0u);
  EXPECT_EQ(ScriptArray({{-2147483647 - 1, 2147483647}, {0, -1}}).Size(), 0u);
  EXPECT_THROW(ScriptArray({{0, 2147483647}, {0, 2147483647}, {0, 2147483647}}), std::length_error);
}

TEST(ScriptArrayLayout, CopiesAreIndependentButShareUntilWritten) {
  ScriptValue original = ScriptValue::Array(TwoByThree());
  const std::int32_t at[] = {2, 1};
  *original.MutableArray().At(at) = ScriptValue::String(u"first");
  const ScriptArray* storage = &original.ArrayRef();

  ScriptValue copy = original;
  EXPECT_EQ(&copy.ArrayRef(), storage);  // cheap copy
  *copy.MutableArray().At(at) = ScriptValue::String(u"second");

  EXPECT_EQ(original.ArrayRef().At(at)->Text(), u"first");
  EXPECT_EQ(copy.ArrayRef().At(at)->Text(), u"second");
  EXPECT_EQ(&original.ArrayRef(), storage);
  EXPECT_EQ(&original.MutableArray(), storage);  // not shared any more: written in place
  EXPECT_FALSE(original == copy);
  *copy.MutableArray().At(at) = ScriptValue::String(u"first");
  EXPECT_TRUE(original == copy);
}

// Copies and parts of a long string share its text; changing any holder changes only it.
TEST(SharedTexts, CopiesAndPartsAreIndependentValues) {
  const std::u16string long_text(5000, u'x');
  ScriptValue original = ScriptValue::String(long_text + u"end");
  ScriptValue copy = original;
  EXPECT_EQ(copy.Text().data(), original.Text().data());  // shared, not copied
  const ScriptValue part = ScriptValue::StringPart(original, 1000, 4003);
  EXPECT_EQ(part.Text().data(), original.Text().data() + 1000);
  EXPECT_EQ(part.Text(), std::u16string(4000, u'x') + u"end");
  const ScriptValue partOfPart = ScriptValue::StringPart(part, 2000, 2003);
  EXPECT_EQ(partOfPart.Text().data(), original.Text().data() + 3000);
  EXPECT_EQ(partOfPart.Text(), std::u16string(2000, u'x') + u"end");

  copy.MutableText() += u"!";
  original.MutableText()[0] = u'y';
  EXPECT_EQ(copy.Text(), long_text + u"end!");
  EXPECT_EQ(original.Text(), u"y" + long_text.substr(1) + u"end");
  EXPECT_EQ(part.Text(), std::u16string(4000, u'x') + u"end");
  EXPECT_EQ(partOfPart.Text(), std::u16string(2000, u'x') + u"end");

  // A small part is copied: it does not keep the long text alive.
  const ScriptValue small = ScriptValue::StringPart(original, 10, 100);
  EXPECT_NE(small.Text().data(), original.Text().data() + 10);
  EXPECT_EQ(small.Text(), std::u16string(100, u'x'));
  // Short texts live in the value itself.
  ScriptValue shortText = ScriptValue::String(u"abc");
  ScriptValue shortCopy = shortText;
  shortCopy.MutableText() += u"def";
  EXPECT_EQ(shortText.Text(), u"abc");
  EXPECT_EQ(shortCopy.Text(), u"abcdef");
  EXPECT_TRUE(ScriptValue::String(u"abcdef") == shortCopy);
  EXPECT_TRUE(ScriptValue::StringPart(original, 1, 5000) ==
              ScriptValue::String(long_text.substr(0, 4999) + u"e"));
}

// A long text is held in one piece when made from characters or joined, and in a string
// when taken from one: every way of making it gives the same value, whose copies, parts and
// changes behave alike, across the inline length and with units a fast path could miss.
TEST(SharedTexts, EveryWayOfMakingATextBehavesAlike) {
  const std::u16string odd = std::u16string(u"a\0b") + u"\U0001F600\u00E9<#" + u"\0";
  const std::u16string texts[] = {u"",
                                  u"x",
                                  std::u16string(12, u'q'),
                                  std::u16string(13, u'q'),
                                  odd,
                                  std::u16string(300, u'z') + odd,
                                  std::u16string(5000, u'w')};
  for (const std::u16string& text : texts) {
    for (std::size_t cut = 0; cut <= text.size();
         cut += std::max<std::size_t>(1, text.size() / 3)) {
      const std::u16string_view head = std::u16string_view(text).substr(0, cut);
      const std::u16string_view tail = std::u16string_view(text).substr(cut);
      const ScriptValue made[] = {ScriptValue::String(std::u16string(text)),
                                  ScriptValue::String(std::u16string_view(text)),
                                  ScriptValue::JoinedString(head, tail)};
      for (const ScriptValue& value : made) {
        SCOPED_TRACE(::testing::Message() << text.size() << " " << cut);
        EXPECT_EQ(value.Text(), text);
        EXPECT_TRUE(value == made[0]);
        EXPECT_EQ(value.IsPlainText(), SharedText::ScanPlain(text));
        ScriptValue copy = value;
        copy.MutableText() += u"\u00FF";
        EXPECT_EQ(value.Text(), text);
        EXPECT_EQ(copy.Text(), text + u"\u00FF");
        EXPECT_FALSE(copy.IsPlainText());
        if (text.size() >= 2) {
          const ScriptValue part = ScriptValue::StringPart(value, 1, text.size() - 1);
          EXPECT_EQ(part.Text(), text.substr(1));
          ScriptValue grown = part;
          grown.MutableText().append(u"!");
          EXPECT_EQ(part.Text(), text.substr(1));
          EXPECT_EQ(grown.Text(), text.substr(1) + u"!");
        }
      }
    }
  }
}

TEST(NumericText, Rules) {
  const std::u16string digits32(32, u'7');
  const std::u16string dotAt20 = std::u16string(19, u'1') + u"." + std::u16string(20, u'2');
  const std::u16string dotAt32 = std::u16string(31, u'1') + u"." + std::u16string(8, u'2');
  const std::u16string dotAt33 = std::u16string(32, u'1') + u"." + std::u16string(7, u'2');
  const std::u16string long65 = u"1." + std::u16string(63, u'5');
  struct Case {
    std::u16string text;
    bool keepSpaces;
    bool exponentSign;
    bool numeric;
  } const cases[] = {
      {u"123", false, false, true},
      {u"  12.5 ", false, false, true},
      {u"\t7\r\n", false, false, true},
      {u" 5", true, false, false},
      {u"5 ", true, false, false},
      {u"1e5", false, false, true},
      {u"1E5", false, true, false},
      {u"1E+5", false, true, true},
      {u"1e-5", false, true, true},
      {u"1E", false, false, false},
      {u"1E", false, true, false},
      {u"1e+", false, false, false},
      {u".5", false, false, true},
      {u"5.", false, false, true},
      {u"-0", false, false, true},
      {u"+3", false, false, true},
      {u"1,000", false, false, false},
      {u"0x10", false, false, false},
      {u"1-", false, false, false},
      {u"e", false, false, false},
      {u"E", false, false, false},
      {u"-", false, false, false},
      {u"+", false, false, false},
      {u".", false, false, false},
      {u"", false, false, false},
      {u"   ", false, false, false},
      {u"1.2.3", false, false, false},
      {u"--1", false, false, false},
      {u"+-1", false, false, false},
      {u"E5", false, false, false},
      {u"1e1e1", false, false, false},
      {u"1e400", false, false, false},
      {u"1e-400", false, false, true},
      {u"$FF", false, false, true},
      {u"$1f", false, false, true},
      {u"$", false, false, false},
      {u"$G1", false, false, false},
      {u"$-1", false, false, false},
      {u"$FFFFFFFFFFFFFFFF", false, false, true},
      {u"$10000000000000000", false, false, false},
      {u"$0000000000000000001", false, false, true},
      {digits32, false, false, true},
      {digits32 + u"7", false, false, false},
      {dotAt20, false, false, true},
      {dotAt32, false, false, true},
      {dotAt33, false, false, false},
      {long65, false, false, false},
      {u"\uFF11\uFF12", false, false, false},  // full-width digits
      {u"12\u00A0", false, false, false},      // no-break space is not trimmed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumericText(c.text, c.keepSpaces, c.exponentSign), c.numeric)
        << Utf16ToUtf8(c.text) << " keepSpaces=" << c.keepSpaces << " sign=" << c.exponentSign;
    const std::string bytes = Utf16ToUtf8(c.text);
    if (IsStrictUtf8(bytes) && bytes.size() == c.text.size()) {
      EXPECT_EQ(IsNumericText(std::string_view(bytes), c.keepSpaces, c.exponentSign), c.numeric)
          << bytes << " as a byte string";
    }
  }
}

TEST(NumericText, TextToNumber) {
  struct Case {
    std::u16string text;
    double number;
  } const cases[] = {
      {u"$FF", 255},
      {u"$1F", 31},
      {u"$FFFFFFFFFFFFFFFF", -1},
      {u" 12.5 ", 12.5},
      {u"-1.5e3", -1500},
      {u".5", 0.5},
      {u"abc", kTextToNumberFailure},
      {u"", kTextToNumberFailure},
      {u"$", kTextToNumberFailure},
      {std::u16string(33, u'1'), kTextToNumberFailure},
      {u"1e400", kTextToNumberFailure},
      {u"\u65E5", kTextToNumberFailure},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextToNumber(c.text), c.number) << Utf16ToUtf8(c.text);
  EXPECT_EQ(kTextToNumberFailure, -2100000000.0);
  EXPECT_EQ(TextToNumber(std::string_view("42")), 42);
}

TEST(TextForm, RealsInGeneralFormat) {
  struct Case {
    double value;
    std::u16string text;
  } const cases[] = {
      {3, u"3"},
      {0.5, u"0.5"},
      {-2.25, u"-2.25"},
      {1e20, u"1E20"},
      {1.5e-7, u"1.5E-7"},
      {0, u"0"},
      {-0.0, u"0"},
      {100, u"100"},
      {0.1 + 0.2, u"0.3"},
      {1.0 / 3, u"0.333333333333333"},
      {-2.0 / 3, u"-0.666666666666667"},
      {123456789012345, u"123456789012345"},
      {1e15, u"1E15"},
      {1234567890123456, u"1.23456789012346E15"},
      {999999999999999.9, u"1E15"},
      {0.00001, u"0.00001"},
      {0.0000123, u"0.0000123"},
      {0.000001, u"1E-6"},
      {-1e-300, u"-1E-300"},
      {1.7976931348623157e308, u"1.79769313486232E308"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-7, u"-7"},
      {-999999999999999, u"-999999999999999"},
      {10, u"10"},
      {-10, u"-10"},
      {99, u"99"},
      {1234567, u"1234567"},
      {-100, u"-100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToText(c.value), c.text) << c.value;
    EXPECT_EQ(ToText(ScriptValue::Real(c.value)), c.text) << c.value;
    char16_t scratch[kTextFormScratch];
    if (std::u16string_view view; TextFormView(ScriptValue::Real(c.value), scratch, view)) {
      EXPECT_EQ(view, c.text) << c.value;
    }
  }
}

TEST(TextForm, EveryKind) {
  const ScopedAnsiCodec codec(vesk::testing::TestCodec(932));
  auto object = std::make_shared<TestObject>();
  struct Case {
    ScriptValue value;
    std::optional<std::u16string> text;
  } const cases[] = {
      {ScriptValue(), u""},
      {ScriptValue::Null(), u""},
      {ScriptValue::SmallInt(-5), u"-5"},
      {ScriptValue::Integer(2147483647), u"2147483647"},
      {ScriptValue::Byte(200), u"200"},
      {ScriptValue::Word(65535), u"65535"},
      {ScriptValue::Real(2.5), u"2.5"},
      {ScriptValue::String(u"\u65E5"), u"\u65E5"},
      {ScriptValue::ByteString("\x95\x5C"
                               "a"),
       u"\u8868a"},
      {ScriptValue::Error(kParamNotFound), u"ERROR"},
      {ScriptValue::Nothing(), u"0"},
      {ScriptValue::Object(object),
       U(std::to_string(reinterpret_cast<std::uintptr_t>(object.get())))},
      {ScriptValue::Boolean(true), u"-1"},
      {ScriptValue::ComInteger(ValueKind::kCurrency, 12345), u"1.2345"},
      {ScriptValue::ComReal(ValueKind::kSingle, 0.1), u"0.1"},
      {ScriptValue::ComInteger(ValueKind::kUInt64, -1), u"18446744073709551615"},
      {ScriptValue::ComReal(ValueKind::kDate, 45000.5), u"45000.5"},
      {ScriptValue::Array(TwoByThree()), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToText(c.value), c.text) << c.value.KindCode();
}

TEST(Conversion, ToReal) {
  struct Case {
    ScriptValue value;
    std::optional<double> real;
  } const cases[] = {
      {ScriptValue(), 0},
      {ScriptValue::Integer(7), 7},
      {ScriptValue::Byte(255), 255},
      {ScriptValue::Real(-0.25), -0.25},
      {ScriptValue::String(u" 12.5 "), 12.5},
      {ScriptValue::String(u"1E5"), 100000},
      {ScriptValue::String(u"abc"), std::nullopt},
      {ScriptValue::String(u""), std::nullopt},
      {ScriptValue::ByteString("3.25"), 3.25},
      {ScriptValue::ComInteger(ValueKind::kCurrency, 12345), 1.2345},
      {ScriptValue::Boolean(true), -1},
      {ScriptValue::Null(), std::nullopt},
      {ScriptValue::Nothing(), std::nullopt},
      {ScriptValue::Error(0), std::nullopt},
      {ScriptValue::Array(TwoByThree()), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToReal(c.value), c.real) << c.value.KindCode();
}

TEST(Conversion, IsNumericValueReadsTheByteStringForm) {
  const ScopedAnsiCodec codec(vesk::testing::TestCodec(932));
  struct Case {
    ScriptValue value;
    bool exponentSign;
    bool numeric;
  } const cases[] = {
      {ScriptValue::Integer(-3), false, true},
      {ScriptValue::Real(1e20), false, true},
      {ScriptValue::Real(1e20), true, false},  // its text is 1E20
      {ScriptValue::String(u"$10"), false, true},
      {ScriptValue::String(u"\uFF11"), false, false},
      {ScriptValue::ByteString("12"), false, true},
      {ScriptValue::Nothing(), false, true},  // its text is 0
      {ScriptValue(), false, false},
      {ScriptValue::Null(), false, false},
      {ScriptValue::Error(0), false, false},
      {ScriptValue::Array(TwoByThree()), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumericValue(c.value, false, c.exponentSign), c.numeric) << c.value.KindCode();
  }
  EXPECT_FALSE(IsNumericValue(ScriptValue::String(u" 5"), true, false));
}

TEST(FinishExpression, RoundsRealsTo12Decimals) {
  struct Case {
    double value;
    bool roundValue;
    double expected;
  } const cases[] = {
      {1.0 / 3, false, 0.333333333333},
      {2.0 / 3, false, 0.666666666667},
      {-1.0 / 3, false, -0.333333333333},
      {4e-13, false, 0},
      {6e-13, false, 1e-12},
      {-6e-13, false, -1e-12},
      {0.1 + 0.2, false, 0.3},
      {12345678.5, false, 12345678.5},  // too large for 12 decimals: text round trip
      {9300000.123456789, false, 9300000.12345679},
      {-9300000.123456789, false, -9300000.12345679},
      {1e20, false, 1e20},
      {5, false, 5},
      {2.0 / 3, true, 2.0 / 3},
      {0.1 + 0.2, true, 0.1 + 0.2},
  };
  for (const Case& c : cases) {
    const ScriptValue finished =
        FinishExpressionValue(ScriptValue::Real(c.value), {.roundValue = c.roundValue});
    ASSERT_EQ(finished.Kind(), ValueKind::kReal);
    EXPECT_EQ(finished.RealPayload(), c.expected) << c.value << " roundValue=" << c.roundValue;
  }
  EXPECT_NE(0.1 + 0.2, 0.3);
  EXPECT_EQ(RealToText(FinishExpressionValue(ScriptValue::Real(2.0 / 3), {}).RealPayload()),
            u"0.666666666667");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(FinishExpressionValue(ScriptValue::Real(nan), {}).RealPayload()));
}

TEST(FinishExpression, ExpandsEscapesOfStringsOnly) {
  struct Case {
    ScriptValue value;
    bool specialChar;
    ScriptValue expected;
  } const cases[] = {
      {ScriptValue::String(u"a<#CR>b<#_TAB>"), false, ScriptValue::String(u"a\r\nb\t")},
      {ScriptValue::String(u"a<#CR>b<#_TAB>"), true, ScriptValue::String(u"a<#CR>b\t")},
      {ScriptValue::ByteString("a<#CR>"), false, ScriptValue::ByteString("a<#CR>")},
      {ScriptValue::ComReal(ValueKind::kSingle, 0.1), false,
       ScriptValue::ComReal(ValueKind::kSingle, 0.1)},
      {ScriptValue::SmallInt(1), false, ScriptValue::SmallInt(1)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(FinishExpressionValue(c.value, {.specialChar = c.specialChar}) == c.expected)
        << c.value.KindCode();
  }
}

}  // namespace
}  // namespace vesk::values
