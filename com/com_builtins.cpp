// CREATEOLEOBJ and GETOLEITEM.
#include "com/com_builtins.h"

#include <utility>
#include <vector>

namespace vesk::com {
namespace {

using values::ScriptValue;

// A built-in's caller as the COM session sees it.
class BuiltinSide final : public ScriptSide {
 public:
  explicit BuiltinSide(builtins::BuiltinContext& context) : context_(context) {}
  std::optional<ScriptValue> Evaluate(std::u16string_view expression) override {
    return context_.Evaluate(expression);
  }
  bool Assign(std::u16string_view target, ScriptValue value) override {
    return context_.Assign(target, std::move(value));
  }
  bool NamesModule(std::u16string_view) override { return false; }
  const ScriptValue& WithTarget() override { return empty_; }
  void ReportError(std::u16string_view message) override { context_.ReportError(message); }
  bool Stopping() override { return context_.Stopping(); }
  void WaitWithMessages(int milliseconds) override { context_.Wait(milliseconds); }

 private:
  builtins::BuiltinContext& context_;
  ScriptValue empty_;
};

}  // namespace

void RegisterComBuiltins(builtins::BuiltinRegistry& registry, ComSession& session,
                         std::function<void()> objectCreated) {
  registry.RegisterBuiltin(u"CREATEOLEOBJ", [&session, objectCreated](builtins::BuiltinCall& call) {
    BuiltinSide side(call.context);
    const std::u16string_view progId = call.args.Text(1);
    ScriptValue object;
    const platform::AutomationStatus status = session.Create(progId, object);
    if (!status.ok) {
      call.result = NoValueMarker();
      session.Fail(side, status.message + u": " + std::u16string(progId));
      return;
    }
    call.result = std::move(object);
    objectCreated();
  });
  registry.RegisterBuiltin(u"GETOLEITEM", [&session](builtins::BuiltinCall& call) {
    BuiltinSide side(call.context);
    std::vector<ScriptValue> items;
    std::optional<ScriptValue> collection = call.context.Evaluate(call.args.Text(1));
    if (collection)
      session.Enumerate(side, *collection, items);
    const double count = static_cast<double>(items.size());
    call.context.SetSystemArray(u"ALL_OLE_ITEM", std::move(items));
    call.result = ScriptValue::Real(count);
  });
}

}  // namespace vesk::com
