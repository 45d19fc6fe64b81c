#include "engine/engine.h"

#include <utility>

#include "engine/interpreter.h"

namespace vesk {
namespace {

class EngineIncludePathEvaluator final : public IncludePathEvaluator {
 public:
  EngineIncludePathEvaluator(engine::Interpreter& interpreter, ShellErrorSink& errors)
      : interpreter_(interpreter), errors_(errors) {}

  std::optional<std::u16string> EvaluateToText(std::u16string_view expression) override {
    std::u16string error;
    std::optional<std::u16string> text = interpreter_.EvaluateToText(expression, error);
    if (!text) {
      errors_.ReportShellError(error);
    }
    return text;
  }

 private:
  engine::Interpreter& interpreter_;
  ShellErrorSink& errors_;
};

}  // namespace

Engine::Engine(platform::Host& host, ui::Log& log)
    : interpreter_(std::make_unique<engine::Interpreter>(host, log)) {}

Engine::~Engine() = default;

void Engine::Compile(const std::vector<std::u16string>& assembledSource) {
  interpreter_->Compile(assembledSource);
}

void Engine::CheckScript() {
  interpreter_->CheckScript();
}

void Engine::RunScript(const std::vector<std::u16string>& parameters) {
  interpreter_->RunScript(parameters);
}

void Engine::EndOfRun() {
  interpreter_->EndOfRun();
}

void Engine::ReportError(std::optional<FrameLines> frame, std::u16string_view message, bool,
                         bool force) {
  interpreter_->ReportError(frame, message, force);
}

void Engine::ReportCompileError(std::u16string_view message, std::u16string_view currentLineText) {
  interpreter_->ReportCompileError(message, currentLineText);
}

std::unique_ptr<IncludePathEvaluator> Engine::MakeIncludePathEvaluator(ShellErrorSink& errors) {
  return std::make_unique<EngineIncludePathEvaluator>(*interpreter_, errors);
}

builtins::BuiltinRegistry& Engine::Builtins() {
  return interpreter_->Builtins();
}

builtins::FileTable& Engine::Files() {
  return interpreter_->Files();
}

const CompiledScript& Engine::Script() const {
  return interpreter_->Script();
}

void Engine::CollectErrors(ScriptErrorCollector collector) {
  interpreter_->CollectErrors(std::move(collector));
}

bool Engine::InternalError() const {
  return interpreter_->InternalError();
}

bool Engine::AbortFlag() const {
  return interpreter_->AbortFlag();
}

bool Engine::StopRequested() const {
  return interpreter_->StopRequested();
}

void Engine::RequestStop() {
  interpreter_->RequestStop();
}

void Engine::StopHotKeyPressed() {
  interpreter_->StopHotKeyPressed();
}

void Engine::SetThreadStatementHook(std::function<void()> hook) {
  interpreter_->SetThreadStatementHook(std::move(hook));
}

void Engine::SetThreadEndHook(std::function<void(int slot)> hook) {
  interpreter_->SetThreadEndHook(std::move(hook));
}

int Engine::CurrentScriptThreadSlot() const {
  return interpreter_->CurrentThreadSlot();
}

void Engine::SetPaused(bool paused) {
  interpreter_->SetPaused(paused);
}

bool Engine::EndedByExitExit() const {
  return interpreter_->EndedByExitExit();
}

void Engine::ClearExitExitStop() {
  interpreter_->ClearExitExitStop();
}

int Engine::ExitCode() const {
  return interpreter_->ExitCode();
}

void Engine::SetEmbeddedScript(bool embedded) {
  interpreter_->SetEmbeddedScript(embedded);
}

void Engine::SetScriptFromCommandLine(bool fromCommandLine) {
  interpreter_->SetScriptFromCommandLine(fromCommandLine);
}

com::ComSession& Engine::Com() {
  return interpreter_->Com();
}

void Engine::SetAutomation(platform::Automation& automation) {
  interpreter_->Com().SetAutomation(&automation);
}

void Engine::SetComRestartFlag() {
  interpreter_->SetComRestartFlag();
}

void Engine::ClearComRestartFlag() {
  interpreter_->ClearComRestartFlag();
}

bool Engine::ComRestartFlag() const {
  return interpreter_->ComRestartFlag();
}

void Engine::PostRestart(int parameter) {
  interpreter_->PostRestart(parameter);
}

void Engine::SetNativeStackBudget(std::size_t bytes) {
  interpreter_->SetNativeStackBudget(bytes);
}

void Engine::SetDllLibraries(platform::DllLibraries* libraries) {
  interpreter_->SetDllLibraries(libraries);
}

}  // namespace vesk
