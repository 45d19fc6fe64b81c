#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/unit/values/test_codec.h"
#include "values/ansi.h"
#include "values/script_value.h"
#include "values/unicode.h"

namespace vesk::values {
namespace {

using Op = CompareOperator;

class TestObject : public ScriptObject {};

struct Case {
  const char* what;
  ScriptValue left;
  Op op;
  ScriptValue right;
  std::optional<int> result;  // the byte, or nullopt when the expression fails
  ValueOptions options = {};
  std::u16string_view leftToken = u"";
  std::u16string_view rightToken = u"";
};

void Check(const Case& c) {
  const auto result = CompareValues(c.left, c.right, c.leftToken, c.rightToken, c.op, c.options);
  if (!c.result) {
    EXPECT_FALSE(result.has_value()) << c.what;
    return;
  }
  ASSERT_TRUE(result.has_value()) << c.what;
  EXPECT_EQ(result->Kind(), ValueKind::kByte) << c.what;
  EXPECT_EQ(result->IntegerPayload(), *c.result) << c.what;
}

ScriptValue Str(std::u16string text) {
  return ScriptValue::String(std::move(text));
}
ScriptValue Num(double value) {
  return ScriptValue::Real(value);
}

TEST(CompareValues, EmptyRules) {
  const ScriptValue empty;
  const Case cases[] = {
      {"empty variable = EMPTY", empty, Op::kEqual, empty, 1, {}, u"A", u"EMPTY"},
      {"EMPTY = empty variable", empty, Op::kEqual, empty, 1, {}, u"EMPTY", u"A"},
      {"two empty variables", empty, Op::kEqual, empty, 1},
      {"empty string = EMPTY", Str(u""), Op::kEqual, empty, 0, {}, u"\"\"", u"EMPTY"},
      {"0 = EMPTY", Num(0), Op::kEqual, empty, 0, {}, u"0", u"EMPTY"},
      {"empty variable = empty string", empty, Op::kEqual, Str(u""), 1},
      {"empty string = empty variable", Str(u""), Op::kEqual, empty, 1},
      {"empty variable = 0", empty, Op::kEqual, Num(0), 1},
      {"0 = empty variable", Num(0), Op::kEqual, empty, 1},
      {"empty variable < 5", empty, Op::kLess, Num(5), 1},
      {"empty variable < -5", empty, Op::kLess, Num(-5), 0},
      {"empty variable = numeric string", empty, Op::kEqual, Str(u"0"), 1},
      {"empty variable <> a", empty, Op::kNotEqual, Str(u"a"), 1},
      {"blanks keep a string from being numeric", empty, Op::kLess, Str(u" 5"), 1},
      {"null = empty variable", ScriptValue::Null(), Op::kEqual, empty, 0},
  };
  for (const Case& c : cases)
    Check(c);
}

TEST(CompareValues, NumbersAgainstStrings) {
  const Case cases[] = {
      {"1 = \"1\"", Num(1), Op::kEqual, Str(u"1"), 1},
      {"10 > \"9\" compares text", Num(10), Op::kGreater, Str(u"9"), 0},
      {"10 > 9", Num(10), Op::kGreater, Num(9), 1},
      {"1.5 = \"1.5\"", Num(1.5), Op::kEqual, Str(u"1.5"), 1},
      {"integer = real", ScriptValue::Integer(3), Op::kEqual, Num(3), 1},
      {"byte 1 = TRUE", ScriptValue::Byte(1), Op::kEqual, ScriptValue::SmallInt(1), 1},
      {"2^53 + 1 > 2^53", ScriptValue::ComInteger(ValueKind::kInt64, 9007199254740993),
       Op::kGreater, Num(9007199254740992.0), 1},
      {"numeric byte string against a number", ScriptValue::ByteString("12"), Op::kLess, Num(9), 0},
      {"numeric byte string against a string", ScriptValue::ByteString("12"), Op::kLess, Str(u"9"),
       1},
      {"byte string against a byte string", ScriptValue::ByteString("12"), Op::kGreater,
       ScriptValue::ByteString("9"), 1},
      {"text byte string", ScriptValue::ByteString("abc"), Op::kEqual, Str(u"ABC"), 1},
      {"byte string stays text against a string", ScriptValue::ByteString("1.50"), Op::kEqual,
       Str(u"1.50"), 1},
      {"byte string turns number against a number", ScriptValue::ByteString("1.50"), Op::kEqual,
       Num(1.5), 1},
  };
  for (const Case& c : cases)
    Check(c);
}

TEST(CompareValues, OperatorsOnNumbersAndTexts) {
  struct Row {
    Op op;
    int less;   // 1 < 2 and "A" < "b"
    int equal;  // 2 = 2 and "b" = "B"
  } const rows[] = {
      {Op::kEqual, 0, 1},   {Op::kNotEqual, 1, 0},  {Op::kLess, 1, 0},
      {Op::kGreater, 0, 0}, {Op::kLessEqual, 1, 1}, {Op::kGreaterEqual, 0, 1},
  };
  for (const Row& r : rows) {
    Check({"numbers, less", Num(1), r.op, Num(2), r.less});
    Check({"numbers, equal", Num(2), r.op, Num(2), r.equal});
    Check({"texts, less", Str(u"A"), r.op, Str(u"b"), r.less});
    Check({"texts, equal", Str(u"b"), r.op, Str(u"B"), r.equal});
  }
}

TEST(CompareValues, CaseAndEscapes) {
  const ValueOptions sameStr{.sameStr = true};
  const ValueOptions specialChar{.specialChar = true};
  const Case cases[] = {
      {"abc = ABC", Str(u"abc"), Op::kEqual, Str(u"ABC"), 1},
      {"abc = ABC under SAMESTR", Str(u"abc"), Op::kEqual, Str(u"ABC"), 0, sameStr},
      {"a < B", Str(u"a"), Op::kLess, Str(u"B"), 1},
      {"a < B under SAMESTR", Str(u"a"), Op::kLess, Str(u"B"), 0, sameStr},
      {"accented", Str(u"\u00E9t\u00E9"), Op::kEqual, Str(u"\u00C9T\u00C9"), 1},
      {"Greek", Str(u"\u03B1\u03C9"), Op::kEqual, Str(u"\u0391\u03A9"), 1},
      {"prefix is less", Str(u"ab"), Op::kLess, Str(u"abc"), 1},
      {"<#CR> expands", Str(u"a<#CR>"), Op::kEqual, Str(u"a\r\n"), 1},
      {"<#cr> expands after upper-casing", Str(u"a<#cr>"), Op::kEqual, Str(u"a\r\n"), 1},
      {"<#cr> stays under SAMESTR", Str(u"a<#cr>"), Op::kEqual, Str(u"a\r\n"), 0, sameStr},
      {"<#CR> stays under SPECIALCHAR", Str(u"a<#CR>"), Op::kEqual, Str(u"a\r\n"), 0, specialChar},
      {"<#_CR> expands under SPECIALCHAR", Str(u"a<#_CR>"), Op::kEqual, Str(u"a\r\n"), 1,
       specialChar},
  };
  for (const Case& c : cases)
    Check(c);
}

// Plain texts of different lengths are unequal without a look at their units; texts with an
// escape or beyond ASCII may still be equal to a text of another length.
TEST(CompareValues, EqualityOfTextsOfOtherLengths) {
  const std::u16string lower(3000, u'k');
  const std::u16string upper(3000, u'K');
  const Case cases[] = {
      {"longer", Str(u"abc"), Op::kEqual, Str(u"abcd"), 0},
      {"longer, not equal", Str(u"abcd"), Op::kNotEqual, Str(u"abc"), 1},
      {"empty", Str(u""), Op::kEqual, Str(u""), 1},
      {"empty against blank", Str(u""), Op::kNotEqual, Str(u" "), 1},
      {"long, case ignored", Str(lower), Op::kEqual, Str(upper), 1},
      {"long, one more unit", Str(lower), Op::kEqual, Str(upper + u"K"), 0},
      {"long, embedded NUL", Str(lower + u'\0'), Op::kEqual, Str(upper), 0},
      {"escape of another length", Str(u"a<#TAB>"), Op::kEqual, Str(u"a\t"), 1},
      {"escape, not equal", Str(u"a<#TAB>"), Op::kNotEqual, Str(u"A\t"), 0},
      {"long escape", Str(lower + u"<#CR>"), Op::kEqual, Str(upper + u"\r\n"), 1},
  };
  for (const Case& c : cases)
    Check(c);
}

// Long texts remember that they are plain ASCII; a change in place or a part cut from a text
// that is not plain must be judged again.
TEST(CompareValues, LongTextsJudgedAgainAfterAChange) {
  const std::u16string body(200, u'a');
  ScriptValue grown = Str(body + u"x");
  const ScriptValue escaped = Str(body + u"x\r\n");
  EXPECT_EQ(CompareValues(grown, escaped, u"", u"", Op::kLess, {})->IntegerPayload(), 1);
  grown.MutableText() += u"<#CR>";  // in place: nothing else holds the text
  EXPECT_EQ(CompareValues(grown, escaped, u"", u"", Op::kEqual, {})->IntegerPayload(), 1);
  const ScriptValue shared = grown;  // a copy keeps the text it had
  grown.MutableText().resize(body.size() + 1);
  EXPECT_EQ(CompareValues(grown, escaped, u"", u"", Op::kLess, {})->IntegerPayload(), 1);
  EXPECT_EQ(CompareValues(shared, escaped, u"", u"", Op::kEqual, {})->IntegerPayload(), 1);

  ScriptValue accented = Str(body + body + u"\u00E9");
  accented.MutableText()[0] = u'b';
  EXPECT_EQ(CompareValues(accented, accented, u"", u"", Op::kEqual, {})->IntegerPayload(), 1);
  // The plain head of a text that is not plain, and a text it now differs from only by case.
  const ScriptValue head = ScriptValue::StringPart(accented, 0, body.size() + 1);
  const ScriptValue upper = Str(u"B" + body);
  EXPECT_EQ(CompareValues(head, upper, u"", u"", Op::kEqual, {})->IntegerPayload(), 1);
  EXPECT_EQ(CompareValues(head, upper, u"", u"", Op::kEqual, {.sameStr = true})->IntegerPayload(),
            0);
}

TEST(CompareValues, TextsCompareInTheAnsiCodePage) {
  const ScopedAnsiCodec codec(vesk::testing::TestCodec(932));
  const Case cases[] = {
      // Omega is 83 B6 and katakana A 83 41: byte order, not code point order.
      {"omega > katakana A", Str(u"\u03A9"), Op::kGreater, Str(u"\u30A2"), 1},
      {"unrepresentable characters are equal",
       Str(u"x\u00E9"),
       Op::kEqual,
       Str(u"x\u00E8"),
       1,
       {.sameStr = true}},
      {"string = its byte string", Str(u"\u65E5\u672C"), Op::kEqual,
       ScriptValue::ByteString("\x93\xFA\x96\x7B"), 1},
      {"Japanese prefix", Str(u"\u65E5"), Op::kLess, Str(u"\u65E5\u672C"), 1},
  };
  for (const Case& c : cases)
    Check(c);
}

TEST(CompareValues, ObjectsNullErrorsAndArrays) {
  const auto object = std::make_shared<TestObject>();
  const ScriptValue ref = ScriptValue::Object(object);
  const ScriptValue nothing = ScriptValue::Nothing();
  const ScriptValue array = ScriptValue::Array(ScriptArray({{0, 1}}));
  const Case cases[] = {
      {"NOTHING = NOTHING", nothing, Op::kEqual, nothing, 1},
      {"object = NOTHING", ref, Op::kEqual, nothing, 0},
      {"object = same object", ref, Op::kEqual, ScriptValue::Object(object), 1},
      {"object = other object", ref, Op::kEqual,
       ScriptValue::Object(std::make_shared<TestObject>()), 0},
      {"NOTHING = 0", nothing, Op::kEqual, Num(0), 0},
      {"NULL = NULL", ScriptValue::Null(), Op::kEqual, ScriptValue::Null(), 1},
      {"NULL = empty string", ScriptValue::Null(), Op::kEqual, Str(u""), 0},
      {"error = ERROR", ScriptValue::Error(5), Op::kEqual, Str(u"ERROR"), 1},
      {"array = number", array, Op::kEqual, Num(0), 0},
      {"array <> string", array, Op::kNotEqual, Str(u"x"), 1},
      {"array = array fails", array, Op::kEqual, array, std::nullopt},
  };
  for (const Case& c : cases)
    Check(c);
}

}  // namespace
}  // namespace vesk::values
