#include "com/dll_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/dll_buffers.h"
#include "com/dll_variant.h"
#include "fake_dll_libraries.h"

namespace vesk::com {
namespace {

using values::ScriptValue;

// A definition's arguments laid out; the arguments are values with the text "x".
struct Laid {
  LaidOut out;
  std::vector<ScriptValue> values;
};

Laid Lay(std::u16string_view definition, std::vector<ScriptValue> values,
         std::vector<std::u16string> texts = {}) {
  Laid laid{{}, std::move(values)};
  texts.resize(laid.values.size(), u"x");
  std::vector<DllArgument> arguments;
  for (std::size_t i = 0; i < laid.values.size(); ++i) {
    arguments.push_back({texts[i], &laid.values[i]});
  }
  ParsedDllDefinition parsed = ParseDllDefinition(definition);
  EXPECT_TRUE(parsed.definition) << "definition";
  laid.out = LayOutArguments(*parsed.definition, arguments, false);
  return laid;
}

// Where the pointer at that place of a buffer goes (buffer, offset); none when there is none.
std::optional<std::pair<std::size_t, std::size_t>> Target(const DllLayout& layout,
                                                          std::size_t buffer, std::size_t offset) {
  for (const platform::ForeignPointer& p : layout.call.pointers) {
    if (p.buffer == buffer && p.offset == offset) {
      return std::pair{p.target, p.targetOffset};
    }
  }
  return std::nullopt;
}

std::string BufferText(const DllLayout& layout, std::size_t buffer) {
  const auto& bytes = layout.call.buffers[buffer];
  return {bytes.begin(), bytes.end()};
}

TEST(DllLayoutTest, PlainArgumentsTakeFourByteSlotsAndTextsGoAsPointersToCopies) {
  Laid laid = Lay(u"hwnd, string, string, uint): int: user32",
                  {ScriptValue::Real(0), ScriptValue::String(u"a<#CR>b"),
                   ScriptValue::String(u"title"), ScriptValue::Real(4294967295.0)});
  ASSERT_TRUE(laid.out.layout);
  const DllLayout& layout = *laid.out.layout;
  ASSERT_EQ(layout.call.buffers[0].size(), 16u);
  auto text = Target(layout, 0, 4);
  ASSERT_TRUE(text);
  EXPECT_EQ(BufferText(layout, text->first), std::string("a\r\nb\0", 5));
  EXPECT_EQ(BufferText(layout, Target(layout, 0, 8)->first), std::string("title\0", 6));
  EXPECT_EQ(ReadAt<std::uint32_t>(layout.call.buffers[0], 12), 4294967295u);
  EXPECT_FALSE(layout.call.realResult);
}

TEST(DllLayoutTest, EachTypeIsWrittenInItsByValueForm) {
  Laid laid = Lay(u"int, float, double, word, dword, byte, char, wchar, longlong, extended): a.dll",
                  {ScriptValue::Real(-2.5), ScriptValue::Real(1.5), ScriptValue::Real(0.1),
                   ScriptValue::Real(65537), ScriptValue::String(u"12"), ScriptValue::Real(300),
                   ScriptValue::String(u"Az"), ScriptValue::String(u"\u3042"),
                   ScriptValue::Real(-5e12), ScriptValue::Real(2.75)});
  ASSERT_TRUE(laid.out.layout);
  const auto& area = laid.out.layout->call.buffers[0];
  EXPECT_EQ(ReadAt<std::int32_t>(area, 0), -2);  // halves to even
  EXPECT_EQ(ReadAt<float>(area, 4), 1.5f);
  EXPECT_EQ(ReadAt<double>(area, 8), 0.1);
  EXPECT_EQ(ReadAt<std::uint16_t>(area, 16), 1);
  EXPECT_EQ(ReadAt<std::uint32_t>(area, 20), 12u);  // a numeric text is a number
  EXPECT_EQ(ReadAt<std::uint8_t>(area, 24), 44);    // low 8 bits
  EXPECT_EQ(ReadAt<char>(area, 28), 'A');
  EXPECT_EQ(ReadAt<char16_t>(area, 32), u'\u3042');
  EXPECT_EQ(ReadAt<std::int64_t>(area, 36), -5000000000000);
  EXPECT_EQ(ExtendedValue(std::span(area).subspan(44, 10)), 2.75);
  EXPECT_EQ(area.size(), 56u);
}

TEST(DllLayoutTest, StructuresAlignMembersByTheirSizeUnlessPacked) {
  const ScriptValue one = ScriptValue::Real(1);
  const ScriptValue last = ScriptValue::Real(3);
  const ScriptValue ab = ScriptValue::String(u"ab");
  // The last member's place and width.
  const struct {
    const char16_t* definition;
    std::vector<ScriptValue> values;
    std::size_t offset;
    std::size_t width;
  } cases[] = {
      {u"{word, word}): a.dll", {one, last}, 2, 2},
      {u"{dword, word, dword}): a.dll", {one, one, last}, 8, 4},
      {u"{dword, word, dword}): a.dll PACK", {one, one, last}, 6, 4},
      {u"{byte, double}): a.dll", {one, last}, 8, 8},
      {u"{byte, double}):a.dll:PACK", {one, last}, 1, 8},
      {u"{string, long}): a.dll", {ab, last}, 4, 4},
      {u"{string, long}): a.dll PACK", {ab, last}, 2, 4},
      {u"{wstring, long}): a.dll", {ab, last}, 4, 4},
      {u"{wstring, long}): a.dll PACK", {ab, last}, 4, 4},
  };
  for (const auto& c : cases) {
    Laid laid = Lay(c.definition, c.values);
    ASSERT_TRUE(laid.out.layout);
    const DllLayout& layout = *laid.out.layout;
    EXPECT_EQ(layout.call.buffers[0].size(), 4u);
    auto structure = Target(layout, 0, 0);
    ASSERT_TRUE(structure);
    const auto& image = layout.call.buffers[structure->first];
    EXPECT_EQ(image.size(), kImageSize);
    const double member = c.width == 2   ? ReadAt<std::uint16_t>(image, c.offset)
                          : c.width == 4 ? ReadAt<std::uint32_t>(image, c.offset)
                                         : ReadAt<double>(image, c.offset);
    EXPECT_EQ(member, 3) << std::string(c.definition, c.definition + 12);
  }
  // The characters of a text member lie in the structure, without a zero.
  Laid text = Lay(u"{string, long}): a.dll PACK", {ab, last});
  const auto& image = text.out.layout->call.buffers[Target(*text.out.layout, 0, 0)->first];
  EXPECT_EQ(image[0], 'a');
  EXPECT_EQ(image[1], 'b');
}

TEST(DllLayoutTest, DoublesOutsideStructuresStartAtTheNextFourByteSlot) {
  Laid laid = Lay(
      u"int, double, {int, double}): a.dll",
      {ScriptValue::Real(1), ScriptValue::Real(2.5), ScriptValue::Real(3), ScriptValue::Real(4.5)});
  ASSERT_TRUE(laid.out.layout);
  const DllLayout& layout = *laid.out.layout;
  EXPECT_EQ(ReadAt<double>(layout.call.buffers[0], 4), 2.5);
  EXPECT_EQ(layout.call.buffers[0].size(), 16u);
  EXPECT_EQ(ReadAt<double>(layout.call.buffers[Target(layout, 0, 12)->first], 8), 4.5);
}

TEST(DllLayoutTest, NullPassesANullPointerAndVarArgumentsPointAtHolders) {
  Laid laid = Lay(
      u"string, var long, var string, var long): a.dll",
      {ScriptValue::Null(), ScriptValue::Real(7), ScriptValue::String(u"abc"), ScriptValue::Null()},
      {u"NULL", u"n", u"s", u"NULL"});
  ASSERT_TRUE(laid.out.layout);
  const DllLayout& layout = *laid.out.layout;
  EXPECT_FALSE(Target(layout, 0, 0));
  EXPECT_FALSE(Target(layout, 0, 12));
  EXPECT_EQ(ReadAt<std::int32_t>(layout.call.buffers[Target(layout, 0, 4)->first], 0), 7);
  const std::string var = BufferText(layout, Target(layout, 0, 8)->first);
  EXPECT_EQ(var.substr(0, 4), std::string("abc\0", 4));
  EXPECT_EQ(var.size(), kImageSize);  // room beyond the text, all zeros
  EXPECT_EQ(var.find_first_not_of('\0', 3), std::string::npos);
  ASSERT_EQ(layout.readBack.size(), 2u);
  EXPECT_EQ(layout.readBack[0].argument, 1u);
  EXPECT_EQ(layout.readBack[1].argument, 2u);
}

TEST(DllLayoutTest, ValuesThatDoNotFitTheirTypeAndOversizedImagesStopTheCall) {
  EXPECT_EQ(Lay(u"int): a.dll", {ScriptValue::String(u"abc")}).out.error.english,
            u"DLL:It doesn't agree of the argument");
  EXPECT_FALSE(Lay(u"int): a.dll", {ScriptValue::String(u"abc")}).out.layout);
  EXPECT_TRUE(Lay(u"int): a.dll", {ScriptValue::Null()}).out.layout);
  std::u16string many;
  std::vector<ScriptValue> values;
  for (int i = 0; i < 257; ++i) {
    many += u"double,";
    values.push_back(ScriptValue::Real(i));
  }
  EXPECT_TRUE(Lay(many + u"): a.dll", values).out.tooLarge);
  EXPECT_TRUE(Lay(u"{" + many + u"}): a.dll", values).out.tooLarge);
  values.pop_back();
  many.resize(many.size() - 7);
  EXPECT_TRUE(Lay(many + u"): a.dll", values).out.layout);
  const std::u16string nine = u"{int},{int},{int},{int},{int},{int},{int},{int},{int}): a.dll";
  EXPECT_EQ(Lay(nine, {}).out.error.english, u"DLL:Up to 8 structures");
  std::u16string texts;
  for (int i = 0; i < 41; ++i) {
    texts += u"string,";
  }
  EXPECT_EQ(Lay(texts + u"): a.dll", std::vector<ScriptValue>(41, ScriptValue::String(u"t")))
                .out.error.english,
            u"DLL:Up to 40 text arguments in one call");
}

TEST(DllLayoutTest, ExtendedRealsRoundTrip) {
  for (double value : {0.0, -0.0, 1.0, -2.75, 1e300, 5e-324, 3.141592653589793}) {
    EXPECT_EQ(ExtendedValue(ExtendedBytes(value)), value);
  }
  // 1.0: the integer bit set, exponent 16383.
  const auto one = ExtendedBytes(1.0);
  EXPECT_EQ(one[7], 0x80);
  EXPECT_EQ(one[8], 0xFF);
  EXPECT_EQ(one[9], 0x3F);
}

}  // namespace
}  // namespace vesk::com
