#include "frontend/compiler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/frontend/compile_test_support.h"
#include "values/bilingual.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using testing::MainProgram;
using testing::RecordingCompileHooks;

std::string Narrow(std::u16string_view text) {
  return values::Utf16ToUtf8(text);
}

std::u16string Error(std::u16string_view message) {
  return std::u16string(kErrorLineMarker) + std::u16string(message);
}

class CompilerTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage(Language::English); }

  const CompiledScript& CompileSource(const std::vector<std::u16string>& source) {
    Compile(source, script_, hooks_);
    return script_;
  }
  // The lines of the main program after its header, up to and without its FEND.
  std::vector<std::u16string> MainBody(const std::vector<std::u16string>& body) {
    CompileSource(MainProgram(body));
    return {script_.programLines.begin() + 1, script_.programLines.end() - 1};
  }
  std::vector<std::u16string> LineMapEntries() const {
    std::vector<std::u16string> entries;
    for (std::size_t i = 0; i < script_.lineMap.Size(); ++i) {
      entries.push_back(script_.lineMap.Entry(i));
    }
    return entries;
  }

  RecordingCompileHooks hooks_;
  CompiledScript script_;
};

TEST_F(CompilerTest, CutsLinesIntoStatements) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> statements;
  };
  const Case cases[] = {
      {u"A = 1; B = 2", {u"A = 1", u"B = 2"}},
      {u"A = 1;B = 2;", {u"A = 1", u"B = 2"}},
      {u"A = 1;; B = 2", {u"A = 1", u"B = 2"}},
      // A piece of blanks does not swallow the statements after it.
      {u"A = 1; ; B = 2", {u"A = 1", u"B = 2"}},
      {u"PRINT \"a;b\"", {u"PRINT \"a;b\""}},
      {u"PRINT \"a;b\"; C = 3", {u"PRINT \"a;b\"", u"C = 3"}},
      {u"X = F(A; B)", {u"X = F(A; B)"}},
      {u"X = A[1; 2]; Y = 1", {u"X = A[1; 2]", u"Y = 1"}},
      // A single-line IF keeps its ";" (the check pass rejects it later).
      {u"IF A THEN B = 1; C = 2", {u"1# A 1# B = 1; C = 2"}},
      {u"DEF_DLL F(INT):INT:A.DLL;X", {u"DEF_DLL F(INT):INT:A.DLL;X"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainBody({c.line}), c.statements) << Narrow(c.line);
    for (std::size_t i = 1; i + 1 < script_.lineMap.Size(); ++i) {
      EXPECT_EQ(script_.lineMap.SourceLineAt(i), 1) << Narrow(c.line);
    }
  }
}

TEST_F(CompilerTest, AnEmptyMainFileCompilesToHeaderAndFend) {
  CompileSource(MainProgram({}));
  EXPECT_EQ(script_.programLines, (std::vector<std::u16string>{u"PROCEDURE __MAIN__()", u"FEND"}));
  ASSERT_TRUE(script_.functions.Find(kMainProcedureName).has_value());
  EXPECT_EQ(script_.functions.Find(kMainProcedureName)->headerLine, 0);
  EXPECT_TRUE(hooks_.reports.empty());
}

TEST_F(CompilerTest, NumbersEveryLineWithinItsOwnFile) {
  // The main file: "A = 1; B = 2", a blank line, a function; then an included file.
  CompileSource({u"PROCEDURE __MAIN__()", u"A = 1; B = 2", u"", u"FEND", u"FUNCTION F()",
                 u"RESULT = 1", u"FEND", u"PROCEDURE C:\\（X）\\INC.VSK()", u"PRINT 1", u"FEND",
                 u"PROCEDURE P()", u"FEND"});
  EXPECT_EQ(LineMapEntries(),
            (std::vector<std::u16string>{u"0,PROCEDURE __MAIN__()", u"1,A = 1", u"1,B = 2", u"2,",
                                         u"2,FEND", u"3,FUNCTION F()", u"4,RESULT = 1", u"5,FEND",
                                         u"0,PROCEDURE C:\\（X）\\INC.VSK()", u"1,PRINT 1",
                                         u"1,FEND", u"2,PROCEDURE P()", u"3,FEND"}));
  EXPECT_EQ(script_.programLines.size(), script_.lineMap.Size());
  ASSERT_TRUE(script_.functions.Find(u"C:\\（X）\\INC.VSK").has_value());
  EXPECT_EQ(script_.functions.Find(u"P")->headerLine, 11);
  EXPECT_EQ(script_.functions.Find(u"F")->kind, FunctionKind::Function);
}

TEST_F(CompilerTest, RewritesEscapesAndMemberAccessOnCalls) {
  struct Case {
    std::u16string line;
    std::u16string compiled;
  };
  const Case cases[] = {
      {u"PRINT \"a<#cr>b<#Tab>c<#DBL>\"", u"PRINT \"a<#_CR>b<#_TAB>c<#_DBL>\""},
      {u"X = OBJ.ITEM(1).NAME", u"X = OBJ.ITEM[1].NAME"},
      {u"X = F(G(1), 2).A", u"X = F[G(1), 2].A"},
      {u"X = F(1).G(2).H", u"X = F[1].G[2].H"},
      {u"X = F(\")\").A", u"X = F[\")\"].A"},
      {u"PRINT \"F(1).A\"", u"PRINT \"F(1).A\""},
      {u"X = (F(1).A", Error(u"SyntaxError-45")},
      {u"X = F(1)).A(", Error(u"SyntaxError-45")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainBody({c.line}), std::vector<std::u16string>{c.compiled}) << Narrow(c.line);
  }
  // The error report shows the line as written.
  MainBody({u"X = (F(1).A"});
  EXPECT_EQ(script_.lineMap.Entry(1), u"1,X = (F(1).A");
}

TEST_F(CompilerTest, FunctionsNeedAndProceduresRefuseResult) {
  struct Case {
    std::vector<std::u16string> function;
    std::vector<std::u16string> compiled;
  };
  const Case cases[] = {
      {{u"FUNCTION F(A)", u"RESULT = A", u"FEND"}, {u"FUNCTION F(A)", u"RESULT = A", u"FEND"}},
      {{u"FUNCTION F()", u"RESULT=1", u"FEND"}, {u"FUNCTION F()", u"RESULT=1", u"FEND"}},
      {{u"FUNCTION F()", u"IF A THEN RESULT = 1", u"FEND"},
       {u"FUNCTION F()", u"1# A 1# RESULT = 1", u"FEND"}},
      {{u"FUNCTION F()", u"PRINT RESULT", u"FEND"},
       {u"FUNCTION F()", u"PRINT RESULT", Error(u"It doesn't have RESULT: F")}},
      {{u"FUNCTION F()", u"RESULTS = 1", u"FEND"},
       {u"FUNCTION F()", u"RESULTS = 1", Error(u"It doesn't have RESULT: F")}},
      {{u"PROCEDURE P()", u"RESULT = 1", u"FEND"},
       {u"PROCEDURE P()", Error(u"There is RESULT: P"), u"FEND"}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> source = MainProgram({});
    source.insert(source.end(), c.function.begin(), c.function.end());
    CompileSource(source);
    EXPECT_EQ(
        std::vector<std::u16string>(script_.programLines.begin() + 2, script_.programLines.end()),
        c.compiled)
        << Narrow(c.function[1]);
  }
}

TEST_F(CompilerTest, ReportsBadAndDuplicateFunctionNamesAtOnce) {
  CompileSource({u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE P()", u"FEND", u"FUNCTION P()",
                 u"RESULT = 1", u"FEND", u"PROCEDURE A+B()", u"FEND"});
  ASSERT_EQ(hooks_.reports.size(), 2u);
  EXPECT_EQ(hooks_.reports[0].message, u"It is multiplex definition: P");
  EXPECT_EQ(hooks_.reports[0].currentLineText, u"FUNCTION P()");
  EXPECT_EQ(hooks_.reports[1].message, u"SyntaxError-36:A+B");
  EXPECT_EQ(script_.functions.Find(u"P")->kind, FunctionKind::Procedure);
  EXPECT_FALSE(script_.functions.Find(u"A+B").has_value());

  // Paths of included files are no function names to judge.
  hooks_.reports.clear();
  CompileSource({u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE C:\\A+B=C!\\X.VSK()", u"FEND"});
  EXPECT_TRUE(hooks_.reports.empty());
}

TEST_F(CompilerTest, ModulesQualifyTheirNames) {
  CompileSource({u"PROCEDURE __MAIN__()", u"FEND", u"MODULE M 0", u"PUBLIC X = 1", u"CONST C = 2",
                 u"DIM D", u"HASHTBL H", u"DEF_DLL GETTICK():DWORD:KERNEL32", u"PROCEDURE M()",
                 u"FEND", u"FUNCTION F()", u"RESULT = 1", u"FEND", u"ENDMODULE", u"CLASS K 1",
                 u"ENDCLASS"});
  EXPECT_TRUE(hooks_.reports.empty());
  EXPECT_EQ(script_.modules.Find(u"M"), 0);
  EXPECT_EQ(script_.modules.Find(u"K"), 1);
  EXPECT_EQ(script_.functions.Find(u"M.M")->headerLine, 8);
  EXPECT_TRUE(script_.functions.Find(u"M.F").has_value());
  EXPECT_EQ(script_.dlls.Find(u"M.GETTICK"), u"):DWORD:KERNEL32");
  EXPECT_EQ(hooks_.calls,
            (std::vector<std::u16string>{u"variable M.X = 1 module", u"const M.C = 2",
                                         u"variable M.D module dim", u"hashtbl M.H byHashtbl"}));
  for (int line : {2, 3, 4, 5, 6, 13, 14, 15}) {
    EXPECT_EQ(script_.programLines[line], u"") << line;
  }
  EXPECT_EQ(script_.programLines[7], u"DEF_DLL GETTICK():DWORD:KERNEL32");
}

TEST_F(CompilerTest, ModuleErrorsBecomeErrorLinesWithAPseudoEntry) {
  struct Case {
    std::vector<std::u16string> lines;
    std::u16string error;
    std::u16string pseudoEntry;
  };
  const Case cases[] = {
      {{u"MODULE N 0", u"MODULE M 1", u"ENDMODULE"}, u"MODULE is multiplexing", u"CLASS N"},
      {{u"MODULE N 0", u"ENDMODULE", u"MODULE THIS 1", u"ENDMODULE"},
       u"prohibition word: THIS",
       u"CLASS THIS"},
      {{u"MODULE N 0", u"ENDMODULE", u"CLASS GLOBAL 1", u"ENDMODULE"},
       u"prohibition word: GLOBAL",
       u"CLASS GLOBAL"},
      {{u"MODULE N 0", u"ENDMODULE", u"MODULE N 0", u"ENDMODULE"},
       u"It is multiplex definition",
       u"CLASS N"},
      {{u"MODULE A.B 0", u"ENDMODULE"}, u"SyntaxError-32", u"CLASS A.B"},
      {{u"MODULE A(1) 0", u"ENDMODULE"}, u"SyntaxError-32", u"CLASS A(1)"},
      {{u"MODULE", u"ENDMODULE"}, u"SyntaxError-32", u"CLASS "},
      {{u"MODULE N 0", u"PRINT 1", u"ENDMODULE"}, u"SyntaxError-40", u"CLASS N"},
      {{u"MODULE N 0", u"OPTION EXPLICIT", u"ENDMODULE"}, u"SyntaxError-40", u"CLASS N"},
      // Declaration errors at module level must reach the check pass too.
      {{u"MODULE N 0", u"HASHTBL H(1)", u"ENDMODULE"}, u"SyntaxError-37", u"CLASS N"},
      {{u"MODULE N 0", u"TEXTBLOCK A B", u"ENDMODULE"}, u"SyntaxError-31", u"CLASS N"},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> source{u"PROCEDURE __MAIN__()", u"FEND"};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    CompileSource(source);
    std::size_t errorLine = 0;
    for (std::size_t i = 0; i < script_.programLines.size(); ++i) {
      if (script_.IsErrorLine(i)) {
        errorLine = i;
        break;
      }
    }
    ASSERT_NE(errorLine, 0u) << Narrow(c.error);
    EXPECT_EQ(script_.programLines[errorLine], Error(c.error));
    std::optional<FunctionEntry> pseudo = script_.functions.Find(c.pseudoEntry);
    ASSERT_TRUE(pseudo.has_value()) << Narrow(c.pseudoEntry);
    EXPECT_EQ(pseudo->headerLine, static_cast<int>(errorLine) - 1);
    EXPECT_EQ(pseudo->kind, FunctionKind::Procedure);
  }
}

TEST_F(CompilerTest, LineErrorsAndErrorsReportedAtOnceInBothLanguages) {
  struct Case {
    std::vector<std::u16string> lines;  // after the main program
    std::u16string english;
    std::u16string japanese;
    bool reportedAtOnce;
  };
  const Case cases[] = {
      {{u"MODULE N 0", u"MODULE M 1", u"ENDMODULE"},
       u"MODULE is multiplexing",
       u"MODULEが多重化している",
       false},
      {{u"MODULE N 0", u"ENDMODULE", u"MODULE N 0", u"ENDMODULE"},
       u"It is multiplex definition",
       u"多重定義です",
       false},
      {{u"ENDTEXTBLOCK"},
       u"It doesn't pair with \"TEXTBLOCK\"",
       u"TEXTBLOCK文と対になっていない",
       false},
      {{u"PROCEDURE P()", u"RESULT = 1", u"FEND"},
       u"There is RESULT: P",
       u"PROCEDURE P: Resultは無効です",
       false},
      {{u"FUNCTION F()", u"FEND"}, u"It doesn't have RESULT: F", u"F: Resultが無い", false},
      {{u"PROCEDURE P()", u"OPTION FOO", u"FEND"},
       u"OPTION:SyntaxError",
       u"OPTION指定に間違いがあります",
       false},
      {{u"PROCEDURE P()", u"DEF_DLL F(BOGUS):INT:A.DLL", u"FEND"},
       u"DEF_DLL:SyntaxError",
       u"DEF_DLL：ＤＬＬ定義に間違いがあります",
       false},
      {{u"PROCEDURE P()", u"FEND", u"PROCEDURE P()", u"FEND"},
       u"It is multiplex definition: P",
       u"P: 多重定義です",
       true},
      {{u"MODULE M 0", u"PROCEDURE M(X)", u"FEND", u"ENDMODULE"},
       u"Argument is not put on the constructor function",
       u"コンストラクタ関数に引数は付けられません",
       true},
  };
  hooks_.unknownDllTypes = {u"BOGUS"};
  for (const Case& c : cases) {
    for (Language language : {Language::English, Language::Japanese}) {
      SetLanguage(language);
      hooks_.reports.clear();
      std::vector<std::u16string> source{u"PROCEDURE __MAIN__()", u"FEND"};
      source.insert(source.end(), c.lines.begin(), c.lines.end());
      CompileSource(source);
      const std::u16string& expected = language == Language::English ? c.english : c.japanese;
      if (c.reportedAtOnce) {
        ASSERT_EQ(hooks_.reports.size(), 1u) << Narrow(c.english);
        EXPECT_EQ(hooks_.reports[0].message, expected);
        continue;
      }
      EXPECT_TRUE(hooks_.reports.empty()) << Narrow(c.english);
      auto error = std::ranges::find_if(script_.programLines, [](const std::u16string& line) {
        return line.starts_with(kErrorLineMarker);
      });
      ASSERT_NE(error, script_.programLines.end()) << Narrow(c.english);
      EXPECT_EQ(*error, Error(expected));
    }
  }
}

TEST_F(CompilerTest, EndmoduleWithoutModuleIsAnErrorLine) {
  EXPECT_EQ(MainBody({u"ENDMODULE"}), std::vector<std::u16string>{Error(u"SyntaxError-35")});
}

TEST_F(CompilerTest, AnOpenModuleOrTextBlockEndsTheCompilation) {
  struct Case {
    Language language;
    std::vector<std::u16string> lines;
    std::u16string message;
  };
  const Case cases[] = {
      {Language::English, {u"MODULE M 0"}, u"ENDMODULE(ENDCLASS) is not defined: MODULE(CLASS)M"},
      {Language::Japanese,
       {u"MODULE M 0"},
       u"MODULE(CLASS) M に対しENDMODULE(ENDCLASS)の定義が無い"},
      {Language::English, {u"TEXTBLOCK T"}, u"ENDTEXTBLOCK is not defined"},
      {Language::Japanese, {u"TEXTBLOCK T"}, u"ENDTEXTBLOCKの定義が無い"},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    hooks_.reports.clear();
    std::vector<std::u16string> source{u"PROCEDURE __MAIN__()", u"IFB A", u"FEND"};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    CompileSource(source);
    ASSERT_EQ(hooks_.reports.size(), 1u);
    EXPECT_EQ(hooks_.reports[0].message, c.message);
    // The block pass did not run.
    EXPECT_EQ(script_.programLines[1], u"IFB A");
  }
}

TEST_F(CompilerTest, TextBlocksBecomeConstants) {
  CompileSource({u"PROCEDURE __MAIN__()", u"TEXTBLOCK T", u"first // not a comment",
                 u"  indented \"quoted\"", u"", u"ENDTEXTBLOCK", u"PRINT T", u"FEND"});
  EXPECT_EQ(hooks_.calls,
            (std::vector<std::u16string>{
                u"textblock T", u"value first // not a comment\r\n  indented \"quoted\"\r\n"}));
  ASSERT_EQ(script_.declarations.size(), 1u);
  EXPECT_EQ(script_.declarations[0].kind, DeclarationKind::TextBlock);
  EXPECT_EQ(script_.declarations[0].text, u"T");
  EXPECT_EQ(script_.declarations[0].value, u"first // not a comment\r\n  indented \"quoted\"\r\n");
  EXPECT_EQ(script_.programLines,
            (std::vector<std::u16string>{u"PROCEDURE __MAIN__()", u"", u"", u"", u"", u"",
                                         u"PRINT T", u"FEND"}));
  EXPECT_EQ(script_.lineMap.Entry(2), u"2,first // not a comment");
}

TEST_F(CompilerTest, TextBlockErrors) {
  struct Case {
    std::vector<std::u16string> body;
    std::vector<std::u16string> compiled;
  };
  const Case cases[] = {
      {{u"TEXTBLOCK T", u"x", u"ENDTEXTBLOCK X", u"ENDTEXTBLOCK"},
       {u"", u"", Error(u"SyntaxError-30"), u""}},
      {{u"ENDTEXTBLOCK"}, {Error(u"It doesn't pair with \"TEXTBLOCK\"")}},
      {{u"TEXTBLOCK A B", u"PRINT 1"}, {Error(u"SyntaxError-31"), u"PRINT 1"}},
      {{u"TEXTBLOCK A=", u"ENDTEXTBLOCK"}, {u"", u""}},
      // A block opened inside a line with ";" swallows the rest of that line.
      {{u"PRINT 1; TEXTBLOCK T; X", u"ENDTEXTBLOCK"},
       {u"PRINT 1", Error(u"SyntaxError-46"), Error(u"SyntaxError-46"), u""}},
      {{u"TEXTBLOCK T", u"x", u"ENDTEXTBLOCK; PRINT 1"}, {u"", u"", u"", u"PRINT 1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainBody(c.body), c.compiled) << Narrow(c.body[0]);
  }
}

TEST_F(CompilerTest, GlobalDeclarationsGoToTheVariableStore) {
  struct Case {
    std::vector<std::u16string> body;
    std::vector<std::u16string> calls;
  };
  const Case cases[] = {
      {{u"PUBLIC A, B = 1, C"}, {u"variable A", u"variable B = 1", u"variable C"}},
      {{u"PUBLIC A, C[3]"}, {u"variable A", u"variable C[3]"}},
      {{u"PUBLIC A = F(1, 2), S = \"x,y\""}, {u"variable A = F(1, 2)", u"variable S = \"x,y\""}},
      // An array with initial values takes the rest of the line.
      {{u"PUBLIC A[] = 1, 2, 3"}, {u"variable A[] = 1, 2, 3"}},
      {{u"PUBLIC DIM X"}, {u"variable X"}},
      {{u"PUBLIC HASHTBL H, G = HASH_CASECARE"}, {u"hashtbl H", u"hashtbl G = HASH_CASECARE"}},
      {{u"CONST A = 1, B = 2"}, {u"const A = 1, B = 2"}},
      // Inside a function DIM and HASHTBL are left to run time.
      {{u"DIM X", u"HASHTBL H"}, {}},
  };
  for (const Case& c : cases) {
    hooks_.calls.clear();
    std::vector<std::u16string> body = MainBody(c.body);
    EXPECT_EQ(hooks_.calls, c.calls) << Narrow(c.body[0]);
    EXPECT_EQ(script_.declarations.size(), c.calls.size());
    bool keptForRunTime = c.calls.empty();
    EXPECT_EQ(body[0].empty(), !keptForRunTime) << Narrow(c.body[0]);
  }
}

TEST_F(CompilerTest, DeclarationErrorsBecomeErrorLines) {
  hooks_.failures = {{u"B", u"bad B"}, {u"X = 1", u"bad const"}, {u"H", u"bad H"}};
  EXPECT_EQ(
      MainBody({u"PUBLIC A, B, C", u"CONST X = 1", u"PUBLIC HASHTBL H", u"PUBLIC HASHTBL A(1)"}),
      (std::vector<std::u16string>{Error(u"bad B"), Error(u"bad const"), Error(u"bad H"),
                                   Error(u"SyntaxError-37")}));
  // C is not declared after the failure of B.
  EXPECT_EQ(hooks_.calls[2], u"const X = 1");
}

TEST_F(CompilerTest, OptionLinesSetTheOptions) {
  struct Case {
    std::u16string line;
    bool valid;
    ScriptOptions (*expected)();
  };
  const Case cases[] = {
      {u"OPTION EXPLICIT, SAMESTR", true,
       [] {
         ScriptOptions o;
         o.explicitDeclarations = true;
         o.valueOptions.sameStr = true;
         return o;
       }},
      {u"OPTION OPTPUBLIC,OPTFINALLY,SPECIALCHAR,ROUNDVALUE", true,
       [] {
         ScriptOptions o;
         o.optPublic = o.optFinally = o.valueOptions.specialChar = o.valueOptions.roundValue = true;
         return o;
       }},
      {u"OPTION LOGFILE=3, LOGLINES=500", true,
       [] {
         ScriptOptions o;
         o.logFile = 3;
         o.logLines = 500;
         return o;
       }},
      {u"OPTION LOGPATH=\"C:\\logs\\a.log\"", true,
       [] {
         ScriptOptions o;
         o.logPath = u"C:\\logs\\a.log";
         return o;
       }},
      {u"OPTION DEFAULTFONT=\"MS Gothic,12\"", true,
       [] {
         ScriptOptions o;
         o.defaultFont = FontOption{u"MS Gothic", 12};
         return o;
       }},
      {u"OPTION POSITION=10, 20", true,
       [] {
         ScriptOptions o;
         o.position = PositionOption{10, 20};
         return o;
       }},
      {u"OPTION POSITION=\"30,40\", EXPLICIT", true,
       [] {
         ScriptOptions o;
         o.position = PositionOption{30, 40};
         o.explicitDeclarations = true;
         return o;
       }},
      {u"OPTION POSITION=X", true, [] { return ScriptOptions{}; }},
      {u"OPTION FOO", false, [] { return ScriptOptions{}; }},
      {u"OPTION FOO, EXPLICIT", false, [] { return ScriptOptions{}; }},
      {u"OPTION LOGLINES=1.5", false, [] { return ScriptOptions{}; }},
      {u"OPTION LOGLINES=-1", false, [] { return ScriptOptions{}; }},
      {u"OPTION LOGPATH=\"\"", false, [] { return ScriptOptions{}; }},
      {u"OPTION DEFAULTFONT=\"Arial\"", false,
       [] {
         ScriptOptions o;
         o.defaultFont = FontOption{u"Arial", -1};
         return o;
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> body = MainBody({c.line});
    EXPECT_EQ(body[0], c.valid ? u"" : Error(u"OPTION:SyntaxError")) << Narrow(c.line);
    ScriptOptions expected = c.expected();
    const ScriptOptions& got = script_.options;
    EXPECT_EQ(got.explicitDeclarations, expected.explicitDeclarations) << Narrow(c.line);
    EXPECT_EQ(got.valueOptions.sameStr, expected.valueOptions.sameStr) << Narrow(c.line);
    EXPECT_EQ(got.valueOptions.specialChar, expected.valueOptions.specialChar);
    EXPECT_EQ(got.valueOptions.roundValue, expected.valueOptions.roundValue);
    EXPECT_EQ(got.optPublic, expected.optPublic);
    EXPECT_EQ(got.optFinally, expected.optFinally);
    EXPECT_EQ(got.logFile, expected.logFile) << Narrow(c.line);
    EXPECT_EQ(got.logLines, expected.logLines) << Narrow(c.line);
    EXPECT_EQ(got.logPath, expected.logPath) << Narrow(c.line);
    EXPECT_EQ(got.defaultFont.has_value(), expected.defaultFont.has_value()) << Narrow(c.line);
    if (got.defaultFont && expected.defaultFont) {
      EXPECT_EQ(got.defaultFont->name, expected.defaultFont->name);
      EXPECT_EQ(got.defaultFont->size, expected.defaultFont->size);
    }
    EXPECT_EQ(got.position.has_value(), expected.position.has_value()) << Narrow(c.line);
    if (got.position && expected.position) {
      EXPECT_EQ(got.position->x, expected.position->x);
      EXPECT_EQ(got.position->y, expected.position->y);
    }
  }
}

TEST_F(CompilerTest, DefDllFillsTheTableAndChecksTypes) {
  hooks_.unknownDllTypes = {u"BOGUS"};
  struct Case {
    std::u16string line;
    std::u16string name;
    std::u16string definition;
    bool valid;
  };
  const Case cases[] = {
      {u"DEF_DLL MessageBoxA(hwnd, string, string, uint): int: user32", u"MessageBoxA",
       u"hwnd, string, string, uint): int: user32", true},
      {u"DEF_DLL GetTickCount():dword:kernel32", u"GetTickCount", u"):dword:kernel32", true},
      {u"DEF_DLL F({long, long}, int):bool:a.dll", u"F", u"{long, long}, int):bool:a.dll", true},
      {u"DEF_DLL H({long, BOGUS}):int:a.dll", u"H", u"{long, BOGUS}):int:a.dll", false},
      {u"DEF_DLL G(int, BOGUS):int:a.dll", u"G", u"int, BOGUS):int:a.dll", false},
      // The first definition of a name stays in the table.
      {u"DEF_DLL G(int):int:b.dll", u"G", u"int, BOGUS):int:a.dll", true},
  };
  std::vector<std::u16string> body;
  for (const Case& c : cases) {
    body.push_back(c.line);
  }
  std::vector<std::u16string> compiled = MainBody(body);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(script_.dlls.Find(c.name), c.definition) << Narrow(c.line);
    EXPECT_EQ(compiled[i], c.valid ? c.line : Error(u"DEF_DLL:SyntaxError")) << Narrow(c.line);
  }
}

TEST_F(CompilerTest, ModuleConstructorsTakeNoArguments) {
  struct Case {
    std::u16string constructor;
    bool otherErrorLine;
    bool reported;
  };
  const Case cases[] = {
      {u"PROCEDURE M()", false, false},
      {u"PROCEDURE M( )", false, false},
      {u"PROCEDURE M(A)", false, true},
      // Not reported while an error line waits for the check pass.
      {u"PROCEDURE M(A)", true, false},
  };
  for (const Case& c : cases) {
    hooks_.reports.clear();
    std::vector<std::u16string> source{u"PROCEDURE __MAIN__()", u"FEND", u"MODULE M 0",
                                       c.constructor,           u"FEND", u"ENDMODULE"};
    if (c.otherErrorLine) {
      source.insert(source.end(), {u"PROCEDURE Z()", u"ENDTRY", u"FEND"});
    }
    CompileSource(source);
    ASSERT_EQ(hooks_.reports.size(), c.reported ? 1u : 0u) << Narrow(c.constructor);
    if (c.reported) {
      EXPECT_EQ(hooks_.reports[0].message, u"Argument is not put on the constructor function");
      EXPECT_EQ(hooks_.reports[0].currentLineText, c.constructor);
    }
  }
}

}  // namespace
}  // namespace vesk
