// The COM automation built-ins: CREATEOLEOBJ (an object by ProgID) and GETOLEITEM (the items
// of a collection into ALL_OLE_ITEM).
#pragma once

#include <functional>

#include "builtins/dispatch.h"
#include "com/com_session.h"

namespace vesk::com {

// The session must outlive the registry's use. `objectCreated` runs after every object
// CREATEOLEOBJ made (the engine's ComRestartFlag).
void RegisterComBuiltins(builtins::BuiltinRegistry& registry, ComSession& session,
                         std::function<void()> objectCreated);

}  // namespace vesk::com
