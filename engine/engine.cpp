#include "engine/engine.h"

#include "frontend/check_pass.h"
#include "frontend/compiler.h"
#include "frontend/language.h"
#include "values/script_value.h"
#include "values/text_routines.h"

namespace vesk {
namespace {

// The compiler reports through the engine's error path. Until the variable store exists,
// compile-time declarations are only recorded in the compiled script, and every DLL type
// is taken as known.
class EngineCompileHooks : public CompileHooks {
public:
  explicit EngineCompileHooks(Engine& engine) : engine_(engine) {}
  void ReportCompileError(std::u16string_view message,
                          std::u16string_view currentLineText) override {
    engine_.ReportCompileError(message, currentLineText);
  }
  std::optional<std::u16string> DeclareVariable(std::u16string_view, bool, bool) override {
    return std::nullopt;
  }
  std::optional<std::u16string> DeclareHashTable(std::u16string_view, bool) override {
    return std::nullopt;
  }
  std::optional<std::u16string> DeclareConstants(std::u16string_view) override {
    return std::nullopt;
  }
  std::optional<std::u16string> DeclareTextBlock(std::u16string_view) override {
    return std::nullopt;
  }
  void SetTextBlockValue(std::u16string_view) override {}
  bool IsDllType(std::u16string_view) override { return true; }

private:
  Engine& engine_;
};

// The check pass reports through the engine's error path. Until the expression evaluator
// exists, every expression counts as a well-formed number and calls, declarations and COM
// members are not checked.
class EngineCheckHooks : public CheckHooks {
public:
  explicit EngineCheckHooks(Engine& engine) : engine_(engine) {}
  void ReportCheckError(std::u16string_view message, FrameLines where) override {
    engine_.ReportError(where, message, false);
  }
  bool Stopped() const override { return engine_.AbortFlag(); }
  CheckedValue EvaluateCheck(std::u16string_view, CheckFrame&) override { return {}; }
  void CheckDeclaration(std::u16string_view, CheckFrame&) override {}
  void CheckCall(std::u16string_view, CheckFrame&, bool, bool) override {}
  void CheckComCall(std::u16string_view, CheckFrame&) override {}
  void CheckComAssign(std::u16string_view, std::u16string_view, CheckFrame&) override {}
  void CheckAssignment(std::u16string_view variable, CheckFrame& frame) override {
    frame.locals.emplace_back(variable);
  }

private:
  Engine& engine_;
};

std::u16string FirstWord(std::u16string_view line) {
  return std::u16string(line.substr(0, line.find(u' ')));
}

std::u16string_view RestAfterFirstWord(std::u16string_view line) {
  std::size_t blank = line.find(u' ');
  if (blank == std::u16string_view::npos) {
    return {};
  }
  line.remove_prefix(blank + 1);
  while (!line.empty() && line.front() == u' ') {
    line.remove_prefix(1);
  }
  return line;
}

}  // namespace

Engine::Engine(platform::Host& host, ui::Log& log) : host_(host), log_(log) {}

void Engine::Compile(const std::vector<std::u16string>& assembledSource) {
  stopRequest_.store(false);
  abortFlag_ = false;
  endedByExitExit_ = false;
  exitCode_ = 0;
  EngineCompileHooks hooks(*this);
  vesk::Compile(assembledSource, script_, hooks);
}

void Engine::ReportCompileError(std::u16string_view message, std::u16string_view currentLineText) {
  currentLineText_ = currentLineText;
  ReportError(std::nullopt, message, false);
}

void Engine::CheckScript() {
  EngineCheckHooks hooks(*this);
  vesk::CheckScript(script_, hooks);
}

void Engine::RunScript(const std::vector<std::u16string>&) {
  log_.StartRun(script_.options.logFile, script_.options.logPath, script_.options.logLines,
                false);
  std::optional<FunctionEntry> main = script_.functions.Find(kMainProcedureName);
  if (main) {
    RunBody(main->headerLine);
  }
  log_.FlushLogFile();
}

void Engine::EndOfRun() {
  log_.FlushLogFile();
  script_.programLines.clear();
  script_.lineMap.Clear();
}

void Engine::ClearExitExitStop() {
  endedByExitExit_ = false;
  stopRequest_.store(false);
}

void Engine::RunBody(int headerLine) {
  const auto& lines = script_.programLines;
  for (std::size_t line = static_cast<std::size_t>(headerLine) + 1;
       line < lines.size() && lines[line] != kEndOfBody; ++line) {
    if (stopRequest_.load() || abortFlag_) {
      return;
    }
    FrameLines where{headerLine, static_cast<int>(line) - headerLine - 1};
    if (!RunStatement(lines[line], where)) {
      return;
    }
  }
}

// The statements of the first runnable form: PRINT of one literal and EXITEXIT.
bool Engine::RunStatement(const std::u16string& line, FrameLines where) {
  if (line.empty()) {
    return true;
  }
  std::u16string word = FirstWord(line);
  std::u16string_view rest = RestAfterFirstWord(line);
  const values::ValueOptions& options = script_.options.valueOptions;
  if (word == u"PRINT") {
    std::u16string text;
    if (rest.size() >= 2 && rest.front() == u'"' && rest.back() == u'"') {
      text = values::ExpandEscapes(rest.substr(1, rest.size() - 2), options.specialChar);
    } else if (!rest.empty() && values::IsNumericText(rest, false, false)) {
      values::ScriptValue number = values::FinishExpressionValue(
          values::ScriptValue::Real(values::TextToNumber(rest)), options);
      text = values::ToText(number).value_or(u"");
    } else if (!rest.empty()) {
      ReportError(where, u"SyntaxError-25: " + std::u16string(rest), true);
      return false;
    }
    log_.AddLogLine(text);
    return true;
  }
  if (word == u"EXITEXIT") {
    if (!rest.empty()) {
      if (!values::IsNumericText(rest, false, false)) {
        ReportError(where, u"SyntaxError-25: " + std::u16string(rest), true);
        return false;
      }
      exitCode_ = static_cast<int>(values::TextToNumber(rest));
    }
    endedByExitExit_ = true;
    stopRequest_.store(true);
    return false;
  }
  ReportError(where, u"SyntaxError-25: " + line, true);
  return false;
}

void Engine::ReportError(std::optional<FrameLines> frame, std::u16string_view message, bool,
                         bool force) {
  if ((abortFlag_ && !force) || stopRequest_.load()) {
    return;
  }
  ErrorPlace place{frame, currentLineText_, embeddedScript_};
  std::u16string composed = ComposeScriptErrorText(message, script_, place);
  log_.AppendLogFile(composed);
  log_.FlushLogFile();
  host_.dialogs.ShowMessage(ScriptErrorDisplayText(composed), u"VESK");
  abortFlag_ = true;
}

}  // namespace vesk
