// The check pass: every function body of a freshly compiled script is walked once before the
// script runs, and the first static error is reported with its file and line. When the
// hooks let it go on, it reports the later errors too: every error line of a body, each
// statement's first error, and the errors of the other functions. A body with an error
// line or a broken parameter list is not walked further (what it declares is unknown).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/compiled_script.h"
#include "frontend/error_text.h"

namespace vesk {

// The frame of one function while it is checked: nothing runs, statements are only read.
struct CheckFrame {
  int headerLine = 0;
  int bodyLine = 0;  // -1 while the header itself is checked
  std::u16string functionName;
  std::u16string moduleName;  // empty outside MODULE and CLASS
  std::vector<std::u16string> locals;
  std::vector<std::u16string> withStack;  // objects of the open WITH blocks; THIS is the module
  int loopDepth = 0;                      // FOR, WHILE and REPEAT blocks open at this line

  FrameLines Where() const { return FrameLines{headerLine, bodyLine}; }
};

// What evaluating an expression for its form gave.
struct CheckedValue {
  bool wellFormed = true;  // false after the evaluator reported a malformed expression
  bool isNumber = true;
};

// What the check pass needs from the engine. Every check may report its own error through
// the engine's error path; the pass stops as soon as Stopped() is true.
class CheckHooks {
 public:
  virtual ~CheckHooks() = default;
  // Reports through the engine's one error path; afterwards Stopped() is true.
  virtual void ReportCheckError(std::u16string_view message, FrameLines where) = 0;
  virtual bool Stopped() const = 0;
  // After a reported error: true when the pass goes on with the next statement (the check
  // for editors and CI, which lists every error it can), the engine's stop cleared; false
  // ends the pass at the first error.
  virtual bool ResumeAfterError() { return false; }

  // An expression evaluated in check mode.
  virtual CheckedValue EvaluateCheck(std::u16string_view expression, CheckFrame& frame) = 0;
  // A DIM or HASHTBL statement inside a function; declares into the frame.
  virtual void CheckDeclaration(std::u16string_view statement, CheckFrame& frame) = 0;
  // A call of a user function, a built-in or a DLL function: the statement, or the text
  // after THREAD (threadFlag) or CALL (fileFlag, the call of an included script).
  virtual void CheckCall(std::u16string_view text, CheckFrame& frame, bool threadFlag,
                         bool fileFlag) = 0;
  // A member call of a COM object (a leading "." already has its WITH object in front).
  virtual void CheckComCall(std::u16string_view text, CheckFrame& frame) = 0;
  // An assignment to a member of a COM object.
  virtual void CheckComAssign(std::u16string_view member, std::u16string_view value,
                              CheckFrame& frame) = 0;
  // An assignment to a variable; records the variable in the frame.
  virtual void CheckAssignment(std::u16string_view variable, CheckFrame& frame) = 0;
};

void CheckScript(const CompiledScript& script, CheckHooks& hooks);

}  // namespace vesk
