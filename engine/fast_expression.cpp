#include "engine/fast_expression.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace vesk::engine {
namespace {

using values::BinaryOperator;
using values::ExpressionNode;

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo53 = 9007199254740992.0;

// A whole number within the range where doubles count every integer: nothing to round.
bool IsWhole(double real) {
  if (!(real > -kTwoTo53 && real < kTwoTo53)) {
    return false;
  }
  return static_cast<double>(static_cast<std::int64_t>(real)) == real;
}

// The operands of AND, OR and XOR: truncated toward zero to 64 bits.
std::optional<std::int64_t> Truncated(double real) {
  if (!std::isfinite(real)) {
    return std::nullopt;
  }
  const double t = std::trunc(real);
  if (t < -kTwoTo63 || t >= kTwoTo63) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(t);
}

// The operands of MOD that are no whole numbers: rounded half to even to 64 bits.
[[gnu::noinline]] std::optional<std::int64_t> RoundedFraction(double real) {
  if (!std::isfinite(real)) {
    return std::nullopt;
  }
  double r = std::round(real);
  if (std::fabs(real - std::trunc(real)) == 0.5) {
    r = 2.0 * std::round(real / 2.0);
  }
  if (r < -kTwoTo63 || r >= kTwoTo63) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(r);
}

// The operands of MOD: whole numbers as they are, others rounded half to even.
inline std::optional<std::int64_t> Rounded(double real) {
  if (IsWhole(real)) {
    return static_cast<std::int64_t>(real);
  }
  return RoundedFraction(real);
}

bool Plain(const values::NameNode& name) {
  return name.dots == 0 && name.wellFormed && name.emptyGroups == 0;
}

std::optional<std::uint32_t> SlotIn(values::VariableScope& scope,
                                    const values::Variable* variable) {
  const std::size_t size = scope.Size();
  if (size == 0) {
    return std::nullopt;
  }
  const values::Variable* first = &scope.At(0);
  if (std::less_equal<const values::Variable*>{}(first, variable) &&
      std::less<const values::Variable*>{}(variable, first + size)) {
    return static_cast<std::uint32_t>(variable - first);
  }
  return std::nullopt;
}

// What one operator does with two reals: arithmetic gives a number, a comparison a truth
// (1 or 0, as a byte). MOD of operands that do not round to whole numbers or by 0, and the
// bit operators, are left to the caller.
enum class Applied { kNumber, kTruth, kGiveUp };

inline Applied ApplyOperator(BinaryOperator op, double x, double y, double& out) {
  switch (op) {
    case BinaryOperator::kAdd:
      out = x + y;
      return Applied::kNumber;
    case BinaryOperator::kSubtract:
      out = x - y;
      return Applied::kNumber;
    case BinaryOperator::kMultiply:
      out = x * y;
      return Applied::kNumber;
    case BinaryOperator::kDivide:
      out = y == 0 ? 0.0 : x / y;
      return Applied::kNumber;
    case BinaryOperator::kMod: {
      const std::optional<std::int64_t> p = Rounded(x);
      const std::optional<std::int64_t> q = Rounded(y);
      if (!p || !q || *q == 0) {
        return Applied::kGiveUp;
      }
      out = *q == -1 ? 0.0 : static_cast<double>(*p % *q);
      return Applied::kNumber;
    }
    case BinaryOperator::kEqual:
      out = x == y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kNotEqual:
      out = !(x == y) ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kLess:
      out = x < y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kGreater:
      out = x > y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kLessEqual:
      out = x < y || x == y ? 1.0 : 0.0;
      return Applied::kTruth;
    case BinaryOperator::kGreaterEqual:
      out = x > y || x == y ? 1.0 : 0.0;
      return Applied::kTruth;
    default:
      return Applied::kGiveUp;
  }
}

}  // namespace

values::Variable* FindSlotSlow(values::VariableStore& store, values::EvalFrame& vars,
                               const values::NameRef& name, SlotCache& cache) {
  values::VariableScope& globals = store.GlobalFrame().variables;
  values::Variable* variable = store.FindVariable(vars, name);
  if (variable == nullptr) {
    return nullptr;
  }
  bool global = false;
  std::optional<std::uint32_t> slot = SlotIn(vars.variables, variable);
  if (!slot) {
    global = true;
    slot = SlotIn(globals, variable);
  }
  if (slot) {
    cache = SlotCache{vars.variables.Stamp(), globals.Stamp(), *slot, global};
  }
  return variable;
}

std::unique_ptr<FastExpression> FastExpression::Build(const values::ExpressionTree& tree) {
  if (tree.IsEmpty() || tree.syntaxError || tree.root < 0 ||
      tree.leftover != values::ExpressionTree::Leftover::kNone) {
    return nullptr;
  }
  auto fast = std::make_unique<FastExpression>();
  if (!fast->Append(tree, tree.root, 1)) {
    return nullptr;
  }
  const std::vector<Step>& steps = fast->steps_;
  fast->pair_ = steps.size() == 3 && steps[0].kind == Step::Kind::kName &&
                (steps[1].kind == Step::Kind::kName || steps[1].kind == Step::Kind::kNumber) &&
                steps[2].kind == Step::Kind::kBinary && steps[2].op != BinaryOperator::kOr &&
                steps[2].op != BinaryOperator::kXor && steps[2].op != BinaryOperator::kAnd;
  fast->name_ = steps.size() == 1 && steps[0].kind == Step::Kind::kName;
  return fast;
}

// Appends the steps of a subtree whose value will sit at the given stack depth.
bool FastExpression::Append(const values::ExpressionTree& tree, std::int32_t index, int depth) {
  if (depth > kMaxDepth) {
    return false;
  }
  depth_ = std::max(depth_, depth);
  const ExpressionNode& source = tree.nodes[static_cast<std::size_t>(index)];
  Step step;
  switch (source.kind) {
    case ExpressionNode::Kind::kLiteral: {
      const values::ScriptValue& literal = tree.literals[static_cast<std::size_t>(source.ref)];
      if (literal.Kind() != values::ValueKind::kReal) {
        return false;
      }
      step.kind = Step::Kind::kNumber;
      step.number = literal.RealPayload();
      break;
    }
    case ExpressionNode::Kind::kName: {
      const values::NameNode& name = *tree.names[static_cast<std::size_t>(source.ref)];
      if (!Plain(name)) {
        return false;
      }
      step.name = &name;
      step.kind = name.indexes.empty() ? Step::Kind::kName : Step::Kind::kElement;
      for (const auto& indexTree : name.indexes) {
        std::unique_ptr<FastExpression> fastIndex = Build(*indexTree);
        if (!fastIndex) {
          return false;
        }
        step.indexes.push_back(std::move(fastIndex));
      }
      break;
    }
    case ExpressionNode::Kind::kNegate:
    case ExpressionNode::Kind::kNot:
      if (!Append(tree, source.left, depth)) {
        return false;
      }
      step.kind =
          source.kind == ExpressionNode::Kind::kNot ? Step::Kind::kNot : Step::Kind::kNegate;
      break;
    case ExpressionNode::Kind::kBinary:
      if (!Append(tree, source.left, depth) || !Append(tree, source.right, depth + 1)) {
        return false;
      }
      step.kind = Step::Kind::kBinary;
      step.op = source.op;
      break;
    case ExpressionNode::Kind::kCall:
    case ExpressionNode::Kind::kFail:
      return false;
  }
  steps_.push_back(std::move(step));
  return true;
}

std::optional<values::ScriptValue> FastExpression::Evaluate(values::VariableStore& store,
                                                            values::EvalFrame& vars) const {
  double value = 0;
  bool byte = false;
  if (!EvaluateNumber(store, vars, value, byte)) {
    return std::nullopt;
  }
  return NumberValue(value, byte);
}

bool FastExpression::EvaluateNumber(values::VariableStore& store, values::EvalFrame& vars,
                                    double& value, bool& byte) const {
  if (!Run(store, vars, value, byte)) {
    return false;
  }
  vars.byteTextResult = false;
  if (!byte && !IsWhole(value)) {  // a whole number has nothing to round
    value = values::FinishExpressionValue(values::ScriptValue::Real(value), store.Rules().values)
                .RealPayload();
  }
  return true;
}

std::optional<bool> FastExpression::Truth(values::VariableStore& store,
                                          values::EvalFrame& vars) const {
  double value = 0;
  bool byte = false;
  if (!Run(store, vars, value, byte)) {
    return std::nullopt;
  }
  vars.byteTextResult = false;
  if (byte || IsWhole(value)) {
    return value != 0;
  }
  // Rounding to 12 decimals may make a tiny value 0.
  return values::FinishExpressionValue(values::ScriptValue::Real(value), store.Rules().values)
             .RealPayload() != 0;
}

bool FastExpression::IsConstant() const {
  return std::none_of(steps_.begin(), steps_.end(), [](const Step& step) {
    return step.kind == Step::Kind::kName || step.kind == Step::Kind::kElement;
  });
}

std::optional<std::int32_t> FastExpression::Index(values::VariableStore& store,
                                                  values::EvalFrame& vars) const {
  double value = 0;
  bool byte = false;
  // The most common index, a variable holding a whole number: nothing to round or check.
  if (name_ && ReadName(steps_[0], store, vars, value) && IsWhole(value) &&
      value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    vars.byteTextResult = false;
    return static_cast<std::int32_t>(value);
  }
  if (!EvaluateNumber(store, vars, value, byte)) {
    return std::nullopt;
  }
  // What IndexToInteger makes of the byte or the real.
  if (byte) {
    return value != 0 ? 1 : 0;
  }
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  const double whole = std::trunc(value);
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(whole);
}

// Only the element of a declared array addressed with all its indexes; the other forms (a
// part, an array value held by a scalar, out of range) go the general way.
std::optional<std::size_t> FastExpression::ElementOffset(
    const values::Variable& variable, const std::vector<std::unique_ptr<FastExpression>>& indexes,
    values::VariableStore& store, values::EvalFrame& vars) {
  const std::vector<std::int32_t>& bounds = variable.Bounds();
  if (!variable.IsArray() || indexes.size() != bounds.size()) {
    return std::nullopt;
  }
  std::size_t offset = 0;
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    const std::optional<std::int32_t> index = indexes[k]->Index(store, vars);
    if (!index || *index < 0 || *index > bounds[k]) {
      return std::nullopt;
    }
    offset = offset * (static_cast<std::size_t>(bounds[k]) + 1) + static_cast<std::size_t>(*index);
  }
  return offset;
}

bool FastExpression::ReadName(const Step& step, values::VariableStore& store,
                              values::EvalFrame& vars, double& value) {
  const values::Variable* variable = FindSlot(store, vars, step.name->ref, step.cache);
  if (variable == nullptr || variable->IsArray()) {
    return false;
  }
  const double* real = variable->At(0).IfReal();
  if (real == nullptr) {
    return false;
  }
  value = *real;
  return true;
}

bool FastExpression::RunPair(values::VariableStore& store, values::EvalFrame& vars, double& value,
                             bool& byte) const {
  double x = 0;
  double y = steps_[1].number;
  if (!ReadName(steps_[0], store, vars, x) ||
      (steps_[1].kind == Step::Kind::kName && !ReadName(steps_[1], store, vars, y))) {
    return false;
  }
  const Applied applied = ApplyOperator(steps_[2].op, x, y, value);
  byte = applied == Applied::kTruth;
  return applied != Applied::kGiveUp;
}

bool FastExpression::Run(values::VariableStore& store, values::EvalFrame& vars, double& value,
                         bool& byte) const {
  if (pair_) {
    return RunPair(store, vars, value, byte);
  }
  double stack[kMaxDepth];
  bool bytes[kMaxDepth];
  int top = -1;
  for (const Step& step : steps_) {
    switch (step.kind) {
      case Step::Kind::kNumber:
        ++top;
        stack[top] = step.number;
        bytes[top] = false;
        continue;
      case Step::Kind::kName:
      case Step::Kind::kElement: {
        const values::Variable* variable = FindSlot(store, vars, step.name->ref, step.cache);
        if (variable == nullptr) {
          return false;
        }
        std::size_t offset = 0;
        if (step.kind == Step::Kind::kName) {
          if (variable->IsArray()) {
            return false;
          }
        } else {
          // Evaluating the indexes reads variables and changes none: the variable stays.
          const std::optional<std::size_t> element =
              ElementOffset(*variable, step.indexes, store, vars);
          if (!element) {
            return false;
          }
          offset = *element;
        }
        const double* real = variable->At(offset).IfReal();
        if (real == nullptr) {
          return false;
        }
        ++top;
        stack[top] = *real;
        bytes[top] = false;
        continue;
      }
      case Step::Kind::kNegate:
        stack[top] = -stack[top];
        bytes[top] = false;
        continue;
      case Step::Kind::kNot:
        stack[top] = stack[top] == 0 ? 1.0 : 0.0;
        bytes[top] = true;
        continue;
      case Step::Kind::kBinary:
        break;
    }
    const double x = stack[top - 1];
    const double y = stack[top];
    const bool anyByte = bytes[top - 1] || bytes[top];
    --top;
    double& out = stack[top];
    bytes[top] = false;
    if (step.op == BinaryOperator::kOr || step.op == BinaryOperator::kXor ||
        step.op == BinaryOperator::kAnd) {
      const std::optional<std::int64_t> p = Truncated(x);
      const std::optional<std::int64_t> q = Truncated(y);
      if (!p || !q) {
        return false;
      }
      out = static_cast<double>(step.op == BinaryOperator::kOr    ? (*p | *q)
                                : step.op == BinaryOperator::kXor ? (*p ^ *q)
                                                                  : (*p & *q));
      continue;
    }
    const Applied applied = ApplyOperator(step.op, x, y, out);
    // Comparisons with a byte follow the general rules; only two reals are compared here.
    if (applied == Applied::kGiveUp || (applied == Applied::kTruth && anyByte)) {
      return false;
    }
    bytes[top] = applied == Applied::kTruth;
  }
  value = stack[0];
  byte = bytes[0];
  return top == 0;
}

std::unique_ptr<FastExpression::Target> FastExpression::BuildTarget(const values::NameNode& name) {
  if (!Plain(name)) {
    return nullptr;
  }
  auto target = std::make_unique<Target>();
  target->name = &name;
  for (const auto& indexTree : name.indexes) {
    std::unique_ptr<FastExpression> index = Build(*indexTree);
    if (!index) {
      return nullptr;
    }
    target->indexes.push_back(std::move(index));
  }
  return target;
}

values::ScriptValue* FastExpression::Slot(const Target& target, values::VariableStore& store,
                                          values::EvalFrame& vars) {
  values::Variable* variable = FindSlot(store, vars, target.name->ref, target.cache);
  if (variable == nullptr) {
    return nullptr;
  }
  if (target.indexes.empty()) {
    return variable->Size() == 0 ? nullptr : &variable->MutableAt(0);
  }
  const std::optional<std::size_t> offset = ElementOffset(*variable, target.indexes, store, vars);
  return offset ? &variable->MutableAt(*offset) : nullptr;
}

bool FastExpression::Store(const Target& target, values::VariableStore& store,
                           values::EvalFrame& vars, values::ScriptValue& value) {
  if (vars.exitFlag) {
    return true;  // an abandoned frame writes nothing
  }
  values::ScriptValue* slot = Slot(target, store, vars);
  if (slot == nullptr) {
    return false;
  }
  *slot = std::move(value);
  return true;
}

bool FastExpression::StoreNumber(const Target& target, values::VariableStore& store,
                                 values::EvalFrame& vars, double value, bool byte) {
  if (vars.exitFlag) {
    return true;
  }
  values::ScriptValue* slot = Slot(target, store, vars);
  if (slot == nullptr) {
    return false;
  }
  if (byte) {
    *slot = NumberValue(value, true);
  } else {
    slot->SetReal(value);
  }
  return true;
}

}  // namespace vesk::engine
