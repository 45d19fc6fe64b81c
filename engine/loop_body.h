// The flat form of a FOR loop's body, for loops whose lines compute on numbers only:
// assignments of numeric expressions to variables and array elements, single-line IFs, IFB
// blocks and SELECTs on numbers. The variables the body names are read into registers when
// the loop starts running it and written back when it stops; the body then runs turn after
// turn as one short list of instructions, without the per-line steps of the executor.
//
// It gives exactly what the lines give, or stops where they would differ: as soon as a value
// is anything but a real (the byte of a comparison where that is what it is), an index is out
// of range or an operator would fail, it leaves at the start of that line's statement (nothing
// of which has happened yet), and the executor runs the rest of the turn from there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fast_expression.h"
#include "engine/number_operators.h"
#include "language/expression_tree.h"

namespace vesk::engine {

struct LineRecord;

class LoopBody {
 public:
  // Registers: the variables first, then the numbers of the body, then intermediate values.
  static constexpr std::uint32_t kMaxVariables = 24;
  static constexpr std::uint32_t kFirstNumber = kMaxVariables;
  static constexpr std::uint32_t kMaxNumbers = 16;
  static constexpr std::uint32_t kFirstTemporary = kFirstNumber + kMaxNumbers;
  static constexpr std::uint32_t kMaxRegisters = 64;

  enum class Op : std::uint8_t {
    kCheck,  // leave unless variable a holds a real
    kAdd,    // dst = a op b
    kSubtract,
    kMultiply,
    kDivide,
    kMod,
    kModKnown,      // dst = a MOD the instruction's divisor (register b holds it too)
    kCompare,       // dst = a binary b, a comparison: 1 or 0
    kBits,          // dst = a binary b (OR, XOR, AND)
    kNegate,        // dst = -a
    kNot,           // dst = a == 0
    kMove,          // dst = a
    kFinish,        // dst = a finished as a whole expression's value
    kElement,       // dst = array variable b [register a]
    kStoreElement,  // array variable dst [register a] = b (finished)
    kJumpUnless,    // go to jump when a is false as a condition
    kCompareJump,   // go to jump when a binary b is false
    kJump,
    kEndTurn,
  };

  struct Instruction {
    Op op = Op::kEndTurn;
    values::BinaryOperator binary = values::BinaryOperator::kAdd;
    bool store = false;  // dst is a variable: the value is finished and the variable holds it
    std::uint8_t dst = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint32_t jump = 0;
    // Where the executor goes on when this instruction leaves: the line, and the blocks
    // around it (an index into Enclosings; 0: none).
    std::int32_t line = 0;
    std::uint32_t enclosing = 0;
    KnownDivisor divisor;
  };

  // A block part the body was in when it left, as the executor would be running it.
  struct Enclosing {
    enum class Kind : std::uint8_t { kIfPart, kCasePart };
    Kind kind = Kind::kIfPart;
    int blockLine = 0;  // the IFB or SELECT line
    int stop = 0;       // kIfPart: the line the part ends before
    int end = 0;        // the ENDIF or SELEND line
    int defaultLine = -1;
    const LineRecord* block = nullptr;
  };

  struct Variable {
    const values::NameNode* name = nullptr;
    mutable SlotCache cache;
    bool indexed = false;  // an array read and written by element
    bool written = false;
  };

  // What the compiler needs of the executor.
  class Source {
   public:
    // The record of a frame line, or nullptr when it cannot be read ahead.
    virtual const LineRecord* Record(int line) = 0;

   protected:
    ~Source() = default;
  };

  // The flat form of the lines between the FOR at forLine and its NEXT at nextLine, or
  // nullptr when a line has another kind.
  static std::unique_ptr<LoopBody> Compile(const LineRecord& forRecord, int forLine, int nextLine,
                                           Source& source);

  const std::vector<Instruction>& Code() const { return code_; }
  // The code without kCheck, for a run that starts with every variable holding a real: the
  // body writes nothing else into them, so they all hold reals to the end.
  const std::vector<Instruction>& CodeForReals() const { return codeForReals_; }
  const std::vector<Variable>& Variables() const { return variables_; }
  const std::vector<double>& Numbers() const { return numbers_; }
  // The chain of enclosing block parts of a leave, innermost first.
  const std::vector<std::vector<Enclosing>>& Enclosings() const { return enclosings_; }
  std::uint32_t LoopVariable() const { return loopVariable_; }
  std::uint32_t RegisterCount() const { return registers_; }
  // Entries in a row that left before a whole turn; past a few the loop runs the usual way.
  int misses = 0;

 private:
  class Compiler;
  void LeaveOutChecks();

  std::vector<Instruction> code_;
  std::vector<Instruction> codeForReals_;
  std::vector<Variable> variables_;
  std::vector<double> numbers_;
  std::vector<std::vector<Enclosing>> enclosings_;
  std::uint32_t loopVariable_ = 0;
  std::uint32_t registers_ = 0;
};

}  // namespace vesk::engine
