// COM member reads, calls and writes of running lines, handed to the COM session with the
// frame that runs them.
#include "com/com_session.h"
#include "engine/interpreter.h"
#include "values/text_routines.h"

namespace vesk::engine {

// A frame as the COM session sees it.
class ComFrameSide final : public com::ScriptSide {
 public:
  ComFrameSide(Interpreter& interpreter, Frame& frame) : interpreter_(interpreter), frame_(frame) {}

  std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) override {
    return interpreter_.EvaluateValue(frame_, interpreter_.Tree(values::TrimBlanks(expression)));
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
