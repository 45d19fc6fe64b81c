// What a built-in sees of the engine during one call (CallContext).
#include "engine/call_context.h"

#include <array>
#include <cstddef>
#include <optional>

#include "builtins/calendar.h"
#include "engine/interpreter.h"

namespace vesk::engine {

// The dispatcher evaluates the arguments one by one, in order; the parsed trees of the call
// site are used for them instead of a lookup by text.
const values::ExpressionTree& CallContext::TreeOf(std::u16string_view expression,
                                                  const FastExpression*& fast) {
  fast = nullptr;
  if (site_ != nullptr) {
    if (const std::optional<std::size_t> at = site_->FindArgument(expression, nextArgument_)) {
      if (target_ != nullptr && *at < target_->fastArguments.size()) {
        fast = target_->fastArguments[*at].get();
      }
      nextArgument_ = *at + 1;
      return *site_->Arguments()[*at].tree;
    }
  }
  return interpreter_.Tree(expression);
}

std::optional<values::ScriptValue> CallContext::Evaluate(std::u16string_view expression) {
  const FastExpression* fast = nullptr;
  const values::ExpressionTree& tree = TreeOf(expression, fast);
  return interpreter_.EvaluateValue(frame_, tree, fast);
}

bool CallContext::EvaluateArgument(std::size_t index, std::u16string_view text,
                                   values::ScriptValue& out) {
  if (target_ == nullptr || !target_->builtinArgumentsAreSites ||
      index >= target_->builtinArguments.size() ||
      target_->builtinArguments[index].data() != text.data()) {
    return BuiltinContext::EvaluateArgument(index, text, out);
  }
  // A number is taken as it comes out of the numeric form.
  const FastExpression* fast = target_->fastArguments[index].get();
  int& misses = target_->fastArgumentMisses[index];
  double number = 0;
  bool byte = false;
  if (fast != nullptr && misses < kMissesBeforeGivingUp && !interpreter_.Stopping()) {
    if (fast->EvaluateNumber(interpreter_.store_, *frame_.vars, number, byte)) {
      misses = 0;
      FastExpression::SetNumber(out, number, byte);
      return true;
    }
    ++misses;
  }
  const values::ExpressionTree& tree = *site_->Arguments()[index].tree;
  if (tree.IsEmpty()) {
    std::optional<values::ScriptValue> value = interpreter_.EvaluateValue(frame_, tree);
    if (!value) {
      return false;
    }
    out = std::move(*value);
    return true;
  }
  // Taken from where it is: a variable's long text is shared once, not copied on the way.
  values::ValueRef value;
  if (const values::NameNode* name = target_->plainArguments[index]) {
    if (!ReadName(*name, value)) {
      return false;
    }
  } else if (!interpreter_.evaluator_.EvaluateInPlace(tree, *frame_.vars, value)) {
    return false;
  }
  out = value.Take();
  return true;
}

// What the evaluator does for a name alone, without walking a tree.
bool CallContext::ReadName(const values::NameNode& name, values::ValueRef& out) {
  if (!ReadNameAsItIs(name, out)) {
    return false;
  }
  const values::ValueOptions& rules = interpreter_.store_.Rules().values;
  if (!values::FinishingKeeps(out.Get(), rules)) {
    values::FinishExpressionValueInPlace(out.Mutable(), rules);
  }
  return true;
}

bool CallContext::ReadNameAsItIs(const values::NameNode& name, values::ValueRef& out) {
  values::EvalFrame& vars = *frame_.vars;
  const int line = vars.currentLine;
  vars.byteTextResult = false;
  return interpreter_.store_.Read(vars, name.ref, {}, out) && vars.currentLine == line;
}

const values::NameNode* CallContext::PlainArgumentNamed(std::u16string_view name) const {
  const std::optional<std::size_t> at = SiteArgumentOf(name);
  const values::NameNode* plain = at ? target_->plainArguments[*at] : nullptr;
  return plain != nullptr && plain->text == name ? plain : nullptr;
}

std::optional<std::size_t> CallContext::SiteArgumentOf(std::u16string_view text) const {
  if (target_ == nullptr || !target_->builtinArgumentsAreSites) {
    return std::nullopt;
  }
  const std::vector<std::u16string_view>& arguments = target_->builtinArguments;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    if (arguments[k] == text) {
      return k;
    }
  }
  return std::nullopt;
}

bool CallContext::CallQuick(builtins::BuiltinDispatcher& dispatcher, values::ScriptValue& result) {
  using Takes = builtins::QuickForm::Takes;
  if (Stopping()) {
    return false;  // the protocol ends the call
  }
  const builtins::QuickForm& form = *target_->quick;
  const std::vector<values::ArgumentText>& arguments = site_->Arguments();
  values::EvalFrame& vars = *frame_.vars;
  const values::ValueOptions& rules = interpreter_.store_.Rules().values;
  // The values stay where they are: no argument runs script code that could change them.
  // Each is made only when its argument is evaluated as a value.
  std::array<std::optional<values::ValueRef>, builtins::kMaxQuickArguments> values;
  std::array<builtins::QuickArgument, builtins::kMaxQuickArguments> quick{};
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const Takes takes = form.takes[k];
    const FastExpression* fast = target_->fastArguments[k].get();
    int& misses = target_->fastArgumentMisses[k];
    if (fast != nullptr && misses < kMissesBeforeGivingUp) {
      double number = 0;
      bool byte = false;
      if (fast->EvaluateNumber(interpreter_.store_, vars, number, byte)) {
        misses = 0;
        if (takes != Takes::kNumber) {
          return false;
        }
        quick[k].number = number;
        continue;
      }
      ++misses;
    }
    const values::ExpressionTree& tree = *arguments[k].tree;
    values::ValueRef& value = values[k].emplace();
    bool evaluated = false;
    if (const values::NameNode* name = target_->plainArguments[k]) {
      evaluated = ReadNameAsItIs(*name, value);
      if (evaluated && !values::FinishingKeeps(value.Get(), rules)) {
        return false;  // the protocol finishes it
      }
    } else {
      evaluated = interpreter_.evaluator_.EvaluateInPlace(tree, vars, value);
    }
    if (!evaluated) {
      // Reported, as the protocol reports it.
      result = values::ScriptValue::Byte(0);
      dispatcher.NoteCallEnd(*this);
      return true;
    }
    const values::ScriptValue& got = value.Get();
    if (takes == Takes::kText) {
      if (!got.IsString()) {
        return false;
      }
      quick[k].text = &got;
    } else if (const double* real = got.IfReal()) {
      quick[k].number = *real;
    } else if (const std::optional<double> number =
                   got.IsNumber() ? values::ToReal(got) : std::nullopt) {
      quick[k].number = *number;
    } else {
      return false;
    }
  }
  if (Stopping()) {
    result = values::ScriptValue::Byte(0);
    dispatcher.NoteCallEnd(*this);
    return true;
  }
  dispatcher.CallQuick(form, std::span(quick.data(), arguments.size()), *this, result);
  return true;
}

bool CallContext::EvaluateInPlace(std::u16string_view expression, values::ValueRef& out) {
  if (const std::optional<std::size_t> at = SiteArgumentOf(expression)) {
    if (const values::NameNode* name = target_->plainArguments[*at]) {
      nextArgument_ = *at + 1;  // as TreeOf leaves it
      return ReadName(*name, out);
    }
  }
  const FastExpression* fast = nullptr;
  const values::ExpressionTree& tree = TreeOf(expression, fast);
  return interpreter_.evaluator_.EvaluateInPlace(tree, *frame_.vars, out);
}

void CallContext::ReportError(std::u16string_view message) {
  interpreter_.Report(frame_, message, true);
}

bool CallContext::Stopping() {
  return interpreter_.Stopping() || frame_.Exit();
}

const values::ValueOptions& CallContext::Options() {
  return interpreter_.store_.Rules().values;
}

std::optional<builtins::VariableShape> CallContext::FindVariable(std::u16string_view name) {
  const values::Variable* variable = nullptr;
  if (const values::NameNode* plain = PlainArgumentNamed(name)) {
    variable = interpreter_.store_.FindVariable(*frame_.vars, plain->ref);
  } else {
    variable = interpreter_.store_.FindVariable(*frame_.vars, name);
  }
  if (variable == nullptr) {
    return std::nullopt;
  }
  builtins::VariableShape shape;
  shape.declaredBounds = variable->IsArray();
  if (variable->IsArray()) {
    for (const std::int32_t upper : variable->Bounds()) {
      shape.bounds.push_back(values::ArrayBounds{0, upper});
    }
  } else if (variable->Size() > 0 && variable->At(0).IsArray()) {
    shape.bounds = variable->At(0).ArrayRef().Dimensions();
  }
  return shape;
}

std::optional<std::size_t> CallContext::HashTableSize(std::u16string_view name) {
  const values::TSZHash* table = interpreter_.store_.FindHashTable(*frame_.vars, name);
  if (table == nullptr) {
    return std::nullopt;
  }
  return table->Count();
}

bool CallContext::Assign(std::u16string_view target, values::ScriptValue value) {
  if (const values::NameNode* name = PlainArgumentNamed(target)) {
    return interpreter_.evaluator_.Assign(*name, std::move(value), *frame_.vars);
  }
  return interpreter_.evaluator_.Assign(target, std::move(value), *frame_.vars);
}

void CallContext::SetSystemArray(std::u16string_view name,
                                 std::vector<values::ScriptValue> elements) {
  values::VariableStore& store = interpreter_.store_;
  store.ResetSystemArray(*frame_.vars, name);
  for (values::ScriptValue& element : elements) {
    store.AppendSystemArray(*frame_.vars, name, std::move(element));
  }
}

void CallContext::MarkByteStringConcatenation() {
  frame_.vars->byteTextResult = true;
}

void CallContext::SetTimeStamp(const platform::LocalTime& stamp) {
  frame_.vars->timeStamp = values::TimeStamp{builtins::ComDateOf(stamp), stamp.millisecond};
}

void CallContext::SetImagePosition(std::int32_t x, std::int32_t y) {
  frame_.vars->imageX = x;
  frame_.vars->imageY = y;
}

std::optional<values::ScriptValue> CallContext::RunScriptText(builtins::ScriptTextForm form,
                                                              std::u16string_view text) {
  return interpreter_.RunScriptText(frame_, static_cast<int>(form), text);
}

platform::Clock& CallContext::Clock() {
  return interpreter_.host_.clock;
}

void CallContext::Wait(int milliseconds) {
  interpreter_.Wait(milliseconds);
}

void CallContext::PumpMessages() {
  interpreter_.PumpMessages(1);
}

bool CallContext::Paused() {
  return interpreter_.paused_.load();
}

void CallContext::RunOnMainThread(const std::function<void()>& work) {
  interpreter_.RunOnMainThread(work);
}

void CallContext::WaitForUser(const std::function<void()>& modal) {
  interpreter_.WaitForUser(modal);
}

}  // namespace vesk::engine
