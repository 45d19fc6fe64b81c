#include "frontend/check_pass.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/compiler.h"
#include "tests/unit/frontend/compile_test_support.h"
#include "values/bilingual.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using testing::MainProgram;

std::string Narrow(std::u16string_view text) {
  return values::Utf16ToUtf8(text);
}

struct Report {
  std::u16string message;
  FrameLines where;
};

// Records what the check pass asks of the engine; expressions listed in notNumbers do not
// give a number.
class RecordingHooks : public CheckHooks {
 public:
  void ReportCheckError(std::u16string_view message, FrameLines where) override {
    reports.push_back({std::u16string(message), where});
  }
  bool Stopped() const override { return reports.size() > resumedAt; }
  bool ResumeAfterError() override {
    if (!resume) {
      return false;
    }
    resumedAt = reports.size();
    return true;
  }
  CheckedValue EvaluateCheck(std::u16string_view expression, CheckFrame&) override {
    calls.push_back(u"eval " + std::u16string(expression));
    return {true, !notNumbers.contains(std::u16string(expression))};
  }
  void CheckDeclaration(std::u16string_view statement, CheckFrame&) override {
    calls.push_back(u"declare " + std::u16string(statement));
  }
  void CheckCall(std::u16string_view text, CheckFrame&, bool threadFlag, bool fileFlag) override {
    calls.push_back(u"call " + std::u16string(text) + (threadFlag ? u" thread" : u"") +
                    (fileFlag ? u" file" : u""));
  }
  void CheckComCall(std::u16string_view text, CheckFrame&) override {
    calls.push_back(u"com " + std::u16string(text));
  }
  void CheckComAssign(std::u16string_view member, std::u16string_view value, CheckFrame&) override {
    calls.push_back(u"com " + std::u16string(member) + u" = " + std::u16string(value));
  }
  void CheckAssignment(std::u16string_view variable, CheckFrame& frame) override {
    calls.push_back(u"set " + std::u16string(variable));
    localsSeen = frame.locals;
    frame.locals.emplace_back(variable);
  }

  std::set<std::u16string> notNumbers;
  bool resume = false;  // the check for editors: go on after an error
  std::size_t resumedAt = 0;
  std::vector<Report> reports;
  std::vector<std::u16string> calls;
  std::vector<std::u16string> localsSeen;
};

class CheckPassTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage(Language::English); }

  void Check(const std::vector<std::u16string>& source) {
    Compile(source, script_, compileHooks_);
    hooks_.reports.clear();
    hooks_.resumedAt = 0;
    hooks_.calls.clear();
    CheckScript(script_, hooks_);
  }

  testing::RecordingCompileHooks compileHooks_;
  CompiledScript script_;
  RecordingHooks hooks_;
};

TEST_F(CheckPassTest, ReportsTheFirstStaticErrorInBothLanguages) {
  struct Case {
    std::vector<std::u16string> source;
    std::set<std::u16string> notNumbers;
    std::u16string english;
    std::u16string japanese;
    FrameLines where;
  };
  auto inMain = MainProgram;
  const Case cases[] = {
      {inMain({u"PRINT 1", u"BREAK"}),
       {},
       u"There is BREAK sentence outside the loop",
       u"ループ外に BREAK 文がある",
       {0, 1}},
      {inMain({u"CONTINUE"}),
       {},
       u"There is CONTINUE sentence outside the loop",
       u"ループ外に CONTINUE 文がある",
       {0, 0}},
      {inMain({u"WHILE A", u"BREAK 2", u"WEND"}),
       {},
       u"Number of BREAK is wrong",
       u"BREAK 数 が間違っています",
       {0, 1}},
      {inMain({u"FOR I = 1 TO 2", u"BREAK 0", u"NEXT"}),
       {},
       u"Number of BREAK is wrong",
       u"BREAK 数 が間違っています",
       {0, 1}},
      {inMain({u"REPEAT", u"CONTINUE X", u"UNTIL A"}),
       {},
       u"Number of CONTINUE is wrong",
       u"CONTINUE 数 が間違っています",
       {0, 1}},
      // The loop is closed again after its last line.
      {inMain({u"WHILE A", u"WEND", u"BREAK"}),
       {},
       u"There is BREAK sentence outside the loop",
       u"ループ外に BREAK 文がある",
       {0, 2}},
      {inMain({u"IF A THEN CONTINUE"}),
       {},
       u"There is CONTINUE sentence outside the loop",
       u"ループ外に CONTINUE 文がある",
       {0, 0}},
      {inMain({u"ENDWITH"}),
       {},
       u"It doesn't pair with \"WITH\"",
       u"WITH文と対になっていない",
       {0, 0}},
      {inMain({u"IF A THEN B = 1; C = 2"}),
       {},
       u"The multi-declaration of the IF line is NG",
       u"IF行のマルチ宣言はNG",
       {0, 0}},
      {inMain({u"IF A THEN IF B THEN C"}), {}, u"SyntaxError-85", u"SyntaxError-85", {0, 0}},
      {inMain({u"1# A"}), {}, u"SyntaxError-86", u"SyntaxError-86", {0, 0}},
      {inMain({u"IF X THEN PRINT 1"}), {u"X"}, u"SyntaxError-87", u"SyntaxError-87", {0, 0}},
      {inMain({u"IFB X", u"ENDIF"}), {u"X"}, u"SyntaxError-90", u"SyntaxError-90", {0, 0}},
      {inMain({u"IFB A", u"ELSEIF X", u"ENDIF"}),
       {u"X"},
       u"SyntaxError-90",
       u"SyntaxError-90",
       {0, 1}},
      {inMain({u"WHILE X", u"WEND"}), {u"X"}, u"SyntaxError-90", u"SyntaxError-90", {0, 0}},
      {inMain({u"REPEAT", u"UNTIL X"}), {u"X"}, u"SyntaxError-90", u"SyntaxError-90", {0, 1}},
      {inMain({u"FOR I = S TO 2", u"NEXT"}), {u"S"}, u"SyntaxError-95", u"SyntaxError-95", {0, 0}},
      {inMain({u"FOR I = 1 TO E", u"NEXT"}), {u"E"}, u"SyntaxError-96", u"SyntaxError-96", {0, 0}},
      {inMain({u"FOR I = 1 TO 2 STEP T", u"NEXT"}),
       {u"T"},
       u"SyntaxError-97",
       u"SyntaxError-97",
       {0, 0}},
      {inMain({u"EXIT 1"}), {}, u"SyntaxError-100", u"SyntaxError-100", {0, 0}},
      {inMain({u"WITH GLOBAL"}), {}, u"SyntaxError-101", u"SyntaxError-101", {0, 0}},
      {inMain({u"WITH THIS"}), {}, u"SyntaxError-102", u"SyntaxError-102", {0, 0}},
      {inMain({u"= 1"}), {}, u"SyntaxError-103", u"SyntaxError-103", {0, 0}},
      {inMain({u"A := 1"}), {}, u"SyntaxError-103", u"SyntaxError-103", {0, 0}},
      {inMain({u"A ="}), {}, u"SyntaxError-104", u"SyntaxError-104", {0, 0}},
      {inMain({u".RUN(1)"}), {}, u"SyntaxError-105", u"SyntaxError-105", {0, 0}},
      {inMain({u".X = 1"}), {}, u"SyntaxError-105", u"SyntaxError-105", {0, 0}},
      // Header errors point at the header itself.
      {{u"PROCEDURE __MAIN__()", u"FEND", u"FUNCTION F(A", u"RESULT = A", u"FEND"},
       {},
       u"SyntaxError-125",
       u"SyntaxError-125",
       {2, -1}},
      {{u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE P"},
       {},
       u"FEND There is no sentence: P",
       u"関数: P の FEND 文がありません",
       {2, -1}},
      {{u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE P", u"FEND"},
       {},
       u"SyntaxError-125",
       u"SyntaxError-125",
       {2, -1}},
      {{u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE P(A,,B)", u"FEND"},
       {},
       u"SyntaxError-126",
       u"SyntaxError-126",
       {2, -1}},
      {{u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE P(A, )", u"FEND"},
       {},
       u"SyntaxError-126",
       u"SyntaxError-126",
       {2, -1}},
      {{u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE P((A)", u"FEND"},
       {},
       u"SyntaxError-126",
       u"SyntaxError-126",
       {2, -1}},
      // An error line of the compiler, in the second function after the first passed.
      {{u"PROCEDURE __MAIN__()", u"PRINT 1", u"FEND", u"PROCEDURE P()", u"PRINT 2", u"ENDTRY",
        u"FEND"},
       {},
       u"No corresponding TRY",
       u"対応する TRY が無い",
       {3, 1}},
      {{u"PROCEDURE __MAIN__()", u"FEND", u"MODULE M 0", u"PRINT 1", u"ENDMODULE"},
       {},
       u"SyntaxError-40",
       u"SyntaxError-40",
       {2, 0}},
      {{u"PROCEDURE __MAIN__()", u"FEND", u"FUNCTION F()", u"FEND"},
       {},
       u"It doesn't have RESULT: F",
       u"F: Resultが無い",
       {2, 0}},
  };
  for (const Case& c : cases) {
    for (Language language : {Language::English, Language::Japanese}) {
      SetLanguage(language);
      hooks_.notNumbers = c.notNumbers;
      Check(c.source);
      ASSERT_EQ(hooks_.reports.size(), 1u) << Narrow(c.english);
      const Report& report = hooks_.reports[0];
      EXPECT_EQ(report.message, language == Language::English ? c.english : c.japanese);
      EXPECT_EQ(report.where.headerLine, c.where.headerLine) << Narrow(c.english);
      EXPECT_EQ(report.where.bodyLine, c.where.bodyLine) << Narrow(c.english);
    }
  }
}

TEST_F(CheckPassTest, AcceptsWellFormedStatements) {
  const std::vector<std::u16string> bodies[] = {
      {u"", u"PRINT 1", u"EXIT", u"EXITEXIT"},
      {u"FOR I = 1 TO 2", u"WHILE A", u"BREAK 2", u"CONTINUE 1", u"BREAK", u"WEND", u"NEXT"},
      {u"REPEAT", u"IF A THEN BREAK ELSE CONTINUE", u"UNTIL B"},
      {u"WITH OBJ", u"WITH OTHER", u"ENDWITH", u"ENDWITH"},
      {u"TRY", u"PRINT 1", u"EXCEPT", u"PRINT 2", u"ENDTRY"},
      {u"COM_ERR_IGN", u"COM_ERR_RET"},
  };
  for (const auto& body : bodies) {
    Check(MainProgram(body));
    EXPECT_TRUE(hooks_.reports.empty()) << Narrow(body[1]);
  }
}

TEST_F(CheckPassTest, HandsExpressionsCallsAndAssignmentsToTheEngine) {
  struct Case {
    std::vector<std::u16string> body;
    std::vector<std::u16string> calls;
  };
  const Case cases[] = {
      {{u"PRINT A + 1", u"EXITEXIT 3"}, {u"eval A + 1", u"eval 3"}},
      {{u"CALL SUB.VSK(1)", u"THREAD F(1)"}, {u"call SUB.VSK(1) file", u"call F(1) thread"}},
      {{u"DIM A[3]", u"HASHTBL H"}, {u"declare DIM A[3]", u"declare HASHTBL H"}},
      {{u"A = B", u"A[1] = 2", u"GLOBAL.X = F(1)"},
       {u"eval B", u"set A", u"eval 2", u"set A[1]", u"eval F(1)", u"set GLOBAL.X"}},
      {{u"OBJ.NAME = \"x\"", u"A[B.C] = 1"},
       {u"eval \"x\"", u"com OBJ.NAME = \"x\"", u"eval 1", u"set A[B.C]"}},
      {{u"OBJ.RUN(1.5)", u"F(1.5)", u"MSGBOX(\"a.b\")", u"M.F(1)", u"M.X = 1"},
       {u"com OBJ.RUN(1.5)", u"call F(1.5)", u"call MSGBOX(\"a.b\")", u"call M.F(1)", u"eval 1",
        u"set M.X"}},
      {{u"WITH OBJ", u".X = 1", u".GO()", u"ENDWITH"},
       {u"eval 1", u"com OBJ.X = 1", u"com OBJ.GO()"}},
      {{u"IF A THEN B = 1 ELSE F(2)"}, {u"eval A", u"eval 1", u"set B", u"call F(2)"}},
      {{u"SELECT X", u"CASE 1", u"DEFAULT", u"SELEND"}, {u"eval X", u"eval 1"}},
      {{u"FOR I = 1 TO 3 STEP 2", u"NEXT"}, {u"eval 1", u"set I", u"eval 3", u"eval 2"}},
      {{u"DEF_DLL F():INT:A.DLL", u"COM_ERR_IGN"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> source = MainProgram(c.body);
    source.insert(source.end(), {u"MODULE M 0", u"PROCEDURE F()", u"FEND", u"ENDMODULE"});
    Check(source);
    EXPECT_TRUE(hooks_.reports.empty()) << Narrow(c.body[0]);
    EXPECT_EQ(hooks_.calls, c.calls) << Narrow(c.body[0]);
  }
}

TEST_F(CheckPassTest, ThisInsideAModuleStandsForTheModule) {
  Check({u"PROCEDURE __MAIN__()", u"FEND", u"MODULE M 0", u"PROCEDURE P()", u"WITH THIS", u".X = 1",
         u"ENDWITH", u"FEND", u"ENDMODULE"});
  EXPECT_TRUE(hooks_.reports.empty());
  EXPECT_EQ(hooks_.calls, (std::vector<std::u16string>{u"eval 1", u"set M.X"}));
}

TEST_F(CheckPassTest, DeclaresParametersAsLocals) {
  Check({u"PROCEDURE __MAIN__()", u"FEND", u"FUNCTION F(VAR A, B = \"x,y\", C[], D = G(1, 2))",
         u"RESULT = A", u"FEND"});
  EXPECT_TRUE(hooks_.reports.empty());
  EXPECT_EQ(hooks_.localsSeen,
            (std::vector<std::u16string>{u"PARAM_STR[0]", u"RESULT", u"A", u"B", u"C[1]", u"D"}));
}

TEST_F(CheckPassTest, GoesOnAfterAnErrorWhenAskedAndSkipsBodiesItCannotRead) {
  hooks_.resume = true;
  Check({u"PROCEDURE __MAIN__()", u"BREAK", u"WITH GLOBAL", u"X = 1", u"ENDWITH", u"FEND",
         u"PROCEDURE P(A,)", u"BREAK", u"FEND",  // parameters broken
         u"FUNCTION F()", u"BREAK", u"FEND",     // an error line
         u"PROCEDURE Q()", u"WHILE A", u"BREAK 2", u"WEND", u"CONTINUE", u"FEND"});
  const auto header = [&](std::u16string_view name) {
    return script_.functions.Find(name)->headerLine;
  };
  const int main = header(u"__MAIN__");
  const int p = header(u"P");
  const int f = header(u"F");
  const int q = header(u"Q");
  const std::vector<std::tuple<std::string, int, int>> expected = {
      {"There is BREAK sentence outside the loop", main, 0},
      {"SyntaxError-101", main, 1},  // its ENDWITH pairs still
      {"SyntaxError-126", p, -1},
      {"It doesn't have RESULT: F", f, 1},
      {"Number of BREAK is wrong", q, 1},  // the loop depth stays right
      {"There is CONTINUE sentence outside the loop", q, 3},
  };
  std::vector<std::tuple<std::string, int, int>> reported;
  for (const Report& report : hooks_.reports) {
    reported.emplace_back(Narrow(report.message), report.where.headerLine, report.where.bodyLine);
  }
  EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace vesk
