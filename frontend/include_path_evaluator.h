// Expressions met while assembling (the path of "CALL" with a string expression, the first
// argument of CREATEFORM) are evaluated to text through this hook.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/shell_error_sink.h"

namespace vesk {

class IncludePathEvaluator {
 public:
  virtual ~IncludePathEvaluator() = default;
  // The expression's value as text, evaluated in a fresh frame. nullopt when it cannot be
  // evaluated; the evaluator has then reported the error itself.
  virtual std::optional<std::u16string> EvaluateToText(std::u16string_view expression) = 0;
};

// Evaluates what needs no engine: one string literal, or string literals joined by "+".
// Anything else is reported as not evaluable.
class LiteralPathEvaluator : public IncludePathEvaluator {
 public:
  explicit LiteralPathEvaluator(ShellErrorSink& errors) : errors_(errors) {}
  std::optional<std::u16string> EvaluateToText(std::u16string_view expression) override;

 private:
  ShellErrorSink& errors_;
};

// The literal joining of LiteralPathEvaluator without any report.
std::optional<std::u16string> JoinStringLiterals(std::u16string_view expression);

}  // namespace vesk
