// A built-in's caller as the COM session sees it: evaluation, assignment, reports and waits
// go to the built-in's context; there is no WITH target and no module head.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "builtins/builtin_context.h"
#include "com/com_session.h"

namespace vesk::com {

class BuiltinSide final : public ScriptSide {
 public:
  explicit BuiltinSide(builtins::BuiltinContext& context) : context_(context) {}
  std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) override {
    return context_.Evaluate(expression);
  }
  bool Assign(std::u16string_view target, values::ScriptValue value) override {
    return context_.Assign(target, std::move(value));
  }
  bool NamesModule(std::u16string_view) override { return false; }
  const values::ScriptValue& WithTarget() override { return empty_; }
  void ReportError(std::u16string_view message) override { context_.ReportError(message); }
  bool Stopping() override { return context_.Stopping(); }
  void WaitWithMessages(int milliseconds) override { context_.Wait(milliseconds); }

 private:
  builtins::BuiltinContext& context_;
  values::ScriptValue empty_;
};

}  // namespace vesk::com
