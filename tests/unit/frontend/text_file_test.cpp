#include "frontend/text_file.h"

#include <gtest/gtest.h>

#include "tests/unit/values/test_codec.h"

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

}  // namespace
}  // namespace vesk
