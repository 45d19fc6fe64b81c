#include <gtest/gtest.h>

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

class TextBuiltinsTest : public ::testing::Test {
 protected:
  void ExpectAll(std::span<const Case> cases) {
    for (const Case& c : cases) {
      harness_.context.errors.clear();
      EXPECT_EQ(Describe(harness_.Run(c.call)), c.expected) << Utf8(c.call);
      EXPECT_TRUE(harness_.context.errors.empty())
          << Utf8(c.call) << ": " << Utf8(harness_.context.errors.front());
    }
  }
  ScriptValue Run(std::u16string_view call) { return harness_.Run(call); }
  testing::FakeBuiltinContext& Context() { return harness_.context; }
  ScriptValue& Variable(std::u16string_view name) {
    return harness_.context.variables[std::u16string(name)];
  }

  testing::BuiltinHarness harness_;
};

ScriptValue ArrayOf(std::int32_t lower, std::vector<ScriptValue> elements) {
  values::ScriptArray array(
      {values::ArrayBounds{lower, lower + static_cast<std::int32_t>(elements.size()) - 1}});
  array.Elements() = std::move(elements);
  return ScriptValue::Array(std::move(array));
}

TEST_F(TextBuiltinsTest, CopyTrimChrAsc) {
  const Case cases[] = {
      {u"COPY(\"abcdef\", 2, 3)", "8:bcd"},
      {u"COPY(\"abc\", 0, 2)", "8:ab"},
      {u"COPY(\"abc\", -5, 2)", "8:ab"},
      {u"COPY(\"abc\", 2, 99)", "8:bc"},
      {u"COPY(\"abc\", 2, 0)", "8:"},
      {u"COPY(\"abc\", 2, -1)", "8:"},
      {u"COPY(\"abc\", 4, 1)", "8:"},
      {u"COPY(\"abcdef\", 1.9, 2.9)", "8:ab"},
      {u"COPY(12345, 2, 2)", "8:23"},
      {u"TRIM(\" \ta b\t \")", "8:a b"},
      {u"TRIM(NULL)", "8:"},
      {u"TRIM(\"\")", "8:"},
      {u"CHR(65)", "8:A"},
      {u"CHR(65601)", "8:A"},  // the low 16 bits
      {u"CHR(12354)", "8:あ"},
      {u"ASC(\"A\")", "19:65"},
      {u"ASC(\"あい\")", "19:12354"},
      {u"ASC(\"\")", "17:0"},
  };
  ExpectAll(cases);
  EXPECT_EQ(Run(u"CHR(0)").Text(), std::u16string(1, u'\0'));
}

TEST_F(TextBuiltinsTest, PosFindsTheNthOccurrenceFromEitherEnd) {
  const Case cases[] = {
      {u"POS(\"b\", \"abcb\")", "3:2"},      {u"POS(\"b\", \"abcb\", 2)", "3:4"},
      {u"POS(\"b\", \"abcb\", 3)", "3:0"},   {u"POS(\"b\", \"abcb\", -1)", "3:4"},
      {u"POS(\"b\", \"abcb\", -2)", "3:2"},  {u"POS(\"b\", \"abcb\", 0)", "3:2"},
      {u"POS(\"B\", \"abc\")", "3:2"},       {u"POS(\"aa\", \"aaaa\", 2)", "3:2"},
      {u"POS(\"aa\", \"aaaa\", -1)", "3:3"}, {u"POS(\"ab\", \"xxabyab\", -1)", "3:6"},
      {u"POS(\"x\", \"abc\")", "3:0"},       {u"POS(\"\", \"abc\")", "3:0"},
      {u"POS(\"abcd\", \"abc\")", "3:0"},
  };
  ExpectAll(cases);
  Context().options.sameStr = true;
  EXPECT_EQ(Describe(Run(u"POS(\"B\", \"abc\")")), "3:0");
  EXPECT_EQ(Describe(Run(u"POS(\"B\", \"aBc\")")), "3:2");
}

TEST_F(TextBuiltinsTest, YenSignIsABackslashInJapaneseMode) {
  const Case english[] = {
      {u"POS(\"\\\", \"C:¥dir\")", "3:0"},
      {u"REPLACE(\"C:¥dir\", \"\\\", \"/\")", "8:C:¥dir"},
  };
  ExpectAll(english);
  const testing::ScopedLanguage japanese(Language::Japanese);
  const Case inJapanese[] = {
      {u"POS(\"\\\", \"C:¥dir\")", "3:3"},
      {u"REPLACE(\"C:¥dir\", \"\\\", \"/\")", "8:C:/dir"},
      {u"BETWEENSTR(\"a¥b¥c\", \"\\\", \"¥\")", "8:b"},
  };
  ExpectAll(inJapanese);
}

TEST_F(TextBuiltinsTest, ReplaceAndChgmojIgnoreCaseUnlessSameStr) {
  const Case cases[] = {
      {u"REPLACE(\"aXbxc\", \"x\", \"-\")", "8:a-b-c"},
      {u"CHGMOJ(\"aXbxc\", \"x\", \"-\")", "8:a-b-c"},
      {u"REPLACE(\"aaa\", \"a\", \"aa\")", "8:aaaaaa"},
      {u"REPLACE(\"abc\", \"\", \"-\")", "8:abc"},
      {u"REPLACE(\"abc\", \"b\", \"\")", "8:ac"},
  };
  ExpectAll(cases);
  Context().options.sameStr = true;
  EXPECT_EQ(Describe(Run(u"REPLACE(\"aXbxc\", \"x\", \"-\")")), "8:aXb-c");
}

TEST_F(TextBuiltinsTest, LengthOfVariablesArraysHashTablesAndValues) {
  Variable(u"S") = ScriptValue::String(u"abc");
  // DIM A[9], with A[2] = "hello".
  std::vector<ScriptValue> tenElements(10);
  tenElements[2] = ScriptValue::String(u"hello");
  Variable(u"A") = ArrayOf(0, tenElements);
  Context().declared[u"A"] = {{0, 9}};
  // DIM B[2][3]
  Variable(u"B") = ScriptValue::Array(values::ScriptArray({{0, 2}, {0, 3}}));
  Context().declared[u"B"] = {{0, 2}, {0, 3}};
  // An array value from elsewhere, bounds 1 to 4.
  Variable(u"V") = ArrayOf(1, std::vector<ScriptValue>(4));
  Context().hashTables[u"H"] = 3;

  const Case cases[] = {
      {u"LENGTH(S)", "3:3"},        {u"LENGTH(A)", "3:10"},         {u"LENGTH(A[2])", "3:5"},
      {u"LENGTH(B)", "3:3"},        {u"LENGTH(B[1])", "3:4"},       {u"LENGTH(V)", "3:4"},
      {u"LENGTH(H)", "3:3"},        {u"LENGTH(EVENT_PRM)", "17:0"}, {u"LENGTH(ALL_WIN_ID)", "17:0"},
      {u"LENGTH(\"abcd\")", "3:4"}, {u"LENGTH(12.5)", "3:4"},       {u"LENGTH(NULL)", "3:0"},
      {u"LENGTH(CLK_BTN)", "3:1"},
  };
  ExpectAll(cases);
  EXPECT_FALSE(Context().evaluated.empty());

  Context().errors.clear();
  EXPECT_EQ(Describe(Run(u"LENGTH(UNKNOWN)")), "2:-1");
  EXPECT_EQ(Context().errors, (std::vector<std::u16string>{u"It isn't defined: UNKNOWN"}));
}

TEST_F(TextBuiltinsTest, BetweenStrTakesTheTextBetweenMarkers) {
  const Case cases[] = {
      {u"BETWEENSTR(\"a(1)b(2)\", \"(\", \")\")", "8:1"},
      {u"BETWEENSTR(\"a(1)b(2)\", \"(\", \")\", 0)", "8:1"},
      {u"BETWEENSTR(\"a(1)b(2)\", \"(\", \")\", 2)", "8:2"},
      {u"BETWEENSTR(\"a(1)b(2)\", \"(\", \")\", 3)", "0:"},
      {u"BETWEENSTR(\"a(1)b(2)\", \"(\", \")\", -1)", "8:2"},
      {u"BETWEENSTR(\"a(1)b(2)\", \"(\", \")\", -2)", "8:1"},
      {u"BETWEENSTR(\"a(1)b\", \"[\", \")\")", "0:"},
      {u"BETWEENSTR(\"a(1b\", \"(\", \")\")", "0:"},
      {u"BETWEENSTR(\"a()b\", \"(\", \")\")", "8:"},
      {u"BETWEENSTR(\"<B>Bold</b>\", \"<b>\", \"</B>\")", "8:Bold"},
      {u"BETWEENSTR(\"x<b>One</b><b>Two</b>\", \"<b>\", \"</b>\", -1)", "8:Two"},
      {u"BETWEENSTR(\"x<b>One</b><b>Two</b>\", \"<b>\", \"</b>\", -2)", "8:One"},
      {u"BETWEENSTR(\"key=val;\", \"=\", \";\")", "8:val"},
  };
  ExpectAll(cases);
  Context().options.sameStr = true;
  EXPECT_EQ(Describe(Run(u"BETWEENSTR(\"<B>x</B><b>y</b>\", \"<b>\", \"</b>\")")), "8:y");
}

TEST_F(TextBuiltinsTest, TokenCutsTheVariable) {
  struct TokenCase {
    std::u16string source;
    std::u16string_view call;
    std::string token;
    std::string rest;  // Describe() of the variable afterwards
  };
  const TokenCase cases[] = {
      {u"a,b", u"TOKEN(\",\", S)", "8:a", "8:b"},
      {u"b", u"TOKEN(\",\", S)", "8:b", "0:"},
      {u"a,", u"TOKEN(\",\", S)", "8:a", "8:"},
      {u"", u"TOKEN(\",\", S)", "8:", "0:"},
      {u"a,,b", u"TOKEN(\",\", S)", "8:a", "8:,b"},
      {u"a,,b", u"TOKEN(\",\", S, 1)", "8:a", "8:b"},
      {u",,a,b", u"TOKEN(\",\", S, TRUE)", "8:a", "8:b"},
      {u"a; b c", u"TOKEN(\"; \", S)", "8:a", "8: b c"},
      {u"a; b c", u"TOKEN(\"; \", S, 1)", "8:a", "8:b c"},
      {u"\"x,y\",z", u"TOKEN(\",\", S, 0, 1)", "8:\"x,y\"", "8:z"},
      {u"\"x,y\",z", u"TOKEN(\",\", S)", "8:\"x", "8:y\",z"},
  };
  for (const TokenCase& c : cases) {
    Variable(u"S") = ScriptValue::String(c.source);
    EXPECT_EQ(Describe(Run(c.call)), c.token) << Utf8(c.source) << " " << Utf8(c.call);
    EXPECT_EQ(Describe(Variable(u"S")), c.rest) << Utf8(c.source) << " " << Utf8(c.call);
  }
  EXPECT_TRUE(Context().errors.empty());
}

// Long texts are cut and searched where they are (parts share their storage): the results
// must be exactly those of the short forms (parts of parts: the script case long_texts.vsk).
TEST_F(TextBuiltinsTest, LongTextsGiveTheSameResults) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i)
    text += u"ab<" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u">cd,";
  Variable(u"S") = ScriptValue::String(text);  // 16,000 units
  const Case cases[] = {
      {u"COPY(S, 1, 7)", "8:ab<0>cd"},
      {u"COPY(S, 15994, 100)", "8:b<9>cd,"},
      {u"POS(\"<9>\", S)", "3:75"},
      {u"POS(\"<9>\", S, 2)", "3:155"},
      {u"POS(\"<9>\", S, -1)", "3:15995"},
      {u"POS(\"<9>\", S, -2000)", "3:0"},
      {u"POS(\"<9>\", S, -200)", "3:75"},
      {u"POS(\"AB<1\", S, -1)", "3:15929"},
      {u"BETWEENSTR(S, \"<\", \">\", 1999)", "8:8"},
      {u"BETWEENSTR(S, \"<\", \">\", -1)", "8:9"},
      {u"BETWEENSTR(S, \"D,\", \"cd\", -1)", "8:ab<9>"},
      {u"BETWEENSTR(S, \"<\", \">\", -2001)", "0:"},
  };
  ExpectAll(cases);
  EXPECT_EQ(Variable(u"S").Text(), text);
}

TEST_F(TextBuiltinsTest, TokenWalksALongText) {
  std::u16string text;
  for (int i = 0; i < 3000; ++i)
    text += u"f" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u",";
  Variable(u"S") = ScriptValue::String(text);
  const ScriptValue kept = Variable(u"S");  // a copy taken before the walk keeps the text
  for (int i = 0; i < 3000; ++i) {
    const std::string expected = "8:f" + std::string(1, static_cast<char>('0' + i % 10));
    ASSERT_EQ(Describe(Run(u"TOKEN(\",\", S)")), expected) << i;
    ASSERT_EQ(Variable(u"S").Text().size(), text.size() - 3 * (i + 1)) << i;
  }
  EXPECT_EQ(kept.Text(), text);
  EXPECT_TRUE(Context().errors.empty());
}

TEST_F(TextBuiltinsTest, TokenLeavesAnArrayAlone) {
  Variable(u"A") = ArrayOf(0, {ScriptValue::String(u"x,y")});
  Run(u"TOKEN(\",\", A)");
  EXPECT_EQ(Context().errors, (std::vector<std::u16string>{u"TOKEN: A holds no text"}));
  EXPECT_TRUE(Variable(u"A").IsArray());
}

TEST_F(TextBuiltinsTest, FormatNumbersAndTexts) {
  const Case cases[] = {
      {u"FORMAT(3.14159, 8, 2)", "8:    3.14"},
      {u"FORMAT(255, 0, -1)", "8:FF"},
      {u"FORMAT(255, 4, -1)", "8:  FF"},
      {u"FORMAT(-1, 0, -1)", "8:FFFFFFFFFFFFFFFF"},
      {u"FORMAT(\"ab\", 5)", "8:ababa"},
      {u"FORMAT(\"=\", 10)", "8:=========="},
      {u"FORMAT(\"ab\", 0)", "8:"},
      {u"FORMAT(\"\", 5)", "8:"},
      {u"FORMAT(2.5, 4)", "8: 2.5"},
      {u"FORMAT(2.5, 0)", "8:2.5"},
      {u"FORMAT(1234.5, 3, 2)", "8:1234"},
      {u"FORMAT(12345.678, 2, 1)", "8:12345"},
      {u"FORMAT(3.14159, 3, 2)", "8:3.1"},
      {u"FORMAT(3.14159, 0, 2)", "8:3.14"},
      {u"FORMAT(2.675, 0, 2)", "8:2.68"},
      {u"FORMAT(9.995, 0, 2)", "8:10.00"},
      {u"FORMAT(0.5, 0, 0)", "8:1"},
      {u"FORMAT(-1.5, 6, 0)", "8:    -2"},
      {u"FORMAT(-0.001, 0, 2)", "8:0.00"},
      {u"FORMAT(0, 0, 3)", "8:0.000"},
      {u"FORMAT(0.0004, 0, 3)", "8:0.000"},
      {u"FORMAT(0.0005, 0, 3)", "8:0.001"},
      {u"FORMAT(1E+20, 0, 2)", "8:100000000000000000000.00"},
      {u"FORMAT(\"12\", 5)", "8:   12"},
  };
  ExpectAll(cases);
}

TEST_F(TextBuiltinsTest, EvalRunsTheTextInTheRightForm) {
  struct EvalCase {
    std::u16string text;  // the evaluated argument
    ScriptTextForm form;
    std::u16string_view runs;
  };
  const EvalCase cases[] = {
      {u"1", ScriptTextForm::kExpression, u"1"},
      {u"  obj.Item(1).Value ", ScriptTextForm::kExpression, u"obj.Item[1].Value"},
      {u"f(1).g(2).h", ScriptTextForm::kExpression, u"f[1].g[2].h"},
      {u"f((1)).x", ScriptTextForm::kExpression, u"f[(1)].x"},
      {u"f(1)).x", ScriptTextForm::kExpression, u"f(1)).x"},  // unbalanced: left alone
      {u"g(\"a(1).b\")", ScriptTextForm::kExpression, u"g(\"a(1).b\")"},
      {u"\"say \"hi\"\"", ScriptTextForm::kExpression, u"\"say <#_DBL>hi<#_DBL>\""},
      {u"thread Worker(1)", ScriptTextForm::kThread, u"Worker(1)"},
      {u"CALL sub.vsk", ScriptTextForm::kCall, u"sub.vsk"},
      {u"a := 1 + 2", ScriptTextForm::kAssignment, u"a = 1 + 2"},
      {u"f(a := 1)", ScriptTextForm::kExpression, u"f(a := 1)"},
      {u"\":=\"", ScriptTextForm::kExpression, u"\":=\""},
  };
  for (const EvalCase& c : cases) {
    Variable(u"T") = ScriptValue::String(c.text);
    Context().scriptTexts.clear();
    Context().scriptTextResult = ScriptValue::String(u"value");
    const ScriptValue result = Run(u"EVAL(T)");
    ASSERT_EQ(Context().scriptTexts.size(), 1u) << Utf8(c.text);
    EXPECT_EQ(Context().scriptTexts.front().first, c.form) << Utf8(c.text);
    EXPECT_EQ(Context().scriptTexts.front().second, c.runs) << Utf8(c.text);
    EXPECT_EQ(Describe(result), c.form == ScriptTextForm::kExpression ? "8:value" : "256:")
        << Utf8(c.text);
  }
}

TEST_F(TextBuiltinsTest, EvalOfAnExpressionGivesItsValue) {
  EXPECT_EQ(Describe(Run(u"EVAL(\"12.5\")")), "5:12.5");
  EXPECT_EQ(Describe(Run(u"EVAL(\"NOSUCH\")")), "256:");
  EXPECT_EQ(Context().errors, (std::vector<std::u16string>{u"It isn't defined: NOSUCH"}));
}

}  // namespace
}  // namespace vesk::builtins
