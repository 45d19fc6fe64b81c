// Calling a built-in: the argument protocol that turns the argument text into texts,
// numbers and values, the call-time and check-time errors, and the registry of routines
// that the libraries owning the built-ins fill.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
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
// the empty text, and only positions 1 and 2 keep their full values.
struct BuiltinArguments {
  int count = 0;
  std::array<double, kMaxArguments + 1> real{};
  std::array<std::int64_t, kMaxArguments + 1> integer{};  // real truncated toward zero
  std::array<values::ScriptValue, 3> value;
  // Positions 1 and 2 whose text is the text their value holds, kept there only (a long text
  // argument is not copied once more).
  std::array<bool, 3> textInValue{};
  // Positions 1 and 2 holding a whole real whose text form (its digits) is not made yet.
  mutable std::array<bool, 3> textPending{};

  std::u16string_view Text(int position) const {
    if (position == 1 || position == 2) {
      if (textInValue[Index(position)])
        return value[Index(position)].Text();
      if (textPending[Index(position)])
        return MakeText(position);
      return firstTexts_[Index(position)];
    }
    if (!InRange(position) || Index(position) - kFirstTexts >= laterTexts_.size())
      return {};
    return laterTexts_[Index(position) - kFirstTexts];
  }
  // Where the dispatcher puts the text of a position; the later positions come in order.
  std::u16string& TextSlot(int position) {
    return Index(position) < kFirstTexts ? firstTexts_[Index(position)] : LaterTextSlot(position);
  }
  double Real(int position) const { return InRange(position) ? real[Index(position)] : 0.0; }
  std::int64_t Integer(int position) const {
    return InRange(position) ? integer[Index(position)] : 0;
  }
  const values::ScriptValue& Value(int position) const {
    return position == 1 || position == 2 ? value[Index(position)] : value[0];
  }

 private:
  std::u16string_view MakeText(int position) const;
  std::u16string& LaterTextSlot(int position);
  static bool InRange(int position) { return position >= 1 && position <= kMaxArguments; }
  static std::size_t Index(int position) { return static_cast<std::size_t>(position); }

  // Texts of positions 1 and 2 (0 unused) and of the later ones from position 3 on; most
  // calls need no more than the first ones, which live here without an allocation. Filled
  // for positions 1 and 2 holding whole numbers only when a routine reads them.
  static constexpr std::size_t kFirstTexts = 3;
  mutable std::array<std::u16string, kFirstTexts> firstTexts_;
  std::vector<std::u16string> laterTexts_;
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

 private:
  std::array<BuiltinRoutine, kBuiltinCount> routines_;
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
  // same call often cuts it once).
  values::ScriptValue Call(int number, std::span<const std::u16string_view> arguments,
                           BuiltinContext& context);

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
