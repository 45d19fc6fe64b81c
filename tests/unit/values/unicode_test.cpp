#include "values/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::values {
namespace {

TEST(Utf8, WellFormedTextRoundTrips) {
  const std::string texts[] = {"",
                               "abc",
                               "caf\xC3\xA9",
                               "\xE6\x97\xA5\xE6\x9C\xAC",
                               "\xF0\x9F\x98\x80 smile",
                               "\xEF\xBF\xBF"};
  for (const std::string& text : texts) {
    EXPECT_TRUE(IsStrictUtf8(text)) << text;
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  }
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(Utf8ToUtf16("caf\xC3\xA9"), u"caf\u00E9");
}

TEST(Utf8, MalformedBytesBecomeOneReplacementEach) {
  struct Case {
    std::string bytes;
    std::u16string decoded;
  } const cases[] = {
      {"a\xC3", u"a\uFFFD"},                            // truncated at the end
      {"\xE6\x97x", u"\uFFFD\uFFFDx"},                  // truncated in the middle
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                    // overlong "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},          // encoded surrogate
      {"\xF4\x90\x80\x80", std::u16string(4, 0xFFFD)},  // above U+10FFFF
      {"\x80z", u"\uFFFDz"},                            // stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(IsStrictUtf8(c.bytes));
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.decoded);
  }
}

TEST(Utf8, LoneSurrogatesEncodeAsReplacement) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CaseMapping, UpperCasesEveryScript) {
  struct Case {
    std::u16string in;
    std::u16string upper;
  } const cases[] = {
      {u"abc xyz 09_", u"ABC XYZ 09_"},
      {u"\u00E0\u00E9\u00EE\u00F5\u00FC\u00FF\u00B5",
       u"\u00C0\u00C9\u00CE\u00D5\u00DC\u0178\u039C"},
      {u"\u00DF", u"\u00DF"},                            // no single-character upper case
      {u"\u0101\u0100\u0131\u017F", u"\u0100\u0100IS"},  // alternating pairs, dotless i, long s
      {u"\u03B1\u03B2\u03C2\u03C3\u03C9", u"\u0391\u0392\u03A3\u03A3\u03A9"},
      {u"\u043F\u0440\u0438\u0432\u0435\u0442\u0451",
       u"\u041F\u0420\u0418\u0412\u0415\u0422\u0401"},
      {u"\uFF41\uFF5A\uFF21", u"\uFF21\uFF3A\uFF21"},                    // full-width Latin
      {u"\u65E5\u672C\u30A2", u"\u65E5\u672C\u30A2"},                    // no case
      {std::u16string{0xD801, 0xDC28}, std::u16string{0xD801, 0xDC28}},  // outside the BMP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUpperText(c.in), c.upper) << Utf16ToUtf8(c.in);
  }
}

TEST(CaseMapping, LowerCaseAndCaselessEquality) {
  EXPECT_EQ(ToLowerText(u"ABC \u00C0\u0391\u041F\uFF21"), u"abc \u00E0\u03B1\u043F\uFF41");
  EXPECT_TRUE(EqualsIgnoreCase(u"Stra\u00DFe \u03A3", u"STRA\u00DFE \u03C3"));
  EXPECT_FALSE(EqualsIgnoreCase(u"abc", u"abd"));
  EXPECT_FALSE(EqualsIgnoreCase(u"abc", u"ab"));
}

}  // namespace
}  // namespace vesk::values
