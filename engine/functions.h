// User functions as the executor calls them, and what a call site resolved to.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fast_expression.h"
#include "engine/numeric_function.h"
#include "frontend/compiled_script.h"
#include "language/expression_tree.h"

namespace vesk::builtins {
struct QuickForm;
}  // namespace vesk::builtins

namespace vesk::engine {

// A FUNCTION or PROCEDURE, read from its header line on its first call.
struct FunctionInfo {
  struct Parameter {
    std::u16string name;  // without "VAR ", the default and the brackets
    bool byReference = false;
    bool array = false;  // declared with "[": receives an array or hash table by name
    const values::ExpressionTree* defaultValue = nullptr;
  };

  std::u16string name;  // as in the function table ("M.F" in module M)
  FunctionKind kind = FunctionKind::Procedure;
  int headerLine = 0;
  int bodyCount = 0;  // lines up to the first FEND
  std::vector<Parameter> parameters;
  // The frame holds RESULT (for a FUNCTION) and the parameters, in this order, and nothing
  // else on entry: no defaults (which see only the parameters before them), no arrays, no
  // name twice. Such a frame can be reused as it is for the next call.
  bool fixedLayout = false;
  std::size_t entryCount = 0;
  bool anyByReference = false;  // a VAR parameter: the call writes back
  // With a fixed layout: the stamp that every frame holding just the entry variables shares,
  // for frames of the function's own module (upper case; empty outside modules).
  std::uint64_t layoutStamp = 0;
  std::u16string layoutModule;
  // A call with this many arguments can hand them over as numbers, straight into the slots
  // of a frame with the fixed layout.
  bool TakesNumbers(std::size_t argumentCount) const {
    return fixedLayout && !anyByReference && argumentCount == parameters.size();
  }
  // The body compiled for calls with numbers (numeric_function.h), when it can be, and the
  // calls left that may try to compile it (filled under the engine lock).
  mutable std::unique_ptr<NumericFunction> numeric;
  mutable int numericTries = 8;
};

// The resolution of one call site for callers in one module. A site keeps a short chain of
// them, one per module it was called from (expression texts are shared by all functions).
struct ResolvedCall : values::CallTarget {
  enum class Kind { kUser, kBuiltin, kCom, kDll, kMissing };

  std::u16string callerModule;
  Kind kind = Kind::kMissing;
  const FunctionInfo* function = nullptr;
  std::u16string calleeModule;
  int builtin = -1;
  std::u16string dllName;
  // A built-in's argument texts, cut as the dispatcher cuts them (views into the site's text).
  std::vector<std::u16string_view> builtinArguments;
  // They are the site's arguments one for one: argument i is evaluated from the site's tree i
  // (and its numeric form) without looking the text up.
  bool builtinArgumentsAreSites = false;
  // The numeric forms of the site's arguments (null where an argument has none).
  std::vector<std::unique_ptr<FastExpression>> fastArguments;
  // Built-in arguments whose numeric form gave no number the last times in a row (a name
  // holding a text, say); from kMissesBeforeGivingUp on, the numeric form is not tried. Run
  // under the engine lock, as the lines' own counters are.
  mutable std::vector<int> fastArgumentMisses;
  // The variable each built-in argument reads when it is a plain name and nothing else (no
  // index, no member, nothing left over); null for any other argument.
  std::vector<const values::NameNode*> plainArguments;
  // The built-in's quick form, where the site's arguments fit it (as many as it takes, none
  // of them running script code); null otherwise.
  const builtins::QuickForm* quick = nullptr;
  const ResolvedCall* next = nullptr;
};

}  // namespace vesk::engine
