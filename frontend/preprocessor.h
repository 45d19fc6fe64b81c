// The first pass of Compile: cuts the assembled lines into statements, numbers them with
// their source lines and carries out at once what is declared rather than executed
// (text blocks, modules, function headers, global declarations, OPTION and DEF_DLL).
#pragma once

#include <string>
#include <vector>

#include "frontend/compiled_script.h"
#include "frontend/compiler.h"

namespace vesk {

// Fills programLines, lineMap, functions, modules, dlls, options and declarations of an
// empty script. Returns false when an error reported at once ends the compilation (an open
// MODULE or TEXTBLOCK at the end, or an exception).
bool Preprocess(const std::vector<std::u16string>& assembledSource, CompiledScript& script,
                CompileHooks& hooks);

}  // namespace vesk
