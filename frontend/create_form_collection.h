// Build preparation: the local HTML files named by CREATEFORM calls are gathered into one
// file that the builder stores in the executable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/include_path_evaluator.h"
#include "frontend/shell_error_sink.h"
#include "platform/host.h"

namespace vesk {

inline constexpr std::u16string_view kBuildFormsFile = u"$VSK_TEMP$.HTM";

// Each CREATEFORM call of the assembled source that names a local file is rewritten to name
// only the file, and each such file is collected once into outputFolder + "$VSK_TEMP$.HTM":
// "//" and its name, "//" and its encoding code, its lines, "//CREATEFORM_END". True when
// all went well; false after an error was reported.
bool CollectCreateForms(platform::Host& host, std::vector<std::u16string>& lines,
                        std::u16string_view outputFolder, IncludePathEvaluator& evaluator,
                        ShellErrorSink& errors);

}  // namespace vesk
