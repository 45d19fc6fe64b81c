// Source assembly: the script file and the files it includes, read, unscrambled, wrapped as
// procedures and normalised into one list of lines for the compiler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/include_path_evaluator.h"
#include "frontend/shell_error_sink.h"
#include "platform/host.h"

namespace vesk {

// Modification time of each assembled file, in assembly order (0 the main file, k the k-th
// included file), kept across plays.
struct SourceSlots {
  std::vector<std::int64_t> times;
};

struct AssemblyInput {
  // The current script file, read when no lines are given.
  std::u16string mainFile;
  // A script held in memory instead (a recording, or the script of a built executable).
  std::optional<std::vector<std::u16string>> lines;
  // The lines are a complete assembled source, as build preparation wrote it: they are only
  // unscrambled, and the assembly never reports a change.
  bool embedded = false;
};

// Why an assembly failed; the run driver's exit code tells them apart.
enum class AssemblyFailure {
  kNone,
  kMissingScript,   // the main file cannot be read
  kMissingInclude,  // a file named by CALL cannot be read
  kSourceError,     // FEND misplaced, a refused scrambled form, a CALL path not evaluable
  kFault,           // an exception: a fault of the program or of the system under it
};

struct AssemblyResult {
  std::vector<std::u16string> lines;  // the assembled source
  AssemblyFailure failure = AssemblyFailure::kNone;
  bool changed = false;  // a file is new or differs in time from the previous play
  bool Failed() const { return failure != AssemblyFailure::kNone; }
};

// Errors go to the shell reporter; expressions naming included files go to the evaluator.
// Relative include paths are taken in the current directory of host.files. The slots are
// updated only when the assembly succeeds.
AssemblyResult AssembleSource(platform::Host& host, const AssemblyInput& input, SourceSlots& slots,
                              ShellErrorSink& errors, IncludePathEvaluator& evaluator);

}  // namespace vesk
