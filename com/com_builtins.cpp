// CREATEOLEOBJ and GETOLEITEM.
#include "com/com_builtins.h"

#include <utility>
#include <vector>

#include "com/builtin_side.h"

namespace vesk::com {

using values::ScriptValue;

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
