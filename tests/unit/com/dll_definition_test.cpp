#include "com/dll_definition.h"

#include <gtest/gtest.h>

namespace vesk::com {
namespace {

TEST(DllDefinitionTest, TypeNamesHaveTheirCodesAndVarForms) {
  const struct {
    const char16_t* name;
    int code;
  } cases[] = {
      {u"int", 1},        {u"Bool", 1},           {u"LONG", 1},      {u"float", 2},
      {u"double", 3},     {u"string", 4},         {u"pchar", 5},     {u"pbyte", 5},
      {u"word", 6},       {u"dword", 7},          {u"uint", 7},      {u"hwnd", 7},
      {u"hmenu", 7},      {u"byte", 8},           {u"boolean", 8},   {u"char", 9},
      {u"wchar", 10},     {u"longlong", 11},      {u"extended", 12}, {u"wstring", 13},
      {u"pwchar", 14},    {u"void", 16},          {u"variant", 17},  {u"safearray", 18},
      {u"var long", 257}, {u"VAR  wstring", 269}, {u"var char", 0},  {u"var wchar", 0},
      {u"var void", 0},   {u"bogus", 0},          {u"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DllTypeCode(c.name), c.code)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

TEST(DllDefinitionTest, ReadsTypesResultFileAndPack) {
  ParsedDllDefinition parsed =
      ParseDllDefinition(u"hwnd, {var long, string}, var wstring): int: user32.dll PACK");
  ASSERT_TRUE(parsed.definition);
  const DllDefinition& d = *parsed.definition;
  ASSERT_EQ(d.items.size(), 6u);
  EXPECT_EQ(d.items[0].type, DllType::kDword);
  EXPECT_EQ(d.items[1].type, DllType::kOpen);
  EXPECT_TRUE(d.items[2].byReference);
  EXPECT_EQ(d.items[3].type, DllType::kString);
  EXPECT_EQ(d.items[4].type, DllType::kClose);
  EXPECT_TRUE(d.items[5].byReference);
  EXPECT_EQ(d.resultCode, 1);
  EXPECT_EQ(d.file, u"user32.dll");
  EXPECT_TRUE(d.packed);
}

TEST(DllDefinitionTest, TheReturnPartMayNameOnlyTheFile) {
  const struct {
    const char16_t* text;
    int result;
    const char16_t* file;
    bool packed;
  } cases[] = {
      {u"):kernel32", 16, u"kernel32", false},
      {u");kernel32:PACK", 16, u"kernel32", true},
      {u"dword;kernel32", 7, u"kernel32", false},  // no list: all of it is the return part
      {u"):dword:kernel32", 7, u"kernel32", false},
      {u") : dword ; c:\\x y\\a.dll", 7, u"c:\\x y\\a.dll", false},
      {u"int) variant: a.dll", 17, u"a.dll", false},
  };
  for (const auto& c : cases) {
    ParsedDllDefinition parsed = ParseDllDefinition(c.text);
    ASSERT_TRUE(parsed.definition);
    EXPECT_EQ(parsed.definition->resultCode, c.result);
    EXPECT_EQ(parsed.definition->file, c.file);
    EXPECT_EQ(parsed.definition->packed, c.packed);
  }
}

TEST(DllDefinitionTest, RejectsWhatCannotBeCalled) {
  const struct {
    const char16_t* text;
    const char16_t* english;
  } cases[] = {
      {u"{long, long): a.dll", u"SyntaxError-60"},      {u"long):", u"SyntaxError-61"},
      {u"long, bogus): a.dll", u"DEF_DLL:SyntaxError"}, {u"void): a.dll", u"DEF_DLL:SyntaxError"},
      {u"long}): a.dll", u"DEF_DLL:SyntaxError"},
  };
  for (const auto& c : cases) {
    ParsedDllDefinition parsed = ParseDllDefinition(c.text);
    EXPECT_FALSE(parsed.definition);
    EXPECT_EQ(parsed.error.english, c.english);
    EXPECT_FALSE(parsed.error.catchable);
  }
  EXPECT_TRUE(IsAllowedResult(18));
  EXPECT_FALSE(IsAllowedResult(0));
  EXPECT_FALSE(IsAllowedResult(20));
}

}  // namespace
}  // namespace vesk::com
