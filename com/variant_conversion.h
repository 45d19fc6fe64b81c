// Script values to automation variants and back: the argument table of member calls, the
// plain form of property writes, and results with their boolean rule.
#pragma once

#include "platform/automation.h"
#include "values/script_value.h"

namespace vesk::com {

// An argument of a call or of an indexed write: TRUE and FALSE (small integers 1 and 0) as
// automation booleans, other small integers as 16-bit integers, whole reals as 32-bit
// integers, other reals as doubles, the text "__EMPTYPARAM__" as an omitted argument, texts
// (byte strings too) as texts; other values as they are.
platform::Variant ToArgument(const values::ScriptValue& value);

// The value of a plain property write: as the value is, a byte string as its text and an
// automation boolean as an integer.
platform::Variant ToPlainVariant(const values::ScriptValue& value);

// A value as the script holds it; arrays element by element, objects as object values.
values::ScriptValue FromVariant(const platform::Variant& variant);

// A final result: an automation boolean reads as the small integer -1 or 0.
values::ScriptValue FinalResult(values::ScriptValue value);

}  // namespace vesk::com
