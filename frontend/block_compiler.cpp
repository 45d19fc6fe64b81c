#include "frontend/block_compiler.h"

#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "frontend/compiled_script.h"
#include "frontend/language.h"
#include "frontend/statement_text.h"
#include "values/text_routines.h"

namespace vesk {
namespace {

enum class ScanEnd { Stopped, Fend, PastEnd };

// Walks the lines after from until visit returns true; the end of the body ("FEND") and the
// end of the script stop the walk without a result.
template <class Visit>
ScanEnd ScanForward(const std::vector<std::u16string>& lines, std::size_t from, Visit visit) {
  for (std::size_t j = from;; ++j) {
    if (j >= lines.size()) {
      return ScanEnd::PastEnd;
    }
    if (lines[j] == kEndOfBody) {
      return ScanEnd::Fend;
    }
    if (visit(j, lines[j])) {
      return ScanEnd::Stopped;
    }
  }
}

std::u16string Offset(std::size_t target, std::size_t own) {
  return NumberText(static_cast<long long>(target) - static_cast<long long>(own));
}

// The first of the keyword framed by a blank or ")" in front and a blank behind, outside
// quotes, at or after from; the framed form with a blank in front wins.
std::size_t FindFramedKeyword(std::u16string_view line, std::u16string_view keyword,
                              std::size_t from) {
  std::u16string blankForm = u" " + std::u16string(keyword) + u" ";
  std::size_t at = FindOutsideQuotes(line, blankForm, from);
  if (at == std::u16string_view::npos) {
    at = FindOutsideQuotes(line, u")" + std::u16string(keyword) + u" ", from);
  }
  return at == std::u16string_view::npos ? at : at + 1;
}

// "TO " that is not the end of a longer name (FOR I = AUTO TO 5).
std::size_t FindTo(std::u16string_view text) {
  for (std::size_t at = FindOutsideQuotes(text, u"TO "); at != std::u16string_view::npos;
       at = FindOutsideQuotes(text, u"TO ", at + 1)) {
    char16_t before = at == 0 ? u' ' : text[at - 1];
    bool endsName = IsNameChar(before) && !(before >= u'0' && before <= u'9');
    if (!endsName) {
      return at;
    }
  }
  return std::u16string_view::npos;
}

// " STEP" that is not the start of a longer name (FOR I = 1 TO STEPS).
std::size_t FindStep(std::u16string_view text) {
  for (std::size_t at = FindOutsideQuotes(text, u" STEP"); at != std::u16string_view::npos;
       at = FindOutsideQuotes(text, u" STEP", at + 1)) {
    std::size_t after = at + 5;
    if (after >= text.size() || !IsNameChar(text[after])) {
      return at;
    }
  }
  return std::u16string_view::npos;
}

class BlockCompiler {
 public:
  explicit BlockCompiler(std::vector<std::u16string>& lines) : lines_(lines) {}

  void Run() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      auto [word, rest] = SplitStatement(lines_[i]);
      std::optional<std::u16string> compiled = CompileLine(i, word, rest);
      if (compiled) {
        lines_[i] = std::move(*compiled);
      }
    }
  }

 private:
  std::optional<std::u16string> CompileLine(std::size_t i, std::u16string_view word,
                                            const std::u16string& rest) {
    if (word == u"IF") {
      return SingleLineIf(rest);
    }
    if (word == u"IFB" || word == u"ELSEIF") {
      return IfBlock(i, rest);
    }
    if (word == u"SELECT") {
      return Select(i, rest);
    }
    if (word == u"FOR") {
      return For(i, rest);
    }
    if (word == u"WHILE") {
      return While(i, rest);
    }
    if (word == u"REPEAT") {
      return Repeat(i, rest);
    }
    if (word == u"TRY") {
      return Try(i, rest);
    }
    if (word == u"FINALLY" || word == u"EXCEPT" || word == u"ENDTRY") {
      if (!tryLines_.contains(i)) {
        return ErrorLine(Bilingual(u"対応する TRY が無い", u"No corresponding TRY"));
      }
      if (word == u"FINALLY") {
        return Finally(i, rest);
      }
      return (word == u"EXCEPT" ? u"8~ " : u"9~ ") + rest;
    }
    static constexpr std::pair<std::u16string_view, std::u16string_view> kClosers[] = {
        {u"ELSE", u"4# "},  {u"ENDIF", u"3# "},  {u"NEXT", u"6# "}, {u"WEND", u"8# "},
        {u"UNTIL", u"1~ "}, {u"SELEND", u"3~ "}, {u"CASE", u"4~ "}, {u"DEFAULT", u"5~ "},
    };
    for (const auto& [keyword, marker] : kClosers) {
      if (word == keyword) {
        return std::u16string(marker) + rest;
      }
    }
    return std::nullopt;
  }

  static std::u16string SingleLineIf(std::u16string_view rest) {
    std::u16string line = u"1# " + std::u16string(rest);
    std::size_t then = FindFramedKeyword(line, u"THEN", 0);
    if (then == std::u16string::npos) {
      return ErrorLine(u"THEN: SyntaxError");
    }
    line.replace(then, 4, u"1#");
    std::size_t otherwise = FindFramedKeyword(line, u"ELSE", then + 1);
    if (otherwise != std::u16string::npos) {
      line.replace(otherwise, 4, u"4#");
    }
    return line;
  }

  std::u16string IfBlock(std::size_t i, std::u16string_view rest) {
    std::u16string_view condition = rest;
    if (condition.ends_with(u" THEN") || condition.ends_with(u")THEN")) {
      condition = values::TrimBlanks(condition.substr(0, condition.size() - 4));
    }
    int depth = 1;
    std::optional<std::size_t> elseIf;
    std::optional<std::size_t> elseLine;
    std::optional<std::u16string> error;
    std::size_t endIf = 0;
    ScanEnd end = ScanForward(lines_, i + 1, [&](std::size_t j, const std::u16string& line) {
      if (line.starts_with(u"IFB ")) {
        ++depth;
      } else if (line == u"ENDIF") {
        if (--depth == 0) {
          endIf = j;
          return true;
        }
      } else if (depth != 1) {
      } else if (line.starts_with(u"ELSEIF ")) {
        elseIf = elseIf.value_or(j);
      } else if (line.starts_with(u"ELSE")) {
        if (line != u"ELSE") {
          error = u"ELSE: SyntaxError";
        } else if (elseLine) {
          error = Bilingual(u"ELSE多重定義", u"ELSE Multiplex definition");
        } else {
          elseLine = j;
        }
        return error.has_value();
      }
      return false;
    });
    if (end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"IFB に対しENDIF が無い", u"It doesn't have ENDIF toward IFB"));
    }
    if (end == ScanEnd::PastEnd) {
      return ErrorLine(u"IFB-ENDIF:SyntaxError");
    }
    if (error) {
      return ErrorLine(*error);
    }
    // A missing ELSEIF or ELSE points before the first line, so it is always negative.
    long long none = -1 - static_cast<long long>(i);
    std::u16string line = u"2# " + std::u16string(condition);
    line += kFieldSeparator;
    line += elseIf ? Offset(*elseIf, i) : NumberText(none);
    line += kFieldSeparator;
    line += elseLine ? Offset(*elseLine, i) : NumberText(none);
    line += kFieldSeparator;
    line += Offset(endIf, i);
    return line;
  }

  std::u16string Select(std::size_t i, std::u16string_view rest) {
    std::u16string line = u"2~ " + std::u16string(rest);
    line += kFieldSeparator;
    int depth = 1;
    bool haveDefault = false;
    bool wrongDefault = false;
    ScanEnd end = ScanForward(lines_, i + 1, [&](std::size_t j, const std::u16string& text) {
      if (text.starts_with(u"SELECT ")) {
        ++depth;
      } else if (text == u"SELEND") {
        if (--depth == 0) {
          line += Offset(j, i) + u",SELEND";
          return true;
        }
      } else if (depth != 1) {
      } else if (text.starts_with(u"CASE ")) {
        line += Offset(j, i) + u"," + std::u16string(values::TrimBlanks(text.substr(5)));
        line += kFieldSeparator;
      } else if (text.starts_with(u"DEFAULT")) {
        if (text != u"DEFAULT" || haveDefault) {
          wrongDefault = true;
          return true;
        }
        haveDefault = true;
        line += Offset(j, i) + u",DEFAULT";
        line += kFieldSeparator;
      }
      return false;
    });
    if (end == ScanEnd::Fend) {
      return ErrorLine(
          Bilingual(u"SELECT に対し SELEND が無い", u"It doesn't have SELEND toward SELECT"));
    }
    if (end == ScanEnd::PastEnd) {
      return ErrorLine(u"SELECT-SELEND:SyntaxError");
    }
    if (wrongDefault) {
      return ErrorLine(
          Bilingual(u"DEFAULT 多重定義 or SyntaxError", u"DEFAULT Multiplex definition"));
    }
    return line;
  }

  std::u16string For(std::size_t i, std::u16string_view rest) {
    std::size_t equals = rest.find(u'=');
    if (equals == std::u16string_view::npos) {
      return ErrorLine(Bilingual(u" = が無い", u"It doesn't have \"=\""));
    }
    std::u16string_view variable = values::TrimBlanks(rest.substr(0, equals));
    if (variable.empty()) {
      return ErrorLine(Bilingual(u"変数が無い", u"SyntaxError-50"));
    }
    std::u16string_view bounds = rest.substr(equals + 1);
    std::size_t to = FindTo(bounds);
    if (to == std::u16string_view::npos) {
      return ErrorLine(Bilingual(u"TOが無い", u"It doesn't have \"TO\""));
    }
    std::u16string_view start = values::TrimBlanks(bounds.substr(0, to));
    std::u16string_view endAndStep = bounds.substr(to + 3);
    std::u16string_view last = endAndStep;
    std::u16string_view step = u"1";
    std::size_t stepAt = FindStep(endAndStep);
    if (stepAt != std::u16string_view::npos) {
      last = endAndStep.substr(0, stepAt);
      step = values::TrimBlanks(endAndStep.substr(stepAt + 5));
    }
    last = values::TrimBlanks(last);
    int depth = 1;
    bool textAfterNext = false;
    std::size_t next = 0;
    ScanEnd end = ScanForward(lines_, i + 1, [&](std::size_t j, const std::u16string& line) {
      if (line.starts_with(u"FOR ")) {
        ++depth;
      } else if (line == u"NEXT") {
        if (--depth == 0) {
          next = j;
          return true;
        }
      } else if (line.starts_with(u"NEXT ")) {
        textAfterNext = true;
        return true;
      }
      return false;
    });
    if (end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"FORに対しNEXTが無い", u"It doesn't have NEXT toward FOR"));
    }
    if (end == ScanEnd::PastEnd) {
      return ErrorLine(u"FOR-NEXT:SyntaxError");
    }
    if (textAfterNext) {
      return ErrorLine(Bilingual(u"NEXT の後に記述はできません", u"Must describe nothing to NEXT"));
    }
    std::u16string line = u"5# ";
    for (std::u16string_view field : {variable, start, last, step}) {
      line += field;
      line += kFieldSeparator;
    }
    return line + Offset(next, i);
  }

  std::u16string While(std::size_t i, std::u16string_view rest) {
    int depth = 1;
    std::size_t wend = 0;
    ScanEnd end = ScanForward(lines_, i + 1, [&](std::size_t j, const std::u16string& line) {
      if (line.starts_with(u"WHILE ")) {
        ++depth;
      } else if (line == u"WEND" && --depth == 0) {
        wend = j;
        return true;
      }
      return false;
    });
    if (end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"WHILE に対しWEND が無い", u"It doesn't have WEND toward WHILE"));
    }
    if (end == ScanEnd::PastEnd) {
      return ErrorLine(u"WHILE-WEND:SyntaxError");
    }
    std::u16string line = u"7# " + std::u16string(rest);
    line += kFieldSeparator;
    return line + Offset(wend, i);
  }

  std::u16string Repeat(std::size_t i, std::u16string_view rest) {
    if (!rest.empty()) {
      return ErrorLine(
          Bilingual(u"REPEAT の後に記述はできません", u"Something is here after REPEAT"));
    }
    int depth = 1;
    std::size_t until = 0;
    ScanEnd end = ScanForward(lines_, i + 1, [&](std::size_t j, const std::u16string& line) {
      if (line == u"REPEAT") {
        ++depth;
      } else if (line.starts_with(u"UNTIL ") && --depth == 0) {
        until = j;
        return true;
      }
      return false;
    });
    if (end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"UNTIL に対し REPEAT が無いか式定義が無い",
                                 u"It doesn't have REPEAT toward UNTIL"));
    }
    if (end == ScanEnd::PastEnd) {
      return ErrorLine(u"REPEAT-UNTIL:SyntaxError");
    }
    std::u16string line =
        u"9# " + std::u16string(values::TrimBlanks(std::u16string_view(lines_[until]).substr(5)));
    line += kFieldSeparator;
    return line + Offset(until, i);
  }

  // Blocks that open and close between a TRY and its handler, or between the handler and the
  // ENDTRY, must close there too.
  static void CountBlock(const std::u16string& line, int& blocks) {
    if (line.starts_with(u"IFB ") || line.starts_with(u"FOR ") || line.starts_with(u"WHILE ") ||
        line == u"REPEAT") {
      ++blocks;
    } else if (line == u"ENDIF" || line == u"NEXT" || line == u"WEND" ||
               line.starts_with(u"UNTIL ")) {
      --blocks;
    }
  }

  std::u16string Try(std::size_t i, std::u16string_view rest) {
    if (!rest.empty()) {
      return ErrorLine(Bilingual(u"TRY の後に記述はできません", u"Something is here after TRY"));
    }
    int blocks = 0;
    int open = 1;
    std::size_t handler = 0;
    ScanEnd end = ScanForward(lines_, i + 1, [&](std::size_t j, const std::u16string& line) {
      CountBlock(line, blocks);
      if (line == u"TRY") {
        ++open;
      } else if ((line == u"FINALLY" || line == u"EXCEPT") && --open == 0) {
        handler = j;
        return true;
      }
      return false;
    });
    if (end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"TRY に対し FINALLY, EXCEPT が無い",
                                 u"It doesn't have FINALLY or EXCEPT toward TRY"));
    }
    if (end == ScanEnd::PastEnd) {
      return ErrorLine(u"TRY:SyntaxError");
    }
    if (blocks != 0) {
      return ErrorLine(
          Bilingual(u"TRY がループかブロックを跨いでいる、もしくはブロックの対応が取れていない",
                    u"TRY steps over the loop or block"));
    }
    open = 1;
    std::size_t endTry = 0;
    end = ScanForward(lines_, handler + 1, [&](std::size_t j, const std::u16string& line) {
      CountBlock(line, blocks);
      if (line == u"FINALLY" || line == u"EXCEPT") {
        ++open;
      } else if (line == u"ENDTRY" && --open == 0) {
        endTry = j;
        return true;
      }
      return false;
    });
    if (end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"FINALLY, EXCEPT に対し ENDTRY が無い",
                                 u"It doesn't have ENDTRY toward FINALLY or EXCEPT"));
    }
    if (end == ScanEnd::PastEnd) {
      return ErrorLine(u"TRY:SyntaxError");
    }
    if (blocks != 0) {
      return ErrorLine(Bilingual(u"FINALLY or EXCEPT がループもしくはブロックを跨いでいる",
                                 u"FINALLY or EXCEPT steps over the loop or block"));
    }
    tryLines_.insert(handler);
    tryLines_.insert(endTry);
    std::u16string kind = lines_[handler] == u"EXCEPT" ? u"1" : u"0";
    return u"6~ " + kind + u" " + Offset(handler, i) + u" " + Offset(endTry, handler);
  }

  // A FINALLY part always runs to its end: it may not leave with EXIT, nor leave its own
  // loop level with BREAK or CONTINUE.
  std::u16string Finally(std::size_t i, std::u16string_view rest) {
    int open = 1;
    int loops = 0;
    bool leaves = false;
    ScanForward(lines_, i + 1, [&](std::size_t, const std::u16string& line) {
      if (line == u"TRY") {
        ++open;
      } else if (line == u"ENDTRY" && --open == 0) {
        return true;
      }
      if (line.starts_with(u"FOR ") || line.starts_with(u"WHILE ") || line == u"REPEAT") {
        ++loops;
      } else if (line == u"NEXT" || line == u"WEND" || line.starts_with(u"UNTIL ")) {
        --loops;
      }
      leaves =
          line == u"EXIT" || ((line == u"BREAK" || line == u"CONTINUE") && open == 1 && loops == 0);
      return leaves;
    });
    if (leaves) {
      return ErrorLine(Bilingual(u"FINALLY部では Break, Continue, Exit は使えません",
                                 u"\"Break\", \"Continue\", and \"Exit\" cannot be used in the "
                                 u"part FINALLY"));
    }
    return u"7~ " + std::u16string(rest);
  }

  std::vector<std::u16string>& lines_;
  // The handler and ENDTRY lines that a TRY has claimed.
  std::set<std::size_t> tryLines_;
};

}  // namespace

void CompileBlocks(std::vector<std::u16string>& lines) {
  BlockCompiler(lines).Run();
}

}  // namespace vesk
