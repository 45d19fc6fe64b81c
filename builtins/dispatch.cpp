#include "builtins/dispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"
#include "values/whole_numbers.h"

namespace vesk::builtins {

using values::ScriptValue;

namespace {

std::u16string Join(std::u16string_view a, std::u16string_view b) {
  std::u16string text(a);
  text += b;
  return text;
}

std::u16string DefinitionIsWrong(std::u16string_view text) {
  return IsJapanese() ? Join(text, u": 定義が間違っています")
                      : Join(u"Definition is wrong: ", text);
}

std::u16string TooManyArguments() {
  return Bilingual(u"Error: 関数への引数が多すぎます",
                   u"Error: There are too many arguments to the Function");
}

std::u16string NotNumeric(std::u16string_view text) {
  return IsJapanese() ? Join(text, u": 数値以外である")
                      : Join(u"Things except numerical value: ", text);
}

std::u16string ConstantCannotBeUsed(std::u16string_view name) {
  return IsJapanese() ? Join(name, u":定数は使えません") : Join(u"Constant cannot be used:", name);
}

std::u16string ArgumentIsLacking(std::u16string_view name) {
  return IsJapanese() ? Join(name, u"：引数が足りません") : Join(u"Argument is lacking:", name);
}

std::u16string NotAvailable(std::u16string_view name) {
  return IsJapanese() ? Join(name, u": このプラットフォームでは使えません")
                      : Join(name, u": not available on this platform");
}

// The next argument, cut at "," outside quotes, brackets and parentheses, trimmed.
std::u16string_view NextArgument(std::u16string_view& rest) {
  return values::TrimBlanks(values::TokenSplitter(rest, u",", false, true, true, true));
}

bool MoreArguments(std::u16string_view rest) {
  return !values::TrimBlanks(rest).empty();
}

// A single character that names a key where the table says so: A stands for VK_A.
bool IsKeyLetterArgument(const BuiltinSpec& spec, int position, std::u16string_view argument) {
  return argument.size() == 1 && spec.keyLetters.Contains(position);
}

// The text a routine sees for an evaluated argument.
std::u16string ArgumentText(const ScriptValue& value) {
  if (value.Kind() == values::ValueKind::kNull)
    return std::u16string(1, u'\0');
  return values::ToText(value).value_or(std::u16string());
}

std::int64_t TruncateToInteger(double real) {
  if (std::isnan(real))
    return 0;
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (real >= kLimit)
    return std::numeric_limits<std::int64_t>::max();
  if (real <= -kLimit)
    return std::numeric_limits<std::int64_t>::min();
  return values::TruncatedInRange(real);
}

// A whole real below 10^15 other than 0 has the plain digits as its text form, which read
// back as the same number: its text need not be read again.
bool ReadsBackExactly(const ScriptValue& value) {
  if (value.Kind() != values::ValueKind::kReal)
    return false;
  const double real = value.RealPayload();
  constexpr double kPlainDigits = 1e15;
  return real != 0 && real > -kPlainDigits && real < kPlainDigits && values::IsWholeNumber(real);
}

// Fills the arguments by the protocol; false when the call must not go on (an error has
// been reported or the run is stopping).
bool ReadArguments(const BuiltinSpec& spec, std::span<const std::u16string_view> arguments,
                   BuiltinContext& context, BuiltinArguments& args) {
  const bool keepTextEmpty = spec.valuesOnly;
  const std::size_t count = std::min(arguments.size(), static_cast<std::size_t>(kMaxArguments));
  for (std::size_t k = 0; k < count; ++k) {
    const int position = static_cast<int>(k) + 1;
    ++args.count;
    const std::u16string_view argument = arguments[k];
    // A number whose text form reads as no number (1E20 lacks the exponent's sign).
    std::optional<double> number;
    bool textRead = false;  // number is what the text reads as
    if (spec.textOnly.Contains(position)) {
      args.TextSlot(position) = argument;
    } else {
      // Positions 1 and 2 keep their values: they are evaluated where they stay.
      const auto at = static_cast<std::size_t>(position);
      ScriptValue later;
      ScriptValue& value = position <= 2 ? args.ValueSlot(position) : later;
      if (!(IsKeyLetterArgument(spec, position, argument)
                ? context.EvaluateInto(Join(u"VK_", argument), value)
                : context.EvaluateArgument(k, argument, value)))
        return false;
      textRead = !keepTextEmpty && ReadsBackExactly(value);
      if (!keepTextEmpty) {
        if (position <= 2 && value.IsString())
          args.textInValue[at] = true;  // the value is its own text form
        else if (textRead && BuiltinArguments::InRecord(position))
          args.textPending[at] = true;  // made from its number when it is read
        else
          args.TextSlot(position) = ArgumentText(value);
      }
      if (const double* real = value.IfReal())
        number = *real;
      else if (value.IsNumber())
        number = values::ToReal(value);
    }
    if (!textRead && !number && BuiltinArguments::InRecord(position) &&
        spec.nonNumeric.Contains(position)) {
      // Text that may be no number: its number is read only if the routine wants it.
      args.SetNumberPending(position);
    } else if (!textRead) {
      const std::u16string_view shown = args.Text(position);
      if (values::IsNumericText(shown, false, true))
        number = values::TextToNumber(values::TrimBlanks(shown));
    }
    if (number) {
      args.SetNumber(position, *number);
    } else if (const std::u16string_view shown = args.Text(position);
               !spec.nonNumeric.Contains(position) &&
               !(shown.empty() && spec.emptyText.Contains(position))) {
      context.ReportError(DefinitionIsWrong(shown));
      return false;
    }
    if (context.Stopping())
      return false;
  }
  if (arguments.size() > count) {
    context.ReportError(TooManyArguments());
    return false;
  }
  return true;
}

// The math group: up to three arguments, each evaluated and converted to a real.
bool ReadMathArguments(std::span<const std::u16string_view> arguments, BuiltinContext& context,
                       BuiltinArguments& args) {
  constexpr std::size_t kMathArguments = 3;
  const std::size_t count = std::min(arguments.size(), kMathArguments);
  for (std::size_t k = 0; k < count; ++k) {
    const int position = static_cast<int>(k) + 1;
    ++args.count;
    const std::u16string_view argument = arguments[k];
    ScriptValue later;
    ScriptValue& value = position <= 2 ? args.ValueSlot(position) : later;
    if (!context.EvaluateArgument(k, argument, value))
      return false;
    const std::optional<double> real = values::ToReal(value);
    if (!real) {
      context.ReportError(NotNumeric(argument));
      return false;
    }
    args.SetNumber(position, *real);
    args.TextSlot(position) = argument;
    if (context.Stopping())
      return false;
  }
  return true;
}

std::int64_t IdleMilliseconds(std::uint64_t now, std::uint64_t lastFinish) {
  // Tick counts wrap at 32 bits.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now - lastFinish));
  return std::clamp<std::int64_t>(elapsed, 0, 999);
}

}  // namespace

std::u16string_view BuiltinArguments::MakeText(int position) const {
  std::u16string& text = firstTexts_[Index(position) - 1];
  // A whole real's text is its digits, made from the value or, where none is kept, the
  // number.
  text = ArgumentText(position <= 2 ? Value(position) : ScriptValue::Real(Real(position)));
  textPending[Index(position)] = false;
  return text;
}

void BuiltinArguments::ReadPendingNumber(int position) const {
  const std::size_t at = Index(position) - 1;
  numberPending_[at] = false;
  const std::u16string_view shown = Text(position);
  if (values::IsNumericText(shown, false, true)) {
    const double real = values::TextToNumber(values::TrimBlanks(shown));
    firstReals_[at] = real;
    firstIntegers_[at] = TruncateToInteger(real);
  }
}

const ScriptValue& BuiltinArguments::NoValue() {
  static const ScriptValue none;
  return none;
}

BuiltinArguments::Later& BuiltinArguments::LaterSlot(int position) {
  const std::size_t at = Index(position) - kFirst - 1;
  if (later_.size() <= at)
    later_.resize(at + 1);
  return later_[at];
}

void BuiltinArguments::SetNumber(int position, double real) {
  const std::int64_t integer = TruncateToInteger(real);
  if (position <= kFirst) {
    firstReals_[Index(position) - 1] = real;
    firstIntegers_[Index(position) - 1] = integer;
    return;
  }
  Later& later = LaterSlot(position);
  later.real = real;
  later.integer = integer;
}

std::int64_t ArgumentInteger(double real) {
  return TruncateToInteger(real);
}

bool BuiltinRegistry::RegisterBuiltin(int number, BuiltinRoutine routine) {
  if (number < 0 || number >= kBuiltinCount)
    return false;
  routines_[static_cast<std::size_t>(number)] = std::move(routine);
  quickForms_[static_cast<std::size_t>(number)] = QuickForm{};
  return true;
}

bool BuiltinRegistry::RegisterQuick(std::u16string_view name, const QuickForm& form) {
  const std::optional<int> number = FindBuiltin(name);
  if (!number || RoutineOf(*number) == nullptr || form.routine == nullptr ||
      form.minArguments < 0 || form.maxArguments > kMaxQuickArguments ||
      form.minArguments > form.maxArguments)
    return false;
  const BuiltinSpec& spec = BuiltinSpecOf(*number);
  if (spec.handling != ArgumentHandling::kProtocol || spec.mainThread || spec.waitsLessIdle)
    return false;
  for (int position = 1; position <= form.maxArguments; ++position) {
    if (spec.textOnly.Contains(position) || spec.keyLetters.Contains(position))
      return false;
    const bool text = form.takes[static_cast<std::size_t>(position) - 1] == QuickForm::Takes::kText;
    if (text && !spec.nonNumeric.Contains(position))
      return false;
  }
  quickForms_[static_cast<std::size_t>(*number)] = form;
  return true;
}

const QuickForm* BuiltinRegistry::QuickFormOf(int number) const {
  if (number < 0 || number >= kBuiltinCount)
    return nullptr;
  const QuickForm& form = quickForms_[static_cast<std::size_t>(number)];
  return form.routine != nullptr ? &form : nullptr;
}

bool BuiltinRegistry::RegisterBuiltin(std::u16string_view name, BuiltinRoutine routine) {
  const std::optional<int> number = FindBuiltin(name);
  return number && RegisterBuiltin(*number, std::move(routine));
}

const BuiltinRoutine* BuiltinRegistry::RoutineOf(int number) const {
  if (number < 0 || number >= kBuiltinCount)
    return nullptr;
  const BuiltinRoutine& routine = routines_[static_cast<std::size_t>(number)];
  return routine ? &routine : nullptr;
}

std::vector<std::u16string_view> SplitArguments(std::u16string_view argumentText) {
  std::vector<std::u16string_view> arguments;
  std::u16string_view rest = argumentText;
  while (MoreArguments(rest))
    arguments.push_back(NextArgument(rest));
  return arguments;
}

ScriptValue BuiltinDispatcher::Call(int number, std::u16string_view argumentText,
                                    BuiltinContext& context) {
  const std::vector<std::u16string_view> arguments = SplitArguments(argumentText);
  ScriptValue result;
  Call(number, arguments, context, result);
  return result;
}

void BuiltinDispatcher::Call(int number, std::span<const std::u16string_view> arguments,
                             BuiltinContext& context, ScriptValue& result) {
  if (context.Stopping()) {
    result = ScriptValue::Byte(0);
    return;
  }
  const BuiltinSpec& spec = BuiltinSpecOf(number);
  const BuiltinRoutine* routine = registry_.RoutineOf(number);
  if (routine == nullptr) {
    context.ReportError(NotAvailable(spec.name));
    result = ScriptValue::Byte(0);
    return;
  }
  const bool math = spec.handling == ArgumentHandling::kMath;
  // Each call has its record of its own (nested calls included). Records kept per thread
  // for reuse would need thread-local objects with destructors, which a statically linked
  // Windows program does not tear down safely when a script thread ends.
  BuiltinArguments args;
  BuiltinCall call{number, spec, args, context};
  bool routineRan = false;
  try {
    bool ready;
    if (math) {
      ready = ReadMathArguments(arguments, context, args);
    } else {
      if (spec.waitsLessIdle) {
        call.idleMilliseconds = IdleMilliseconds(context.Clock().TickMilliseconds(),
                                                 lastFinishTick_.load(std::memory_order_relaxed));
      }
      ready = ReadArguments(spec, arguments, context, args);
    }
    if (ready) {
      routineRan = true;
      if (spec.mainThread)
        context.RunOnMainThread([&] { (*routine)(call); });
      else
        (*routine)(call);
    }
  } catch (const BuiltinError& error) {
    // A built-in's own script error. Any other exception is a fault of the program, which
    // the statement that made the call reports as such.
    context.ReportError(error.Message());
  }
  if (!math)
    NoteCallEnd(context);
  if (routineRan)
    result = std::move(call.result);
  else
    result = ScriptValue::Byte(0);
}

void BuiltinDispatcher::CallQuick(const QuickForm& form, std::span<const QuickArgument> arguments,
                                  BuiltinContext& context, ScriptValue& result) {
  form.routine(arguments, context.Options(), result);
  NoteCallEnd(context);
}

void BuiltinDispatcher::NoteCallEnd(BuiltinContext& context) {
  lastFinishTick_.store(context.Clock().TickMilliseconds(), std::memory_order_relaxed);
}

void CheckBuiltinCall(int number, std::u16string_view argumentText, BuiltinCheckContext& context) {
  const BuiltinSpec& spec = BuiltinSpecOf(number);
  int count = 0;
  std::u16string_view rest = argumentText;
  while (MoreArguments(rest)) {
    const int position = ++count;
    const std::u16string_view argument = NextArgument(rest);
    if (spec.textOnly.Contains(position)) {
      if (argument.find(u'"') == argument.npos) {
        if (spec.noConstant.Contains(position) && context.IsConstant(argument))
          context.ReportError(ConstantCannotBeUsed(argument));
        else
          context.CheckVariableName(argument);
      }
    } else if (IsKeyLetterArgument(spec, position, argument)) {
      context.CheckExpression(Join(u"VK_", argument));
    } else {
      context.CheckExpression(argument);
    }
    if (context.Stopped())
      return;
  }
  if (count < spec.minArguments)
    context.ReportError(ArgumentIsLacking(spec.name));
}

std::u16string FunctionNotClosedMessage() {
  return Bilingual(u"関数が正しく閉じていません", u"Function isn't properly close");
}

}  // namespace vesk::builtins
