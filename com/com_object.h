// The script's handle on an automation object: what an object value (VARTYPE 9) holds.
#pragma once

#include <memory>
#include <utility>

#include "platform/automation.h"
#include "values/script_value.h"

namespace vesk::com {

class ComObject final : public values::ScriptObject {
 public:
  explicit ComObject(std::shared_ptr<platform::AutomationObject> object)
      : object_(std::move(object)) {}
  platform::AutomationObject& Object() const { return *object_; }
  const std::shared_ptr<platform::AutomationObject>& Shared() const { return object_; }

 private:
  std::shared_ptr<platform::AutomationObject> object_;
};

// An object value for the automation object; NOTHING for none.
inline values::ScriptValue ObjectValue(std::shared_ptr<platform::AutomationObject> object) {
  if (!object)
    return values::ScriptValue::Nothing();
  return values::ScriptValue::Object(std::make_shared<ComObject>(std::move(object)));
}

// The automation object an object value holds; null for NOTHING and for other values.
inline platform::AutomationObject* AutomationObjectOf(const values::ScriptValue& value) {
  if (!value.IsObject() || value.ObjectRef() == nullptr)
    return nullptr;
  const auto* object = dynamic_cast<const ComObject*>(value.ObjectRef().get());
  return object != nullptr ? &object->Object() : nullptr;
}

}  // namespace vesk::com
