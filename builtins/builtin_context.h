// What the built-ins ask of the engine that calls them. The engine implements one context
// per call (the caller's frame) and one for the check pass. Libraries whose built-ins need
// more (windows, COM, dialogs) keep their own services in the routines they register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "language/variables.h"
#include "platform/host.h"
#include "values/script_value.h"
#include "values/value_options.h"

namespace vesk::builtins {

// A variable as LENGTH sees it.
struct VariableShape {
  // The bounds the variable was declared with (DIM a[9] has one dimension 0..9); for a
  // variable without declared bounds that holds an array value, that array's bounds;
  // empty for any other variable.
  std::vector<values::ArrayBounds> bounds;
  bool declaredBounds = false;
};

// The forms in which EVAL runs a text.
enum class ScriptTextForm {
  kExpression,  // evaluated; its value is the result
  kAssignment,  // executed as an assignment statement ("a = 1")
  kThread,      // started as a thread call (the text after THREAD)
  kCall,        // the text after CALL: a script file resolved and called as CALL does
};

class BuiltinContext {
 public:
  virtual ~BuiltinContext() = default;

  // Evaluates an expression in the caller's frame and finishes it as a whole expression.
  // nullopt when the evaluation failed; the error has then been reported.
  virtual std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) = 0;
  // Argument `index` (from 0) of the call being dispatched, whose text is `text`, evaluated
  // as Evaluate does into `out`: an engine that parsed the call's arguments already uses
  // them instead of the text. False when the evaluation failed; the error has then been
  // reported.
  virtual bool EvaluateArgument(std::size_t /*index*/, std::u16string_view text,
                                values::ScriptValue& out) {
    return EvaluateInto(text, out);
  }
  // Evaluate into `out`; false when the evaluation failed (reported).
  bool EvaluateInto(std::u16string_view expression, values::ScriptValue& out) {
    std::optional<values::ScriptValue> value = Evaluate(expression);
    if (!value)
      return false;
    out = std::move(*value);
    return true;
  }
  // The same, the value left where it is (a variable's text is not copied) when finishing
  // does not change it; it must be used before script code runs again. False when the
  // evaluation failed; the error has then been reported.
  virtual bool EvaluateInPlace(std::u16string_view expression, values::ValueRef& out) {
    std::optional<values::ScriptValue> value = Evaluate(expression);
    if (!value)
      return false;
    out.Own(std::move(*value));
    return true;
  }

  // The engine's one error path, at the line being run.
  virtual void ReportError(std::u16string_view message) = 0;

  // The engine is stopping or the caller's frame is being abandoned.
  virtual bool Stopping() = 0;

  // The OPTION settings of the run.
  virtual const values::ValueOptions& Options() = 0;

  // A variable of the caller's frame, else of the global frame; nullopt when neither has
  // one of that name.
  virtual std::optional<VariableShape> FindVariable(std::u16string_view name) = 0;
  // The entry count of the hash table of that name in the caller's frame, else the global
  // one; nullopt when there is none.
  virtual std::optional<std::size_t> HashTableSize(std::u16string_view name) = 0;
  // Assigns to the target as the assignment statement does (a variable, an array element
  // or RESULT). False when the assignment failed; the error has then been reported.
  virtual bool Assign(std::u16string_view target, values::ScriptValue value) = 0;
  // A system array that a built-in returns a list in (GETDIR_FILES, ALL_WIN_ID, ...): the
  // variable becomes a one-dimensional array of the elements from index 0, created when
  // missing and never subject to OPTION EXPLICIT. The engine overrides this with its
  // ResetSystemArray and AppendSystemArray; the default assigns an array value.
  virtual void SetSystemArray(std::u16string_view name, std::vector<values::ScriptValue> elements) {
    values::ScriptArray array({values::ArrayBounds{0, static_cast<int>(elements.size()) - 1}});
    array.Elements() = std::move(elements);
    Assign(name, values::ScriptValue::Array(std::move(array)));
  }

  // Marks the caller's frame so that a following "+" joins byte strings (COPYB, CHRB).
  virtual void MarkByteStringConcatenation() = 0;
  // The time stamp that the G_TIME_ names of the caller's frame read.
  virtual void SetTimeStamp(const platform::LocalTime& stamp) = 0;
  // The position that G_IMG_X and G_IMG_Y of the caller's frame read.
  virtual void SetImagePosition(std::int32_t x, std::int32_t y) = 0;

  // EVAL: the text, still in the case the script wrote it, is upper-cased as source lines
  // are and run in the given form. The value of an expression, nullopt after an error
  // (reported); the other forms give the empty value.
  virtual std::optional<values::ScriptValue> RunScriptText(ScriptTextForm form,
                                                           std::u16string_view text) = 0;

  // Waiting: the clock (local time and ticks), a wait that lets other script threads run
  // (the engine lock is released meanwhile), the yield step (window messages, stop
  // hotkey), and whether the stop form holds the script paused.
  virtual platform::Clock& Clock() = 0;
  virtual void Wait(int milliseconds) = 0;
  virtual void PumpMessages() = 0;
  virtual bool Paused() = 0;

  // Runs the work on the main thread and waits for it; at once when the caller is the main
  // thread. An exception thrown by the work comes back to the caller.
  virtual void RunOnMainThread(const std::function<void()>& work) = 0;
  // Runs a wait for the user (a modal dialog) with the engine lock let go, so that script
  // threads go on meanwhile and can answer the dialog.
  virtual void WaitForUser(const std::function<void()>& modal) { modal(); }
};

// What the check of a built-in call asks of the check pass.
class BuiltinCheckContext {
 public:
  virtual ~BuiltinCheckContext() = default;
  // Checks an argument as an expression in check mode; reports what it finds.
  virtual void CheckExpression(std::u16string_view expression) = 0;
  // Checks that the text names a variable (RESULT included); reports what it finds.
  virtual void CheckVariableName(std::u16string_view name) = 0;
  // Whether the name is a constant (built-in or declared).
  virtual bool IsConstant(std::u16string_view name) = 0;
  virtual void ReportError(std::u16string_view message) = 0;
  // An error has been reported; the check goes no further.
  virtual bool Stopped() = 0;
};

}  // namespace vesk::builtins
