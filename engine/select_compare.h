// How SELECT compares its selector with its CASE values.
#pragma once

#include <optional>

#include "values/script_value.h"

namespace vesk::engine {

// A selector or CASE value as SELECT compares them: texts in upper case unless SAMESTR, a
// null object as a sentinel text that matches CASE NOTHING.
values::ScriptValue SelectForm(values::ScriptValue value, bool sameStr);

// The plain variant equality that SELECT uses: nullopt when the values cannot be compared
// (a text that is no number against a number, objects, arrays).
std::optional<bool> VariantEqual(const values::ScriptValue& a, const values::ScriptValue& b);

}  // namespace vesk::engine
