// The OPTION statement: switches and settings of the script, applied while compiling.
#pragma once

#include <string_view>

#include "frontend/compiled_script.h"

namespace vesk {

// Applies the comma-separated items after OPTION. Returns false at the first wrong item;
// the items after it are not read.
bool ApplyOptionLine(std::u16string_view items, ScriptOptions& options);

}  // namespace vesk
