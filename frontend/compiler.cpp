#include "frontend/compiler.h"

#include <string_view>

namespace vesk {
namespace {

// "PROCEDURE NAME(...)" or "FUNCTION NAME(...)": the kind and the name.
bool ParseHeader(std::u16string_view line, FunctionKind& kind, std::u16string& name) {
  std::u16string_view rest;
  if (line.starts_with(u"PROCEDURE ")) {
    kind = FunctionKind::Procedure;
    rest = line.substr(10);
  } else if (line.starts_with(u"FUNCTION ")) {
    kind = FunctionKind::Function;
    rest = line.substr(9);
  } else {
    return false;
  }
  name = std::u16string(rest.substr(0, rest.find(u'(')));
  while (!name.empty() && name.back() == u' ') {
    name.pop_back();
  }
  return !name.empty();
}

}  // namespace

void Compile(const std::vector<std::u16string>& assembledSource, CompiledScript& script) {
  script.Clear();
  // The wrapper header is line 0 of its file; the file's own lines count from 1.
  int sourceLine = 0;
  for (const std::u16string& line : assembledSource) {
    std::size_t index = script.programLines.size();
    FunctionKind kind;
    std::u16string name;
    if (ParseHeader(line, kind, name)) {
      script.functions.Add(name, FunctionEntry{kind, static_cast<int>(index)});
      if (name.ends_with(u".VSK")) {
        sourceLine = 0;  // the wrapper of an included file
      }
    }
    script.lineMap.Add(sourceLine++, line);
    script.programLines.push_back(line);
  }
}

}  // namespace vesk
