#include "values/text_file.h"

#include <gtest/gtest.h>

#include "tests/unit/values/test_codec.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using Lines = std::vector<std::u16string>;

TEST(TextFileDecoding, DetectsEncodingFromBytes) {
  const auto& cp932 = vesk::testing::TestCodec(932);
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    Lines lines;
  };
  const Case cases[] = {
      {"utf16 mark",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0\x42\x30",
                   10),
       TextEncoding::Utf16Le,
       {u"a", u"\u3042"}},
      {"utf8 mark", "\xEF\xBB\xBFx\ry", TextEncoding::Utf8WithMark, {u"x", u"y"}},
      {"utf8 mark only", "\xEF\xBB\xBF", TextEncoding::Ansi, {}},
      {"utf8 japanese", "PRINT \"\xE3\x81\x82\"\n", TextEncoding::Utf8, {u"PRINT \"\u3042\""}},
      {"ascii is ansi", "A = 1\r\nB = 2", TextEncoding::Ansi, {u"A = 1", u"B = 2"}},
      {"shift-jis", "\x82\xA0\n", TextEncoding::Ansi, {u"\u3042"}},
      {"empty", "", TextEncoding::Ansi, {}},
      {"blank lines kept", "a\n\n\nb\n", TextEncoding::Ansi, {u"a", u"", u"", u"b"}},
  };
  for (const Case& c : cases) {
    TextFileContent content = DecodeTextFile(c.bytes, cp932);
    EXPECT_EQ(content.encoding, c.encoding) << c.name;
    EXPECT_EQ(content.lines, c.lines) << c.name;
  }
}

TEST(TextFileEncoding, RoundTripsInEveryEncoding) {
  const auto& cp932 = vesk::testing::TestCodec(932);
  const Lines lines = {u"PRINT \"\u3042\u3044\"", u"", u"EXITEXIT 3"};
  for (TextEncoding encoding : {TextEncoding::Ansi, TextEncoding::AnsiForced, TextEncoding::Utf8,
                                TextEncoding::Utf8WithMark, TextEncoding::Utf16Le}) {
    std::string bytes = EncodeTextFile(lines, encoding, false, cp932, true);
    EXPECT_EQ(DecodeTextFile(bytes, cp932).lines, lines) << static_cast<int>(encoding);
  }
}

TEST(TextFileEncoding, AnsiChoiceFallsBackToUtf8OnlyWhenTextWouldBeLost) {
  const auto& cp1252 = vesk::testing::TestCodec(1252);
  EXPECT_EQ(EncodeTextFile({u"caf\u00E9"}, TextEncoding::Ansi, true, cp1252, false), "caf\xE9");
  EXPECT_EQ(EncodeTextFile({u"\u3042"}, TextEncoding::Ansi, true, cp1252, false), "\xE3\x81\x82");
  // In the Japanese setting the yen sign counts as a backslash for the test, and the text
  // written is the unchanged one.
  const auto& cp932 = vesk::testing::TestCodec(932);
  std::string written = EncodeTextFile({u"C:\u00A5X"}, TextEncoding::Ansi, true, cp932, true);
  EXPECT_EQ(written, cp932.Encode(u"C:\u00A5X"));
  EXPECT_EQ(EncodeTextFile({u"a", u"b"}, TextEncoding::Utf8, true, cp932, true), "a\r\nb");
  EXPECT_EQ(EncodeTextFile({u"a", u"b"}, TextEncoding::Utf8, false, cp932, true), "a\r\nb\r\n");
}

// A text of some megabytes, more than files are decoded and encoded in at a time: a CR LF
// around the first mebi-unit, lines of many lengths ending in every kind of break, a line
// longer than a mebi-unit, and the given character only near the end.
std::u16string LargeText(char16_t late) {
  std::u16string text((std::size_t{1} << 20) - 1, u'x');
  text += u"\r\n";
  const std::u16string_view breaks[] = {u"\r\n", u"\n", u"\r", u"\r\n\r\n"};
  for (std::size_t i = 0; text.size() < 3'000'000; ++i) {
    text.append(i * 7919 % 97, static_cast<char16_t>(u'a' + i % 26));
    text += breaks[i % 4];
    if (i == 5000)
      text.append(1'200'000, u'L');
  }
  text += late;
  text += u"\r\nend";
  return text;
}

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

TEST(TextFileDecoding, LargeFilesReadAsTheirWholeTextWouldBe) {
  const auto& cp1252 = vesk::testing::TestCodec(1252);
  const std::u16string ascii = LargeText(u'z');
  const std::u16string accented = LargeText(u'\u00E9');
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    const std::u16string& text;
  };
  const Case cases[] = {
      {"ascii", values::Utf16ToUtf8(ascii), TextEncoding::Ansi, ascii},
      {"utf8 late", values::Utf16ToUtf8(accented), TextEncoding::Utf8, accented},
      {"ansi late", cp1252.Encode(accented), TextEncoding::Ansi, accented},
      {"utf8 mark", "\xEF\xBB\xBF" + values::Utf16ToUtf8(accented), TextEncoding::Utf8WithMark,
       accented},
      {"utf16", "\xFF\xFE" + Utf16LeBytes(accented), TextEncoding::Utf16Le, accented},
  };
  for (const Case& c : cases) {
    const TextFileContent content = DecodeTextFile(c.bytes, cp1252);
    EXPECT_EQ(content.encoding, c.encoding) << c.name;
    EXPECT_TRUE(content.lines == values::SplitLines<char16_t>(c.text)) << c.name;
  }
}

TEST(TextFileEncoding, LargeTextsChooseUtf8ForACharacterNearTheEnd) {
  const auto& cp1252 = vesk::testing::TestCodec(1252);
  for (const char16_t late : {u'\u00E9', u'\u03A9'}) {
    const std::u16string text = LargeText(late);
    const Lines lines = values::SplitLines<char16_t>(text);
    std::u16string joined;
    for (const std::u16string& line : lines)
      joined += line + u"\r\n";
    const std::string expected =
        late == u'\u00E9' ? cp1252.Encode(joined) : values::Utf16ToUtf8(joined);
    EXPECT_TRUE(EncodeTextFile(lines, TextEncoding::Ansi, false, cp1252, false) == expected)
        << static_cast<int>(late);
    EXPECT_TRUE(EncodeTextFile(lines, TextEncoding::Utf16Le, false, cp1252, false) ==
                "\xFF\xFE" + Utf16LeBytes(joined));
  }
}

}  // namespace
}  // namespace vesk
