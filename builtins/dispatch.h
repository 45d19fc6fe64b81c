// Calling a built-in: the argument protocol that turns the argument text into texts,
// numbers and values, the call-time and check-time errors, and the registry of routines
// that the libraries owning the built-ins fill.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builtins/builtin_context.h"
#include "builtins/builtin_table.h"
#include "values/script_value.h"

namespace vesk::builtins {

// The arguments of one call. Positions are 1-based; an omitted argument reads as 0 and
// the empty text, and only positions 1 and 2 keep their full values. The first positions
// live in the record itself, as empty texts and values that allocate nothing until a
// position fills them, so that making a record for a call of few arguments costs little.
struct BuiltinArguments {
  int count = 0;
  // Positions 1 and 2 whose text is the text their value holds, kept there only (a long text
  // argument is not copied once more).
  std::array<bool, 3> textInValue{};
  // Positions 1 to 3 holding a whole real whose text form (its digits) is not made yet.
  mutable std::array<bool, 4> textPending{};

  std::u16string_view Text(int position) const {
    if ((position == 1 || position == 2) && textInValue[Index(position)])
      return Value(position).Text();
    if (position >= 1 && position <= kFirst) {
      if (textPending[Index(position)])
        return MakeText(position);
      return firstTexts_[Index(position) - 1];
    }
    const Later* later = LaterAt(position);
    return later != nullptr ? std::u16string_view(later->text) : std::u16string_view();
  }
  // Where the dispatcher puts the text of a position; the later positions come in order.
  std::u16string& TextSlot(int position) {
    if (position > kFirst)
      return LaterSlot(position).text;
    return firstTexts_[Index(position) - 1];
  }
  double Real(int position) const {
    if (position >= 1 && position <= kFirst) {
      if (numberPending_[Index(position) - 1])
        ReadPendingNumber(position);
      return firstReals_[Index(position) - 1];
    }
    const Later* later = LaterAt(position);
    return later != nullptr ? later->real : 0.0;
  }
  // The real truncated toward zero.
  std::int64_t Integer(int position) const {
    if (position >= 1 && position <= kFirst) {
      if (numberPending_[Index(position) - 1])
        ReadPendingNumber(position);
      return firstIntegers_[Index(position) - 1];
    }
    const Later* later = LaterAt(position);
    return later != nullptr ? later->integer : 0;
  }
  // Sets the number of a position (1 to kMaxArguments), its integer truncated from it.
  void SetNumber(int position, double real);
  // Positions 1 to 3, whose numbers and texts the record holds itself.
  static constexpr bool InRecord(int position) { return position >= 1 && position <= kFirst; }
  // Leaves the number of such a position, a text that may be no number, to be read from its
  // text when a routine asks for it: a routine that only reads the text (of a long text, say)
  // costs no scan for digits.
  void SetNumberPending(int position) { numberPending_[Index(position) - 1] = true; }
  const values::ScriptValue& Value(int position) const {
    return position == 1 || position == 2 ? values_[Index(position) - 1] : NoValue();
  }
  // Where the dispatcher puts the value of position 1 or 2.
  values::ScriptValue& ValueSlot(int position) { return values_[Index(position) - 1]; }

 private:
  // Positions 1 to kFirst.
  static constexpr int kFirst = 3;
  struct Later {
    std::u16string text;
    double real = 0;
    std::int64_t integer = 0;
  };

  std::u16string_view MakeText(int position) const;
  void ReadPendingNumber(int position) const;
  const Later* LaterAt(int position) const {
    const std::size_t at = Index(position) - kFirst - 1;
    return position > kFirst && at < later_.size() ? &later_[at] : nullptr;
  }
  Later& LaterSlot(int position);
  static const values::ScriptValue& NoValue();
  static std::size_t Index(int position) { return static_cast<std::size_t>(position); }

  // Texts of positions 1 to 3; made for positions 1 and 2 holding whole numbers only when a
  // routine reads them.
  mutable std::array<std::u16string, kFirst> firstTexts_;
  mutable std::array<double, kFirst> firstReals_{};
  mutable std::array<std::int64_t, kFirst> firstIntegers_{};
  mutable std::array<bool, kFirst> numberPending_{};
  std::array<values::ScriptValue, 2> values_;  // positions 1 and 2
  std::vector<Later> later_;                   // from position 4 on
};

// One call as its routine sees it. The result starts as the empty byte string; a routine
// that sets none leaves it so.
struct BuiltinCall {
  int number = 0;
  const BuiltinSpec& spec;
  const BuiltinArguments& args;
  BuiltinContext& context;
  // Milliseconds since the previous built-in call ended, 0 to 999, for the built-ins that
  // wait before acting and take it off their wait (BuiltinSpec::waitsLessIdle); 0 for the
  // others, which have no use for it.
  std::int64_t idleMilliseconds = 0;
  values::ScriptValue result = values::ScriptValue::ByteString({});
};

// A routine writes call.result. It reports a failure by throwing BuiltinError (or any
// std::exception), which becomes a script error with that message; what it set as the
// result before stays.
using BuiltinRoutine = std::function<void(BuiltinCall& call)>;

// An argument of a quick call (see QuickForm): the string of a text position, the number of
// a number position; an omitted one is nullptr and 0.
struct QuickArgument {
  const values::ScriptValue* text = nullptr;
  double number = 0;

  std::u16string_view Text() const {
    return text != nullptr ? text->Text() : std::u16string_view();
  }
};

// The quick form of a built-in whose arguments the caller evaluated already, run in place of
// the argument protocol when each value has the kind its position takes: a string where the
// routine reads a text (a position that accepts non-numeric text), a number where it reads a
// number. The protocol would take such values without an error and read them the same way,
// so the result is the routine's. It runs no script code, reports nothing and sets the result.
inline constexpr int kMaxQuickArguments = 4;
struct QuickForm {
  enum class Takes : std::uint8_t { kText, kNumber };
  using Routine = void (*)(std::span<const QuickArgument> arguments,
                           const values::ValueOptions& options, values::ScriptValue& result);
  int minArguments = 0;
  int maxArguments = 0;
  std::array<Takes, kMaxQuickArguments> takes{};
  Routine routine = nullptr;
};

// A number argument as the protocol's Integer reads it: truncated toward zero, NaN as 0,
// limited to the 64-bit range.
std::int64_t ArgumentInteger(double real);

class BuiltinError : public std::exception {
 public:
  explicit BuiltinError(std::u16string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return "built-in error"; }
  const std::u16string& Message() const { return message_; }

 private:
  std::u16string message_;
};

// The routines by function number. Filled at start-up, before any script runs, by each
// library for the built-ins it owns; read-only afterwards. A later registration replaces
// an earlier one.
class BuiltinRegistry {
 public:
  // False for a number or name that is not in the table.
  bool RegisterBuiltin(int number, BuiltinRoutine routine);
  bool RegisterBuiltin(std::u16string_view name, BuiltinRoutine routine);

  // nullptr when no library has registered a routine for the number.
  const BuiltinRoutine* RoutineOf(int number) const;

  // The quick form of the built-in whose routine is registered already. False when the form
  // does not fit the built-in's table row (a text-only or key-letter position, a text at a
  // position that must be numeric, the math group, the main thread, a wait). A later
  // registration of a routine drops the form.
  bool RegisterQuick(std::u16string_view name, const QuickForm& form);
  // nullptr when the built-in has none.
  const QuickForm* QuickFormOf(int number) const;

 private:
  std::array<BuiltinRoutine, kBuiltinCount> routines_;
  std::array<QuickForm, kBuiltinCount> quickForms_{};
};

// Runs built-in calls for one engine. Calls may come from several script threads.
class BuiltinDispatcher {
 public:
  explicit BuiltinDispatcher(const BuiltinRegistry& registry) : registry_(registry) {}

  // Calls built-in `number` (from FindBuiltin) with the text between the call's
  // parentheses. Errors are reported through the context; the result is then the byte 0,
  // or what the routine had set before it failed.
  values::ScriptValue Call(int number, std::u16string_view argumentText, BuiltinContext& context);
  // The same with the argument text cut already by SplitArguments (a caller that makes the
  // same call often cuts it once), the result put in `result`.
  void Call(int number, std::span<const std::u16string_view> arguments, BuiltinContext& context,
            values::ScriptValue& result);

  // The quick form of built-in `number`, nullptr when it has none.
  const QuickForm* QuickFormOf(int number) const { return registry_.QuickFormOf(number); }
  // A call by the quick form, on arguments of the kinds it takes; ends as Call does.
  void CallQuick(const QuickForm& form, std::span<const QuickArgument> arguments,
                 BuiltinContext& context, values::ScriptValue& result);
  // The end of a call made without Call (the quick form's, or one whose arguments failed on
  // the way to it): the time the built-ins that wait less the idle time count from.
  void NoteCallEnd(BuiltinContext& context);

 private:
  void CallMath(BuiltinCall& call, std::u16string_view argumentText, BuiltinArguments& args,
                const BuiltinRoutine& routine);

  const BuiltinRegistry& registry_;
  std::atomic<std::uint64_t> lastFinishTick_{0};
};

// The arguments of a call text: cut at "," outside quotes, brackets and parentheses, each
// trimmed, until nothing but blanks is left.
std::vector<std::u16string_view> SplitArguments(std::u16string_view argumentText);

// The check pass for a call of built-in `number` with the text between its parentheses.
void CheckBuiltinCall(int number, std::u16string_view argumentText, BuiltinCheckContext& context);

// The check-time error for a call text that does not end with ")"; the check pass reports
// it for every kind of call.
std::u16string FunctionNotClosedMessage();

}  // namespace vesk::builtins
