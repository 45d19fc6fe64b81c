// The contract of platform::AnsiCodec, run against the codec of the build.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/values/test_codec.h"

namespace vesk::platform {
namespace {

using vesk::testing::TestCodec;

TEST(AnsiCodec, ShiftJisConvertsBothWays) {
  const AnsiCodec& codec = TestCodec(932);
  EXPECT_EQ(codec.CodePage(), 932);
  struct Case {
    std::u16string text;
    std::string bytes;
  } const cases[] = {
      {u"abc\\~", "abc\\~"},
      {u"\\~\u65E5", "\\~\x93\xFA"},  // ASCII within a converted text
      {u"\u8868", "\x95\x5C"},        // trail byte is a backslash
      {u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
      {u"\u30BC\u30FC", "\x83\x5B\x81\x5B"},  // trail bytes "["
      {u"\uFF71", "\xB1"},                    // half-width katakana: one byte
      {u"\uFF5E", "\x81\x60"},                // full-width tilde
  };
  for (const Case& c : cases) {
    bool lossless = false;
    EXPECT_EQ(codec.Encode(c.text, &lossless), c.bytes);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(codec.Decode(c.bytes), c.text);
  }
}

TEST(AnsiCodec, UnrepresentableCharactersBecomeQuestionMarks) {
  struct Case {
    int codePage;
    std::u16string text;
    std::string bytes;
  } const cases[] = {
      {932, u"a\u00E9b", "a?b"},
      {932, std::u16string{0xD800}, "?"},
      {1252, u"\u65E5\u00E9", "?\xE9"},
  };
  for (const Case& c : cases) {
    bool lossless = true;
    EXPECT_EQ(TestCodec(c.codePage).Encode(c.text, &lossless), c.bytes);
    EXPECT_FALSE(lossless);
  }
  // Outside the BMP: one or two "?", depending on whether the system counts the surrogate
  // pair as one character.
  bool lossless = true;
  const std::string pair =
      TestCodec(932).Encode(std::u16string{u'x', 0xD83D, 0xDE00, u'y'}, &lossless);
  EXPECT_TRUE(pair == "x?y" || pair == "x??y") << pair;
  EXPECT_FALSE(lossless);
}

TEST(AnsiCodec, BadBytesDecodeToOneReplacementEach) {
  const AnsiCodec& codec = TestCodec(932);
  EXPECT_EQ(codec.Decode("a\x81"), u"a\uFFFD");  // lead byte at the end
  EXPECT_EQ(codec.Decode("\x93\xFA\xFF"
                         "b"),
            u"\u65E5\uFFFD"
            u"b");
}

TEST(AnsiCodec, Western) {
  const AnsiCodec& codec = TestCodec(1252);
  EXPECT_EQ(codec.CodePage(), 1252);
  EXPECT_EQ(codec.Decode("\x80\xE9\xFF"), u"\u20AC\u00E9\u00FF");
  EXPECT_EQ(codec.Encode(u"\u20AC\u00E9\u00FF"), "\x80\xE9\xFF");
  for (int b = 0; b < 256; ++b)
    EXPECT_FALSE(codec.IsLeadByte(static_cast<unsigned char>(b)));
}

TEST(AnsiCodec, ShiftJisLeadBytes) {
  const AnsiCodec& codec = TestCodec(932);
  for (int b = 0; b < 256; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(codec.IsLeadByte(static_cast<unsigned char>(b)), lead) << b;
  }
}

}  // namespace
}  // namespace vesk::platform
