#include "engine/loop_body.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "engine/line_record.h"

namespace vesk::engine {
namespace {

using values::BinaryOperator;
using values::ExpressionNode;

constexpr std::uint32_t kMaxVariables = LoopBody::kMaxVariables;
constexpr std::uint32_t kFirstNumber = LoopBody::kFirstNumber;
constexpr std::uint32_t kMaxNumbers = LoopBody::kMaxNumbers;
constexpr std::uint32_t kFirstTemporary = LoopBody::kFirstTemporary;
constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxInstructions = 4096;
static_assert(kFirstTemporary < LoopBody::kMaxRegisters);

std::optional<LoopBody::Op> OperatorOp(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::kAdd:
      return LoopBody::Op::kAdd;
    case BinaryOperator::kSubtract:
      return LoopBody::Op::kSubtract;
    case BinaryOperator::kMultiply:
      return LoopBody::Op::kMultiply;
    case BinaryOperator::kDivide:
      return LoopBody::Op::kDivide;
    case BinaryOperator::kMod:
      return LoopBody::Op::kMod;
    case BinaryOperator::kEqual:
    case BinaryOperator::kNotEqual:
    case BinaryOperator::kLess:
    case BinaryOperator::kGreater:
    case BinaryOperator::kLessEqual:
    case BinaryOperator::kGreaterEqual:
      return LoopBody::Op::kCompare;
    case BinaryOperator::kOr:
    case BinaryOperator::kXor:
    case BinaryOperator::kAnd:
      return LoopBody::Op::kBits;
  }
  return std::nullopt;
}

bool Usable(const values::ExpressionTree& tree) {
  return !tree.IsEmpty() && !tree.syntaxError && !tree.tooDeep && tree.root >= 0 &&
         tree.leftover == values::ExpressionTree::Leftover::kNone;
}

}  // namespace

class LoopBody::Compiler {
 public:
  Compiler(LoopBody& body, Source& source) : body_(body), source_(source) {}

  bool LoopVariable(const values::NameNode& name) {
    const std::optional<std::uint32_t> slot = VariableSlot(name, false);
    if (!slot) {
      return false;
    }
    body_.variables_[*slot].written = true;
    body_.loopVariable_ = *slot;
    return true;
  }

  // Lines [from, to) as a block part runs them.
  bool Lines(int from, int to, std::uint32_t enclosing) {
    for (int line = from; line < to; ++line) {
      const LineRecord* record = source_.Record(line);
      if (record == nullptr || body_.code_.size() > kMaxInstructions) {
        return false;
      }
      line_ = line;
      enclosing_ = enclosing;
      switch (record->op) {
        case LineOp::kNothing:
          if (!record->text.empty()) {
            return false;  // a closing marker outside the blocks compiled here
          }
          break;
        case LineOp::kAssign:
          if (!Statement(*record)) {
            return false;
          }
          break;
        case LineOp::kIf: {
          std::uint32_t unless = 0;
          if (!Condition(*record, unless) || !Statement(*record->thenPart)) {
            return false;
          }
          const std::uint32_t skip = Emit(Make(Op::kJump));
          body_.code_[unless].jump = Here();
          if (!Statement(*record->elsePart)) {
            return false;
          }
          body_.code_[skip].jump = Here();
          break;
        }
        case LineOp::kIfBlock: {
          const int end = line + record->fields[2];
          if (end <= line || end >= to || !IfChain(*record, line, end, enclosing)) {
            return false;
          }
          line = end;
          break;
        }
        case LineOp::kSelect: {
          const int end = line + record->selendOffset;
          if (end <= line || end >= to || !Select(*record, line, end, enclosing)) {
            return false;
          }
          line = end;
          break;
        }
        default:
          return false;
      }
    }
    return true;
  }

  std::uint32_t Here() const { return static_cast<std::uint32_t>(body_.code_.size()); }
  std::uint32_t Emit(Instruction instruction) {
    instruction.line = line_;
    instruction.enclosing = enclosing_;
    body_.code_.push_back(instruction);
    return Here() - 1;
  }

 private:
  struct Value {
    std::uint32_t reg = 0;
    bool byte = false;
  };

  // A block part inside the given one: its chain, innermost first.
  std::uint32_t Inside(std::uint32_t outer, const Enclosing& part) {
    std::vector<Enclosing> chain{part};
    const std::vector<Enclosing>& rest = body_.enclosings_[outer];
    chain.insert(chain.end(), rest.begin(), rest.end());
    body_.enclosings_.push_back(std::move(chain));
    return static_cast<std::uint32_t>(body_.enclosings_.size() - 1);
  }

  // The IFB line and its ELSEIF lines, as IfBlock tests them.
  bool IfChain(const LineRecord& first, int firstLine, int end, std::uint32_t enclosing) {
    const LineRecord* record = &first;
    int start = firstLine;
    std::vector<std::uint32_t> toEnd;
    // A part of this IFB that runs up to the line `stop`.
    const auto ifPart = [&](int stop) {
      return Enclosing{.kind = Enclosing::Kind::kIfPart,
                       .blockLine = firstLine,
                       .stop = stop,
                       .end = end,
                       .defaultLine = -1,
                       .block = &first};
    };
    for (;;) {
      const int elseIf = record->fields[0] > 0 ? start + record->fields[0] : -1;
      const int otherwise = record->fields[1] > 0 ? start + record->fields[1] : -1;
      if (elseIf >= end || otherwise >= end) {
        return false;
      }
      // Every condition leaves at the IFB line: testing the chain again from its start
      // gives the same answers, nothing having changed.
      line_ = firstLine;
      enclosing_ = enclosing;
      std::uint32_t unless = 0;
      if (!Condition(*record, unless)) {
        return false;
      }
      int stop = end;
      if (otherwise >= 0) {
        stop = std::min(stop, otherwise);
      }
      if (elseIf >= 0) {
        stop = std::min(stop, elseIf);
      }
      const std::uint32_t part = Inside(enclosing, ifPart(stop));
      if (!Lines(start + 1, stop, part)) {
        return false;
      }
      toEnd.push_back(Emit(Make(Op::kJump)));
      body_.code_[unless].jump = Here();
      if (elseIf < 0) {
        if (otherwise >= 0) {
          const std::uint32_t elsePart = Inside(enclosing, ifPart(end));
          if (!Lines(otherwise + 1, end, elsePart)) {
            return false;
          }
        }
        break;
      }
      const LineRecord* next = source_.Record(elseIf);
      if (next == nullptr || next->op != LineOp::kIfBlock) {
        return false;
      }
      record = next;
      start = elseIf;
    }
    for (const std::uint32_t jump : toEnd) {
      body_.code_[jump].jump = Here();
    }
    return true;
  }

  // A SELECT of a number against constant numbers, as Select compares them.
  bool Select(const LineRecord& record, int start, int end, std::uint32_t enclosing) {
    if (!record.casesAllReal || !record.fast || record.expression == nullptr ||
        !Usable(*record.expression)) {
      return false;
    }
    line_ = start;
    enclosing_ = enclosing;
    temporaries_ = kFirstTemporary;
    checked_.clear();
    const std::optional<Value> selector =
        Expression(*record.expression, record.expression->root, 1);
    const std::optional<std::uint32_t> finished = selector ? Temporary() : std::nullopt;
    if (!finished || selector->byte) {
      return false;
    }
    Emit(Make(Op::kFinish, *finished, selector->reg));
    const int defaultLine = record.defaultOffset > 0 ? start + record.defaultOffset : -1;
    // The part after the line `from` (a CASE or DEFAULT line), up to the next one.
    const auto partEnd = [&](int from) {
      int line = from + 1;
      while (line < end && line != defaultLine && !record.IsCaseLine(line - start)) {
        ++line;
      }
      return line;
    };
    std::vector<std::pair<std::uint32_t, int>> toPart;  // jump, CASE line
    for (const CaseField& field : record.cases) {
      const std::optional<std::uint32_t> number = Number(field.constant->RealPayload());
      if (!number) {
        return false;
      }
      // Goes to the part when the selector equals the value (not unequal).
      const std::uint32_t jump =
          Emit(Make(Op::kCompareJump, 0, *finished, *number, BinaryOperator::kNotEqual));
      toPart.emplace_back(jump, start + field.offset);
    }
    std::vector<std::uint32_t> toEnd;
    const Enclosing part{.kind = Enclosing::Kind::kCasePart,
                         .blockLine = start,
                         .stop = end,
                         .end = end,
                         .defaultLine = defaultLine,
                         .block = &record};
    const std::uint32_t inside = Inside(enclosing, part);
    if (defaultLine >= 0) {
      if (!Lines(defaultLine + 1, partEnd(defaultLine), inside)) {
        return false;
      }
    }
    line_ = start;
    enclosing_ = enclosing;
    toEnd.push_back(Emit(Make(Op::kJump)));
    for (const auto& [jump, caseLine] : toPart) {
      body_.code_[jump].jump = Here();
      const int stop = partEnd(caseLine);
      if (!Lines(caseLine + 1, stop, inside)) {
        return false;
      }
      line_ = start;
      enclosing_ = enclosing;
      toEnd.push_back(Emit(Make(Op::kJump)));
    }
    for (const std::uint32_t jump : toEnd) {
      body_.code_[jump].jump = Here();
    }
    return true;
  }

  // The condition of an IF, IFB or ELSEIF line; unless is the jump taken when it is false.
  bool Condition(const LineRecord& record, std::uint32_t& unless) {
    if (!record.fast || record.expression == nullptr || !Usable(*record.expression)) {
      return false;
    }
    const values::ExpressionTree& tree = *record.expression;
    temporaries_ = kFirstTemporary;
    checked_.clear();
    const ExpressionNode& root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == ExpressionNode::Kind::kBinary && IsComparison(root.op)) {
      const std::optional<Value> left = Expression(tree, root.left, 1);
      const std::optional<Value> right = left ? Expression(tree, root.right, 2) : std::nullopt;
      if (!right || left->byte || right->byte) {
        return false;
      }
      unless = Emit(Make(Op::kCompareJump, 0, left->reg, right->reg, root.op));
      return true;
    }
    const std::optional<Value> value = Expression(tree, tree.root, 1);
    if (!value) {
      return false;
    }
    unless = Emit(Make(Op::kJumpUnless, 0, value->reg));
    return true;
  }

  // An assignment of a number to a variable or an element of a one-dimensional array.
  bool Statement(const LineRecord& record) {
    if (record.op == LineOp::kNothing) {
      return record.text.empty();
    }
    if (record.op != LineOp::kAssign || !record.fast || !record.fastTarget || record.comTarget ||
        record.withDependent || record.target == nullptr || record.expression == nullptr ||
        !Usable(*record.expression) || !FastExpression::IsPlainName(*record.target) ||
        record.target->indexes.size() > 1) {
      return false;
    }
    temporaries_ = kFirstTemporary;
    checked_.clear();
    const values::ExpressionTree& tree = *record.expression;
    const values::NameNode& target = *record.target;
    if (target.indexes.empty()) {
      const std::optional<std::uint32_t> slot = VariableSlot(target, false);
      if (!slot) {
        return false;
      }
      const std::size_t before = body_.code_.size();
      const std::optional<Value> value = Expression(tree, tree.root, 1);
      if (!value || value->byte) {
        return false;  // a byte is stored the usual way
      }
      body_.variables_[*slot].written = true;
      // The last operator writes the variable itself; a name or a number is moved.
      if (body_.code_.size() > before && value->reg >= kFirstTemporary &&
          body_.code_.back().dst == value->reg && body_.code_.back().op != Op::kCheck &&
          body_.code_.back().op != Op::kStoreElement) {
        body_.code_.back().dst = *slot;
        body_.code_.back().store = true;
      } else {
        Emit(Make(Op::kMove, *slot, value->reg, 0, BinaryOperator::kAdd, true));
      }
      return true;
    }
    const std::optional<std::uint32_t> array = VariableSlot(target, true);
    const std::optional<Value> value = array ? Expression(tree, tree.root, 1) : std::nullopt;
    const std::optional<Value> index =
        value ? Expression(*target.indexes[0], target.indexes[0]->root, 2) : std::nullopt;
    if (!index || value->byte || !Usable(*target.indexes[0])) {
      return false;
    }
    body_.variables_[*array].written = true;
    Emit(Make(Op::kStoreElement, *array, index->reg, value->reg));
    return true;
  }

  std::optional<std::uint32_t> VariableSlot(const values::NameNode& name, bool indexed) {
    std::vector<Variable>& variables = body_.variables_;
    for (std::uint32_t k = 0; k < variables.size(); ++k) {
      const values::NameRef& known = variables[k].name->ref;
      if (known.key == name.ref.key && known.prefix == name.ref.prefix) {
        if (variables[k].indexed != indexed) {
          return std::nullopt;
        }
        return k;
      }
    }
    if (variables.size() >= kMaxVariables) {
      return std::nullopt;
    }
    Variable variable;
    variable.name = &name;
    variable.indexed = indexed;
    variables.push_back(variable);
    return static_cast<std::uint32_t>(variables.size() - 1);
  }

  std::optional<std::uint32_t> Number(double number) {
    std::vector<double>& numbers = body_.numbers_;
    for (std::uint32_t k = 0; k < numbers.size(); ++k) {
      if (std::bit_cast<std::uint64_t>(numbers[k]) == std::bit_cast<std::uint64_t>(number)) {
        return kFirstNumber + k;
      }
    }
    if (numbers.size() >= kMaxNumbers) {
      return std::nullopt;
    }
    numbers.push_back(number);
    return kFirstNumber + static_cast<std::uint32_t>(numbers.size() - 1);
  }

  std::optional<std::uint32_t> Temporary() {
    if (temporaries_ >= kMaxRegisters) {
      return std::nullopt;
    }
    body_.registers_ = std::max(body_.registers_, temporaries_ + 1);
    return temporaries_++;
  }

  std::optional<Value> Expression(const values::ExpressionTree& tree, std::int32_t index,
                                  int depth) {
    if (depth > kMaxDepth || index < 0) {
      return std::nullopt;
    }
    const ExpressionNode& node = tree.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
      case ExpressionNode::Kind::kLiteral: {
        const values::ScriptValue& literal = tree.literals[static_cast<std::size_t>(node.ref)];
        if (literal.Kind() != values::ValueKind::kReal) {
          return std::nullopt;
        }
        const std::optional<std::uint32_t> reg = Number(literal.RealPayload());
        return reg ? std::optional<Value>(Value{*reg, false}) : std::nullopt;
      }
      case ExpressionNode::Kind::kName: {
        const values::NameNode& name = *tree.names[static_cast<std::size_t>(node.ref)];
        if (!FastExpression::IsPlainName(name) || name.indexes.size() > 1) {
          return std::nullopt;
        }
        if (name.indexes.empty()) {
          const std::optional<std::uint32_t> slot = VariableSlot(name, false);
          if (!slot) {
            return std::nullopt;
          }
          if (std::find(checked_.begin(), checked_.end(), *slot) == checked_.end()) {
            checked_.push_back(*slot);
            Emit(Make(Op::kCheck, 0, *slot));
          }
          return Value{*slot, false};
        }
        const values::ExpressionTree& indexTree = *name.indexes[0];
        const std::optional<std::uint32_t> array = VariableSlot(name, true);
        if (!array || !Usable(indexTree)) {
          return std::nullopt;
        }
        const std::optional<Value> offset = Expression(indexTree, indexTree.root, depth);
        const std::optional<std::uint32_t> reg = offset ? Temporary() : std::nullopt;
        if (!reg) {
          return std::nullopt;
        }
        Emit(Make(Op::kElement, *reg, offset->reg, *array));
        return Value{*reg, false};
      }
      case ExpressionNode::Kind::kNegate:
      case ExpressionNode::Kind::kNot: {
        const std::optional<Value> operand = Expression(tree, node.left, depth);
        const std::optional<std::uint32_t> reg = operand ? Temporary() : std::nullopt;
        if (!reg) {
          return std::nullopt;
        }
        const bool negate = node.kind == ExpressionNode::Kind::kNegate;
        Emit(Make(negate ? Op::kNegate : Op::kNot, *reg, operand->reg));
        return Value{*reg, !negate};
      }
      case ExpressionNode::Kind::kBinary: {
        const std::optional<Op> op = OperatorOp(node.op);
        const std::optional<Value> left = op ? Expression(tree, node.left, depth) : std::nullopt;
        const std::optional<Value> right =
            left ? Expression(tree, node.right, depth + 1) : std::nullopt;
        const std::optional<std::uint32_t> reg = right ? Temporary() : std::nullopt;
        if (!reg) {
          return std::nullopt;
        }
        const bool comparison = IsComparison(node.op);
        if (comparison && (left->byte || right->byte)) {
          return std::nullopt;  // a byte compares by the general rules
        }
        Instruction instruction = Make(*op, *reg, left->reg, right->reg, node.op);
        const ExpressionNode& rightNode = tree.nodes[static_cast<std::size_t>(node.right)];
        if (*op == Op::kMod && rightNode.kind == ExpressionNode::Kind::kLiteral) {
          instruction.divisor = MakeKnownDivisor(body_.numbers_[right->reg - kFirstNumber]);
          if (instruction.divisor.size != 0) {
            instruction.op = Op::kModKnown;
          }
        }
        Emit(instruction);
        return Value{*reg, comparison};
      }
      case ExpressionNode::Kind::kCall:
      case ExpressionNode::Kind::kFail:
        return std::nullopt;
    }
    return std::nullopt;
  }

  static Instruction Make(Op op, std::uint32_t dst = 0, std::uint32_t a = 0, std::uint32_t b = 0,
                          BinaryOperator binary = BinaryOperator::kAdd, bool store = false) {
    Instruction instruction;
    instruction.op = op;
    instruction.dst = (dst);
    instruction.a = (a);
    instruction.b = (b);
    instruction.binary = binary;
    instruction.store = store;
    return instruction;
  }

  LoopBody& body_;
  Source& source_;
  int line_ = 0;
  std::uint32_t enclosing_ = 0;
  std::uint32_t temporaries_ = kFirstTemporary;
  std::vector<std::uint32_t> checked_;  // variables checked in the statement so far
};

std::unique_ptr<LoopBody> LoopBody::Compile(const LineRecord& forRecord, int forLine, int nextLine,
                                            Source& source) {
  if (forRecord.target == nullptr || !FastExpression::IsPlainName(*forRecord.target) ||
      !forRecord.target->indexes.empty() || nextLine <= forLine + 1) {
    return nullptr;
  }
  auto body = std::make_unique<LoopBody>();
  body->registers_ = kFirstTemporary;
  body->enclosings_.emplace_back();  // 0: the loop body itself
  Compiler compiler(*body, source);
  if (!compiler.LoopVariable(*forRecord.target) || !compiler.Lines(forLine + 1, nextLine, 0)) {
    return nullptr;
  }
  compiler.Emit(Instruction{});  // kEndTurn
  body->LeaveOutChecks();
  return body;
}

void LoopBody::LeaveOutChecks() {
  // Where each instruction lands: a check lands on what follows it.
  std::vector<std::uint32_t> moved(code_.size());
  std::uint32_t kept = 0;
  for (std::size_t k = 0; k < code_.size(); ++k) {
    moved[k] = kept;
    if (code_[k].op != Op::kCheck) {
      ++kept;
    }
  }
  codeForReals_.clear();
  for (const Instruction& instruction : code_) {
    if (instruction.op == Op::kCheck) {
      continue;
    }
    codeForReals_.push_back(instruction);
    if (instruction.op == Op::kJump || instruction.op == Op::kJumpUnless ||
        instruction.op == Op::kCompareJump) {
      codeForReals_.back().jump = moved[instruction.jump];
    }
  }
}

}  // namespace vesk::engine
