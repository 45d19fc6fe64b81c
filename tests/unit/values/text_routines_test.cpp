#include "values/text_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/values/test_codec.h"
#include "values/ansi.h"
#include "values/unicode.h"

namespace vesk::values {
namespace {

struct Flags {
  bool skipEmpty = false;
  bool quoteAware = false;
  bool bracketAware = false;
  bool parenAware = false;
};

constexpr Flags kArgumentList{.quoteAware = true, .bracketAware = true, .parenAware = true};

// Every token TokenSplitter cuts until the source is empty (at most 10).
std::vector<std::u16string> SplitAll(std::u16string source, std::u16string_view delimiters,
                                     Flags f) {
  std::vector<std::u16string> tokens;
  do {
    tokens.push_back(
        TokenSplitter(source, delimiters, f.skipEmpty, f.quoteAware, f.bracketAware, f.parenAware));
  } while (!source.empty() && tokens.size() < 10);
  return tokens;
}

std::vector<std::string> SplitAllBytes(std::string source, std::string_view delimiters, Flags f) {
  std::vector<std::string> tokens;
  do {
    tokens.push_back(
        TokenSplitter(source, delimiters, f.skipEmpty, f.quoteAware, f.bracketAware, f.parenAware));
  } while (!source.empty() && tokens.size() < 10);
  return tokens;
}

using Tokens = std::vector<std::u16string>;

TEST(TokenSplitter, CutsWhereTheLanguageSplits) {
  struct Case {
    std::u16string source;
    std::u16string_view delimiters;
    Flags flags;
    Tokens tokens;
  } const cases[] = {
      {u"a, \"b,c\", f(d,e), g[1,2]",
       u",",
       kArgumentList,
       {u"a", u" \"b,c\"", u" f(d,e)", u" g[1,2]"}},
      {u"a, \"b,c\", f(d,e)", u",", {}, {u"a", u" \"b", u"c\"", u" f(d", u"e)"}},
      {u"a),b,c", u",", kArgumentList, {u"a)", u"b", u"c"}},  // depth below 0 still cuts
      {u"f(a,b", u",", kArgumentList, {u"f(a,b"}},
      {u"no delimiters", u",", kArgumentList, {u"no delimiters"}},
      {u"a,,b", u",", {.skipEmpty = true}, {u"a", u"b"}},
      {u"a,,b", u",", {}, {u"a", u"", u"b"}},
      {u",,,", u",", {.skipEmpty = true}, {u""}},
      {u"(x, y)", u"(,)", {.skipEmpty = true}, {u"x", u" y"}},
      {u"f(x)", u"(", {.parenAware = true}, {u"f(x)"}},  // "(" raises the depth first
      {u"f(x)", u"(", {}, {u"f", u"x)"}},
      {u"(a)b", u")", {.parenAware = true}, {u"(a", u"b"}},        // ")" cuts back at depth 0
      {u"\"ab\"c", u"\"", {.quoteAware = true}, {u"\"ab", u"c"}},  // closing quote cuts
      {u"[a b] c", u" ", {.bracketAware = true}, {u"[a b]", u"c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitAll(c.source, c.delimiters, c.flags), c.tokens) << Utf16ToUtf8(c.source);
  }
}

TEST(TokenSplitter, ViewFormReturnsPartsOfTheSource) {
  const std::u16string text = u"ab,cd";
  std::u16string_view source = text;
  const std::u16string_view token = TokenSplitter(source, u",", false, true, true, true);
  EXPECT_EQ(token, u"ab");
  EXPECT_EQ(token.data(), text.data());
  EXPECT_EQ(source, u"cd");
  EXPECT_EQ(source.data(), text.data() + 3);
  std::u16string_view empty;
  EXPECT_EQ(TokenSplitter(empty, u",", true, true, true, true), u"");
}

TEST(TokenSplitter, WithDelimiterTellsWhatCut) {
  constexpr std::u16string_view kOperators = u"() ,+-*/=<>!";
  struct Step {
    std::u16string token;
    std::u16string delimiter;
  };
  struct Case {
    std::u16string source;
    bool skipEmpty;
    std::vector<Step> steps;
  } const cases[] = {
      {u"a+\"x y\"*b[1+2]", false, {{u"a", u"+"}, {u"\"x y\"", u"*"}, {u"b[1+2]", u""}}},
      {u"(a)", false, {{u"", u"("}, {u"a", u")"}, {u"", u""}}},
      {u"  a  b", true, {{u"a", u" "}, {u"b", u""}}},
  };
  for (const Case& c : cases) {
    std::u16string source = c.source;
    for (const Step& step : c.steps) {
      std::u16string delimiter = u"stale";
      EXPECT_EQ(
          TokenSplitterWithDelimiter(source, kOperators, true, true, false, c.skipEmpty, delimiter),
          step.token)
          << Utf16ToUtf8(c.source);
      EXPECT_EQ(delimiter, step.delimiter) << Utf16ToUtf8(c.source);
    }
    EXPECT_TRUE(source.empty());
  }
  std::u16string_view view = u"x<=y";
  char16_t cutBy = u'?';
  EXPECT_EQ(TokenSplitterWithDelimiter(view, kOperators, true, true, true, false, cutBy), u"x");
  EXPECT_EQ(cutBy, u'<');
  EXPECT_EQ(TokenSplitterWithDelimiter(view, kOperators, true, true, true, true, cutBy), u"y");
  EXPECT_EQ(cutBy, u'\0');
}

TEST(SearchPosition, SkipsQuotedAndNestedText) {
  struct Case {
    std::u16string needle;
    std::u16string haystack;
    bool parenAware;
    int occurrence;
    bool bracketAware;
    std::size_t position;
  } const cases[] = {
      {u",", u"\"a,b\",c", false, 1, false, 6},
      {u",", u"a,\"x,y\",b,c", false, 2, false, 8},
      {u",", u"a,\"x,y\",b,c", false, 3, false, 10},
      {u",", u"a,\"x,y\",b,c", false, 4, false, 0},
      {u",", u"a,\"x,y\",b,c", false, 0, false, 2},
      {u",", u"a,\"x,y\",b,c", false, -3, false, 2},
      {u",", u"a,b,c", false, 2, false, 4},
      {u",", u"f(a,b),c", true, 1, false, 7},
      {u",", u"f(a,b),c", false, 1, false, 4},
      {u",", u"a[1,2],b", false, 1, true, 7},
      {u",", u"a[1,2],b", true, 1, false, 4},
      {u"AND", u"\"x AND y\" AND z", false, 1, false, 11},
      {u"\"", u"a\"b\"", false, 1, false, 4},  // only the closing quote is tested
      {u";", u"a,b", false, 1, false, 0},
      {u";", u"\"a;b\"", false, 1, false, 0},
      {u"", u"abc", false, 1, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchPosition(c.needle, c.haystack, c.parenAware, c.occurrence, c.bracketAware),
              c.position)
        << Utf16ToUtf8(c.haystack) << " occurrence " << c.occurrence;
  }
}

TEST(CutAtChar, TrimsBothParts) {
  struct Case {
    std::u16string source;
    char16_t ch;
    bool quoteAware;
    std::u16string before;
    std::u16string after;
  } const cases[] = {
      {u"  key = value = x ", u'=', false, u"key", u"value = x"},
      {u"\"a=b\" = c", u'=', true, u"\"a=b\"", u"c"},
      {u"\"a=b\" = c", u'=', false, u"\"a", u"b\" = c"},
      {u" abc ", u'=', false, u"abc", u""},
      {u"\"a=b\"", u'=', true, u"\"a=b\"", u""},
      {u"x=", u'=', false, u"x", u""},
  };
  for (const Case& c : cases) {
    std::u16string source = c.source;
    EXPECT_EQ(CutAtChar(source, c.ch, c.quoteAware), c.before) << Utf16ToUtf8(c.source);
    EXPECT_EQ(source, c.after) << Utf16ToUtf8(c.source);
  }
}

TEST(Replacing, ReplaceAllAndOutsideQuotes) {
  struct Case {
    std::u16string text;
    std::u16string search;
    std::u16string replacement;
    bool ignoreCase;
    std::u16string result;
  } const cases[] = {
      {u"aXbxc", u"x", u"--", false, u"aXb--c"},
      {u"aXbxc", u"x", u"--", true, u"a--b--c"},
      {u"aaa", u"a", u"aa", false, u"aaaaaa"},  // no re-scan of replaced text
      {u"abab", u"ab", u"", false, u""},
      {u"abc", u"", u"x", false, u"abc"},
      {u"\u03A3\u0391\u03C2", u"\u03C3", u"_", true, u"_\u0391_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement, c.ignoreCase), c.result)
        << Utf16ToUtf8(c.text);
  }
  EXPECT_EQ(ReplaceOutsideQuotes(u"a & \"a & b\" & b", u"&", u"+"), u"a + \"a & b\" + b");
  EXPECT_EQ(ReplaceOutsideQuotes(u"a \"a\" a", u"a", u"XY"), u"XY \"a\" XY");
  EXPECT_EQ(ReplaceOutsideQuotes(u"\"only\"", u"o", u"0"), u"\"only\"");
}

TEST(ExpandEscapes, FormsAndOption) {
  struct Case {
    std::u16string text;
    bool specialChar;
    std::u16string result;
  } const cases[] = {
      {u"<#DBL>x<#DBL>", false, u"\"x\""},
      {u"a<#CR>b", false, u"a\r\nb"},
      {u"a<#CR>b", true, u"a<#CR>b"},
      {u"a<#_CR>b", true, u"a\r\nb"},
      {u"<#TAB>|<#_TAB>|<#_DBL>", false, u"\t|\t|\""},
      {u"<#TAB>|<#_TAB>|<#_DBL>", true, u"<#TAB>|\t|\""},
      {u"<#cr>", false, u"<#cr>"},
      {u"<#<#CR>CR>", false, u"<#\r\nCR>"},
      {u"plain", false, u"plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandEscapes(c.text, c.specialChar), c.result) << Utf16ToUtf8(c.text);
    EXPECT_EQ(ExpandEscapes(c.text, ValueOptions{.specialChar = c.specialChar}), c.result);
    std::u16string inPlace = c.text;
    ExpandEscapesInPlace(inPlace, c.specialChar);
    EXPECT_EQ(inPlace, c.result);
    const std::string bytes = Utf16ToUtf8(c.text);
    EXPECT_EQ(ExpandEscapes(std::string_view(bytes), c.specialChar), Utf16ToUtf8(c.result));
  }
}

TEST(SmallRoutines, StripReverseYenIndex) {
  struct Strip {
    std::u16string text;
    std::u16string result;
  } const strips[] = {
      {u"\"abc\"", u"abc"}, {u"\"", u"\""},       {u"\"\"", u""},
      {u"\"abc", u"\"abc"}, {u"abc\"", u"abc\""}, {u"\"a\"b\"", u"a\"b"},
  };
  for (const Strip& s : strips)
    EXPECT_EQ(StripQuotes(s.text), s.result) << Utf16ToUtf8(s.text);

  EXPECT_EQ(ReverseText(u"abc"), u"cba");
  EXPECT_EQ(ReverseText(u"ab"), u"ba");
  EXPECT_EQ(ReverseText(u""), u"");
  EXPECT_EQ(ReverseText(u"\u65E5\u672C"), u"\u672C\u65E5");
  EXPECT_EQ(ReverseText(std::u16string{u'a', 0xD83D, 0xDE00, u'b'}),
            (std::u16string{u'b', 0xD83D, 0xDE00, u'a'}));

  std::u16string first = u"C:\u00A5dir";
  std::u16string second = u"\u00A5";
  YenToBackslash(first, second, false);
  EXPECT_EQ(first, u"C:\u00A5dir");
  YenToBackslash(first, second, true);
  EXPECT_EQ(first, u"C:\\dir");
  EXPECT_EQ(second, u"\\");

  const std::vector<std::u16string> list = {u"A", u"b", u"B", u""};
  EXPECT_EQ(IndexOfExact(list, u"B"), 2);
  EXPECT_EQ(IndexOfExact(list, u"a"), -1);
  EXPECT_EQ(IndexOfExact(list, u""), -1);
}

TEST(ByteStringForms, DoubleByteCharactersAreOneUnit) {
  const ScopedAnsiCodec codec(vesk::testing::TestCodec(932));
  // 0x95 0x5C is a kanji whose trail byte is "\", 0x83 0x5B one with "[", 0x83 0x5D one
  // with "]", 0x83 0x7C one with "|".
  using ByteTokens = std::vector<std::string>;
  EXPECT_EQ(SplitAllBytes("\x95\x5C\\x", "\\", {}), (ByteTokens{"\x95\x5C", "x"}));
  EXPECT_EQ(SplitAllBytes("\x83\x7C|\x83\x7C", "|", {}), (ByteTokens{"\x83\x7C", "\x83\x7C"}));
  EXPECT_EQ(SplitAllBytes("\x83\x5B,x", ",", kArgumentList), (ByteTokens{"\x83\x5B", "x"}));
  EXPECT_EQ(SplitAllBytes("[\x83\x5D,a],b", ",", kArgumentList), (ByteTokens{"[\x83\x5D,a]", "b"}));
  EXPECT_EQ(SplitAllBytes("\"\x95\x5C,\",x", ",", kArgumentList),
            (ByteTokens{"\"\x95\x5C,\"", "x"}));
  EXPECT_EQ(SplitAllBytes("a\x81", ",", {}), (ByteTokens{"a\x81"}));  // lead byte at the end

  struct Case {
    std::string needle;
    std::string haystack;
    bool parenAware;
    int occurrence;
    bool bracketAware;
    std::size_t position;
  } const cases[] = {
      {"\\", "\x95\x5C\\", false, 1, false, 3},
      {"\\", "\x95\x5C", false, 1, false, 0},
      {"[", "\x83\x5B[", false, 1, false, 3},
      {",", "\x83\x5B(a,b),c", true, 1, true, 8},
      {",", "\"\x95\x5C,\",x", false, 1, false, 6},
      {"\x96\x7B", "\x93\xFA\x96\x7B", false, 1, false, 3},
      {"\x96\x7B", "\"\x96\x7B\"\x96\x7B", false, 1, false, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchPosition(c.needle, c.haystack, c.parenAware, c.occurrence, c.bracketAware),
              c.position)
        << c.haystack;
  }
  EXPECT_EQ(ExpandEscapes(std::string_view("\x95\x5C<#DBL>"), false), "\x95\x5C\"");
}

TEST(ByteStringForms, SingleByteCodePageHasNoDoubleByteUnits) {
  const ScopedAnsiCodec codec(vesk::testing::TestCodec(1252));
  EXPECT_EQ(SplitAllBytes("\x95\x5C\\x", "\\", {}), (std::vector<std::string>{"\x95", "", "x"}));
  EXPECT_EQ(SearchPosition(std::string_view("\\"), std::string_view("\x95\x5C"), false, 1, false),
            2u);
}

}  // namespace
}  // namespace vesk::values
