// Turns the assembled source into the compiled script the engine runs: the preprocessor
// first, then the block compiler, then the module constructor check.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/compiled_script.h"

namespace vesk {

// What the compiler needs from the engine while it compiles.
class CompileHooks {
 public:
  virtual ~CompileHooks() = default;

  // The few errors that are reported at once instead of becoming error lines. The text of
  // the statement being compiled stands in for the source line.
  virtual void ReportCompileError(std::u16string_view message,
                                  std::u16string_view currentLineText) = 0;

  // Declarations into the global scope, made while compiling; each gives an error text or
  // nothing. The compiler also records them in CompiledScript::declarations.
  virtual std::optional<std::u16string> DeclareVariable(std::u16string_view item, bool moduleLevel,
                                                        bool byDim) = 0;
  virtual std::optional<std::u16string> DeclareHashTable(std::u16string_view item,
                                                         bool byHashtbl) = 0;
  virtual std::optional<std::u16string> DeclareConstants(std::u16string_view text) = 0;
  virtual std::optional<std::u16string> DeclareTextBlock(std::u16string_view name) = 0;
  // The value of the text block declared last.
  virtual void SetTextBlockValue(std::u16string_view value) = 0;

  // Whether a DEF_DLL parameter type is one the DLL caller knows.
  virtual bool IsDllType(std::u16string_view type) = 0;
};

// Clears every table of the script and builds them anew from the assembled lines. Errors
// that belong to a line become error lines; the others go to hooks.ReportCompileError. An
// exception is a fault of the program, not of the script, and reaches the caller.
void Compile(const std::vector<std::u16string>& assembledSource, CompiledScript& script,
             CompileHooks& hooks);

}  // namespace vesk
