#include "frontend/error_text.h"

#include <gtest/gtest.h>

#include "frontend/compiler.h"
#include "tests/unit/frontend/compile_test_support.h"
#include "values/bilingual.h"

namespace vesk {
namespace {

class ErrorTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Main file: three lines; then an included file with two lines.
    Compile({u"PROCEDURE __MAIN__()", u"A = 1", u"B = 2", u"PRINT <#_DBL>X<#_DBL>", u"FEND",
             u"PROCEDURE C:\\WORK\\（OLD）\\SUB.VSK()", u"C = 3", u"BROKEN LINE", u"FEND"},
            script_, hooks_);
  }
  void TearDown() override { SetLanguage(Language::English); }

  testing::RecordingCompileHooks hooks_;
  CompiledScript script_;
};

TEST_F(ErrorTextTest, NamesFileAndLineInEitherLanguage) {
  struct Case {
    Language language;
    FrameLines frame;
    bool embedded;
    std::u16string expected;
  };
  const Case cases[] = {
      {Language::English, {0, 2}, false, u"V-Script: bad thing\rat line 3: PRINT <#DBL>X<#DBL>"},
      {Language::Japanese, {0, 2}, false, u"Ｖスクリプト: bad thing\r3行目: PRINT <#DBL>X<#DBL>"},
      {Language::English,
       {5, 1},
       false,
       u"V-Script: bad thing\rC:\\WORK\\（OLD）\\SUB.VSK: at line 2: BROKEN LINE"},
      {Language::English, {5, 1}, true, u"V-Script: bad thing\rSUB.VSK: at line 2: BROKEN LINE"},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    ErrorPlace place{c.frame, u"", c.embedded};
    EXPECT_EQ(ComposeScriptErrorText(u"  bad thing ", script_, place), c.expected);
  }
}

TEST_F(ErrorTextTest, WithoutFrameTheCurrentLineStandsIn) {
  ErrorPlace place{std::nullopt, u"DIM X[", false};
  EXPECT_EQ(ComposeScriptErrorText(u"SyntaxError-7", script_, place),
            u"V-Script: SyntaxError-7\rDIM X[");
}

TEST(SyntaxErrorNumbers, AreBlankedForDisplay) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"SyntaxError-45", u"SyntaxError   "},
      {u"SyntaxError-125: x", u"SyntaxError    : x"},
      {u"syntaxerror-1234", u"syntaxerror    4"},
      {u"SyntaxError-", u"SyntaxError "},
      {u"a SyntaxError-1 b SyntaxError-22", u"a SyntaxError   b SyntaxError   "},
      {u"No number here", u"No number here"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(BlankSyntaxErrorNumbers(text), expected) << std::string(text.begin(), text.end());
  }
  EXPECT_EQ(ScriptErrorDisplayText(u"V-Script: SyntaxError-45\r"), u"V-Script: SyntaxError");
}

}  // namespace
}  // namespace vesk
