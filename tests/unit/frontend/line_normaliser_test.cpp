#include "frontend/line_normaliser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/unicode.h"

namespace vesk {
namespace {

using Lines = std::vector<std::u16string>;
using values::U;

Lines NormaliseAll(const Lines& raw) {
  LineNormaliser normaliser;
  Lines out;
  for (const std::u16string& line : raw) {
    out.push_back(normaliser.Normalise(line).text);
  }
  return out;
}

TEST(LineNormaliser, SingleLines) {
  struct Case {
    std::string raw;
    std::string normalised;
  };
  const Case cases[] = {
      {"A = 1 // note", "A = 1"},
      {"print \"a // not a comment\"", "PRINT \"a // not a comment\""},
      {"print \"ab\" // \"quoted\" comment", "PRINT \"ab\""},
      {"obj.Visible = TRUE", "OBJ.Visible = TRUE"},
      {"x = obj.Item(1).name + y", "X = OBJ.Item(1).name + Y"},
      {"x = ie.document.All$ + @a.b_c", "X = IE.document.All$ + @A.b_c"},
      {"x = \"a\".len + lower", "X = \"a\".len + LOWER"},
      {"\t  a = 1\u3000\u3000", "A = 1"},
      {"a\u3000=\t1", "A = 1"},
      {"print \"a\u3000b\tc\"\u3000", "PRINT \"a\u3000b\tc\""},
      {"def_dll MessageBoxW(hwnd, wstring): int: user32.dll",
       "DEF_DLL MessageBoxW(hwnd, wstring): int: user32.dll"},
      // Procedure headers are upper-cased whole and keep their full-width blanks.
      {"procedure c:\\my\u3000dir\\sub.vsk()", "PROCEDURE C:\\MY\u3000DIR\\SUB.VSK()"},
      {"procedure p(a.b)", "PROCEDURE P(A.B)"},
      // The file part of a CALL keeps its full-width blanks; the keyword part is tidied.
      {"call c:\\my\u3000dir\\sub", "CALL C:\\MY\u3000DIR\\SUB"},
      {"if a then\u3000call\u3000my\u3000sub.vsk", "IF A THEN CALL MY\u3000SUB.VSK"},
      {"x = 1;\u3000call sub", "X = 1; CALL SUB"},
      // Without a CALL the full-width blanks are plain blanks.
      {"recall\u3000x", "RECALL X"},
      {"", ""},
      {"   // only a comment", ""},
  };
  for (const Case& c : cases) {
    LineNormaliser normaliser;
    NormalisedLine line = normaliser.Normalise(U(c.raw));
    EXPECT_EQ(line.text, U(c.normalised)) << c.raw;
    EXPECT_FALSE(line.textBlockContent) << c.raw;
  }
}

TEST(LineNormaliser, StateRunsFromLineToLine) {
  struct Case {
    const char* name;
    Lines raw;
    Lines normalised;
  };
  const Case cases[] = {
      {"continuation", {u"A = 1 + _", u"2"}, {u"", u"A = 1 + 2"}},
      {"continuation over three lines",
       {u"x = a _", u"+ b _", u"+ c"},
       {u"", u"", u"X = A + B + C"}},
      {"comments of every piece cut",
       {u"A = \"x\" + _ // one", u"\"y\" // two"},
       {u"", u"A = \"x\" + \"y\""}},
      {"textblock passes its lines as read",
       {u"textblock Tb", u"  keep Me // as is _", u"endtextblock // end", u"b = 1"},
       {u"TEXTBLOCK TB", u"  keep Me // as is _", u"ENDTEXTBLOCK", u"B = 1"}},
      {"end of the block needs the first word",
       {u"TEXTBLOCK T", u"x endtextblock", u"ENDTEXTBLOCK;y = 1"},
       {u"TEXTBLOCK T", u"x endtextblock", u"ENDTEXTBLOCK;Y = 1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseAll(c.raw), c.normalised) << c.name;
  }
}

TEST(LineNormaliser, MarksTextBlockContent) {
  LineNormaliser normaliser;
  EXPECT_FALSE(normaliser.Normalise(u"TEXTBLOCK T").textBlockContent);
  EXPECT_TRUE(normaliser.InTextBlock());
  EXPECT_TRUE(normaliser.Normalise(u"FUNCTION inside").textBlockContent);
  EXPECT_FALSE(normaliser.Normalise(u"ENDTEXTBLOCK").textBlockContent);
  EXPECT_FALSE(normaliser.InTextBlock());
}

TEST(CallKeyword, FoundOnlyAsAStatementOutsideQuotes) {
  struct Case {
    std::string text;
    bool fullWidth;
    std::size_t position;
  };
  constexpr std::size_t npos = std::u16string_view::npos;
  const Case cases[] = {
      {"CALL SUB", false, 0},
      {"call sub", false, 0},
      {"IF A THEN CALL SUB", false, 10},
      {"A = 1;CALL SUB", false, 6},
      {"PRINT \"CALL X\"", false, npos},
      {"X = RECALL Y", false, npos},
      {"CALLX", false, npos},
      {"CALL", false, npos},
      {"CALL\u3000SUB", false, npos},
      {"CALL\u3000SUB", true, 0},
      {"A\u3000CALL SUB", true, 2},
      {"PRINT \"x\" CALL Y", false, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindCallKeyword(U(c.text), c.fullWidth), c.position) << c.text;
  }
}

}  // namespace
}  // namespace vesk
