#include "frontend/block_compiler.h"

#include <algorithm>
#include <compare>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/compiled_script.h"
#include "frontend/statement_text.h"
#include "values/bilingual.h"
#include "values/text_routines.h"

namespace vesk {
namespace {

enum class ScanEnd { Stopped, Fend, PastEnd };

// Where the forward scans of one kind of block end, found for every line in one pass.
//
// A scan from a line counts a depth from 1 that its openers raise and its closers lower, and
// ends at the closer that brings the depth to 0, at a line "FEND" or past the last line. All
// scans that stand at depth 1 of the same block at once see the same lines at their depth 1
// and end at the same line: they form a group. Lines after line i are still in source form
// when i is compiled, so the groups are found on the source lines before any is rewritten.
class BlockMatch {
 public:
  struct Group {
    ScanEnd end = ScanEnd::PastEnd;
    std::size_t close = 0;  // the closing line, the "FEND" line, or the line count
  };

  template <class IsOpener, class IsCloser, class IsScanner>
  BlockMatch(const std::vector<std::u16string>& lines, IsOpener isOpener, IsCloser isCloser,
             IsScanner isScanner)
      : top_(lines.size(), -1), groupOf_(lines.size(), -1) {
    std::vector<int> open;
    const auto endOpen = [&](ScanEnd end, std::size_t at) {
      for (int group : open) {
        groups_[static_cast<std::size_t>(group)] = Group{end, at};
      }
      open.clear();
    };
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const std::u16string& line = lines[j];
      if (line == kEndOfBody) {
        endOpen(ScanEnd::Fend, j);
        continue;
      }
      top_[j] = open.empty() ? -1 : open.back();
      const bool opener = isOpener(line);
      if (opener) {
        open.push_back(NewGroup());
      } else if (isCloser(line) && !open.empty()) {
        groups_[static_cast<std::size_t>(open.back())] = Group{ScanEnd::Stopped, j};
        open.pop_back();
      }
      if (isScanner(j)) {
        // A scanning line that opens nothing stands at depth 1 of the innermost open block,
        // or starts a group of its own.
        if (open.empty()) {
          open.push_back(NewGroup());
        }
        groupOf_[j] = open.back();
      }
    }
    endOpen(ScanEnd::PastEnd, lines.size());
  }

  // The group of a scanning line.
  int GroupOf(std::size_t line) const { return groupOf_[line]; }
  const Group& Ends(int group) const { return groups_[static_cast<std::size_t>(group)]; }
  const Group& EndsOf(std::size_t line) const { return Ends(GroupOf(line)); }
  // The group at whose depth 1 a line stands, or -1.
  int TopAt(std::size_t line) const { return top_[line]; }

 private:
  int NewGroup() {
    groups_.emplace_back();
    return static_cast<int>(groups_.size() - 1);
  }

  std::vector<int> top_;
  std::vector<int> groupOf_;
  std::vector<Group> groups_;
};

// The lines of some kind that stand at depth 1 of each group, in order, for the scans that
// look at the lines of their own level (ELSE, CASE, BREAK).
class GroupLines {
 public:
  template <class Wanted>
  GroupLines(const std::vector<std::u16string>& lines, const BlockMatch& match, Wanted wanted) {
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (match.TopAt(j) >= 0 && wanted(j)) {
        entries_.push_back({match.TopAt(j), j});
      }
    }
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.group < b.group; });
  }

  // The position of the group's first line after the given one; Has and Line read from it.
  std::size_t FirstAfter(int group, std::size_t line) const {
    return static_cast<std::size_t>(
        std::lower_bound(entries_.begin(), entries_.end(), Entry{group, line + 1},
                         [](const Entry& a, const Entry& b) {
                           return a.group != b.group ? a.group < b.group : a.line < b.line;
                         }) -
        entries_.begin());
  }
  bool Has(std::size_t at, int group) const {
    return at < entries_.size() && entries_[at].group == group;
  }
  std::size_t Line(std::size_t at) const { return entries_[at].line; }

 private:
  struct Entry {
    int group;
    std::size_t line;
  };
  std::vector<Entry> entries_;
};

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

bool OpensIfBlock(const std::u16string& line) {
  return line.starts_with(u"IFB ");
}
bool OpensLoop(const std::u16string& line) {
  return line.starts_with(u"FOR ") || line.starts_with(u"WHILE ") || line == u"REPEAT";
}
bool ClosesLoop(const std::u16string& line) {
  return line == u"NEXT" || line == u"WEND" || line.starts_with(u"UNTIL ");
}
bool IsHandler(const std::u16string& line) {
  return line == u"FINALLY" || line == u"EXCEPT";
}

// Running counts over the lines: Before(j) is the sum of the lines before line j.
class Counts {
 public:
  template <class Step>
  Counts(const std::vector<std::u16string>& lines, Step step) : sums_(lines.size() + 1, 0) {
    for (std::size_t j = 0; j < lines.size(); ++j) {
      sums_[j + 1] = sums_[j] + step(lines[j]);
    }
  }
  long long Before(std::size_t line) const { return sums_[line]; }
  // The sum over the lines after from, up to and including to.
  long long Between(std::size_t from, std::size_t to) const {
    return sums_[to + 1] - sums_[from + 1];
  }

 private:
  std::vector<long long> sums_;
};

class BlockCompiler {
 public:
  explicit BlockCompiler(std::vector<std::u16string>& lines)
      : lines_(lines),
        statements_(Split(lines)),
        ifBlocks_(
            lines, OpensIfBlock, [](const std::u16string& line) { return line == u"ENDIF"; },
            [this](std::size_t j) { return Word(j) == u"IFB" || Word(j) == u"ELSEIF"; }),
        elseIfs_(lines, ifBlocks_,
                 [this](std::size_t j) { return lines_[j].starts_with(u"ELSEIF "); }),
        elses_(lines, ifBlocks_,
               [this](std::size_t j) {
                 return lines_[j].starts_with(u"ELSE") && !lines_[j].starts_with(u"ELSEIF ");
               }),
        selects_(
            lines, [](const std::u16string& line) { return line.starts_with(u"SELECT "); },
            [](const std::u16string& line) { return line == u"SELEND"; },
            [this](std::size_t j) { return Word(j) == u"SELECT"; }),
        cases_(lines, selects_,
               [this](std::size_t j) {
                 return lines_[j].starts_with(u"CASE ") || lines_[j].starts_with(u"DEFAULT");
               }),
        fors_(
            lines, [](const std::u16string& line) { return line.starts_with(u"FOR "); },
            [](const std::u16string& line) { return line == u"NEXT"; },
            [this](std::size_t j) { return Word(j) == u"FOR"; }),
        whiles_(
            lines, [](const std::u16string& line) { return line.starts_with(u"WHILE "); },
            [](const std::u16string& line) { return line == u"WEND"; },
            [this](std::size_t j) { return Word(j) == u"WHILE"; }),
        repeats_(
            lines, [](const std::u16string& line) { return line == u"REPEAT"; },
            [](const std::u16string& line) { return line.starts_with(u"UNTIL "); },
            [this](std::size_t j) { return Word(j) == u"REPEAT" && Rest(j).empty(); }),
        handlers_(
            lines, [](const std::u16string& line) { return line == u"TRY"; }, IsHandler,
            [this](std::size_t j) { return Word(j) == u"TRY" && Rest(j).empty(); }),
        endTries_(
            lines, IsHandler, [](const std::u16string& line) { return line == u"ENDTRY"; },
            [this](std::size_t j) { return IsHandler(lines_[j]); }),
        tryParts_(
            lines, [](const std::u16string& line) { return line == u"TRY"; },
            [](const std::u16string& line) { return line == u"ENDTRY"; },
            [this](std::size_t j) { return Word(j) == u"FINALLY"; }),
        blocks_(lines,
                [](const std::u16string& line) {
                  return OpensIfBlock(line) || OpensLoop(line)  ? 1
                         : line == u"ENDIF" || ClosesLoop(line) ? -1
                                                                : 0;
                }),
        loops_(lines,
               [](const std::u16string& line) {
                 return OpensLoop(line) ? 1 : ClosesLoop(line) ? -1 : 0;
               }),
        exits_(lines, [](const std::u16string& line) { return line == u"EXIT" ? 1 : 0; }),
        textAfterNext_(lines.size() + 1, std::u16string_view::npos) {
    for (std::size_t j = lines.size(); j-- > 0;) {
      textAfterNext_[j] = lines[j] == kEndOfBody           ? std::u16string_view::npos
                          : lines[j].starts_with(u"NEXT ") ? j
                                                           : textAfterNext_[j + 1];
    }
    // The BREAK and CONTINUE lines at depth 1 of a TRY, by the loop count before them.
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (tryParts_.TopAt(j) >= 0 && (lines[j] == u"BREAK" || lines[j] == u"CONTINUE")) {
        loopExits_.push_back({tryParts_.TopAt(j), loops_.Before(j), j});
      }
    }
    std::sort(loopExits_.begin(), loopExits_.end());
  }

  void Run() {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::optional<std::u16string> compiled = CompileLine(i, blocks);
      if (compiled) {
        lines_[i] = std::move(*compiled);
      }
    }
    LimitNesting(blocks);
  }

 private:
  // A block as compiled: its first and last line. The engine runs the lines of a block
  // from inside the block's own step, so blocks nest on the native stack.
  struct Block {
    std::size_t first;
    std::size_t last;
  };
  struct LoopExit {
    int group;
    long long loops;
    std::size_t line;
    auto operator<=>(const LoopExit&) const = default;
  };

  static std::vector<WordAndRest> Split(const std::vector<std::u16string>& lines) {
    std::vector<WordAndRest> statements;
    statements.reserve(lines.size());
    for (const std::u16string& line : lines) {
      statements.push_back(SplitStatement(line));
    }
    return statements;
  }
  const std::u16string& Word(std::size_t j) const { return statements_[j].word; }
  const std::u16string& Rest(std::size_t j) const { return statements_[j].rest; }

  std::optional<std::u16string> CompileLine(std::size_t i, std::vector<Block>& blocks) {
    const std::u16string& word = Word(i);
    const std::u16string& rest = Rest(i);
    if (word == u"IF") {
      return SingleLineIf(rest);
    }
    std::optional<std::size_t> last;
    std::u16string compiled;
    if (word == u"IFB" || word == u"ELSEIF") {
      compiled = IfBlock(i, rest, last);
      // The ELSEIF lines of a chain are tested inside the IFB's own step.
      if (word == u"ELSEIF") {
        last.reset();
      }
    } else if (word == u"SELECT") {
      compiled = Select(i, rest, last);
    } else if (word == u"FOR") {
      compiled = For(i, rest, last);
    } else if (word == u"WHILE") {
      compiled = While(i, rest, last);
    } else if (word == u"REPEAT") {
      compiled = Repeat(i, rest, last);
    } else if (word == u"TRY") {
      compiled = Try(i, rest, last);
    } else if (word == u"FINALLY" || word == u"EXCEPT" || word == u"ENDTRY") {
      if (!tryLines_[i]) {
        return ErrorLine(Bilingual(u"対応する TRY が無い", u"No corresponding TRY"));
      }
      if (word == u"FINALLY") {
        return Finally(i, rest);
      }
      return (word == u"EXCEPT" ? u"8~ " : u"9~ ") + rest;
    } else {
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
    if (last) {
      blocks.push_back({i, *last});
    }
    return compiled;
  }

  // A block nested deeper than kMaxBlockNesting becomes an error line: its opening line, and
  // those of the blocks inside it.
  void LimitNesting(const std::vector<Block>& blocks) {
    std::vector<int> change(lines_.size() + 1, 0);
    for (const Block& block : blocks) {
      ++change[block.first];
      --change[block.last + 1];
    }
    std::vector<int> depth(lines_.size(), 0);
    int open = 0;
    for (std::size_t j = 0; j < lines_.size(); ++j) {
      open += change[j];
      depth[j] = open;
    }
    for (const Block& block : blocks) {
      if (depth[block.first] > kMaxBlockNesting) {
        const std::u16string limit = NumberText(kMaxBlockNesting);
        lines_[block.first] =
            ErrorLine(Bilingual(u"ブロックの入れ子が深すぎます (上限 " + limit + u")",
                                u"Blocks nested too deeply (limit " + limit + u")"));
      }
    }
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

  // Scanning forward with a depth counter (IFB opens, ENDIF closes): at depth 1 the first
  // ELSEIF, the one ELSE, and the ENDIF.
  std::u16string IfBlock(std::size_t i, std::u16string_view rest,
                         std::optional<std::size_t>& last) {
    std::u16string_view condition = rest;
    if (condition.ends_with(u" THEN") || condition.ends_with(u")THEN")) {
      condition = values::TrimBlanks(condition.substr(0, condition.size() - 4));
    }
    const int group = ifBlocks_.GroupOf(i);
    const BlockMatch::Group& ends = ifBlocks_.Ends(group);
    const std::size_t firstElseIf = elseIfs_.FirstAfter(group, i);
    std::optional<std::size_t> elseIf;
    if (elseIfs_.Has(firstElseIf, group)) {
      elseIf = elseIfs_.Line(firstElseIf);
    }
    // The scan stops at a malformed ELSE or at a second one.
    std::optional<std::size_t> elseLine;
    const std::size_t firstElse = elses_.FirstAfter(group, i);
    for (std::size_t at = firstElse; elses_.Has(at, group) && at < firstElse + 2; ++at) {
      const std::u16string& line = lines_[elses_.Line(at)];
      if (line != u"ELSE") {
        return ErrorLine(u"ELSE: SyntaxError");
      }
      if (elseLine) {
        return ErrorLine(Bilingual(u"ELSE多重定義", u"ELSE Multiplex definition"));
      }
      elseLine = elses_.Line(at);
    }
    if (ends.end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"IFB に対しENDIF が無い", u"It doesn't have ENDIF toward IFB"));
    }
    if (ends.end == ScanEnd::PastEnd) {
      return ErrorLine(u"IFB-ENDIF:SyntaxError");
    }
    last = ends.close;
    // A missing ELSEIF or ELSE points before the first line, so it is always negative.
    long long none = -1 - static_cast<long long>(i);
    std::u16string line = u"2# " + std::u16string(condition);
    line += kFieldSeparator;
    line += elseIf ? Offset(*elseIf, i) : NumberText(none);
    line += kFieldSeparator;
    line += elseLine ? Offset(*elseLine, i) : NumberText(none);
    line += kFieldSeparator;
    line += Offset(ends.close, i);
    return line;
  }

  // Scanning forward with a depth counter (SELECT opens, SELEND closes): at depth 1 each
  // CASE, the one DEFAULT and the SELEND.
  std::u16string Select(std::size_t i, std::u16string_view rest, std::optional<std::size_t>& last) {
    const int group = selects_.GroupOf(i);
    const BlockMatch::Group& ends = selects_.Ends(group);
    std::u16string line = u"2~ " + std::u16string(rest);
    line += kFieldSeparator;
    bool haveDefault = false;
    for (std::size_t at = cases_.FirstAfter(group, i); cases_.Has(at, group); ++at) {
      const std::size_t j = cases_.Line(at);
      const std::u16string& text = lines_[j];
      if (text.starts_with(u"CASE ")) {
        line += Offset(j, i) + u"," + std::u16string(values::TrimBlanks(text.substr(5)));
        line += kFieldSeparator;
        continue;
      }
      if (text != u"DEFAULT" || haveDefault) {
        return ErrorLine(
            Bilingual(u"DEFAULT 多重定義 or SyntaxError", u"DEFAULT Multiplex definition"));
      }
      haveDefault = true;
      line += Offset(j, i) + u",DEFAULT";
      line += kFieldSeparator;
    }
    if (ends.end == ScanEnd::Fend) {
      return ErrorLine(
          Bilingual(u"SELECT に対し SELEND が無い", u"It doesn't have SELEND toward SELECT"));
    }
    if (ends.end == ScanEnd::PastEnd) {
      return ErrorLine(u"SELECT-SELEND:SyntaxError");
    }
    last = ends.close;
    return line + Offset(ends.close, i) + u",SELEND";
  }

  std::u16string For(std::size_t i, std::u16string_view rest, std::optional<std::size_t>& last) {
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
    std::u16string_view lastValue = endAndStep;
    std::u16string_view step = u"1";
    std::size_t stepAt = FindStep(endAndStep);
    if (stepAt != std::u16string_view::npos) {
      lastValue = endAndStep.substr(0, stepAt);
      step = values::TrimBlanks(endAndStep.substr(stepAt + 5));
    }
    lastValue = values::TrimBlanks(lastValue);
    // The scan (FOR opens, NEXT closes) stops at any NEXT with text after it.
    const BlockMatch::Group& ends = fors_.EndsOf(i);
    const std::size_t textAfterNext = textAfterNext_[i + 1];
    if (textAfterNext != std::u16string_view::npos &&
        (ends.end != ScanEnd::Stopped || textAfterNext < ends.close)) {
      return ErrorLine(Bilingual(u"NEXT の後に記述はできません", u"Must describe nothing to NEXT"));
    }
    if (ends.end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"FORに対しNEXTが無い", u"It doesn't have NEXT toward FOR"));
    }
    if (ends.end == ScanEnd::PastEnd) {
      return ErrorLine(u"FOR-NEXT:SyntaxError");
    }
    last = ends.close;
    std::u16string line = u"5# ";
    for (std::u16string_view field : {variable, start, lastValue, step}) {
      line += field;
      line += kFieldSeparator;
    }
    return line + Offset(ends.close, i);
  }

  std::u16string While(std::size_t i, std::u16string_view rest, std::optional<std::size_t>& last) {
    const BlockMatch::Group& ends = whiles_.EndsOf(i);
    if (ends.end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"WHILE に対しWEND が無い", u"It doesn't have WEND toward WHILE"));
    }
    if (ends.end == ScanEnd::PastEnd) {
      return ErrorLine(u"WHILE-WEND:SyntaxError");
    }
    last = ends.close;
    std::u16string line = u"7# " + std::u16string(rest);
    line += kFieldSeparator;
    return line + Offset(ends.close, i);
  }

  std::u16string Repeat(std::size_t i, std::u16string_view rest, std::optional<std::size_t>& last) {
    if (!rest.empty()) {
      return ErrorLine(
          Bilingual(u"REPEAT の後に記述はできません", u"Something is here after REPEAT"));
    }
    const BlockMatch::Group& ends = repeats_.EndsOf(i);
    if (ends.end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"UNTIL に対し REPEAT が無いか式定義が無い",
                                 u"It doesn't have REPEAT toward UNTIL"));
    }
    if (ends.end == ScanEnd::PastEnd) {
      return ErrorLine(u"REPEAT-UNTIL:SyntaxError");
    }
    last = ends.close;
    std::u16string line =
        u"9# " +
        std::u16string(values::TrimBlanks(std::u16string_view(lines_[ends.close]).substr(5)));
    line += kFieldSeparator;
    return line + Offset(ends.close, i);
  }

  // The handler (TRY opens, FINALLY or EXCEPT closes), then the ENDTRY (FINALLY or EXCEPT
  // opens, ENDTRY closes); blocks that open between the TRY and either must close there too.
  std::u16string Try(std::size_t i, std::u16string_view rest, std::optional<std::size_t>& last) {
    if (!rest.empty()) {
      return ErrorLine(Bilingual(u"TRY の後に記述はできません", u"Something is here after TRY"));
    }
    const BlockMatch::Group& handler = handlers_.EndsOf(i);
    if (handler.end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"TRY に対し FINALLY, EXCEPT が無い",
                                 u"It doesn't have FINALLY or EXCEPT toward TRY"));
    }
    if (handler.end == ScanEnd::PastEnd) {
      return ErrorLine(u"TRY:SyntaxError");
    }
    if (blocks_.Between(i, handler.close) != 0) {
      return ErrorLine(
          Bilingual(u"TRY がループかブロックを跨いでいる、もしくはブロックの対応が取れていない",
                    u"TRY steps over the loop or block"));
    }
    const BlockMatch::Group& endTry = endTries_.EndsOf(handler.close);
    if (endTry.end == ScanEnd::Fend) {
      return ErrorLine(Bilingual(u"FINALLY, EXCEPT に対し ENDTRY が無い",
                                 u"It doesn't have ENDTRY toward FINALLY or EXCEPT"));
    }
    if (endTry.end == ScanEnd::PastEnd) {
      return ErrorLine(u"TRY:SyntaxError");
    }
    if (blocks_.Between(handler.close, endTry.close) != 0) {
      return ErrorLine(Bilingual(u"FINALLY or EXCEPT がループもしくはブロックを跨いでいる",
                                 u"FINALLY or EXCEPT steps over the loop or block"));
    }
    tryLines_[handler.close] = true;
    tryLines_[endTry.close] = true;
    last = endTry.close;
    std::u16string kind = lines_[handler.close] == u"EXCEPT" ? u"1" : u"0";
    return u"6~ " + kind + u" " + Offset(handler.close, i) + u" " +
           Offset(endTry.close, handler.close);
  }

  // A FINALLY part always runs to its end: it may not leave with EXIT, nor leave its own
  // loop level with BREAK or CONTINUE. The part runs to the ENDTRY that closes the TRY it
  // stands in (TRY opens, ENDTRY closes).
  std::u16string Finally(std::size_t i, std::u16string_view rest) {
    const int group = tryParts_.GroupOf(i);
    const std::size_t end = tryParts_.Ends(group).close;
    const auto exit = std::lower_bound(loopExits_.begin(), loopExits_.end(),
                                       LoopExit{group, loops_.Before(i + 1), i + 1});
    const bool leavesLoop =
        exit != loopExits_.end() && exit->group == group && exit->loops == loops_.Before(i + 1);
    if (leavesLoop || exits_.Before(end) - exits_.Before(i + 1) > 0) {
      return ErrorLine(Bilingual(u"FINALLY部では Break, Continue, Exit は使えません",
                                 u"\"Break\", \"Continue\", and \"Exit\" cannot be used in the "
                                 u"part FINALLY"));
    }
    return u"7~ " + std::u16string(rest);
  }

  std::vector<std::u16string>& lines_;
  std::vector<WordAndRest> statements_;
  BlockMatch ifBlocks_;
  GroupLines elseIfs_;
  GroupLines elses_;
  BlockMatch selects_;
  GroupLines cases_;
  BlockMatch fors_;
  BlockMatch whiles_;
  BlockMatch repeats_;
  BlockMatch handlers_;
  BlockMatch endTries_;
  BlockMatch tryParts_;
  Counts blocks_;  // IFB and loops open, their ends close
  Counts loops_;   // loops open, their ends close
  Counts exits_;   // EXIT lines
  // The first NEXT with text after it at or after a line, before the next "FEND".
  std::vector<std::size_t> textAfterNext_;
  std::vector<LoopExit> loopExits_;
  // The handler and ENDTRY lines that a TRY has claimed.
  std::vector<bool> tryLines_ = std::vector<bool>(lines_.size(), false);
};

}  // namespace

void CompileBlocks(std::vector<std::u16string>& lines) {
  BlockCompiler(lines).Run();
}

}  // namespace vesk
