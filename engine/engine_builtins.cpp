// The built-ins that belong to the engine: the log window's show flag (LOGPRINT) and the
// arrays of the frames (RESIZE, SETCLEAR).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/call_context.h"
#include "engine/interpreter.h"

namespace vesk::engine {

namespace {

Interpreter& EngineOf(builtins::BuiltinCall& call) {
  return static_cast<CallContext&>(call.context).Engine();
}

values::EvalFrame& VarsOf(builtins::BuiltinCall& call) {
  return *static_cast<CallContext&>(call.context).CallerFrame().vars;
}

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void Interpreter::RegisterEngineBuiltins() {
  registry_.RegisterBuiltin(u"LOGPRINT", [](builtins::BuiltinCall& call) {
    EngineOf(call).log_.SetShowFlag(call.args.Integer(1) != 0);
  });
  registry_.RegisterBuiltin(u"RESIZE", [](builtins::BuiltinCall& call) {
    values::VariableStore& store = EngineOf(call).store_;
    const std::optional<std::int32_t> upper =
        call.args.count >= 2
            ? store.Resize(VarsOf(call), call.args.Text(1), ClampToInt32(call.args.Integer(2)))
            : store.UpperBound(VarsOf(call), call.args.Text(1));
    if (upper) {
      call.result = values::ScriptValue::Integer(*upper);
    }
  });
  registry_.RegisterBuiltin(u"SETCLEAR", [](builtins::BuiltinCall& call) {
    EngineOf(call).store_.SetClear(VarsOf(call), call.args.Text(1), call.args.Value(2));
  });
}

}  // namespace vesk::engine
