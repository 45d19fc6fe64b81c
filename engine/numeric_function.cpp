#include "engine/numeric_function.h"

#include <algorithm>

#include "engine/fast_expression.h"
#include "engine/line_record.h"
#include "engine/number_operators.h"

namespace vesk::engine {
namespace {

using values::ExpressionNode;

// Operands waiting for their operator, as the numeric forms of expressions allow them.
constexpr int kMaxOperandDepth = 16;

int StackOperands(const NumericFunction::Instruction& instruction) {
  return (instruction.left == NumericFunction::Operand::kStack ? 1 : 0) +
         (instruction.right == NumericFunction::Operand::kStack ? 1 : 0);
}

// The compiler recurses through the operands: a long expression keeps the function out of
// the compiled form.
constexpr std::size_t kMaxNodes = 256;

bool Usable(const values::ExpressionTree& tree) {
  return !tree.IsEmpty() && !tree.syntaxError && !tree.tooDeep && tree.root >= 0 &&
         tree.leftover == values::ExpressionTree::Leftover::kNone && tree.nodes.size() <= kMaxNodes;
}

}  // namespace

NumericFunction::Outcome NumericFunction::Compile(int bodyCount, Source& source) {
  code_.clear();
  height_ = 0;
  highest_ = 0;
  notYet_ = false;
  if (!CompileLines(0, bodyCount, source) || highest_ > static_cast<int>(kMaxStack)) {
    code_.clear();
    return notYet_ ? Outcome::kNotYet : Outcome::kNever;
  }
  Emit({.op = Op::kReturn});
  // A jump to the end returns at once.
  std::vector<bool> target(code_.size(), false);
  for (Instruction& instruction : code_) {
    if (instruction.op == Op::kJump && code_[instruction.jump].op == Op::kReturn) {
      instruction.op = Op::kReturn;
    }
    if (instruction.op == Op::kJump || instruction.op == Op::kJumpUnless ||
        instruction.op == Op::kCompareJump) {
      target[instruction.jump] = true;
    }
  }
  // RESULT given its value just before a return: the value is returned at once, and a
  // parameter or number pushed for it is taken where it is. The kReturn stays for the jumps
  // that go to it.
  for (std::size_t k = 0; k + 1 < code_.size(); ++k) {
    if (code_[k].op != Op::kStoreResult || code_[k + 1].op != Op::kReturn) {
      continue;
    }
    code_[k].op = Op::kReturnValue;
    code_[k].left = Operand::kStack;
    if (k == 0 || target[k]) {
      continue;
    }
    Instruction& pushed = code_[k - 1];
    if (pushed.op == Op::kParameter || pushed.op == Op::kNumber) {
      pushed.left = pushed.op == Op::kParameter ? Operand::kParameter : Operand::kNumber;
      pushed.op = Op::kReturnValue;
    }
  }
  return Outcome::kCompiled;
}

// The lines as the executor steps them: each one a step, an IFB running one of its parts
// and going on after its ENDIF.
bool NumericFunction::CompileLines(int from, int to, Source& source) {
  for (int line = from; line < to; ++line) {
    const LineRecord* record = source.Record(line);
    if (record == nullptr) {
      return false;
    }
    switch (record->op) {
      case LineOp::kNothing:
        if (!record->text.empty()) {
          return false;  // a closing marker outside the blocks compiled here
        }
        break;
      case LineOp::kAssign:
      case LineOp::kExit:
        if (!CompileStatement(*record, source)) {
          return false;
        }
        break;
      case LineOp::kIf: {
        if (!CompileExpression(*record->expression, source)) {
          return false;
        }
        const std::uint32_t unless = EmitJumpUnless();
        if (!CompileStatement(*record->thenPart, source)) {
          return false;
        }
        const std::uint32_t skip = Here();
        Emit({.op = Op::kJump});
        code_[unless].jump = Here();
        if (!CompileStatement(*record->elsePart, source)) {
          return false;
        }
        code_[skip].jump = Here();
        break;
      }
      case LineOp::kIfBlock: {
        const int otherwise = record->fields[1] > 0 ? line + record->fields[1] : -1;
        const int end = line + record->fields[2];
        if (record->fields[0] > 0 || end <= line || end >= to ||
            (otherwise >= 0 && otherwise >= end) ||
            !CompileExpression(*record->expression, source)) {
          return false;  // ELSEIF chains take the general way
        }
        const std::uint32_t unless = EmitJumpUnless();
        if (!CompileLines(line + 1, otherwise >= 0 ? otherwise : end, source)) {
          return false;
        }
        if (otherwise >= 0) {
          const std::uint32_t skip = Here();
          Emit({.op = Op::kJump});
          code_[unless].jump = Here();
          if (!CompileLines(otherwise + 1, end, source)) {
            return false;
          }
          code_[skip].jump = Here();
        } else {
          code_[unless].jump = Here();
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

bool NumericFunction::CompileStatement(const LineRecord& record, Source& source) {
  switch (record.op) {
    case LineOp::kNothing:
      return record.text.empty();
    case LineOp::kExit:
      Emit({.op = Op::kReturn});
      return true;
    case LineOp::kAssign: {
      if (record.comTarget || record.withDependent || record.target == nullptr ||
          !FastExpression::IsPlainName(*record.target) || !record.target->indexes.empty()) {
        return false;
      }
      const std::optional<std::uint32_t> slot = source.Slot(*record.target);
      if (!slot || !CompileExpression(*record.expression, source)) {
        return false;
      }
      EmitStore(*slot);
      return true;
    }
    default:
      return false;
  }
}

bool NumericFunction::CompileExpression(const values::ExpressionTree& tree, Source& source) {
  return Usable(tree) && CompileNode(tree, tree.root, 1, source);
}

// Operands left before right, each call's arguments left to right before the call.
bool NumericFunction::CompileNode(const values::ExpressionTree& tree, std::int32_t index, int depth,
                                  Source& source) {
  if (depth > kMaxOperandDepth) {
    return false;
  }
  const ExpressionNode& node = tree.nodes[static_cast<std::size_t>(index)];
  switch (node.kind) {
    case ExpressionNode::Kind::kLiteral: {
      const values::ScriptValue& literal = tree.literals[static_cast<std::size_t>(node.ref)];
      if (literal.Kind() != values::ValueKind::kReal) {
        return false;
      }
      Emit({.op = Op::kNumber, .number = literal.RealPayload()});
      return true;
    }
    case ExpressionNode::Kind::kName: {
      const values::NameNode& name = *tree.names[static_cast<std::size_t>(node.ref)];
      if (!FastExpression::IsPlainName(name) || !name.indexes.empty()) {
        return false;
      }
      const std::optional<std::uint32_t> slot = source.Slot(name);
      if (!slot) {
        return false;
      }
      EmitRead(*slot);
      return true;
    }
    case ExpressionNode::Kind::kNegate:
    case ExpressionNode::Kind::kNot:
      if (!CompileNode(tree, node.left, depth, source)) {
        return false;
      }
      Emit({.op = node.kind == ExpressionNode::Kind::kNot ? Op::kNot : Op::kNegate});
      return true;
    case ExpressionNode::Kind::kBinary:
      if (!CompileNode(tree, node.left, depth, source) ||
          !CompileNode(tree, node.right, depth + 1, source)) {
        return false;
      }
      EmitBinary(node.op);
      return true;
    case ExpressionNode::Kind::kCall: {
      const values::CallSite& site = *tree.calls[static_cast<std::size_t>(node.ref)];
      if (site.GetKind() != values::CallSite::Kind::kCall ||
          site.Arguments().size() > kMaxParameters) {
        return false;
      }
      const NumericFunction* callee = source.Callee(site, notYet_);
      if (callee == nullptr) {
        return false;
      }
      for (const values::ArgumentText& argument : site.Arguments()) {
        if (!CompileExpression(*argument.tree, source)) {
          return false;
        }
      }
      Emit({.op = Op::kCall,
            .slot = static_cast<std::uint32_t>(site.Arguments().size()),
            .callee = callee});
      return true;
    }
    case ExpressionNode::Kind::kFail:
      return false;
  }
  return false;
}

void NumericFunction::Emit(const Instruction& instruction) {
  switch (instruction.op) {
    case Op::kNumber:
    case Op::kParameter:
    case Op::kResult:
      ++height_;
      break;
    case Op::kBinary:
      height_ -= StackOperands(instruction) - 1;
      break;
    case Op::kCompareJump:
      height_ -= StackOperands(instruction);
      break;
    case Op::kStore:
    case Op::kStoreResult:
    case Op::kJumpUnless:
      --height_;
      break;
    case Op::kCall:
      height_ -= static_cast<int>(instruction.slot) - 1;
      break;
    default:
      break;
  }
  highest_ = std::max(highest_, height_);
  code_.push_back(instruction);
}

void NumericFunction::EmitRead(std::uint32_t slot) {
  Emit(slot == 0 ? Instruction{.op = Op::kResult}
                 : Instruction{.op = Op::kParameter, .slot = slot - 1});
}

void NumericFunction::EmitStore(std::uint32_t slot) {
  Emit(slot == 0 ? Instruction{.op = Op::kStoreResult}
                 : Instruction{.op = Op::kStore, .slot = slot - 1});
}

// An operand whose code is a single push of a parameter or a number is taken in place. The
// code of an operand ends with the instruction that gives its value, so a push at its end is
// the whole operand; no jump leads into an expression.
void NumericFunction::EmitBinary(values::BinaryOperator op) {
  Instruction binary{.op = Op::kBinary, .binary = op};
  const auto inPlace = [&](const Instruction& push, Operand& operand, std::uint32_t& slot) {
    if (push.op == Op::kParameter) {
      operand = Operand::kParameter;
      slot = push.slot;
      return true;
    }
    if (push.op == Op::kNumber && binary.left != Operand::kNumber &&
        binary.right != Operand::kNumber) {
      operand = Operand::kNumber;
      binary.number = push.number;
      return true;
    }
    return false;
  };
  if (!code_.empty() && inPlace(code_.back(), binary.right, binary.rightSlot)) {
    code_.pop_back();
    --height_;
    if (!code_.empty() && inPlace(code_.back(), binary.left, binary.slot)) {
      code_.pop_back();
      --height_;
    }
  }
  Emit(binary);
}

std::uint32_t NumericFunction::EmitJumpUnless() {
  // A comparison decides the jump itself.
  if (!code_.empty() && code_.back().op == Op::kBinary && IsComparison(code_.back().binary)) {
    Instruction compare = code_.back();
    code_.pop_back();
    height_ += StackOperands(compare) - 1;
    compare.op = Op::kCompareJump;
    Emit(compare);
    return Here() - 1;
  }
  Emit({.op = Op::kJumpUnless});
  return Here() - 1;
}

}  // namespace vesk::engine
