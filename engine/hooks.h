// What the compiler and the check pass ask of the engine: declarations into the variable
// store while compiling, and expressions, declarations and calls checked before a run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/builtin_context.h"
#include "frontend/check_pass.h"
#include "frontend/compiler.h"
#include "language/expression_tree.h"

namespace vesk::engine {

class Interpreter;
struct Frame;

class EngineCompileHooks final : public CompileHooks {
 public:
  explicit EngineCompileHooks(Interpreter& interpreter) : interpreter_(interpreter) {}
  void ReportCompileError(std::u16string_view message,
                          std::u16string_view currentLineText) override;
  std::optional<std::u16string> DeclareVariable(std::u16string_view item, bool moduleLevel,
                                                bool byDim) override;
  std::optional<std::u16string> DeclareHashTable(std::u16string_view item, bool byHashtbl) override;
  std::optional<std::u16string> DeclareConstants(std::u16string_view text) override;
  std::optional<std::u16string> DeclareTextBlock(std::u16string_view name) override;
  void SetTextBlockValue(std::u16string_view value) override;
  bool IsDllType(std::u16string_view type) override;

 private:
  Interpreter& interpreter_;
  std::u16string textBlock_;
};

class EngineCheckHooks final : public CheckHooks {
 public:
  explicit EngineCheckHooks(Interpreter& interpreter) : interpreter_(interpreter) {}
  void ReportCheckError(std::u16string_view message, FrameLines where) override;
  bool Stopped() const override;
  bool ResumeAfterError() override;
  CheckedValue EvaluateCheck(std::u16string_view expression, CheckFrame& frame) override;
  void CheckDeclaration(std::u16string_view statement, CheckFrame& frame) override;
  void CheckCall(std::u16string_view text, CheckFrame& frame, bool threadFlag,
                 bool fileFlag) override;
  void CheckComCall(std::u16string_view text, CheckFrame& frame) override;
  void CheckComAssign(std::u16string_view member, std::u16string_view value,
                      CheckFrame& frame) override;
  void CheckAssignment(std::u16string_view variable, CheckFrame& frame) override;

 private:
  Interpreter& interpreter_;
};

// The check of a built-in call's arguments.
class CheckCallContext final : public builtins::BuiltinCheckContext {
 public:
  // site: the call being checked, whose parsed arguments are reused; may be null.
  CheckCallContext(Interpreter& interpreter, Frame& frame, const values::CallSite* site)
      : interpreter_(interpreter), frame_(frame), site_(site) {}
  void CheckExpression(std::u16string_view expression) override;
  void CheckVariableName(std::u16string_view name) override;
  bool IsConstant(std::u16string_view name) override;
  void ReportError(std::u16string_view message) override;
  bool Stopped() override;

 private:
  Interpreter& interpreter_;
  Frame& frame_;
  const values::CallSite* site_;
  std::size_t nextArgument_ = 0;
};

}  // namespace vesk::engine
