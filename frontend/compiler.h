// Turns the assembled source into the compiled script the engine runs.
#pragma once

#include <string>
#include <vector>

#include "frontend/compiled_script.h"

namespace vesk {

// Clears every table of the script and builds them anew from the assembled lines.
void Compile(const std::vector<std::u16string>& assembledSource, CompiledScript& script);

}  // namespace vesk
