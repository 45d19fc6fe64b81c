// What a built-in sees of the engine during one call: the caller's frame, its variables,
// the error path, the clock and the waits.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "builtins/builtin_context.h"
#include "builtins/dispatch.h"
#include "engine/frame.h"
#include "engine/functions.h"
#include "language/expression_tree.h"

namespace vesk::engine {

class Interpreter;

class CallContext final : public builtins::BuiltinContext {
 public:
  // site: the call being made, whose parsed arguments are reused; may be null.
  // target: what the site resolved to, with the numeric forms of its arguments; may be null.
  CallContext(Interpreter& interpreter, Frame& frame, const values::CallSite* site,
              const ResolvedCall* target = nullptr)
      : interpreter_(interpreter), frame_(frame), site_(site), target_(target) {}

  Frame& CallerFrame() { return frame_; }

  // The call of the site's built-in by its quick form (the target has one), when each
  // argument comes out as a value of the kind its position takes. False, with nothing
  // reported, when one does not: the argument protocol then makes the call.
  bool CallQuick(builtins::BuiltinDispatcher& dispatcher, values::ScriptValue& result);
  Interpreter& Engine() { return interpreter_; }

  std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) override;
  bool EvaluateArgument(std::size_t index, std::u16string_view text,
                        values::ScriptValue& out) override;
  bool EvaluateInPlace(std::u16string_view expression, values::ValueRef& out) override;
  void ReportError(std::u16string_view message) override;
  bool Stopping() override;
  const values::ValueOptions& Options() override;
  std::optional<builtins::VariableShape> FindVariable(std::u16string_view name) override;
  std::optional<std::size_t> HashTableSize(std::u16string_view name) override;
  bool Assign(std::u16string_view target, values::ScriptValue value) override;
  void SetSystemArray(std::u16string_view name, std::vector<values::ScriptValue> elements) override;
  void MarkByteStringConcatenation() override;
  void SetTimeStamp(const platform::LocalTime& stamp) override;
  void SetImagePosition(std::int32_t x, std::int32_t y) override;
  std::optional<values::ScriptValue> RunScriptText(builtins::ScriptTextForm form,
                                                   std::u16string_view text) override;
  platform::Clock& Clock() override;
  void Wait(int milliseconds) override;
  void PumpMessages() override;
  bool Paused() override;
  void RunOnMainThread(const std::function<void()>& work) override;
  void WaitForUser(const std::function<void()>& modal) override;

 private:
  // The parsed tree of an argument of the site (and its numeric form, if any), else the
  // tree of the text.
  const values::ExpressionTree& TreeOf(std::u16string_view expression, const FastExpression*& fast);
  // The site's argument whose text (as the dispatcher cut it) is `text`; arguments of the same
  // text are parsed alike, whichever of them is found.
  std::optional<std::size_t> SiteArgumentOf(std::u16string_view text) const;
  // The variable of the site's argument that is the plain name `name`, written just so (a
  // text such as "(a)" is no name); null otherwise.
  const values::NameNode* PlainArgumentNamed(std::u16string_view name) const;
  // Reads a plain name as the evaluator reads a name alone; false when it reported an error.
  bool ReadName(const values::NameNode& name, values::ValueRef& out);
  // The same without finishing the value (a text's escapes, a real's rounding).
  bool ReadNameAsItIs(const values::NameNode& name, values::ValueRef& out);

  Interpreter& interpreter_;
  Frame& frame_;
  const values::CallSite* site_;
  const ResolvedCall* target_;
  std::size_t nextArgument_ = 0;
};

}  // namespace vesk::engine
