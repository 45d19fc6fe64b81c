#include "language/expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::values {
namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

// Both operands of AND, OR and XOR: truncated toward zero to signed 64 bits.
std::optional<std::int64_t> TruncatedInt64(const ScriptValue& value) {
  const auto real = ToReal(value);
  if (!real || !std::isfinite(*real))
    return std::nullopt;
  const double t = std::trunc(*real);
  if (t < -kTwoTo63 || t >= kTwoTo63)
    return std::nullopt;
  return static_cast<std::int64_t>(t);
}

// Both operands of MOD: rounded half to even to signed 64 bits.
std::optional<std::int64_t> RoundedInt64(const ScriptValue& value) {
  const auto real = ToReal(value);
  if (!real || !std::isfinite(*real))
    return std::nullopt;
  double r = std::round(*real);
  if (std::fabs(*real - std::trunc(*real)) == 0.5)
    r = 2.0 * std::round(*real / 2.0);
  if (r < -kTwoTo63 || r >= kTwoTo63)
    return std::nullopt;
  return static_cast<std::int64_t>(r);
}

bool IsText(const ScriptValue& value) {
  return value.IsString() || value.IsByteString();
}

// An operand of "+" during normalisation: the value itself or a replacement.
class AddOperand {
 public:
  explicit AddOperand(const ScriptValue& value) : value_(&value) {}
  AddOperand(const AddOperand&) = delete;
  AddOperand& operator=(const AddOperand&) = delete;
  const ScriptValue& Get() const { return *value_; }
  void Replace(ScriptValue value) {
    replacement_ = std::move(value);
    value_ = &replacement_;
  }

 private:
  const ScriptValue* value_;
  ScriptValue replacement_;
};

void NormaliseForAdd(AddOperand& operand, const ScriptValue& other) {
  const ScriptValue& value = operand.Get();
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      if (IsText(other) || !other.IsNumber())
        operand.Replace(ScriptValue::ByteString(""));
      else
        operand.Replace(ScriptValue::Byte(0));
      return;
    case ValueKind::kNull:
      operand.Replace(ScriptValue::String(u""));
      return;
    case ValueKind::kError:
      operand.Replace(ScriptValue::String(u"ERROR"));
      return;
    case ValueKind::kByteString:
      if (!other.IsString() && IsNumericValue(value))
        operand.Replace(ScriptValue::Real(TextToNumber(std::string_view(value.Bytes()))));
      return;
    default:
      return;
  }
}

// The two texts as one text value in out, made in one piece.
void Join(std::u16string_view head, std::u16string_view tail, ValueRef& out) {
  out.Own(ScriptValue::JoinedString(head, tail));
}

// The text forms of both joined in out; false when one has none.
bool Concatenate(const ScriptValue& left, const ScriptValue& right, ValueRef& out) {
  char16_t leftScratch[kTextFormScratch];
  char16_t rightScratch[kTextFormScratch];
  std::u16string_view head;
  std::u16string_view tail;
  if (TextFormView(left, leftScratch, head) && TextFormView(right, rightScratch, tail)) {
    Join(head, tail, out);
    return true;
  }
  std::u16string text;
  if (!AppendTextForm(text, left) || !AppendTextForm(text, right))
    return false;
  out.OwnText(std::move(text));
  return true;
}

// "+" into out; false when it fails.
bool Add(const ScriptValue& left, const ScriptValue& right, bool byteTextResult, ValueRef& out) {
  if (left.Kind() == ValueKind::kReal && right.Kind() == ValueKind::kReal) {
    out.SetReal(left.RealPayload() + right.RealPayload());
    return true;
  }
  if (left.IsString() && right.IsString()) {
    // Two texts with their escapes expanded can only form a new one across the joint: with
    // no "<#" near it the joined text needs no scan when it is finished. (Read before the
    // join, which may end the value an operand lives in.)
    const bool expanded = left.EscapesExpanded() && right.EscapesExpanded();
    const std::size_t joint = left.Text().size();
    Join(left.Text(), right.Text(), out);
    constexpr std::size_t kReach = 8;  // longer than any escape
    const std::size_t from = joint > kReach ? joint - kReach : 0;
    if (expanded && out.Get().Text().substr(from, joint - from + kReach).find(u"<#") ==
                        std::u16string_view::npos)
      out.Mutable().MarkEscapesExpanded();
    return true;
  }
  if (left.IsByteString() && right.IsByteString()) {
    if (!byteTextResult && IsNumericValue(left, true) && IsNumericValue(right, true)) {
      out.SetReal(TextToNumber(std::string_view(left.Bytes())) +
                  TextToNumber(std::string_view(right.Bytes())));
      return true;
    }
    out.Own(ScriptValue::ByteString(left.Bytes() + right.Bytes()));
    return true;
  }
  // A text and a number ("k" + i): normalising changes neither.
  if ((left.IsString() && right.IsNumber()) || (left.IsNumber() && right.IsString()))
    return Concatenate(left, right, out);
  AddOperand a(left);
  AddOperand b(right);
  NormaliseForAdd(a, right);
  NormaliseForAdd(b, a.Get());
  if (IsText(a.Get()) || IsText(b.Get()))
    return Concatenate(a.Get(), b.Get(), out);
  const auto x = ToReal(a.Get());
  const auto y = ToReal(b.Get());
  if (x && y) {
    out.SetReal(*x + *y);
    return true;
  }
  return Concatenate(a.Get(), b.Get(), out);
}

std::optional<ScriptValue> Arithmetic(BinaryOperator op, const ScriptValue& left,
                                      const ScriptValue& right) {
  switch (op) {
    case BinaryOperator::kOr:
    case BinaryOperator::kXor:
    case BinaryOperator::kAnd: {
      const auto x = TruncatedInt64(left);
      const auto y = TruncatedInt64(right);
      if (!x || !y)
        return std::nullopt;
      const std::int64_t bits = op == BinaryOperator::kOr    ? (*x | *y)
                                : op == BinaryOperator::kXor ? (*x ^ *y)
                                                             : (*x & *y);
      return ScriptValue::Real(static_cast<double>(bits));
    }
    case BinaryOperator::kMod: {
      const auto x = RoundedInt64(left);
      const auto y = RoundedInt64(right);
      if (!x || !y || *y == 0)
        return std::nullopt;
      return ScriptValue::Real(*y == -1 ? 0.0 : static_cast<double>(*x % *y));
    }
    default:
      break;
  }
  const auto x = ToReal(left);
  const auto y = ToReal(right);
  if (!x || !y)
    return std::nullopt;
  switch (op) {
    case BinaryOperator::kSubtract:
      return ScriptValue::Real(*x - *y);
    case BinaryOperator::kMultiply:
      return ScriptValue::Real(*x * *y);
    case BinaryOperator::kDivide:
      return ScriptValue::Real(*y == 0 ? 0.0 : *x / *y);
    default:
      return std::nullopt;
  }
}

std::optional<CompareOperator> ComparisonOf(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::kEqual:
      return CompareOperator::kEqual;
    case BinaryOperator::kNotEqual:
      return CompareOperator::kNotEqual;
    case BinaryOperator::kLess:
      return CompareOperator::kLess;
    case BinaryOperator::kGreater:
      return CompareOperator::kGreater;
    case BinaryOperator::kLessEqual:
      return CompareOperator::kLessEqual;
    case BinaryOperator::kGreaterEqual:
      return CompareOperator::kGreaterEqual;
    default:
      return std::nullopt;
  }
}

// Unary minus: numbers stay numbers, numeric texts become negative reals.
std::optional<ScriptValue> Negate(const ScriptValue& value) {
  switch (value.Kind()) {
    case ValueKind::kReal:
      return ScriptValue::Real(-value.RealPayload());
    case ValueKind::kSmallInt:
      if (value.IntegerPayload() != -32768)
        return ScriptValue::SmallInt(static_cast<std::int16_t>(-value.IntegerPayload()));
      break;
    case ValueKind::kInteger:
      if (value.IntegerPayload() != INT32_MIN)
        return ScriptValue::Integer(static_cast<std::int32_t>(-value.IntegerPayload()));
      break;
    case ValueKind::kString:
      if (!IsNumericValue(value))
        return std::nullopt;
      return ScriptValue::Real(-TextToNumber(std::u16string_view(value.Text())));
    case ValueKind::kByteString:
      if (!IsNumericValue(value))
        return std::nullopt;
      return ScriptValue::Real(-TextToNumber(std::string_view(value.Bytes())));
    default:
      break;
  }
  if (!value.IsNumber())
    return std::nullopt;
  return ScriptValue::Real(-ToReal(value).value_or(0));
}

// "!": 1 when the operand equals 0 (an empty operand counts as 0).
std::optional<ScriptValue> LogicalNot(const ScriptValue& value) {
  const auto real = ToReal(value);
  if (!real)
    return std::nullopt;
  return ScriptValue::Byte(*real == 0 ? 1 : 0);
}

// Check mode: whether an operator that failed on a stand-in operand (a name or a call, which
// the check takes as the byte 1) failed only because of that value. A value error such as
// 10 MOD (A - B) is then left to the run; an operand written as a literal that no value of
// the other side could make work ("abc" * A, A MOD 0) is still an error of the expression.
bool FailureFromStandIns(BinaryOperator op, const ScriptValue& left, bool leftStandIn,
                         const ScriptValue& right, bool rightStandIn) {
  if (!leftStandIn && !rightStandIn)
    return false;
  const auto fits = [op](const ScriptValue& value, bool isRight) {
    switch (op) {
      case BinaryOperator::kOr:
      case BinaryOperator::kXor:
      case BinaryOperator::kAnd:
        return TruncatedInt64(value).has_value();
      case BinaryOperator::kMod: {
        const auto integer = RoundedInt64(value);
        return integer.has_value() && !(isRight && *integer == 0);
      }
      case BinaryOperator::kSubtract:
      case BinaryOperator::kMultiply:
      case BinaryOperator::kDivide:
        return ToReal(value).has_value();
      default:
        return true;
    }
  };
  return (leftStandIn || fits(left, false)) && (rightStandIn || fits(right, true));
}

// The evaluated indexes of a name: only as many values are built as the name has indexes.
class IndexValues {
 public:
  explicit IndexValues(std::size_t count) : count_(count) {
    for (std::size_t i = 0; i < count_; ++i)
      new (&storage_[i * sizeof(ScriptValue)]) ScriptValue();
  }
  ~IndexValues() {
    for (std::size_t i = 0; i < count_; ++i)
      (*this)[i].~ScriptValue();
  }
  IndexValues(const IndexValues&) = delete;
  IndexValues& operator=(const IndexValues&) = delete;

  ScriptValue& operator[](std::size_t i) { return Data()[i]; }
  std::span<const ScriptValue> Span() { return {Data(), count_}; }

 private:
  ScriptValue* Data() { return std::launder(reinterpret_cast<ScriptValue*>(storage_)); }

  std::size_t count_;
  alignas(ScriptValue)
      std::byte storage_[static_cast<std::size_t>(kMaxIndexCount) * sizeof(ScriptValue)];
};

struct EvalState {
  EvalFrame& frame;
  EvalMode mode;
  bool failed = false;
  bool reported = false;         // the failure has its message already
  LeafValues* leaves = nullptr;  // resuming: the leaves taken already
};

// One walk over a tree.
class Walker {
 public:
  Walker(Evaluator& evaluator, const ExpressionTree& tree, EvalState& state)
      : evaluator_(evaluator), tree_(tree), state_(state) {}

  // After each Eval: in check mode, whether the value stands in for a name or a call, or
  // was computed from such a value.
  bool standIn_ = false;

  void Eval(std::int32_t index, ValueRef& out) {
    if (state_.leaves != nullptr && TakeLeaf(index, out))
      return;
    const ExpressionNode& node = tree_.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
      case ExpressionNode::Kind::kLiteral:
        standIn_ = false;
        out.Borrow(tree_.literals[static_cast<std::size_t>(node.ref)]);
        return;
      case ExpressionNode::Kind::kFail:
        standIn_ = false;
        Fail(out);
        return;
      case ExpressionNode::Kind::kName:
        EvalName(*tree_.names[static_cast<std::size_t>(node.ref)], out);
        standIn_ = state_.mode == EvalMode::kCheck;
        return;
      case ExpressionNode::Kind::kCall:
        EvalCall(*tree_.calls[static_cast<std::size_t>(node.ref)], out);
        standIn_ = state_.mode == EvalMode::kCheck;
        return;
      case ExpressionNode::Kind::kNegate:
      case ExpressionNode::Kind::kNot:
        EvalUnary(node, out);
        return;
      case ExpressionNode::Kind::kBinary:
        EvalChain(index, out);
        return;
    }
  }

 private:
  // A binary node and the binary nodes down its left operands (a + b - c * d ...): the
  // first operand is evaluated, then each operator upwards with its right operand, in a
  // loop, so that a chain of any length takes no more stack than one operator.
  void EvalChain(std::int32_t top, ValueRef& out) {
    std::int32_t at = top;
    while (tree_.nodes[static_cast<std::size_t>(at)].kind == ExpressionNode::Kind::kBinary)
      at = tree_.nodes[static_cast<std::size_t>(at)].left;
    ValueRef first;
    ValueRef second;
    ValueRef* left = &first;
    ValueRef* result = &second;
    Eval(at, *left);
    bool leftStandIn = standIn_;
    for (;;) {
      at = tree_.nodes[static_cast<std::size_t>(at)].leftOf;
      const ExpressionNode& node = tree_.nodes[static_cast<std::size_t>(at)];
      ValueRef& target = at == top ? out : *result;
      const ExpressionNode& right = tree_.nodes[static_cast<std::size_t>(node.right)];
      if (right.mayCallOut)
        left->Materialize();
      ValueRef rightValue;
      Eval(node.right, rightValue);
      const bool rightStandIn = standIn_;
      if (!left->IsReal() || !rightValue.IsReal() ||
          !ApplyToReals(node.op, left->Real(), rightValue.Real(), target)) {
        Apply(node, *left, leftStandIn, right.firstToken, rightValue, rightStandIn, target);
      }
      leftStandIn = leftStandIn || rightStandIn;
      if (at == top) {
        standIn_ = leftStandIn;
        return;
      }
      std::swap(left, result);
    }
  }

  // The paths below stay out of Eval, so that the frames of Eval that a recursion through
  // nested calls stacks up stay small.
  [[gnu::noinline]] void EvalUnary(const ExpressionNode& node, ValueRef& out) {
    ValueRef operand;
    Eval(node.left, operand);
    Set(node.kind == ExpressionNode::Kind::kNot ? LogicalNot(operand.Get()) : Negate(operand.Get()),
        out);
  }

  [[gnu::noinline]] bool TakeLeaf(std::int32_t index, ValueRef& out) {
    LeafValues& leaves = *state_.leaves;
    for (int k = 0; k < leaves.count; ++k) {
      const LeafValues::Leaf& leaf = leaves.leaves[static_cast<std::size_t>(k)];
      if (leaf.node == index) {
        if (leaf.byte)
          out.SetByte(leaf.number != 0 ? 1 : 0);
        else
          out.SetReal(leaf.number);
        return true;
      }
    }
    if (leaves.otherNode != index)
      return false;
    leaves.otherNode = -1;  // taken once
    Handle(std::move(leaves.other), out);
    return true;
  }

  void Fail(ValueRef& out) {
    state_.failed = true;
    out.Own(ScriptValue::Byte(0));
  }

  void FailReported(ValueRef& out) {
    state_.reported = true;
    Fail(out);
  }

  void Set(std::optional<ScriptValue>&& value, ValueRef& out) {
    if (value)
      out.Own(std::move(*value));
    else
      Fail(out);
  }

  // Two reals, the common case: the same results as the general rules, without their
  // conversions. False for the operators that go the general way.
  static bool ApplyToReals(BinaryOperator op, double x, double y, ValueRef& out) {
    switch (op) {
      case BinaryOperator::kAdd:
        out.SetReal(x + y);
        return true;
      case BinaryOperator::kSubtract:
        out.SetReal(x - y);
        return true;
      case BinaryOperator::kMultiply:
        out.SetReal(x * y);
        return true;
      case BinaryOperator::kDivide:
        out.SetReal(y == 0 ? 0.0 : x / y);
        return true;
      case BinaryOperator::kEqual:
        out.SetByte(x == y ? 1 : 0);
        return true;
      case BinaryOperator::kNotEqual:
        out.SetByte(x == y ? 0 : 1);
        return true;
      case BinaryOperator::kLess:
        out.SetByte(x < y ? 1 : 0);
        return true;
      case BinaryOperator::kGreater:
        out.SetByte(x > y ? 1 : 0);
        return true;
      case BinaryOperator::kLessEqual:
        out.SetByte(x < y || x == y ? 1 : 0);
        return true;
      case BinaryOperator::kGreaterEqual:
        out.SetByte(x > y || x == y ? 1 : 0);
        return true;
      default:
        return false;
    }
  }

  [[gnu::noinline]] void Apply(const ExpressionNode& node, const ValueRef& leftRef,
                               bool leftStandIn, std::u16string_view rightToken,
                               const ValueRef& rightRef, bool rightStandIn, ValueRef& out) {
    const ScriptValue& left = leftRef.Get();
    const ScriptValue& right = rightRef.Get();
    bool done = false;
    if (node.op == BinaryOperator::kAdd) {
      done = Add(left, right, state_.frame.byteTextResult, out);
    } else if (const auto comparison = ComparisonOf(node.op)) {
      const ExpressionNode& leftNode = tree_.nodes[static_cast<std::size_t>(node.left)];
      std::optional<ScriptValue> value =
          CompareValues(left, right, leftNode.firstToken, rightToken, *comparison,
                        evaluator_.Store().Rules().values);
      if (value) {
        out.Own(std::move(*value));
        done = true;
      }
    } else if (std::optional<ScriptValue> value = Arithmetic(node.op, left, right)) {
      out.Own(std::move(*value));
      done = true;
    }
    if (done)
      return;
    if (state_.mode == EvalMode::kCheck &&
        FailureFromStandIns(node.op, left, leftStandIn, right, rightStandIn)) {
      out.Own(ScriptValue::Byte(1));  // a stand-in for what the run will compute
      return;
    }
    Fail(out);
  }

  void Handle(CallResult&& result, ValueRef& out) {
    switch (result.status) {
      case CallStatus::kOk:
        out.Own(std::move(result.value));
        return;
      case CallStatus::kFailed:
        Fail(out);
        return;
      case CallStatus::kReported:
        FailReported(out);
        return;
    }
  }

  [[gnu::noinline]] void EvalCall(const CallSite& site, ValueRef& out) {
    CallResolver& resolver = evaluator_.Resolver();
    if (state_.mode == EvalMode::kCheck) {
      if (resolver.CheckCall(site, state_.frame))
        out.Own(ScriptValue::Byte(1));
      else
        FailReported(out);
      return;
    }
    Handle(resolver.Call(site, state_.frame), out);
  }

  [[gnu::noinline]] void EvalName(const NameNode& name, ValueRef& out) {
    if (name.dots > 0 && !evaluator_.IsModuleMember(name, state_.frame)) {
      CallResolver& resolver = evaluator_.Resolver();
      if (state_.mode == EvalMode::kCheck) {
        if (resolver.CheckMember(*name.member, state_.frame))
          out.Own(ScriptValue::Byte(1));
        else
          FailReported(out);
        return;
      }
      Handle(resolver.ReadMember(*name.member, state_.frame), out);
      return;
    }
    VariableStore& store = evaluator_.Store();
    if (name.indexes.empty()) {
      if (state_.mode == EvalMode::kCheck) {
        if (name.emptyGroups > 0 || !name.wellFormed)
          return BadSuffix(out);
        if (store.CheckRead(state_.frame, name.ref, false))
          out.Own(ScriptValue::Byte(1));
        else
          FailReported(out);
        return;
      }
      if (name.emptyGroups > 0 || !name.wellFormed)
        return Fail(out);
      if (!store.Read(state_.frame, name.ref, {}, out))
        FailReported(out);
      return;
    }
    if (name.emptyGroups > 0 || !name.wellFormed)
      return state_.mode == EvalMode::kCheck ? BadSuffix(out) : Fail(out);
    const std::size_t count =
        std::min(name.indexes.size(), static_cast<std::size_t>(kMaxIndexCount));
    if (count == 1) {
      // The most frequent form: the index is read where its evaluation left it.
      ValueRef index;
      if (!evaluator_.EvaluateInPlace(*name.indexes[0], state_.frame, index, state_.mode))
        return FailReported(out);
      ReadIndexed(name, std::span<const ScriptValue>(&index.Get(), 1), out);
      return;
    }
    IndexValues indexes(count);
    for (std::size_t i = 0; i < count; ++i) {
      EvalResult index = evaluator_.Evaluate(*name.indexes[i], state_.frame, state_.mode);
      if (index.error)
        return FailReported(out);
      indexes[i] = std::move(index.value);
    }
    ReadIndexed(name, indexes.Span(), out);
  }

  void ReadIndexed(const NameNode& name, std::span<const ScriptValue> indexes, ValueRef& out) {
    VariableStore& store = evaluator_.Store();
    if (state_.mode == EvalMode::kCheck) {
      if (store.CheckRead(state_.frame, name.ref, true))
        out.Own(ScriptValue::Byte(1));
      else
        FailReported(out);
      return;
    }
    if (!store.Read(state_.frame, name.ref, indexes, out))
      FailReported(out);
  }

  void BadSuffix(ValueRef& out) {
    evaluator_.Store().Report(
        state_.frame,
        evaluator_.Store().Message(u"[ ]内の構文が間違っています", u"SyntaxError of [ ]"));
    FailReported(out);
  }

  Evaluator& evaluator_;
  const ExpressionTree& tree_;
  EvalState& state_;
};

// (expr)[i] and f(x)[i]: an element of an array value of one to three dimensions. Kept out
// of Evaluate, whose frame a recursion through nested calls stacks up.
[[gnu::noinline]] void IndexWholeValue(Evaluator& evaluator, const ExpressionTree& tree,
                                       EvalFrame& frame, EvalMode mode, EvalState& state,
                                       ValueRef& value) {
  if (mode == EvalMode::kRun && !value.Get().IsArray()) {
    state.failed = true;
  } else {
    value.Materialize();
    std::array<std::int32_t, kMaxIndexCount> integers{};
    const std::size_t count = tree.trailingIndexes.size();
    for (std::size_t i = 0; i < count && !state.failed; ++i) {
      EvalResult index = evaluator.Evaluate(*tree.trailingIndexes[i], frame, mode);
      const auto integer = IndexToInteger(index.value);
      state.reported = index.error;
      state.failed = index.error || (mode == EvalMode::kRun && !integer);
      integers[i] = integer.value_or(0);
    }
    if (!state.failed && mode == EvalMode::kRun) {
      const ScriptArray& array = value.Get().ArrayRef();
      const std::size_t dimensions = array.Dimensions().size();
      const ScriptValue* element = dimensions >= 1 && dimensions <= 3
                                       ? array.At(std::span(integers.data(), count))
                                       : nullptr;
      if (element != nullptr) {
        ScriptValue copy = *element;
        value.Own(std::move(copy));
      } else {
        state.failed = true;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ExpressionCache

const ExpressionTree& ExpressionCache::Tree(std::u16string_view text) {
  {
    const std::lock_guard lock(mutex_);
    const auto it = trees_.find(text);
    if (it != trees_.end())
      return *it->second;
  }
  auto tree = ParseExpression(text);
  const std::lock_guard lock(mutex_);
  return *trees_.try_emplace(std::u16string(text), std::move(tree)).first->second;
}

const NameNode& ExpressionCache::Name(std::u16string_view text) {
  {
    const std::lock_guard lock(mutex_);
    const auto it = names_.find(text);
    if (it != names_.end())
      return *it->second;
  }
  auto name = ParseName(text);
  const std::lock_guard lock(mutex_);
  return *names_.try_emplace(std::u16string(text), std::move(name)).first->second;
}

const CallTarget* ExpressionCache::Adopt(std::unique_ptr<CallTarget> target) {
  const std::lock_guard lock(mutex_);
  targets_.push_back(std::move(target));
  return targets_.back().get();
}

std::size_t ExpressionCache::Size() const {
  const std::lock_guard lock(mutex_);
  return trees_.size() + names_.size();
}

void ExpressionCache::Clear() {
  const std::lock_guard lock(mutex_);
  trees_.clear();
  names_.clear();
  targets_.clear();
}

// ---------------------------------------------------------------------------------------
// Evaluator

EvalResult Evaluator::Evaluate(std::u16string_view text, EvalFrame& frame, EvalMode mode) {
  if (text.empty())
    return {};
  return Evaluate(cache_.Tree(text), frame, mode);
}

EvalResult Evaluator::Evaluate(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode) {
  EvalResult result = EvaluateOperand(tree, frame, mode);
  if (!result.error)
    FinishExpressionValueInPlace(result.value, store_.Rules().values);
  return result;
}

EvalResult Evaluator::EvaluateOperand(const ExpressionTree& tree, EvalFrame& frame) {
  return EvaluateOperand(tree, frame, EvalMode::kRun);
}

EvalResult Evaluator::EvaluateOperand(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode) {
  if (tree.IsEmpty())
    return {};
  ValueRef value;
  if (!Walk(tree, frame, mode, value))
    return {ScriptValue::Byte(0), true};
  return {value.Take(), false};
}

bool Evaluator::EvaluateOperand(const ExpressionTree& tree, EvalFrame& frame, ValueRef& out) {
  if (tree.IsEmpty()) {
    out.Own(ScriptValue());
    return true;
  }
  return Walk(tree, frame, EvalMode::kRun, out);
}

bool Evaluator::EvaluateInPlace(const ExpressionTree& tree, EvalFrame& frame, ValueRef& out,
                                EvalMode mode) {
  if (tree.IsEmpty()) {
    out.Own(ScriptValue());
    return true;
  }
  if (!Walk(tree, frame, mode, out))
    return false;
  if (!FinishingKeeps(out.Get(), store_.Rules().values))
    FinishExpressionValueInPlace(out.Mutable(), store_.Rules().values);
  return true;
}

EvalResult Evaluator::EvaluateResuming(const ExpressionTree& tree, EvalFrame& frame,
                                       LeafValues& leaves, int line) {
  ValueRef value;
  if (!Walk(tree, frame, EvalMode::kRun, value, &leaves, line))
    return {ScriptValue::Byte(0), true};
  EvalResult result{value.Take(), false};
  FinishExpressionValueInPlace(result.value, store_.Rules().values);
  return result;
}

bool Evaluator::Walk(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode, ValueRef& out) {
  return Walk(tree, frame, mode, out, nullptr, frame.currentLine);
}

bool Evaluator::Walk(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode, ValueRef& out,
                     LeafValues* leaves, int line) {
  // A resumed evaluation keeps what its start set (a byte-string result of a call).
  if (leaves == nullptr)
    frame.byteTextResult = false;
  if (tree.tooDeep) {
    store_.Report(frame, NestingMessage());
    out.Own(ScriptValue::Byte(0));
    return false;
  }
  EvalState state{frame, mode};
  state.failed = tree.syntaxError;
  state.leaves = leaves;
  Walker(*this, tree, state).Eval(tree.root, out);

  if (!state.failed && tree.leftover == ExpressionTree::Leftover::kOther)
    state.failed = true;
  if (!state.failed && tree.leftover == ExpressionTree::Leftover::kIndex)
    IndexWholeValue(*this, tree, frame, mode, state, out);

  if (frame.currentLine != line) {
    out.Own(ScriptValue::Byte(0));
    return false;
  }
  if (state.failed) {
    if (!state.reported)
      store_.Report(frame, FailureMessage(mode));
    out.Own(ScriptValue::Byte(0));
    return false;
  }
  return true;
}

std::u16string Evaluator::FailureMessage(EvalMode mode) const {
  if (mode == EvalMode::kCheck)
    return store_.Message(u"式がおかしい or 型が合っていない",
                          u"expression is wrong. or a type isn't correct.");
  return store_.Message(u"型が合っていない or オーバーフロー",
                        u"a type isn't correct. or overflow.");
}

std::u16string Evaluator::NestingMessage() const {
  const std::u16string limit = Utf8ToUtf16(std::to_string(kMaxExpressionNesting));
  return store_.Message(u"式の入れ子が深すぎます (上限 " + limit + u")",
                        u"Expression nested too deeply (limit " + limit + u")");
}

bool Evaluator::EvaluateIndexes(const NameNode& name, EvalFrame& frame, EvalMode mode,
                                std::vector<ScriptValue>& out) {
  out.clear();
  for (const auto& index : name.indexes) {
    EvalResult result = Evaluate(*index, frame, mode);
    if (result.error)
      return false;
    out.push_back(std::move(result.value));
  }
  return true;
}

bool Evaluator::Assign(std::u16string_view target, ScriptValue value, EvalFrame& frame,
                       WriteFlags flags) {
  return Assign(cache_.Name(target), std::move(value), frame, flags);
}

bool Evaluator::Assign(const NameNode& target, ScriptValue value, EvalFrame& frame,
                       WriteFlags flags) {
  if (!target.wellFormed || target.emptyGroups > 0) {
    store_.Report(frame, FailureMessage(EvalMode::kRun));
    return false;
  }
  const std::size_t count =
      std::min(target.indexes.size(), static_cast<std::size_t>(kMaxIndexCount));
  if (count == 1) {
    // The most frequent form: the index is read where its evaluation left it.
    ValueRef index;
    if (!EvaluateInPlace(*target.indexes[0], frame, index))
      return false;
    return store_.Write(frame, target.ref, std::span<const ScriptValue>(&index.Get(), 1),
                        std::move(value), flags);
  }
  IndexValues indexes(count);
  for (std::size_t i = 0; i < count; ++i) {
    EvalResult index = Evaluate(*target.indexes[i], frame);
    if (index.error)
      return false;
    indexes[i] = std::move(index.value);
  }
  return store_.Write(frame, target.ref, indexes.Span(), std::move(value), flags);
}

bool Evaluator::CheckAssignTarget(std::u16string_view target, EvalFrame& frame) {
  const NameNode& name = cache_.Name(target);
  if (!name.wellFormed || name.emptyGroups > 0) {
    store_.Report(frame, store_.Message(u"[ ]内の構文が間違っています", u"SyntaxError of [ ]"));
    return false;
  }
  for (const auto& index : name.indexes) {
    if (Evaluate(*index, frame, EvalMode::kCheck).error)
      return false;
  }
  return store_.CheckAssign(frame, name.ref, !name.indexes.empty());
}

bool Evaluator::IsModuleMember(std::u16string_view name, const EvalFrame& frame) const {
  return IsModuleMember(cache_.Name(name), frame);
}

bool Evaluator::IsModuleMember(const NameNode& name, const EvalFrame& frame) const {
  if (name.dots == 0)
    return true;
  if (name.dots != 1)
    return false;
  if (name.ref.prefix == NamePrefix::kWith)
    return frame.withTarget.IsString() && store_.IsModuleName(frame.withTarget.Text());
  if (store_.IsModuleName(name.beforeDot))
    return true;
  return name.ref.prefix == NamePrefix::kGlobal ||
         (!frame.moduleName.empty() && name.ref.prefix == NamePrefix::kThis);
}

}  // namespace vesk::values
