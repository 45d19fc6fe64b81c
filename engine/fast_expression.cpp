#include "engine/fast_expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/number_operators.h"

namespace vesk::engine {
namespace {

using values::BinaryOperator;
using values::ExpressionNode;

// The real an element holds, as a node's value.
inline bool ReadReal(const values::ScriptValue& element, double& value, bool& byte) {
  const double* real = element.IfReal();
  if (real == nullptr) {
    return false;
  }
  value = *real;
  byte = false;
  return true;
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

std::unique_ptr<FastExpression> FastExpression::Build(const values::ExpressionTree& tree,
                                                      FastCallHost* host) {
  // The numeric form recurses through its operands: a long expression goes the general
  // way, which evaluates chains of any length in a loop.
  if (tree.IsEmpty() || tree.syntaxError || tree.tooDeep || tree.root < 0 ||
      tree.leftover != values::ExpressionTree::Leftover::kNone || tree.nodes.size() > kMaxNodes) {
    return nullptr;
  }
  auto fast = std::make_unique<FastExpression>();
  Building building;
  building.host = host;
  fast->root_ = BuildNode(tree, tree.root, 1, building);
  if (!fast->root_ || !KeepLeaves(*fast->root_, building)) {
    return nullptr;
  }
  if (fast->root_->right && fast->root_->left->run == &RunName) {
    fast->update_ = PickUpdate(fast->root_->op, *fast->root_->right);
  }
  fast->constant_ = building.constant;
  fast->name_ = fast->root_->run == &RunName;
  fast->calls_ = std::any_of(building.leaves.begin(), building.leaves.end(),
                             [](const Node* leaf) { return leaf->run == &RunCall; });
  return fast;
}

// Every leaf that runs before the last call keeps its value: should the evaluator have to
// finish the expression, the calls are not made again and the variables read before a call
// keep the values they had then. The leaves after the last call can be read again.
bool FastExpression::KeepLeaves(Node& root, Building& building) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < building.leaves.size(); ++k) {
    if (building.leaves[k]->run == &RunCall) {
      kept = k + 1;
    }
  }
  if (kept > static_cast<std::size_t>(values::LeafValues::kCapacity)) {
    return false;
  }
  for (std::size_t k = 0; k < kept; ++k) {
    Node& leaf = *building.leaves[k];
    if (leaf.run != &RunCall) {
      leaf.recorded = leaf.run;
      leaf.run = &RunRecorded;
    }
  }
  if (kept > 0) {
    PickBinaryRuns(root);  // a kept variable is no longer read inside its operator
  }
  return true;
}

void FastExpression::PickBinaryRuns(Node& node) {
  if (node.left) {
    PickBinaryRuns(*node.left);
  }
  if (node.right) {
    PickBinaryRuns(*node.right);
    node.run = BinaryRun(node.op, *node.left, *node.right);
  }
}

// The node of a subtree whose value will sit at the given depth of operands waiting for
// their operator (a right operand waits one deeper than its left one).
std::unique_ptr<FastExpression::Node> FastExpression::BuildNode(const values::ExpressionTree& tree,
                                                                std::int32_t index, int depth,
                                                                Building& building) {
  if (depth > kMaxDepth) {
    return nullptr;
  }
  const ExpressionNode& source = tree.nodes[static_cast<std::size_t>(index)];
  auto node = std::make_unique<Node>();
  node->treeIndex = index;
  switch (source.kind) {
    case ExpressionNode::Kind::kLiteral: {
      const values::ScriptValue& literal = tree.literals[static_cast<std::size_t>(source.ref)];
      if (literal.Kind() != values::ValueKind::kReal) {
        return nullptr;
      }
      node->run = &RunNumber;
      node->number = literal.RealPayload();
      return node;
    }
    case ExpressionNode::Kind::kName: {
      const values::NameNode& name = *tree.names[static_cast<std::size_t>(source.ref)];
      if (!IsPlainName(name)) {
        return nullptr;
      }
      building.constant = false;
      building.leaves.push_back(node.get());
      node->name = &name;
      node->run = name.indexes.empty() ? &RunName : &RunElement;
      for (const auto& indexTree : name.indexes) {
        std::unique_ptr<FastExpression> fastIndex = Build(*indexTree);
        if (!fastIndex) {
          return nullptr;
        }
        node->indexes.push_back(std::move(fastIndex));
      }
      if (node->indexes.size() == 1 && node->indexes[0]->name_) {
        node->run = &RunElementByName;
      }
      return node;
    }
    case ExpressionNode::Kind::kNegate:
    case ExpressionNode::Kind::kNot:
      node->left = BuildNode(tree, source.left, depth, building);
      if (!node->left) {
        return nullptr;
      }
      node->run = source.kind == ExpressionNode::Kind::kNot ? &RunNot : &RunNegate;
      return node;
    case ExpressionNode::Kind::kBinary:
      node->left = BuildNode(tree, source.left, depth, building);
      node->right = node->left ? BuildNode(tree, source.right, depth + 1, building) : nullptr;
      if (!node->right) {
        return nullptr;
      }
      node->op = source.op;
      if (source.op == BinaryOperator::kMod && node->right->run == &RunNumber) {
        node->divisor = MakeKnownDivisor(node->right->number);
      }
      node->run = BinaryRun(source.op, *node->left, *node->right);
      return node->run != nullptr ? std::move(node) : nullptr;
    case ExpressionNode::Kind::kCall: {
      const values::CallSite& site = *tree.calls[static_cast<std::size_t>(source.ref)];
      if (building.host == nullptr || site.Arguments().size() > kMaxNumberArguments) {
        return nullptr;
      }
      for (const values::ArgumentText& argument : site.Arguments()) {
        std::unique_ptr<FastExpression> fastArgument = Build(*argument.tree);
        if (!fastArgument) {
          return nullptr;
        }
        node->indexes.push_back(std::move(fastArgument));
      }
      building.constant = false;
      building.leaves.push_back(node.get());
      node->site = &site;
      node->host = building.host;
      node->run = &RunCall;
      return node;
    }
    case ExpressionNode::Kind::kFail:
      return nullptr;
  }
  return nullptr;
}

// pick.operator()<Op>() for the arithmetic operator op, the run of that operator's
// instance; null for any other operator.
template <typename Pick>
auto WithArithmetic(BinaryOperator op, Pick& pick)
    -> decltype(pick.template operator()<BinaryOperator::kAdd>()) {
  switch (op) {
    case BinaryOperator::kAdd:
      return pick.template operator()<BinaryOperator::kAdd>();
    case BinaryOperator::kSubtract:
      return pick.template operator()<BinaryOperator::kSubtract>();
    case BinaryOperator::kMultiply:
      return pick.template operator()<BinaryOperator::kMultiply>();
    case BinaryOperator::kDivide:
      return pick.template operator()<BinaryOperator::kDivide>();
    case BinaryOperator::kMod:
      return pick.template operator()<BinaryOperator::kMod>();
    default:
      return nullptr;
  }
}

FastExpression::NodeRun FastExpression::BinaryRun(BinaryOperator op, const Node& left,
                                                  const Node& right) {
  if (IsBitOperator(op)) {
    return &RunBits;
  }
  const Operand l = left.run == &RunName ? Operand::kName : Operand::kAny;
  const Operand r = right.run == &RunName     ? Operand::kName
                    : right.run == &RunNumber ? Operand::kNumber
                                              : Operand::kAny;
  // One function per shape and operator, so that the operator's switch folds away.
  const auto pick = [&]<BinaryOperator Op>() -> NodeRun {
    if (l == Operand::kName) {
      return r == Operand::kName     ? &RunBinary<Operand::kName, Operand::kName, Op>
             : r == Operand::kNumber ? &RunBinary<Operand::kName, Operand::kNumber, Op>
                                     : &RunBinary<Operand::kName, Operand::kAny, Op>;
    }
    return r == Operand::kName     ? &RunBinary<Operand::kAny, Operand::kName, Op>
           : r == Operand::kNumber ? &RunBinary<Operand::kAny, Operand::kNumber, Op>
                                   : &RunBinary<Operand::kAny, Operand::kAny, Op>;
  };
  switch (op) {
    case BinaryOperator::kEqual:
      return pick.operator()<BinaryOperator::kEqual>();
    case BinaryOperator::kNotEqual:
      return pick.operator()<BinaryOperator::kNotEqual>();
    case BinaryOperator::kLess:
      return pick.operator()<BinaryOperator::kLess>();
    case BinaryOperator::kGreater:
      return pick.operator()<BinaryOperator::kGreater>();
    case BinaryOperator::kLessEqual:
      return pick.operator()<BinaryOperator::kLessEqual>();
    case BinaryOperator::kGreaterEqual:
      return pick.operator()<BinaryOperator::kGreaterEqual>();
    default:
      return WithArithmetic(op, pick);
  }
}

FastExpression::UpdateRun FastExpression::PickUpdate(BinaryOperator op, const Node& right) {
  const Operand r = right.run == &RunName     ? Operand::kName
                    : right.run == &RunNumber ? Operand::kNumber
                                              : Operand::kAny;
  const auto pick = [&]<BinaryOperator Op>() -> UpdateRun {
    return r == Operand::kName     ? &RunUpdate<Operand::kName, Op>
           : r == Operand::kNumber ? &RunUpdate<Operand::kNumber, Op>
                                   : &RunUpdate<Operand::kAny, Op>;
  };
  return WithArithmetic(op, pick);  // comparisons keep the general store of their byte
}

bool FastExpression::UpdatesTarget(const Target& target) const {
  const values::NameNode* left = root_->left ? root_->left->name : nullptr;
  return update_ != nullptr && left != nullptr && root_->left->run == &RunName &&
         target.indexes.empty() && target.name->ref.key == left->ref.key &&
         target.name->ref.prefix == left->ref.prefix;
}

// RunBinary with its left operand read already, then what EvaluateNumber and StoreNumber do.
// The right operand only reads: the variable stays where it is.
template <FastExpression::Operand Right, BinaryOperator Op>
bool FastExpression::RunUpdate(const Node& root, double x, values::Variable& variable,
                               values::VariableStore& store, values::EvalFrame& vars) {
  double y = 0;
  if constexpr (Right == Operand::kNumber) {
    y = root.right->number;
  } else if constexpr (Right == Operand::kName) {
    if (!ReadName(*root.right->name, root.right->cache, store, vars, y)) {
      return false;
    }
  } else {
    bool rightByte = false;
    if (!root.right->run(*root.right, store, vars, y, rightByte)) {
      return false;
    }
  }
  double value = 0;
  if constexpr (Op == BinaryOperator::kMod && Right == Operand::kNumber) {
    if (root.divisor.size != 0 && KnownRemainder(x, root.divisor, value)) {
      vars.byteTextResult = false;
      if (!vars.exitFlag) {
        variable.MutableAt(0).SetReal(value);
      }
      return true;
    }
  }
  if (ApplyOperator(Op, x, y, value) != Applied::kNumber) {
    return false;
  }
  vars.byteTextResult = false;
  if (!IsWholeNumber(value)) {
    value = Finished(value, store);
  }
  if (!vars.exitFlag) {  // an abandoned frame writes nothing
    variable.MutableAt(0).SetReal(value);
  }
  return true;
}

template <FastExpression::Operand Left, FastExpression::Operand Right, BinaryOperator Op>
bool FastExpression::RunBinary(const Node& node, values::VariableStore& store,
                               values::EvalFrame& vars, double& value, bool& byte) {
  double x = 0;
  double y = 0;
  bool leftByte = false;
  bool rightByte = false;
  if constexpr (Left == Operand::kName) {
    if (!ReadName(*node.left->name, node.left->cache, store, vars, x)) {
      return false;
    }
  } else if (!node.left->run(*node.left, store, vars, x, leftByte)) {
    return false;
  }
  if constexpr (Right == Operand::kNumber) {
    y = node.right->number;
  } else if constexpr (Right == Operand::kName) {
    if (!ReadName(*node.right->name, node.right->cache, store, vars, y)) {
      return false;
    }
  } else if (!node.right->run(*node.right, store, vars, y, rightByte)) {
    return false;
  }
  if constexpr (Op == BinaryOperator::kMod && Right == Operand::kNumber) {
    if (node.divisor.size != 0 && KnownRemainder(x, node.divisor, value)) {
      byte = false;
      return true;
    }
  }
  const Applied applied = ApplyOperator(Op, x, y, value);
  // Comparisons with a byte follow the general rules; only two reals are compared here.
  if (applied == Applied::kGiveUp || (applied == Applied::kTruth && (leftByte || rightByte))) {
    return false;
  }
  byte = applied == Applied::kTruth;
  return true;
}

bool FastExpression::RunNumber(const Node& node, values::VariableStore&, values::EvalFrame&,
                               double& value, bool& byte) {
  value = node.number;
  byte = false;
  return true;
}

bool FastExpression::RunName(const Node& node, values::VariableStore& store,
                             values::EvalFrame& vars, double& value, bool& byte) {
  byte = false;
  return ReadName(*node.name, node.cache, store, vars, value);
}

bool FastExpression::RunElement(const Node& node, values::VariableStore& store,
                                values::EvalFrame& vars, double& value, bool& byte) {
  const values::Variable* variable = FindSlot(store, vars, node.name->ref, node.cache);
  if (variable == nullptr) {
    return false;
  }
  // Evaluating the indexes reads variables and changes none: the variable stays.
  const std::optional<std::size_t> offset = ElementOffset(*variable, node.indexes, store, vars);
  if (!offset) {
    return false;
  }
  return ReadReal(variable->At(*offset), value, byte);
}

bool FastExpression::RunElementByName(const Node& node, values::VariableStore& store,
                                      values::EvalFrame& vars, double& value, bool& byte) {
  const values::Variable* variable = FindSlot(store, vars, node.name->ref, node.cache);
  std::size_t offset = 0;
  if (variable == nullptr || !NameIndexOffset(*variable, *node.indexes[0], store, vars, offset)) {
    return false;
  }
  return ReadReal(variable->At(offset), value, byte);
}

bool FastExpression::RunCall(const Node& node, values::VariableStore& store,
                             values::EvalFrame& vars, double& value, bool& byte) {
  values::LeafValues* leaves = vars.leafValues;
  if (leaves == nullptr) {
    return false;
  }
  std::array<NumberArgument, kMaxNumberArguments> numbers;
  const std::size_t count = node.indexes.size();
  if (!EvaluateArguments(node.indexes, store, vars, numbers)) {
    return false;
  }
  values::CallResult result;
  switch (node.host->CallFromNumbers(*node.site, vars, std::span(numbers.data(), count), result)) {
    case FastCallHost::Outcome::kNotMade:
      return false;
    case FastCallHost::Outcome::kNumber:
      leaves->called = true;
      value = *result.value.IfReal();
      byte = false;
      leaves->Add(node.treeIndex, value, false);
      return true;
    case FastCallHost::Outcome::kOther:
      break;
  }
  leaves->called = true;
  leaves->otherNode = node.treeIndex;
  leaves->other = std::move(result);
  return false;
}

bool FastExpression::RunRecorded(const Node& node, values::VariableStore& store,
                                 values::EvalFrame& vars, double& value, bool& byte) {
  if (!node.recorded(node, store, vars, value, byte)) {
    return false;
  }
  if (vars.leafValues != nullptr) {
    vars.leafValues->Add(node.treeIndex, value, byte);
  }
  return true;
}

bool FastExpression::RunNegate(const Node& node, values::VariableStore& store,
                               values::EvalFrame& vars, double& value, bool& byte) {
  if (!node.left->run(*node.left, store, vars, value, byte)) {
    return false;
  }
  value = -value;
  byte = false;
  return true;
}

bool FastExpression::RunNot(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                            double& value, bool& byte) {
  if (!node.left->run(*node.left, store, vars, value, byte)) {
    return false;
  }
  value = value == 0 ? 1.0 : 0.0;
  byte = true;
  return true;
}

bool FastExpression::RunBits(const Node& node, values::VariableStore& store,
                             values::EvalFrame& vars, double& value, bool& byte) {
  double x = 0;
  double y = 0;
  bool ignored = false;
  if (!node.left->run(*node.left, store, vars, x, ignored) ||
      !node.right->run(*node.right, store, vars, y, ignored)) {
    return false;
  }
  const std::optional<double> bits = ApplyBits(node.op, x, y);
  if (!bits) {
    return false;
  }
  value = *bits;
  byte = false;
  return true;
}

bool FastExpression::IsConstant() const {
  return constant_;
}

std::optional<std::int32_t> FastExpression::Index(values::VariableStore& store,
                                                  values::EvalFrame& vars) const {
  double value = 0;
  bool byte = false;
  // The most common index, a variable holding a whole number: nothing to round or check.
  if (name_ && ReadName(*root_->name, root_->cache, store, vars, value) && IsWholeNumber(value) &&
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

std::unique_ptr<FastExpression::Target> FastExpression::BuildTarget(const values::NameNode& name) {
  if (!IsPlainName(name)) {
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

values::ScriptValue* FastExpression::ElementSlot(const Target& target, values::Variable& variable,
                                                 values::VariableStore& store,
                                                 values::EvalFrame& vars) {
  if (target.indexes.size() == 1 && target.indexes[0]->name_) {
    std::size_t offset = 0;
    return NameIndexOffset(variable, *target.indexes[0], store, vars, offset)
               ? &variable.MutableAt(offset)
               : nullptr;
  }
  const std::optional<std::size_t> offset = ElementOffset(variable, target.indexes, store, vars);
  return offset ? &variable.MutableAt(*offset) : nullptr;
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

}  // namespace vesk::engine
