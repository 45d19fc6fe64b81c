// Execution frames: one per running call of a user function (and one for the main program,
// whose variables are the global ones), and the state of the thread that runs them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "frontend/error_text.h"
#include "language/variables.h"
#include "values/script_value.h"

namespace vesk::engine {

// One entered TRY block that has not been left yet.
struct TryEntry {
  int tryLine = 0;        // body line of the TRY marker
  bool except = false;    // the handler is EXCEPT (else FINALLY)
  int handlerOffset = 0;  // EXCEPT or FINALLY line minus TRY line
  int handlerLength = 0;  // ENDTRY line minus EXCEPT or FINALLY line

  int HandlerLine() const { return tryLine + handlerOffset; }
  int EndTryLine() const { return HandlerLine() + handlerLength; }
};

// An argument of a user function call: its text as written (VAR parameters write back to
// it; array and hash table parameters take it as a name) and its value.
struct Argument {
  std::u16string_view text;
  values::ScriptValue value;
};

// The executor's view of a call. The variables live in an EvalFrame: the frame's own for a
// function, the global frame for the main program. The current line and the exit flag are
// kept there too, because the evaluator and the variable layer read them.
struct Frame {
  values::EvalFrame* vars = nullptr;
  int headerLine = -1;  // -1: no function (compile time, a constructor's caller)
  int bodyCount = 0;    // lines between the header and FEND
  int breakCount = 0;
  int continueCount = 0;
  int activeExceptCount = 0;  // EXCEPT blocks entered here and in the callers
  bool handlerError = false;  // an error here was left to an EXCEPT of a caller
  // A catchable error waits for this frame's TRY blocks; the statement that raised it
  // finishes first, then the step unwinds (never from inside the evaluator).
  bool pendingUnwind = false;
  int pendingLine = 0;
  std::uint32_t reportCount = 0;  // errors reported in this frame so far
  std::vector<values::ScriptValue> withStack;
  std::vector<int> loopStack;  // the line of each running FOR, WHILE and REPEAT
  std::vector<TryEntry> tryStack;
  Frame* caller = nullptr;

  int& Line() { return vars->currentLine; }
  bool& Exit() { return vars->exitFlag; }
  bool HasLines() const { return headerLine >= 0; }
  FrameLines Where() const { return FrameLines{headerLine, vars->currentLine}; }
};

// What belongs to a thread that runs script lines: the main script thread, or a script
// thread started by THREAD.
struct ScriptThread {
  int slot = -1;  // the script thread's slot; -1 for the main script thread
  // Set when the run left the script thread behind (see EngineLock::LockOrPark).
  const std::atomic<bool>* abandoned = nullptr;
  Frame* current = nullptr;  // innermost frame
  int depth = 0;             // user function calls in progress
  std::uintptr_t stackBase = 0;
  // FINALLY blocks under OPTION OPTFINALLY run while a stop is pending: stop requests up to
  // maskedStop are not seen meanwhile. A request raised during the block raises the stop
  // value above it and is seen at once; the shared value itself is never written back.
  int shield = 0;
  int maskedStop = 0;
  // EvalFrames by call depth, reused so that a call allocates as little as possible. A frame
  // that ended holding only what its function declares on entry keeps its variables (their
  // values emptied) for the next call of the same function at that depth.
  struct PooledFrame {
    std::unique_ptr<values::EvalFrame> vars;
    const void* layout = nullptr;  // the FunctionInfo whose entry variables it holds
  };
  std::vector<PooledFrame> framePool;
  // Arguments of the calls in progress and the CASE values of running SELECTs, as stacks
  // (each call or SELECT works above the size it found and shrinks it back).
  std::vector<Argument> args;
  std::vector<values::ScriptValue> values;
  // Evaluations whose trees are thrown away afterwards (EVAL): call sites there keep no
  // resolved targets.
  int transient = 0;
};

}  // namespace vesk::engine
