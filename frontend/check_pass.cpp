#include "frontend/check_pass.h"

#include <exception>

#include "frontend/block_compiler.h"
#include "frontend/statement_text.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

// The first field of a marker line: up to the first separator outside quotes.
std::u16string_view FirstField(std::u16string_view fields) {
  std::size_t at = FindOutsideQuotes(fields, std::u16string_view(&kFieldSeparator, 1));
  return values::TrimBlanks(at == std::u16string_view::npos ? fields : fields.substr(0, at));
}

std::vector<std::u16string_view> Fields(std::u16string_view text) {
  std::vector<std::u16string_view> fields;
  std::u16string_view source = text;
  while (!source.empty()) {
    fields.push_back(values::TrimBlanks(values::TokenSplitter(
        source, std::u16string_view(&kFieldSeparator, 1), false, true, false, false)));
  }
  return fields;
}

// A loop count after BREAK or CONTINUE: a decimal number from 1 to the loop depth.
bool IsLoopCount(std::u16string_view text, int loopDepth) {
  if (text.empty() || text.size() > 9) {
    return false;
  }
  int count = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      return false;
    }
    count = count * 10 + (c - u'0');
  }
  return count >= 1 && count <= loopDepth;
}

bool NamesScopeVariable(std::u16string_view text) {
  return text.starts_with(u"THIS.") || text.starts_with(u"GLOBAL.");
}

// A dotted name is a COM member unless it names a THIS. or GLOBAL. variable or a member of
// a module of the script.
bool IsComMember(std::u16string_view name, const ModuleTable& modules) {
  std::size_t dot = values::SearchPosition(u".", name, true, 1, true);
  if (dot == 0 || NamesScopeVariable(name)) {
    return false;
  }
  return !modules.Find(name.substr(0, dot - 1)).has_value();
}

class FunctionChecker {
 public:
  FunctionChecker(const CompiledScript& script, CheckHooks& hooks, std::size_t entry)
      : script_(script), hooks_(hooks) {
    const FunctionEntry& function = script.functions.EntryAt(entry);
    frame_.headerLine = function.headerLine;
    frame_.functionName = script.functions.NameAt(entry);
    std::size_t dot = frame_.functionName.find(u'.');
    if (dot != std::u16string::npos &&
        script.modules.Find(std::u16string_view(frame_.functionName).substr(0, dot))) {
      frame_.moduleName = frame_.functionName.substr(0, dot);
    }
    frame_.locals = {u"PARAM_STR[0]", u"RESULT"};
  }

  void Run() {
    std::optional<std::size_t> end = FindEndOfBody();
    if (!end || hooks_.Stopped()) {
      return;
    }
    frame_.bodyLine = -1;
    if (!CheckParameters() || hooks_.Stopped()) {
      return;
    }
    WalkBody(*end);
  }

 private:
  void Report(std::u16string_view message) { hooks_.ReportCheckError(message, frame_.Where()); }

  // The body runs to the first "FEND". An error line on the way is reported; a missing FEND
  // at the body's last line (at the header when the body is empty).
  std::optional<std::size_t> FindEndOfBody() {
    const auto& lines = script_.programLines;
    std::size_t header = static_cast<std::size_t>(frame_.headerLine);
    frame_.bodyLine = -1;
    for (std::size_t line = header + 1; line < lines.size(); ++line) {
      if (lines[line] == kEndOfBody) {
        return bodyBroken_ ? std::nullopt : std::optional<std::size_t>(line);
      }
      frame_.bodyLine = static_cast<int>(line - header - 1);
      if (script_.IsErrorLine(line)) {
        Report(std::u16string_view(lines[line]).substr(kErrorLineMarker.size()));
        bodyBroken_ = true;
        if (!hooks_.ResumeAfterError()) {
          return std::nullopt;
        }
      }
    }
    if (!bodyBroken_) {
      Report(Bilingual(u"関数: " + frame_.functionName + u" の FEND 文がありません",
                       u"FEND There is no sentence: " + frame_.functionName));
    }
    return std::nullopt;
  }

  bool CheckParameters() {
    std::u16string_view header = script_.programLines[frame_.headerLine];
    std::size_t open = header.find(u'(');
    std::u16string_view list =
        values::TrimBlanks(open == std::u16string_view::npos ? header : header.substr(open + 1));
    if (!list.ends_with(u')')) {
      Report(u"SyntaxError-125");
      return false;
    }
    list.remove_suffix(1);
    if (HasEmptyParameter(list)) {
      Report(u"SyntaxError-126");
      return false;
    }
    std::u16string_view source = list;
    while (!source.empty()) {
      std::u16string_view parameter =
          values::TrimBlanks(values::TokenSplitter(source, u",", false, true, true, true));
      if (parameter.starts_with(u"VAR ")) {
        parameter = values::TrimBlanks(parameter.substr(4));
      }
      std::size_t equals = parameter.find(u'=');
      if (equals != std::u16string_view::npos && equals > 0) {
        parameter = values::TrimBlanks(parameter.substr(0, equals));
      }
      frame_.locals.push_back(values::ReplaceAll(parameter, u"[]", u"[1]", false));
    }
    return true;
  }

  // An empty item before "(", "," or ")", or a "," at the end. The parentheses of a call in a
  // default value (F(1), G()) are no empty items.
  static bool HasEmptyParameter(std::u16string_view list) {
    std::u16string_view source = list;
    char16_t previous = 0;
    while (!source.empty()) {
      char16_t delimiter = 0;
      std::u16string_view item =
          values::TokenSplitterWithDelimiter(source, u"(,)", true, false, false, false, delimiter);
      if (values::TrimBlanks(item).empty() && delimiter != 0) {
        bool afterCall = previous == u')' && (delimiter == u',' || delimiter == u')');
        bool emptyCall = previous == u'(' && delimiter == u')';
        if (!afterCall && !emptyCall) {
          return true;
        }
      }
      previous = delimiter;
    }
    return values::TrimBlanks(list).ends_with(u',');
  }

  void WalkBody(std::size_t end) {
    const auto& lines = script_.programLines;
    std::size_t header = static_cast<std::size_t>(frame_.headerLine);
    for (std::size_t line = header + 1; line < end && !hooks_.Stopped(); ++line) {
      frame_.bodyLine = static_cast<int>(line - header - 1);
      const std::u16string& text = lines[line];
      if (text.empty()) {
        continue;
      }
      if (IsMarkerLine(text)) {
        CheckMarkerLine(text);
      } else {
        CheckStatement(text);
      }
      // A marker line keeps the loop depth right also when its check failed.
      if (hooks_.Stopped() && !hooks_.ResumeAfterError()) {
        return;
      }
    }
  }

  // Evaluates a condition or a loop bound, which must give a number.
  void RequireNumber(std::u16string_view expression, std::u16string_view message) {
    CheckedValue value = hooks_.EvaluateCheck(expression, frame_);
    if (!hooks_.Stopped() && (!value.wellFormed || !value.isNumber)) {
      Report(message);
    }
  }

  void CheckMarkerLine(std::u16string_view line) {
    std::u16string_view marker = line.substr(0, 2);
    std::u16string_view fields = line.size() > 3 ? line.substr(3) : std::u16string_view();
    if (marker == u"5#" || marker == u"7#" || marker == u"9#") {
      ++frame_.loopDepth;
    }
    if (marker == u"1#") {
      CheckSingleLineIf(fields);
    } else if (marker == u"2#" || marker == u"7#" || marker == u"1~") {
      RequireNumber(FirstField(fields), u"SyntaxError-90");
    } else if (marker == u"2~" || marker == u"4~") {
      hooks_.EvaluateCheck(FirstField(fields), frame_);
    } else if (marker == u"5#") {
      CheckFor(fields);
    }
    if (marker == u"6#" || marker == u"8#" || marker == u"1~") {
      --frame_.loopDepth;
    }
  }

  void CheckFor(std::u16string_view text) {
    std::vector<std::u16string_view> fields = Fields(text);
    fields.resize(std::max<std::size_t>(fields.size(), 4));
    RequireNumber(fields[1], u"SyntaxError-95");
    if (hooks_.Stopped()) {
      return;
    }
    hooks_.CheckAssignment(fields[0], frame_);
    if (hooks_.Stopped()) {
      return;
    }
    RequireNumber(fields[2], u"SyntaxError-96");
    if (!hooks_.Stopped()) {
      RequireNumber(fields[3], u"SyntaxError-97");
    }
  }

  // "condition 1# then-part 4# else-part"
  void CheckSingleLineIf(std::u16string_view text) {
    if (FindOutsideQuotes(text, u" IF ") != std::u16string_view::npos) {
      Report(u"SyntaxError-85");
      return;
    }
    if (FindOutsideQuotes(text, u";") != std::u16string_view::npos) {
      Report(Bilingual(u"IF行のマルチ宣言はNG", u"The multi-declaration of the IF line is NG"));
      return;
    }
    std::size_t then = FindOutsideQuotes(text, u"1#");
    if (then == std::u16string_view::npos) {
      Report(u"SyntaxError-86");
      return;
    }
    RequireNumber(values::TrimBlanks(text.substr(0, then)), u"SyntaxError-87");
    if (hooks_.Stopped()) {
      return;
    }
    std::size_t otherwise = FindOutsideQuotes(text, u"4#", then + 2);
    std::u16string_view thenPart =
        text.substr(then + 2, otherwise == text.npos ? text.npos : otherwise - then - 2);
    CheckStatement(values::TrimBlanks(thenPart));
    if (otherwise != text.npos && !hooks_.Stopped()) {
      CheckStatement(values::TrimBlanks(text.substr(otherwise + 2)));
    }
  }

  void CheckStatement(std::u16string_view statement) {
    if (statement.empty()) {
      return;
    }
    auto [word, rest] = SplitStatement(statement);
    if (word == u"EXITEXIT" || word == u"PRINT") {
      if (!rest.empty()) {
        hooks_.EvaluateCheck(rest, frame_);
      }
    } else if (word == u"EXIT") {
      if (!rest.empty()) {
        Report(u"SyntaxError-100");
      }
    } else if (word == u"BREAK" || word == u"CONTINUE") {
      CheckLoopExit(word, rest);
    } else if (word == u"DIM" || word == u"HASHTBL") {
      hooks_.CheckDeclaration(statement, frame_);
    } else if (word == u"CALL") {
      hooks_.CheckCall(rest, frame_, false, true);
    } else if (word == u"THREAD") {
      hooks_.CheckCall(rest, frame_, true, false);
    } else if (word == u"DEF_DLL") {
      // Carried out while compiling.
    } else if (word == u"WITH") {
      OpenWith(rest);
    } else if (word == u"ENDWITH") {
      if (frame_.withStack.empty()) {
        Report(Bilingual(u"WITH文と対になっていない", u"It doesn't pair with \"WITH\""));
      } else {
        frame_.withStack.pop_back();
      }
    } else if (values::SearchPosition(u"=", statement, true, 1, false) != 0) {
      CheckAssignmentStatement(statement);
    } else {
      CheckCallStatement(statement);
    }
  }

  void CheckLoopExit(std::u16string_view word, std::u16string_view count) {
    bool isBreak = word == u"BREAK";
    if (frame_.loopDepth < 1) {
      Report(isBreak ? Bilingual(u"ループ外に BREAK 文がある",
                                 u"There is BREAK sentence outside the loop")
                     : Bilingual(u"ループ外に CONTINUE 文がある",
                                 u"There is CONTINUE sentence outside the loop"));
    } else if (!count.empty() && !IsLoopCount(count, frame_.loopDepth)) {
      Report(isBreak ? Bilingual(u"BREAK 数 が間違っています", u"Number of BREAK is wrong")
                     : Bilingual(u"CONTINUE 数 が間違っています", u"Number of CONTINUE is wrong"));
    }
  }

  void OpenWith(std::u16string_view object) {
    // A refused object is kept too, so that its ENDWITH pairs when the check goes on.
    if (object == u"GLOBAL") {
      Report(u"SyntaxError-101");
      frame_.withStack.emplace_back(object);
    } else if (object == u"THIS") {
      if (frame_.moduleName.empty()) {
        Report(u"SyntaxError-102");
      }
      frame_.withStack.push_back(frame_.moduleName.empty() ? std::u16string(object)
                                                           : frame_.moduleName);
    } else {
      frame_.withStack.emplace_back(object);
    }
  }

  // A leading "." names a member of the innermost WITH object.
  std::optional<std::u16string> WithObjectInFront(std::u16string_view text) {
    if (!text.starts_with(u'.')) {
      return std::u16string(text);
    }
    if (frame_.withStack.empty()) {
      Report(u"SyntaxError-105");
      return std::nullopt;
    }
    return frame_.withStack.back() + std::u16string(text);
  }

  void CheckAssignmentStatement(std::u16string_view statement) {
    std::size_t equals = values::SearchPosition(u"=", statement, true, 1, false) - 1;
    if (equals == 0 || statement[equals - 1] == u':') {
      Report(u"SyntaxError-103");
      return;
    }
    std::u16string_view right = values::TrimBlanks(statement.substr(equals + 1));
    if (right.empty()) {
      Report(u"SyntaxError-104");
      return;
    }
    hooks_.EvaluateCheck(right, frame_);
    if (hooks_.Stopped()) {
      return;
    }
    std::optional<std::u16string> left =
        WithObjectInFront(values::TrimBlanks(statement.substr(0, equals)));
    if (!left) {
      return;
    }
    if (IsComMember(*left, script_.modules)) {
      hooks_.CheckComAssign(*left, right, frame_);
    } else {
      hooks_.CheckAssignment(*left, frame_);
    }
  }

  void CheckCallStatement(std::u16string_view statement) {
    if (statement == u"COM_ERR_IGN" || statement == u"COM_ERR_RET") {
      return;
    }
    std::optional<std::u16string> call = WithObjectInFront(statement);
    if (!call) {
      return;
    }
    // The called name: up to the argument list.
    std::u16string_view source = *call;
    std::u16string_view name = values::TokenSplitter(source, u"( ", false, true, true, false);
    if (IsComMember(name, script_.modules)) {
      hooks_.CheckComCall(*call, frame_);
    } else {
      hooks_.CheckCall(*call, frame_, false, false);
    }
  }

  const CompiledScript& script_;
  CheckHooks& hooks_;
  CheckFrame frame_;
  bool bodyBroken_ = false;  // an error line: the body is not walked
};

}  // namespace

void CheckScript(const CompiledScript& script, CheckHooks& hooks) {
  for (std::size_t f = 0; f < script.functions.Size(); ++f) {
    FunctionChecker(script, hooks, f).Run();
    if (hooks.Stopped() && !hooks.ResumeAfterError()) {
      return;
    }
  }
}

}  // namespace vesk
