#include "frontend/block_compiler.h"

#include <gtest/gtest.h>

#include "frontend/compiled_script.h"
#include "values/bilingual.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using Lines = std::vector<std::u16string>;

std::string Narrow(std::u16string_view text) {
  return values::Utf16ToUtf8(text);
}

std::u16string Error(std::u16string_view message) {
  return std::u16string(kErrorLineMarker) + std::u16string(message);
}

Lines Compiled(Lines lines) {
  CompileBlocks(lines);
  return lines;
}

class BlockCompilerTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage(Language::English); }
};

TEST_F(BlockCompilerTest, IfBlockCarriesTheOffsetsOfItsParts) {
  // The block sits at internal lines 10 to 16.
  Lines lines(10, u"");
  lines.insert(lines.end(), {u"IFB A = 1 THEN", u"PRINT 1", u"ELSEIF A = 2", u"PRINT 2", u"ELSE",
                             u"PRINT 3", u"ENDIF"});
  Lines compiled = Compiled(lines);
  EXPECT_EQ(Lines(compiled.begin() + 10, compiled.end()),
            (Lines{u"2# A = 1`2`4`6", u"PRINT 1", u"2# A = 2`-13`2`4", u"PRINT 2", u"4# ",
                   u"PRINT 3", u"3# "}));

  // Without ELSEIF and ELSE, at line 7 with its ENDIF at line 9.
  Lines plain(7, u"");
  plain.insert(plain.end(), {u"IFB X", u"PRINT 1", u"ENDIF"});
  EXPECT_EQ(Compiled(plain)[7], u"2# X`-8`-8`2");
}

TEST_F(BlockCompilerTest, CompilesEachBlockToItsMarkers) {
  struct Case {
    const char* name;
    Lines source;
    Lines compiled;
  };
  const Case cases[] = {
      {"nested IFB",
       {u"IFB A", u"IFB B", u"ELSE", u"ENDIF", u"ELSE", u"ENDIF"},
       {u"2# A`-1`4`5", u"2# B`-2`1`2", u"4# ", u"3# ", u"4# ", u"3# "}},
      {"IFB with )THEN", {u"IFB (A)THEN", u"ENDIF"}, {u"2# (A)`-1`-1`1", u"3# "}},
      {"ELSEIF chain",
       {u"IFB A", u"ELSEIF B THEN", u"ELSEIF C", u"ENDIF"},
       {u"2# A`1`-1`3", u"2# B`1`-2`2", u"2# C`-3`-3`1", u"3# "}},
      {"SELECT with an inner SELECT",
       {u"SELECT X", u"CASE 1, 2", u"PRINT 1", u"SELECT Y", u"CASE 3", u"SELEND", u"DEFAULT",
        u"SELEND"},
       {u"2~ X`1,1, 2`6,DEFAULT`7,SELEND", u"4~ 1, 2", u"PRINT 1", u"2~ Y`1,3`2,SELEND", u"4~ 3",
        u"3~ ", u"5~ ", u"3~ "}},
      {"SELECT without CASE", {u"SELECT X", u"SELEND"}, {u"2~ X`1,SELEND", u"3~ "}},
      {"FOR with and without STEP",
       {u"FOR I = 1 TO 10", u"FOR J = A TO B STEP -1", u"NEXT", u"NEXT"},
       {u"5# I`1`10`1`3", u"5# J`A`B`-1`1", u"6# ", u"6# "}},
      {"FOR with names that hold TO and STEP",
       {u"FOR I = AUTO TO STEPS", u"NEXT", u"FOR K=(A)TO 2 STEP(3)", u"NEXT"},
       {u"5# I`AUTO`STEPS`1`1", u"6# ", u"5# K`(A)`2`(3)`1", u"6# "}},
      {"WHILE",
       {u"WHILE A < 3", u"WHILE B", u"WEND", u"WEND"},
       {u"7# A < 3`3", u"7# B`1", u"8# ", u"8# "}},
      {"REPEAT takes the condition of its UNTIL",
       {u"REPEAT", u"REPEAT", u"UNTIL B", u"UNTIL A > 1"},
       {u"9# A > 1`3", u"9# B`1", u"1~ B", u"1~ A > 1"}},
      {"TRY FINALLY",
       {u"TRY", u"PRINT 1", u"FINALLY", u"PRINT 2", u"ENDTRY"},
       {u"6~ 0 2 2", u"PRINT 1", u"7~ ", u"PRINT 2", u"9~ "}},
      {"nested TRY EXCEPT",
       {u"TRY", u"TRY", u"EXCEPT", u"ENDTRY", u"EXCEPT", u"TRY", u"FINALLY", u"ENDTRY", u"ENDTRY"},
       {u"6~ 1 4 4", u"6~ 1 1 1", u"8~ ", u"9~ ", u"8~ ", u"6~ 0 1 1", u"7~ ", u"9~ ", u"9~ "}},
      {"TRY around a closed block",
       {u"TRY", u"IFB A", u"ENDIF", u"EXCEPT", u"ENDTRY"},
       {u"6~ 1 3 1", u"2# A`-2`-2`1", u"3# ", u"8~ ", u"9~ "}},
      {"BREAK of a loop inside FINALLY",
       {u"TRY", u"FINALLY", u"FOR I = 1 TO 2", u"BREAK", u"NEXT", u"ENDTRY"},
       {u"6~ 0 1 4", u"7~ ", u"5# I`1`2`1`2", u"BREAK", u"6# ", u"9~ "}},
      {"BREAK inside a TRY inside FINALLY",
       {u"TRY", u"FINALLY", u"TRY", u"BREAK", u"FINALLY", u"ENDTRY", u"ENDTRY"},
       {u"6~ 0 1 5", u"7~ ", u"6~ 0 2 1", u"BREAK", u"7~ ", u"9~ ", u"9~ "}},
      {"a scan stops at the end of the body",
       {u"WHILE A", u"FEND", u"WEND"},
       {Error(u"It doesn't have WEND toward WHILE"), u"FEND", u"8# "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compiled(c.source), c.compiled) << c.name;
  }
}

// Blocks of every kind count towards the nesting limit; the ELSEIF lines of one IFB do not
// nest. Only the opening lines past the limit become error lines.
TEST_F(BlockCompilerTest, BlocksNestedPastTheLimitBecomeErrorLines) {
  const std::u16string_view openers[][2] = {{u"IFB A", u"ENDIF"},     {u"FOR I = 1 TO 2", u"NEXT"},
                                            {u"WHILE A", u"WEND"},    {u"REPEAT", u"UNTIL A"},
                                            {u"SELECT A", u"SELEND"}, {u"TRY", u"ENDTRY"}};
  for (const int depth : {kMaxBlockNesting, kMaxBlockNesting + 2}) {
    Lines lines;
    for (int level = 0; level < depth; ++level) {
      lines.emplace_back(openers[level % 6][0]);
    }
    for (int k = 0; k < 1000; ++k) {
      lines.emplace_back(u"ELSEIF B");
    }
    for (int level = depth; level-- > 0;) {
      if (level % 6 == 5) {
        lines.emplace_back(u"FINALLY");
      }
      lines.emplace_back(openers[level % 6][1]);
    }
    const Lines compiled = Compiled(lines);
    for (int level = 0; level < depth; ++level) {
      const bool error = compiled[static_cast<std::size_t>(level)].starts_with(kErrorLineMarker);
      EXPECT_EQ(error, level >= kMaxBlockNesting) << depth << " " << level;
    }
    EXPECT_EQ(compiled.back(), u"3# ");
  }
  Lines deep(kMaxBlockNesting + 1, u"WHILE A");
  deep.insert(deep.end(), kMaxBlockNesting + 1, u"WEND");
  EXPECT_EQ(Compiled(deep)[kMaxBlockNesting],
            Error(u"Blocks nested too deeply (limit " +
                  values::Utf8ToUtf16(std::to_string(kMaxBlockNesting)) + u")"));
}

TEST_F(BlockCompilerTest, SingleLineIfKeepsItsPartsOnOneLine) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"IF A = 1 THEN PRINT 1 ELSE PRINT 2", u"1# A = 1 1# PRINT 1 4# PRINT 2"},
      {u"IF (A=1)THEN PRINT 1", u"1# (A=1)1# PRINT 1"},
      {u"IF (A)THEN F(1)ELSE G", u"1# (A)1# F(1)4# G"},
      {u"IF A = \" THEN \" THEN PRINT 1", u"1# A = \" THEN \" 1# PRINT 1"},
      {u"IF A THEN PRINT \" ELSE \"", u"1# A 1# PRINT \" ELSE \""},
      {u"IF A THEN", Error(u"THEN: SyntaxError")},
      {u"IF ATHEN B", Error(u"THEN: SyntaxError")},
  };
  for (const auto& [line, compiled] : cases) {
    EXPECT_EQ(Compiled({line})[0], compiled) << Narrow(line);
  }
}

TEST_F(BlockCompilerTest, ReportsUnpairedAndMisplacedBlocksInBothLanguages) {
  struct Case {
    Lines source;
    std::size_t errorLine;
    std::u16string english;
    std::u16string japanese;
  };
  const Case cases[] = {
      {{u"IFB A", u"ELSE", u"ELSE", u"ENDIF"}, 0, u"ELSE Multiplex definition", u"ELSE多重定義"},
      {{u"IFB A", u"ELSE IF X", u"ENDIF"}, 0, u"ELSE: SyntaxError", u"ELSE: SyntaxError"},
      {{u"IFB A", u"FEND"}, 0, u"It doesn't have ENDIF toward IFB", u"IFB に対しENDIF が無い"},
      {{u"IFB A"}, 0, u"IFB-ENDIF:SyntaxError", u"IFB-ENDIF:SyntaxError"},
      {{u"SELECT X", u"DEFAULT", u"DEFAULT", u"SELEND"},
       0,
       u"DEFAULT Multiplex definition",
       u"DEFAULT 多重定義 or SyntaxError"},
      {{u"SELECT X", u"DEFAULT 1", u"SELEND"},
       0,
       u"DEFAULT Multiplex definition",
       u"DEFAULT 多重定義 or SyntaxError"},
      {{u"SELECT X", u"FEND"},
       0,
       u"It doesn't have SELEND toward SELECT",
       u"SELECT に対し SELEND が無い"},
      {{u"SELECT X"}, 0, u"SELECT-SELEND:SyntaxError", u"SELECT-SELEND:SyntaxError"},
      {{u"FOR I", u"NEXT"}, 0, u"It doesn't have \"=\"", u" = が無い"},
      {{u"FOR = 1 TO 2", u"NEXT"}, 0, u"SyntaxError-50", u"変数が無い"},
      {{u"FOR I = 1", u"NEXT"}, 0, u"It doesn't have \"TO\"", u"TOが無い"},
      {{u"FOR I = 1 TO 2", u"NEXT I"},
       0,
       u"Must describe nothing to NEXT",
       u"NEXT の後に記述はできません"},
      {{u"FOR I = 1 TO 2", u"FEND"}, 0, u"It doesn't have NEXT toward FOR", u"FORに対しNEXTが無い"},
      {{u"FOR I = 1 TO 2"}, 0, u"FOR-NEXT:SyntaxError", u"FOR-NEXT:SyntaxError"},
      {{u"WHILE A", u"FEND"}, 0, u"It doesn't have WEND toward WHILE", u"WHILE に対しWEND が無い"},
      {{u"WHILE A"}, 0, u"WHILE-WEND:SyntaxError", u"WHILE-WEND:SyntaxError"},
      {{u"REPEAT X", u"UNTIL A"},
       0,
       u"Something is here after REPEAT",
       u"REPEAT の後に記述はできません"},
      {{u"REPEAT", u"UNTIL", u"FEND"},
       0,
       u"It doesn't have REPEAT toward UNTIL",
       u"UNTIL に対し REPEAT が無いか式定義が無い"},
      {{u"REPEAT"}, 0, u"REPEAT-UNTIL:SyntaxError", u"REPEAT-UNTIL:SyntaxError"},
      {{u"TRY X", u"FINALLY", u"ENDTRY"},
       0,
       u"Something is here after TRY",
       u"TRY の後に記述はできません"},
      {{u"TRY", u"FEND"},
       0,
       u"It doesn't have FINALLY or EXCEPT toward TRY",
       u"TRY に対し FINALLY, EXCEPT が無い"},
      {{u"TRY"}, 0, u"TRY:SyntaxError", u"TRY:SyntaxError"},
      {{u"TRY", u"EXCEPT"}, 0, u"TRY:SyntaxError", u"TRY:SyntaxError"},
      {{u"TRY", u"WHILE A", u"FINALLY", u"WEND", u"ENDTRY"},
       0,
       u"TRY steps over the loop or block",
       u"TRY がループかブロックを跨いでいる、もしくはブロックの対応が取れていない"},
      {{u"TRY", u"FINALLY", u"WHILE A", u"ENDTRY", u"WEND"},
       0,
       u"FINALLY or EXCEPT steps over the loop or block",
       u"FINALLY or EXCEPT がループもしくはブロックを跨いでいる"},
      {{u"TRY", u"EXCEPT", u"FEND"},
       0,
       u"It doesn't have ENDTRY toward FINALLY or EXCEPT",
       u"FINALLY, EXCEPT に対し ENDTRY が無い"},
      {{u"TRY", u"FINALLY", u"BREAK", u"ENDTRY"},
       1,
       u"\"Break\", \"Continue\", and \"Exit\" cannot be used in the part FINALLY",
       u"FINALLY部では Break, Continue, Exit は使えません"},
      {{u"TRY", u"FINALLY", u"FOR I = 1 TO 2", u"EXIT", u"NEXT", u"ENDTRY"},
       1,
       u"\"Break\", \"Continue\", and \"Exit\" cannot be used in the part FINALLY",
       u"FINALLY部では Break, Continue, Exit は使えません"},
      {{u"WHILE A", u"TRY", u"FINALLY", u"CONTINUE", u"ENDTRY", u"WEND"},
       2,
       u"\"Break\", \"Continue\", and \"Exit\" cannot be used in the part FINALLY",
       u"FINALLY部では Break, Continue, Exit は使えません"},
      {{u"ENDTRY"}, 0, u"No corresponding TRY", u"対応する TRY が無い"},
      {{u"PRINT 1", u"EXCEPT"}, 1, u"No corresponding TRY", u"対応する TRY が無い"},
      {{u"FINALLY", u"BREAK"}, 0, u"No corresponding TRY", u"対応する TRY が無い"},
  };
  for (const Case& c : cases) {
    SetLanguage(Language::English);
    EXPECT_EQ(Compiled(c.source)[c.errorLine], Error(c.english)) << Narrow(c.english);
    SetLanguage(Language::Japanese);
    EXPECT_EQ(Compiled(c.source)[c.errorLine], Error(c.japanese)) << Narrow(c.english);
  }
}

}  // namespace
}  // namespace vesk
