// A user function that computes a number from numbers alone, compiled for the calls made
// with numbers: its body is IFB blocks and single-line IFs on numeric conditions, EXIT, and
// assignments to RESULT and its parameters of numeric expressions of them, calling functions
// of the same kind. Such a function reads nothing but its arguments and changes nothing but
// its own variables, so a call can run it on doubles without a frame, and when it meets
// anything else (a value that is no number, an operator that would fail, a stop, the depth
// limit) it gives up and the call runs the general way from the start, to the same effect.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "language/expression_tree.h"

namespace vesk::engine {

struct LineRecord;

class NumericFunction {
 public:
  // Parameters at most; values waiting for their operator.
  static constexpr std::uint32_t kMaxParameters = 8;
  static constexpr std::uint32_t kMaxStack = 32;

  enum class Op : std::uint8_t {
    kNumber,       // push number
    kParameter,    // push parameter slot
    kResult,       // push RESULT (it must have been given a value)
    kBinary,       // the operator on its operands; push its value
    kCompareJump,  // the comparison on its operands; jump when it is false
    kNegate,
    kNot,
    kCall,         // pop count arguments and finish them; push the callee's result
    kStore,        // pop, finish and store into parameter slot
    kStoreResult,  // pop, finish and store into RESULT
    kJumpUnless,   // pop a condition; jump when it is false
    kJump,
    kReturn,
    // Finish and return a value: popped, or the parameter or number of the left operand
    // (kStoreResult then kReturn, in one step).
    kReturnValue,
  };
  // Where an operand of kBinary and kCompareJump comes from.
  enum class Operand : std::uint8_t {
    kStack,      // popped (the right one first)
    kParameter,  // slot (left) or rightSlot (right)
    kNumber,     // number
  };
  struct Instruction {
    Op op = Op::kReturn;
    values::BinaryOperator binary = values::BinaryOperator::kAdd;
    Operand left = Operand::kStack;
    Operand right = Operand::kStack;
    std::uint32_t slot = 0;  // kParameter, kStore: the parameter; kCall: the argument count
    std::uint32_t rightSlot = 0;
    std::uint32_t jump = 0;  // kCompareJump, kJumpUnless, kJump: the instruction to go on with
    double number = 0;
    const NumericFunction* callee = nullptr;
  };

  // What the compiler needs of the engine.
  class Source {
   public:
    // The record of a body line, or nullptr when the line cannot be compiled.
    virtual const LineRecord* Record(int bodyLine) = 0;
    // The slot of the function's own variable a plain name stands for: 0 for RESULT, then
    // the parameters.
    virtual std::optional<std::uint32_t> Slot(const values::NameNode& name) = 0;
    // The compiled callee of a call of a user function with numbers, or nullptr; notYet tells
    // that the callee may be compiled later.
    virtual const NumericFunction* Callee(const values::CallSite& site, bool& notYet) = 0;

   protected:
    ~Source() = default;
  };

  enum class Outcome {
    kCompiled,
    kNotYet,  // a callee is not compiled yet
    kNever,   // the body has a line of another kind
  };
  // Compiles the body of bodyCount lines of a function.
  Outcome Compile(int bodyCount, Source& source);

  const std::vector<Instruction>& Code() const { return code_; }
  // The calls that gave up; past a few, the function is not run compiled any more.
  int misses = 0;

 private:
  // Compiles lines [from, to) as a block part runs them; false when one cannot be.
  bool CompileLines(int from, int to, Source& source);
  bool CompileStatement(const LineRecord& record, Source& source);
  bool CompileExpression(const values::ExpressionTree& tree, Source& source);
  bool CompileNode(const values::ExpressionTree& tree, std::int32_t index, int depth,
                   Source& source);
  void Emit(const Instruction& instruction);
  // Pushes or stores the variable in a slot of Source::Slot.
  void EmitRead(std::uint32_t slot);
  void EmitStore(std::uint32_t slot);
  // An operator, taking a parameter or a number on either side in the instruction itself.
  void EmitBinary(values::BinaryOperator op);
  // The jump past a part when the condition just compiled is false; its index, to patch.
  std::uint32_t EmitJumpUnless();
  std::uint32_t Here() const { return static_cast<std::uint32_t>(code_.size()); }

  std::vector<Instruction> code_;
  int height_ = 0;  // values on the stack after the code so far
  int highest_ = 0;
  bool notYet_ = false;
};

}  // namespace vesk::engine
