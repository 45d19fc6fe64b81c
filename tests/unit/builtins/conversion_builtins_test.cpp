#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/unit/values/test_codec.h"
#include "values/ansi.h"

namespace vesk::builtins {
namespace {

using testing::Describe;
using testing::Utf8;
using values::ScriptValue;

struct Case {
  std::u16string_view call;
  std::string expected;  // Describe() of the result; byte strings show decoded
};

class ConversionBuiltinsTest : public ::testing::Test {
 protected:
  void ExpectAll(std::span<const Case> cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(Describe(harness_.Run(c.call)), c.expected) << Utf8(c.call);
      EXPECT_TRUE(harness_.context.errors.empty()) << Utf8(c.call);
    }
  }
  ScriptValue Run(std::u16string_view call) { return harness_.Run(call); }
  ScriptValue& Variable(std::u16string_view name) {
    return harness_.context.variables[std::u16string(name)];
  }

  values::ScopedAnsiCodec codec_{testing::TestCodec(932)};
  testing::BuiltinHarness harness_;
};

ScriptValue ArrayOf(std::vector<ScriptValue> elements) {
  values::ScriptArray array(
      {values::ArrayBounds{0, static_cast<std::int32_t>(elements.size()) - 1}});
  array.Elements() = std::move(elements);
  return ScriptValue::Array(std::move(array));
}

TEST_F(ConversionBuiltinsTest, UrlEncoding) {
  const Case cases[] = {
      {u"ENCODE(\"a b&\", CODE_URL)", "256:a+b%26"},
      {u"ENCODE(\"Az09@!$'()*-._\", CODE_URL)", "256:Az09@!$'()*-._"},
      {u"ENCODE(\"~/?=\", CODE_URL)", "256:%7e%2f%3f%3d"},
      {u"ENCODE(\"あ\", CODE_URL)", "256:%82%a0"},
      {u"DECODE(\"a+b%26\", CODE_URL)", "256:a b&"},
      {u"DECODE(\"100%%\", CODE_URL)", "256:100%"},
      {u"DECODE(\"%82%A0\", CODE_URL)", "256:あ"},
      {u"DECODE(\"\", CODE_URL)", "256:"},
  };
  ExpectAll(cases);
}

TEST_F(ConversionBuiltinsTest, MalformedUrlEscapeIsAnError) {
  const std::u16string_view calls[] = {u"DECODE(\"%zz\", CODE_URL)", u"DECODE(\"a%4\", CODE_URL)",
                                       u"DECODE(\"%\", CODE_URL)"};
  for (const std::u16string_view call : calls) {
    harness_.context.errors.clear();
    EXPECT_EQ(Describe(Run(call)), "256:") << Utf8(call);
    ASSERT_EQ(harness_.context.errors.size(), 1u) << Utf8(call);
    EXPECT_TRUE(harness_.context.errors.front().starts_with(u"DECODE: malformed URL escape: "));
  }
}

TEST_F(ConversionBuiltinsTest, AnsiUtf8AndUnknownCodes) {
  const Case cases[] = {
      {u"ENCODE(\"abcあ\", CODE_ANSI)", "256:abcあ"},
      {u"DECODE(\"abc\", CODE_ANSI)", "8:abc"},
      {u"ENCODE(\"x\", CODE_BYTEARRAYW)", "8:x"},
      {u"ENCODE(\"x\", 9)", "8:x"},
      {u"DECODE(\"x\", 9)", "8:x"},
      {u"ENCODE(\"\", CODE_BYTEARRAY)", "1:"},
      {u"DECODE(EMPTY, CODE_BYTEARRAY)", "256:"},
      {u"DECODE(NULL, CODE_BYTEARRAY)", "256:"},
  };
  ExpectAll(cases);
  EXPECT_EQ(Run(u"ENCODE(\"é\", CODE_UTF8)").Bytes(), "\xC3\xA9");
  EXPECT_EQ(Run(u"ENCODE(\"あ\", CODE_ANSI)").Bytes(), "\x82\xA0");
  Variable(u"UTF8") = ScriptValue::ByteString("\xE3\x81\x82\xC3\xA9");
  EXPECT_EQ(Describe(Run(u"DECODE(UTF8, CODE_UTF8)")), "8:あé");
}

TEST_F(ConversionBuiltinsTest, ByteArraysBothWays) {
  const ScriptValue array = Run(u"ENCODE(\"aあ\", CODE_BYTEARRAY)");
  ASSERT_TRUE(array.IsArray());
  const values::ScriptArray& bytes = array.ArrayRef();
  ASSERT_EQ(bytes.Dimensions(), (std::vector<values::ArrayBounds>{{0, 2}}));
  EXPECT_EQ(bytes.Elements(),
            (std::vector<ScriptValue>{ScriptValue::Byte(0x61), ScriptValue::Byte(0x82),
                                      ScriptValue::Byte(0xA0)}));

  Variable(u"BYTES") = array;
  EXPECT_EQ(Run(u"DECODE(BYTES, CODE_BYTEARRAY)").Bytes(), "a\x82\xA0");
  EXPECT_EQ(Describe(Run(u"DECODE(BYTES, CODE_BYTEARRAYW)")), "8:aあ");
  // Numbers from a script's own array count as bytes too.
  Variable(u"NUMBERS") = ArrayOf({ScriptValue::Real(104), ScriptValue::Real(105)});
  EXPECT_EQ(Describe(Run(u"DECODE(NUMBERS, CODE_BYTEARRAY)")), "256:hi");
  EXPECT_TRUE(harness_.context.errors.empty());

  Variable(u"WIDE") = ArrayOf({ScriptValue::Real(300)});
  EXPECT_EQ(Describe(Run(u"DECODE(WIDE, CODE_BYTEARRAY)")), "256:");
  EXPECT_EQ(harness_.context.errors,
            (std::vector<std::u16string>{u"DECODE: the array does not hold bytes"}));
}

TEST_F(ConversionBuiltinsTest, StrConvMapsCaseKanaAndWidth) {
  const Case cases[] = {
      {u"STRCONV(\"abcÄ\", SC_UPPERCASE)", "8:ABCÄ"},
      {u"STRCONV(\"ABCＡ\", SC_LOWERCASE)", "8:abcａ"},
      {u"STRCONV(\"かきゃゝ\", SC_KATAKANA)", "8:カキャヽ"},
      {u"STRCONV(\"カキャヴ漢\", SC_HIRAGANA)", "8:かきゃゔ漢"},
      {u"STRCONV(\"ｶﾞｷﾞｸﾟﾊﾟｳﾞｱ\", SC_FULLWIDTH)", "8:ガギク゜パヴア"},
      {u"STRCONV(\"ガパヴアヰ\", SC_HALFWIDTH)", "8:ｶﾞﾊﾟｳﾞｱヰ"},
      {u"STRCONV(\"ＡＢＣ　１２３！\", SC_HALFWIDTH)", "8:ABC 123!"},
      {u"STRCONV(\"A1 !~\", SC_FULLWIDTH)", "8:Ａ１　！～"},
      {u"STRCONV(\"'\"\"\\\", SC_FULLWIDTH)", "8:’”￥"},
      {u"STRCONV(\"’”￥\", SC_HALFWIDTH)", "8:'\"\\"},
      {u"STRCONV(\"。「」、・ー\", SC_HALFWIDTH)", "8:｡｢｣､･ｰ"},
      {u"STRCONV(\"ひらがな\", SC_HALFWIDTH)", "8:ひらがな"},
      {u"STRCONV(\"がっこう\", 6291456)", "8:ｶﾞｯｺｳ"},  // katakana, half width
      {u"STRCONV(\"ｶﾞｯｺｳ\", 9437184)", "8:がっこう"},  // hiragana, full width
      {u"STRCONV(\"abc\", 768)", "8:"},                // upper and lower at once
      {u"STRCONV(\"abc\", 0)", "8:abc"},
  };
  ExpectAll(cases);
}

TEST_F(ConversionBuiltinsTest, IsUnicodeTellsTextsTheCodePageCannotHold) {
  const Case shiftJis[] = {
      {u"ISUNICODE(\"abcあ漢\")", "17:0"},
      {u"ISUNICODE(\"한\")", "17:1"},
      {u"ISUNICODE(\"é\")", "17:1"},
      {u"ISUNICODE(\"¥\")", "17:1"},
  };
  ExpectAll(shiftJis);
  {
    const testing::ScopedLanguage japanese(Language::Japanese);
    EXPECT_EQ(Describe(Run(u"ISUNICODE(\"¥\")")), "17:0");  // read as a backslash
  }
  const values::ScopedAnsiCodec western(testing::TestCodec(1252));
  const Case cp1252[] = {
      {u"ISUNICODE(\"é\")", "17:0"},
      {u"ISUNICODE(\"あ\")", "17:1"},
  };
  ExpectAll(cp1252);
}

}  // namespace
}  // namespace vesk::builtins
