#include "frontend/preprocessor.h"

#include <exception>

#include "frontend/option_line.h"
#include "frontend/statement_text.h"
#include "values/bilingual.h"
#include "values/script_value.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

// Characters that may not follow a TEXTBLOCK, MODULE or CLASS name.
constexpr std::u16string_view kBlockNameStops = u" ,+*/=<>()![]?";
// Characters that may not appear in a FUNCTION or PROCEDURE name.
constexpr std::u16string_view kFunctionNameStops = u",+*=<>()!?";
// Where the tokens of a statement end when RESULT is looked for.
constexpr std::u16string_view kResultTokenStops = u" ,+-*/=<>()!?";
// Characters that may not appear in a hash-table item.
constexpr std::u16string_view kHashTableItemStops = u",+*/<>()![]?";

constexpr std::u16string_view kCrLf = u"\r\n";

// A mask of the characters that lie between double quotes (the quotes included).
std::vector<bool> QuotedMask(std::u16string_view line) {
  std::vector<bool> quoted(line.size(), false);
  bool inside = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'"') {
      inside = !inside;
      quoted[i] = true;
    } else {
      quoted[i] = inside;
    }
  }
  return quoted;
}

// Member access on a call result reads as an array element: F(1).NAME becomes F[1].NAME.
// False when the parentheses outside quotes do not pair.
bool RewriteMemberAccessOnCalls(std::u16string& line) {
  for (;;) {
    std::size_t found = values::SearchPosition(u").", line, false, 1, false);
    if (found == 0) {
      return true;
    }
    std::vector<bool> quoted = QuotedMask(line);
    int opening = 0;
    int closing = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (!quoted[i]) {
        opening += line[i] == u'(';
        closing += line[i] == u')';
      }
    }
    if (opening != closing) {
      return false;
    }
    std::size_t close = found - 1;
    int depth = 0;
    bool matched = false;
    for (std::size_t i = close + 1; i-- > 0;) {
      if (quoted[i]) {
        continue;
      }
      if (line[i] == u')') {
        ++depth;
      } else if (line[i] == u'(' && --depth == 0) {
        line[i] = u'[';
        line[close] = u']';
        matched = true;
        break;
      }
    }
    if (!matched) {
      return false;
    }
  }
}

bool ContainsResultToken(std::u16string_view text) {
  if (text.find(u"RESULT") == std::u16string_view::npos) {
    return false;
  }
  std::u16string_view source = text;
  while (!source.empty()) {
    if (values::TokenSplitter(source, kResultTokenStops, true, true, true, false) == u"RESULT") {
      return true;
    }
  }
  return false;
}

bool IsIncludeHeader(std::u16string_view line) {
  return line.starts_with(u"PROCEDURE ") && FindOutsideQuotes(line, u".VSK") != line.npos;
}

class Preprocessor {
 public:
  Preprocessor(CompiledScript& script, CompileHooks& hooks) : script_(script), hooks_(hooks) {}

  // An exception is a fault of the program, not of the script: it goes to the caller.
  bool Run(const std::vector<std::u16string>& source) {
    for (const std::u16string& line : source) {
      TakeLine(line);
    }
    return FinishPass();
  }

 private:
  std::vector<std::u16string>& Lines() { return script_.programLines; }

  bool ModuleLevel() const { return !moduleName_.empty() && !inFunction_; }

  std::u16string Qualified(std::u16string_view name) const {
    return moduleName_.empty() ? std::u16string(name) : moduleName_ + u"." + std::u16string(name);
  }

  // Module-level lines lie outside every function body; a pseudo entry whose body starts at
  // the line lets the check pass reach an error there.
  void AddPseudoEntry(std::size_t index, std::u16string_view moduleName) {
    script_.functions.Add(u"CLASS " + std::u16string(moduleName),
                          FunctionEntry{FunctionKind::Procedure, static_cast<int>(index) - 1});
  }

  CompileTimeDeclaration& Record(DeclarationKind kind, std::u16string text, std::size_t index) {
    CompileTimeDeclaration declaration;
    declaration.kind = kind;
    declaration.text = std::move(text);
    declaration.moduleLevel = ModuleLevel();
    declaration.line = static_cast<int>(index);
    script_.declarations.push_back(std::move(declaration));
    return script_.declarations.back();
  }

  void MarkError(std::size_t index, std::u16string_view message) {
    Lines()[index] = ErrorLine(message);
    if (ModuleLevel()) {
      AddPseudoEntry(index, moduleName_);
    }
  }

  // The number of the next line within its own file: the wrapper header of a file is line
  // 0 and the FEND the assembler puts before the file's first function shares the number
  // of the line before it.
  int NextSourceLineNumber(std::u16string_view line) {
    if (IsIncludeHeader(line)) {
      linesOfFile_ = 1;
      lineOffset_ = 1;
      insertedFendSeen_ = false;
    } else {
      ++linesOfFile_;
      if (!insertedFendSeen_ && line == kEndOfBody) {
        insertedFendSeen_ = true;
        lineOffset_ = 2;
      }
    }
    return linesOfFile_ - lineOffset_;
  }

  bool TakenWhole(std::u16string_view line) const {
    if (inTextBlock_) {
      bool endsBlockAndGoesOn =
          line.starts_with(u"ENDTEXTBLOCK;") ||
          (line.starts_with(u"ENDTEXTBLOCK ") && line.find(u';') != line.npos);
      return !endsBlockAndGoesOn;
    }
    return line.starts_with(u"IF ") || line.starts_with(u"DEF_DLL ") ||
           values::SearchPosition(u";", line, false, 1, false) == 0;
  }

  void TakeLine(std::u16string line) {
    bool rewriteFailed = false;
    if (!inTextBlock_) {
      if (line.find(u"<#") != std::u16string::npos) {
        line = values::ReplaceAll(line, u"<#cr>", u"<#_CR>", true);
        line = values::ReplaceAll(line, u"<#tab>", u"<#_TAB>", true);
        line = values::ReplaceAll(line, u"<#dbl>", u"<#_DBL>", true);
      }
      std::u16string rewritten = line;
      rewriteFailed = !RewriteMemberAccessOnCalls(rewritten);
      if (!rewriteFailed) {
        line = std::move(rewritten);
      }
    }
    int sourceLine = NextSourceLineNumber(line);
    if (rewriteFailed) {
      currentLineText_ = line;
      Lines().push_back(ErrorLine(u"SyntaxError-45"));
      script_.lineMap.Add(sourceLine, line);
      if (ModuleLevel()) {
        AddPseudoEntry(Lines().size() - 1, moduleName_);
      }
      return;
    }
    if (TakenWhole(line)) {
      AddStatement(line, sourceLine, false);
      return;
    }
    // Statements after a piece that holds only blanks are kept: dropping them would lose
    // code without a word.
    std::u16string_view source = line;
    while (!source.empty()) {
      std::u16string_view piece =
          values::TrimBlanks(values::TokenSplitter(source, u";", true, true, true, true));
      if (!piece.empty()) {
        AddStatement(piece, sourceLine, true);
      }
    }
  }

  void AddStatement(std::u16string_view statement, int sourceLine, bool cutFromLine) {
    Lines().emplace_back(statement);
    std::size_t index = Lines().size() - 1;
    PreprocessStatement(index);
    if (cutFromLine && inTextBlock_) {
      MarkError(index, u"SyntaxError-46");
    }
    script_.lineMap.Add(sourceLine, statement);
  }

  void PreprocessStatement(std::size_t index) {
    std::u16string statement = Lines()[index];
    if (!inTextBlock_ && statement.empty()) {
      return;
    }
    currentLineText_ = statement;
    auto [word, rest] = SplitStatement(statement);
    if (inTextBlock_ && word != u"ENDTEXTBLOCK") {
      textBlockText_ += statement;
      textBlockText_ += kCrLf;
      Lines()[index].clear();
      return;
    }
    if (word == u"ENDTEXTBLOCK") {
      EndTextBlock(index, rest);
    } else if (word == u"TEXTBLOCK") {
      BeginTextBlock(index, rest);
    } else if (word == u"MODULE" || word == u"CLASS") {
      OpenModule(index, rest);
    } else if (word == u"ENDMODULE" || word == u"ENDCLASS") {
      CloseModule(index);
    } else if (word == u"FUNCTION" || word == u"PROCEDURE") {
      StartFunction(word == u"FUNCTION" ? FunctionKind::Function : FunctionKind::Procedure, rest);
    } else if (word == kEndOfBody) {
      EndFunction(index);
    } else if (inFunction_ && ContainsResultToken(word == u"IF" ? statement : word)) {
      SeeResult(index, word, rest);
    } else {
      DeclareOrCheck(index, word, rest);
    }
  }

  void DeclareOrCheck(std::size_t index, std::u16string_view word, std::u16string_view rest) {
    if (word == u"CONST") {
      DeclareConstants(index, rest);
    } else if (word == u"PUBLIC" || (word == u"DIM" && ModuleLevel())) {
      DeclareVariables(index, word, rest);
    } else if (word == u"HASHTBL" && ModuleLevel()) {
      DeclareHashTables(index, rest, true);
    } else if (ModuleLevel() && word != u"DEF_DLL") {
      MarkError(index, u"SyntaxError-40");
    } else if (word == u"OPTION") {
      Lines()[index].clear();
      if (!ApplyOptionLine(rest, script_.options)) {
        MarkError(index, Bilingual(u"OPTION指定に間違いがあります", u"OPTION:SyntaxError"));
      }
    } else if (word == u"DEF_DLL") {
      DefineDll(index, rest);
    }
  }

  void EndTextBlock(std::size_t index, std::u16string_view rest) {
    if (!rest.empty()) {
      MarkError(index, u"SyntaxError-30");
    } else if (inTextBlock_) {
      std::u16string value = textBlockText_;
      if (value.ends_with(kCrLf)) {
        value.resize(value.size() - kCrLf.size());
      }
      hooks_.SetTextBlockValue(value);
      if (textBlockDeclaration_ < script_.declarations.size()) {
        script_.declarations[textBlockDeclaration_].value = value;
      }
      Lines()[index].clear();
      inTextBlock_ = false;
    } else {
      MarkError(index,
                Bilingual(u"TEXTBLOCK文と対になっていない", u"It doesn't pair with \"TEXTBLOCK\""));
    }
  }

  void BeginTextBlock(std::size_t index, std::u16string_view rest) {
    if (LeavesTextAfterCut(rest, kBlockNameStops, false)) {
      MarkError(index, u"SyntaxError-31");
      return;
    }
    std::u16string name = Qualified(rest);
    Lines()[index].clear();
    textBlockDeclaration_ = script_.declarations.size();
    Record(DeclarationKind::TextBlock, name, index);
    if (std::optional<std::u16string> error = hooks_.DeclareTextBlock(name)) {
      MarkError(index, *error);
    }
    textBlockText_.clear();
    inTextBlock_ = true;
  }

  void OpenModule(std::size_t index, std::u16string_view rest) {
    if (!moduleName_.empty()) {
      AddPseudoEntry(index, moduleName_);
      Lines()[index] = ErrorLine(Bilingual(u"MODULEが多重化している", u"MODULE is multiplexing"));
      return;
    }
    // The assembler appends the module's ordinal after a blank.
    std::u16string_view name = rest.substr(0, rest.find(u' '));
    std::size_t lastBlank = rest.rfind(u' ');
    std::u16string_view ordinalText =
        lastBlank == std::u16string_view::npos ? std::u16string_view() : rest.substr(lastBlank + 1);
    std::optional<std::u16string> error;
    if (name.empty() || LeavesTextAfterCut(name, kBlockNameStops, false) ||
        name.find(u'.') != name.npos) {
      error = u"SyntaxError-32";
    } else if (name == u"THIS" || name == u"GLOBAL") {
      error = u"prohibition word: " + std::u16string(name);
    } else if (script_.modules.Find(name)) {
      error = Bilingual(u"多重定義です", u"It is multiplex definition");
    }
    if (error) {
      AddPseudoEntry(index, name);
      Lines()[index] = ErrorLine(*error);
      return;
    }
    int ordinal = values::IsNumericText(ordinalText)
                      ? static_cast<int>(values::TextToNumber(ordinalText))
                      : static_cast<int>(script_.modules.Size());
    script_.modules.Add(std::u16string(name), ordinal);
    moduleName_ = name;
    Lines()[index].clear();
  }

  void CloseModule(std::size_t index) {
    if (moduleName_.empty()) {
      MarkError(index, u"SyntaxError-35");
      return;
    }
    moduleName_.clear();
    Lines()[index].clear();
  }

  void StartFunction(FunctionKind kind, std::u16string_view rest) {
    inFunction_ = true;
    resultSeen_ = false;
    functionKind_ = kind;
    std::u16string name(values::TrimBlanks(rest.substr(0, rest.find(u'('))));
    functionName_ = Qualified(name);
    // Paths of included files may hold any character a folder name can.
    bool includeWrapper = IsIncludeHeader(currentLineText_);
    if (!includeWrapper && LeavesTextAfterCut(name, kFunctionNameStops, true)) {
      hooks_.ReportCompileError(u"SyntaxError-36:" + name, currentLineText_);
      return;
    }
    std::size_t header = Lines().size() - 1;
    if (script_.functions.Find(functionName_)) {
      hooks_.ReportCompileError(Bilingual(functionName_ + u": 多重定義です",
                                          u"It is multiplex definition: " + functionName_),
                                currentLineText_);
      return;
    }
    script_.functions.Add(functionName_, FunctionEntry{kind, static_cast<int>(header)});
  }

  void EndFunction(std::size_t index) {
    if (inFunction_ && functionKind_ == FunctionKind::Function && !resultSeen_) {
      Lines()[index] = ErrorLine(Bilingual(functionName_ + u": Resultが無い",
                                           u"It doesn't have RESULT: " + functionName_));
    }
    inFunction_ = false;
  }

  // A PROCEDURE has no result to set.
  void SeeResult(std::size_t index, std::u16string_view word, std::u16string_view rest) {
    resultSeen_ = true;
    if (functionKind_ == FunctionKind::Procedure) {
      Lines()[index] = ErrorLine(Bilingual(u"PROCEDURE " + functionName_ + u": Resultは無効です",
                                           u"There is RESULT: " + functionName_));
      return;
    }
    DeclareOrCheck(index, word, rest);
  }

  void DeclareConstants(std::size_t index, std::u16string_view rest) {
    Lines()[index].clear();
    std::u16string text = Qualified(rest);
    Record(DeclarationKind::Constants, text, index);
    if (std::optional<std::u16string> error = hooks_.DeclareConstants(text)) {
      MarkError(index, *error);
    }
  }

  // PUBLIC anywhere and DIM at module level. Items end at commas outside quotes, brackets
  // and parentheses, except that an array with initial values takes all the rest.
  void DeclareVariables(std::size_t index, std::u16string_view word, std::u16string_view rest) {
    Lines()[index].clear();
    bool byDim = word == u"DIM";
    std::u16string remaining(rest);
    bool first = true;
    while (!remaining.empty()) {
      std::size_t equals = remaining.find(u'=');
      std::size_t bracket = remaining.find(u'[');
      std::u16string item;
      if (equals != std::u16string::npos && equals > 0 && bracket != std::u16string::npos &&
          bracket > 0) {
        item = std::move(remaining);
        remaining.clear();
      } else {
        item = values::TokenSplitter(remaining, u",", false, true, true, true);
      }
      item = std::u16string(values::TrimBlanks(item));
      if (first && !byDim) {
        if (item.starts_with(u"HASHTBL ")) {
          DeclareHashTables(index, values::TrimBlanks(rest.substr(8)), false);
          return;
        }
        if (item.starts_with(u"DIM ")) {
          item = std::u16string(values::TrimBlanks(std::u16string_view(item).substr(4)));
        }
      }
      first = false;
      item = Qualified(item);
      Record(DeclarationKind::Variable, item, index).byDim = byDim;
      if (std::optional<std::u16string> error =
              hooks_.DeclareVariable(item, ModuleLevel(), byDim)) {
        MarkError(index, *error);
        return;
      }
    }
  }

  void DeclareHashTables(std::size_t index, std::u16string_view list, bool byHashtbl) {
    Lines()[index].clear();
    std::u16string_view remaining = list;
    while (!remaining.empty()) {
      std::u16string_view item =
          values::TrimBlanks(values::TokenSplitter(remaining, u",", false, false, false, false));
      if (item.find_first_of(kHashTableItemStops) != std::u16string_view::npos) {
        MarkError(index, u"SyntaxError-37");
        return;
      }
      std::u16string name = Qualified(item);
      Record(DeclarationKind::HashTable, name, index).byHashtbl = byHashtbl;
      if (std::optional<std::u16string> error = hooks_.DeclareHashTable(name, byHashtbl)) {
        MarkError(index, *error);
        return;
      }
    }
  }

  // The table entry is made at compile time; the statement itself runs again later.
  void DefineDll(std::size_t index, std::u16string_view rest) {
    std::u16string definition = Qualified(rest);
    std::size_t nameEnd = definition.find_first_of(u"( :;");
    std::u16string name = definition.substr(0, nameEnd);
    std::u16string_view after = nameEnd == std::u16string::npos
                                    ? std::u16string_view()
                                    : std::u16string_view(definition).substr(nameEnd + 1);
    if (!name.empty() && !script_.dlls.Find(name)) {
      script_.dlls.Add(name, std::u16string(values::TrimBlanks(after)));
    }
    if (!DllParameterTypesKnown(after)) {
      MarkError(index, Bilingual(u"DEF_DLL：ＤＬＬ定義に間違いがあります", u"DEF_DLL:SyntaxError"));
    }
  }

  // The types up to the end of the parameter list: the list ends at an empty item or at an
  // item with ":", ";" or "." (the result type and the DLL name). The braces of a structure
  // are items of their own, so the nothing before "{" and after "}" is no empty item.
  bool DllParameterTypesKnown(std::u16string_view text) {
    std::u16string_view source = text;
    char16_t previous = 0;
    while (!source.empty()) {
      char16_t delimiter = 0;
      std::u16string_view item = values::TrimBlanks(values::TokenSplitterWithDelimiter(
          source, u",){}", false, false, false, false, delimiter));
      bool besideBrace = delimiter == u'{' || previous == u'}';
      previous = delimiter;
      if (item.empty() && besideBrace) {
        continue;
      }
      if (item.empty() || item.find_first_of(u":;.") != std::u16string_view::npos) {
        return true;
      }
      if (!hooks_.IsDllType(item)) {
        return false;
      }
    }
    return true;
  }

  bool FinishPass() {
    if (!moduleName_.empty()) {
      hooks_.ReportCompileError(
          Bilingual(u"MODULE(CLASS) " + moduleName_ + u" に対しENDMODULE(ENDCLASS)の定義が無い",
                    u"ENDMODULE(ENDCLASS) is not defined: MODULE(CLASS)" + moduleName_),
          currentLineText_);
      return false;
    }
    if (inTextBlock_) {
      hooks_.ReportCompileError(
          Bilingual(u"ENDTEXTBLOCKの定義が無い", u"ENDTEXTBLOCK is not defined"), currentLineText_);
      return false;
    }
    return true;
  }

  CompiledScript& script_;
  CompileHooks& hooks_;

  int linesOfFile_ = 0;
  int lineOffset_ = 1;
  bool insertedFendSeen_ = false;

  bool inTextBlock_ = false;
  std::u16string textBlockText_;
  std::size_t textBlockDeclaration_ = 0;
  std::u16string moduleName_;
  bool inFunction_ = false;
  FunctionKind functionKind_ = FunctionKind::Procedure;
  std::u16string functionName_;
  bool resultSeen_ = false;
  std::u16string currentLineText_;
};

}  // namespace

bool Preprocess(const std::vector<std::u16string>& assembledSource, CompiledScript& script,
                CompileHooks& hooks) {
  return Preprocessor(script, hooks).Run(assembledSource);
}

}  // namespace vesk
