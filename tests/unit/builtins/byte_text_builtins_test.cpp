#include <gtest/gtest.h>

#include <string>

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

class ShiftJisTest : public ::testing::Test {
 protected:
  ShiftJisTest() : codec_(testing::TestCodec(932)) {}

  void ExpectAll(std::span<const Case> cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(Describe(harness_.Run(c.call)), c.expected) << Utf8(c.call);
      EXPECT_TRUE(harness_.context.errors.empty()) << Utf8(c.call);
    }
  }
  std::string Bytes(std::u16string_view call) {
    const ScriptValue value = harness_.Run(call);
    EXPECT_TRUE(value.IsByteString()) << Utf8(call);
    return value.IsByteString() ? value.Bytes() : std::string();
  }

  values::ScopedAnsiCodec codec_;
  testing::BuiltinHarness harness_;
};

TEST_F(ShiftJisTest, LengthsAndPartsCountBytes) {
  const Case cases[] = {
      {u"LENGTHB(\"aあ\")", "3:3"},
      {u"LENGTHB(\"\")", "3:0"},
      {u"LENGTHB(12.5)", "3:4"},
      {u"COPYB(\"aあb\", 2, 2)", "256:あ"},
      {u"COPYB(\"abc\", 0, 2)", "256:ab"},
      {u"COPYB(\"abc\", 3, 5)", "256:c"},
      {u"COPYB(\"abc\", 2, 0)", "256:"},
      {u"ASCB(\"A\")", "17:65"},
      {u"ASCB(\"あ\")", "17:130"},
      {u"ASCB(\"\")", "17:0"},
      {u"CHRB(65)", "256:A"},
      {u"CHRB(321)", "256:A"},  // the low 8 bits
  };
  ExpectAll(cases);
  EXPECT_EQ(Bytes(u"COPYB(\"aあb\", 2, 1)"), "\x82");  // half a character is allowed
  EXPECT_EQ(harness_.context.byteMarks, 7);            // every COPYB and CHRB marks the frame
}

TEST_F(ShiftJisTest, ByteTypeTellsSingleLeadAndTrailBytes) {
  const Case cases[] = {
      {u"BYTETYPE(\"aあb\", 1)", "17:0"}, {u"BYTETYPE(\"aあb\", 2)", "17:1"},
      {u"BYTETYPE(\"aあb\", 3)", "17:2"}, {u"BYTETYPE(\"aあb\", 4)", "17:0"},
      {u"BYTETYPE(\"aあb\", 0)", "2:-1"}, {u"BYTETYPE(\"aあb\", 5)", "2:-1"},
      {u"BYTETYPE(\"アア\", 3)", "17:1"}, {u"BYTETYPE(\"アア\", 4)", "17:2"},
      {u"BYTETYPE(\"\", 1)", "2:-1"},
  };
  ExpectAll(cases);
}

TEST_F(ShiftJisTest, PosbSearchesWholeCharacters) {
  // ア is 83 41 in Shift-JIS: its trail byte is the letter A, which is never found there.
  const Case cases[] = {
      {u"POSB(\"b\", \"aあb\")", "3:4"},       {u"POSB(\"B\", \"abc\")", "3:2"},
      {u"POSB(\"A\", \"ア\")", "3:0"},         {u"POSB(\"a\", \"アa\")", "3:3"},
      {u"POSB(\"あ\", \"あいあ\", 2)", "3:5"}, {u"POSB(\"あ\", \"あいあ\", -1)", "3:5"},
      {u"POSB(\"aa\", \"aaaa\", 2)", "3:2"},   {u"POSB(\"a\", \"abab\", -1)", "3:3"},
      {u"POSB(\"a\", \"abab\", -5)", "3:3"},   {u"POSB(\"ab\", \"abab\", 3)", "3:0"},
      {u"POSB(\"x\", \"abc\", -1)", "3:0"},    {u"POSB(\"\", \"abc\")", "3:0"},
  };
  ExpectAll(cases);
  harness_.context.options.sameStr = true;
  EXPECT_EQ(Describe(harness_.Run(u"POSB(\"B\", \"abc\")")), "3:0");
}

TEST_F(ShiftJisTest, PosbWithNulBytesOnBothSidesSearchesBytes) {
  harness_.context.variables[u"NEEDLE"] = ScriptValue::ByteString(std::string("\0x", 2));
  harness_.context.variables[u"TEXT"] = ScriptValue::ByteString(std::string("ab\0x", 4));
  EXPECT_EQ(Describe(harness_.Run(u"POSB(NEEDLE, TEXT)")), "3:3");
}

class Western1252Test : public ::testing::Test {
 protected:
  values::ScopedAnsiCodec codec_{testing::TestCodec(1252)};
  testing::BuiltinHarness harness_;
};

TEST_F(Western1252Test, BytesOfTheWesternCodePage) {
  // A character the code page lacks is one byte ("?"); ANSI upper case knows the accented
  // letters.
  const Case cases[] = {
      {u"LENGTHB(\"aé\")", "3:2"},       {u"LENGTHB(\"aあ\")", "3:2"},
      {u"POSB(\"é\", \"CAFÉ\")", "3:4"}, {u"BYTETYPE(\"é\", 1)", "17:0"},
      {u"ASCB(\"é\")", "17:233"},        {u"CHRB(233)", "256:é"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(harness_.Run(c.call)), c.expected) << Utf8(c.call);
  EXPECT_TRUE(harness_.context.errors.empty());
}

}  // namespace
}  // namespace vesk::builtins
