#include "frontend/compiler.h"

#include <algorithm>
#include <exception>

#include "frontend/block_compiler.h"
#include "frontend/preprocessor.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

// The constructor of module M is the procedure M.M; it is called without arguments.
void CheckConstructors(const CompiledScript& script, CompileHooks& hooks) {
  for (std::size_t m = 0; m < script.modules.Size(); ++m) {
    const std::u16string& module = script.modules.NameAt(m);
    std::optional<FunctionEntry> constructor = script.functions.Find(module + u"." + module);
    if (!constructor) {
      continue;
    }
    const std::u16string& header = script.programLines[constructor->headerLine];
    std::size_t open = header.find(u'(');
    std::size_t close = header.rfind(u')');
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) {
      continue;
    }
    if (!values::TrimBlanks(std::u16string_view(header).substr(open + 1, close - open - 1))
             .empty()) {
      hooks.ReportCompileError(Bilingual(u"コンストラクタ関数に引数は付けられません",
                                         u"Argument is not put on the constructor function"),
                               header);
      return;
    }
  }
}

}  // namespace

void Compile(const std::vector<std::u16string>& assembledSource, CompiledScript& script,
             CompileHooks& hooks) {
  script.Clear();
  if (!Preprocess(assembledSource, script, hooks)) {
    return;
  }
  CompileBlocks(script.programLines);
  bool anyErrorLine = std::ranges::any_of(script.programLines, [](const std::u16string& line) {
    return line.find(kErrorLineMarker) != std::u16string::npos;
  });
  if (!anyErrorLine) {
    CheckConstructors(script, hooks);
  }
}

}  // namespace vesk
