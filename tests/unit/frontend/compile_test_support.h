// Compile hooks for tests: they record what the compiler asks of the engine and answer
// with the errors a test sets up.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frontend/compiler.h"

namespace vesk::testing {

struct CompileReport {
  std::u16string message;
  std::u16string currentLineText;
};

class RecordingCompileHooks : public CompileHooks {
 public:
  void ReportCompileError(std::u16string_view message,
                          std::u16string_view currentLineText) override {
    reports.push_back({std::u16string(message), std::u16string(currentLineText)});
  }
  std::optional<std::u16string> DeclareVariable(std::u16string_view item, bool moduleLevel,
                                                bool byDim) override {
    calls.push_back(u"variable " + std::u16string(item) + (moduleLevel ? u" module" : u"") +
                    (byDim ? u" dim" : u""));
    return FailureOf(item);
  }
  std::optional<std::u16string> DeclareHashTable(std::u16string_view item,
                                                 bool byHashtbl) override {
    calls.push_back(u"hashtbl " + std::u16string(item) + (byHashtbl ? u" byHashtbl" : u""));
    return FailureOf(item);
  }
  std::optional<std::u16string> DeclareConstants(std::u16string_view text) override {
    calls.push_back(u"const " + std::u16string(text));
    return FailureOf(text);
  }
  std::optional<std::u16string> DeclareTextBlock(std::u16string_view name) override {
    calls.push_back(u"textblock " + std::u16string(name));
    return FailureOf(name);
  }
  void SetTextBlockValue(std::u16string_view value) override {
    calls.push_back(u"value " + std::u16string(value));
  }
  bool IsDllType(std::u16string_view type) override {
    return !unknownDllTypes.contains(std::u16string(type));
  }

  std::vector<CompileReport> reports;
  std::vector<std::u16string> calls;
  // Declared text -> the error text the declaration gives.
  std::map<std::u16string, std::u16string> failures;
  std::set<std::u16string> unknownDllTypes;

 private:
  std::optional<std::u16string> FailureOf(std::u16string_view text) const {
    auto found = failures.find(std::u16string(text));
    if (found == failures.end()) {
      return std::nullopt;
    }
    return found->second;
  }
};

// A main program made of the given lines, wrapped as the assembler wraps it.
inline std::vector<std::u16string> MainProgram(const std::vector<std::u16string>& body) {
  std::vector<std::u16string> lines{u"PROCEDURE __MAIN__()"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.emplace_back(u"FEND");
  return lines;
}

}  // namespace vesk::testing
