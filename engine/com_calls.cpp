// COM member reads, calls and writes of running lines, handed to the COM session with the
// frame that runs them.
#include <algorithm>

#include "com/com_session.h"
#include "engine/interpreter.h"
#include "language/variables.h"
#include "values/text_routines.h"

namespace vesk::engine {

namespace {

// A declared array (last index varying fastest) as an array value (first index fastest).
values::ScriptValue DeclaredArrayValue(const values::Variable& variable) {
  const std::vector<std::int32_t>& uppers = variable.Bounds();
  std::vector<values::ArrayBounds> dimensions;
  for (const std::int32_t upper : uppers) {
    dimensions.push_back(values::ArrayBounds{0, upper});
  }
  values::ScriptArray array(std::move(dimensions));
  std::vector<std::int32_t> index(uppers.size(), 0);
  for (values::ScriptValue& element : array.Elements()) {
    std::size_t offset = 0;
    for (std::size_t k = 0; k < uppers.size(); ++k) {
      offset = offset * (static_cast<std::size_t>(std::max(uppers[k], -1)) + 1) +
               static_cast<std::size_t>(index[k]);
    }
    if (offset < variable.Size()) {
      element = variable.At(offset);
    }
    for (std::size_t k = 0; k < uppers.size() && ++index[k] > uppers[k]; ++k) {
      index[k] = 0;
    }
  }
  return values::ScriptValue::Array(std::move(array));
}

}  // namespace

// A frame as the COM session sees it.
class ComFrameSide final : public com::ScriptSide {
 public:
  ComFrameSide(Interpreter& interpreter, Frame& frame) : interpreter_(interpreter), frame_(frame) {}

  std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) override {
    expression = values::TrimBlanks(expression);
    // A declared array named as an argument goes as a whole, as arrays go to functions.
    if (values::IsPlainIdentifier(expression)) {
      if (const values::Variable* variable =
              interpreter_.store_.FindVariable(*frame_.vars, expression);
          variable != nullptr && variable->IsArray()) {
        return DeclaredArrayValue(*variable);
      }
    }
    return interpreter_.EvaluateValue(frame_, interpreter_.Tree(expression));
  }
  bool Assign(std::u16string_view target, values::ScriptValue value) override {
    return interpreter_.evaluator_.Assign(values::TrimBlanks(target), std::move(value),
                                          *frame_.vars);
  }
  bool NamesModule(std::u16string_view component) override {
    if (component == u"THIS" || component == u"GLOBAL") {
      return !frame_.vars->moduleName.empty() || component == u"GLOBAL";
    }
    return interpreter_.store_.IsModuleName(component);
  }
  const values::ScriptValue& WithTarget() override { return frame_.vars->withTarget; }
  void ReportError(std::u16string_view message) override {
    interpreter_.Report(frame_, message, true);
  }
  bool Stopping() override { return interpreter_.Stopping(); }
  void OutsideScript(const std::function<void()>& call) override {
    EngineUnlocked unlocked(interpreter_.shared_->lock, interpreter_.Thread().abandoned);
    call();
  }
  void WaitWithMessages(int milliseconds) override { interpreter_.Wait(milliseconds); }

 private:
  Interpreter& interpreter_;
  Frame& frame_;
};

values::ScriptValue Interpreter::ComGetValue(Frame& frame, std::u16string_view chain) {
  ComFrameSide side(*this, frame);
  return com_.GetValue(side, chain);
}

values::ScriptValue Interpreter::ComCall(Frame& frame, std::u16string_view text) {
  ComFrameSide side(*this, frame);
  return com_.Call(side, text);
}

void Interpreter::ComAssign(Frame& frame, std::u16string_view target,
                            const values::ScriptValue& value) {
  ComFrameSide side(*this, frame);
  com_.Assign(side, target, value);
}

}  // namespace vesk::engine
