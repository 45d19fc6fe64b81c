#include "frontend/check_pass.h"

#include "frontend/language.h"

namespace vesk {

void CheckScript(const CompiledScript& script, CheckHooks& hooks) {
  const auto& lines = script.programLines;
  for (std::size_t f = 0; f < script.functions.Size() && !hooks.Stopped(); ++f) {
    const FunctionEntry& entry = script.functions.EntryAt(f);
    FrameLines where{entry.headerLine, 0};
    bool closed = false;
    for (std::size_t line = static_cast<std::size_t>(entry.headerLine) + 1; line < lines.size();
         ++line) {
      if (lines[line] == kEndOfBody) {
        closed = true;
        break;
      }
      where.bodyLine = static_cast<int>(line) - entry.headerLine - 1;
      if (script.IsErrorLine(line)) {
        hooks.ReportCheckError(std::u16string_view(lines[line]).substr(kErrorLineMarker.size()),
                               where);
        return;
      }
    }
    if (!closed) {
      const std::u16string& name = script.functions.NameAt(f);
      hooks.ReportCheckError(Bilingual(u"関数: " + name + u" の FEND 文がありません",
                                       u"FEND There is no sentence: " + name),
                             where);
      return;
    }
  }
}

}  // namespace vesk
