// Calls of user functions compiled for numbers (numeric_function.h).
#include <array>

#include "engine/interpreter.h"
#include "engine/number_operators.h"

namespace vesk::engine {

// A compiled function takes the numbers that a call hands over.
static_assert(NumericFunction::kMaxParameters <= kMaxNumberArguments);

bool Interpreter::CallCompiled(const FunctionInfo& function, const ResolvedCall& target,
                               ScriptThread& thread, std::span<const NumberArgument> numbers,
                               values::ScriptValue& result) {
  NumericFunction& numeric = *function.numeric;
  if (numeric.misses >= kMissesBeforeGivingUp || target.calleeModule != function.layoutModule) {
    return false;
  }
  std::array<double, kMaxNumberArguments> arguments;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (numbers[k].byte) {
      return false;
    }
    arguments[k] = numbers[k].value;
  }
  double value = 0;
  if (!RunNumeric(numeric, arguments.data(), thread, thread.depth, value)) {
    ++numeric.misses;
    return false;
  }
  result.SetReal(value);
  return true;
}

void Interpreter::CompileNumeric(const FunctionInfo& function) {
  // No try while this one runs: a callee that calls this function back is not compiled.
  const int triesLeft = function.numericTries - 1;
  function.numericTries = 0;
  if (function.kind != FunctionKind::Function ||
      function.parameters.size() > NumericFunction::kMaxParameters) {
    return;
  }
  // A frame of the function as a call enters it, where its names are looked up.
  values::EvalFrame vars;
  vars.moduleName = function.layoutModule;
  vars.variables.Add(u"RESULT", {});
  for (const FunctionInfo::Parameter& parameter : function.parameters) {
    vars.variables.Add(parameter.name, {});
  }
  Frame frame;
  frame.vars = &vars;
  frame.headerLine = function.headerLine;
  frame.bodyCount = function.bodyCount;

  class Source final : public NumericFunction::Source {
   public:
    Source(Interpreter& self, const FunctionInfo& function, Frame& frame,
           const NumericFunction& compiling)
        : self_(self), function_(function), frame_(frame), compiling_(compiling) {}

    const LineRecord* Record(int bodyLine) override { return self_.RecordAhead(frame_, bodyLine); }

    std::optional<std::uint32_t> Slot(const values::NameNode& name) override {
      const values::Variable* variable = self_.store_.FindVariable(*frame_.vars, name.ref);
      const values::VariableScope& scope = frame_.vars->variables;
      for (std::uint32_t slot = 0; variable != nullptr && slot < scope.Size(); ++slot) {
        if (&scope.At(slot) == variable) {
          return slot;
        }
      }
      return std::nullopt;  // a global, a constant, ...: the function would not be pure
    }

    const NumericFunction* Callee(const values::CallSite& site, bool& notYet) override {
      const ResolvedCall resolved = self_.ResolveNow(site.Name(), *frame_.vars, false);
      const FunctionInfo* callee = resolved.function;
      if (resolved.kind != ResolvedCall::Kind::kUser || callee == nullptr ||
          callee->kind != FunctionKind::Function ||
          !callee->TakesNumbers(site.Arguments().size()) ||
          resolved.calleeModule != callee->layoutModule) {
        return nullptr;
      }
      if (callee == &function_) {
        return &compiling_;
      }
      if (!callee->numeric && callee->numericTries > 0) {
        self_.CompileNumeric(*callee);
      }
      if (!callee->numeric) {
        notYet = notYet || callee->numericTries > 0;
      }
      return callee->numeric.get();
    }

   private:
    Interpreter& self_;
    const FunctionInfo& function_;
    Frame& frame_;
    const NumericFunction& compiling_;
  };

  auto numeric = std::make_unique<NumericFunction>();
  Source source(*this, function, frame, *numeric);
  switch (numeric->Compile(function.bodyCount, source)) {
    case NumericFunction::Outcome::kCompiled:
      function.numeric = std::move(numeric);
      break;
    case NumericFunction::Outcome::kNotYet:
      function.numericTries = triesLeft;
      break;
    case NumericFunction::Outcome::kNever:
      break;
  }
}

// The values of an expression wait on a stack, each a real or the byte of a comparison,
// which only conditions, arithmetic and the bit operators take; anything else with a byte
// gives up, as the numeric forms of expressions do.
bool Interpreter::RunNumeric(const NumericFunction& function, double* parameters,
                             ScriptThread& thread, int depth, double& result) {
  if (depth >= kMaxCallDepth || StackUsed(thread) > stackBudget_) {
    return false;
  }
  // The pacing and the stop test once a call: the body has no loops, so every call runs a
  // few lines at most before it calls again or returns.
  Tick();
  if (StopSeen() || AbortFlag()) {
    return false;
  }
  using Op = NumericFunction::Op;
  using Operand = NumericFunction::Operand;
  double resultValue = 0;
  bool resultSet = false;
  std::array<double, NumericFunction::kMaxStack> values;
  std::array<bool, NumericFunction::kMaxStack> bytes;
  std::size_t top = 0;  // values in use
  const values::ValueOptions& options = store_.Rules().values;
  // A whole expression's value (an argument, a value assigned) is finished.
  const auto finish = [&options](double& value) {
    if (!IsWholeNumber(value)) {
      value = FinishedReal(value, options);
    }
  };
  // An operand of an operator: popped, a parameter, or the instruction's number.
  const auto take = [&](Operand from, std::uint32_t slot, double number, double& value,
                        bool& byte) {
    byte = false;
    if (from == Operand::kStack) {
      --top;
      value = values[top];
      byte = bytes[top];
    } else {
      value = from == Operand::kParameter ? parameters[slot] : number;
    }
  };
  const NumericFunction::Instruction* const code = function.Code().data();
  for (std::size_t pc = 0;; ++pc) {
    const NumericFunction::Instruction* const at = code + pc;
    switch (at->op) {
      case Op::kNumber:
        values[top] = at->number;
        bytes[top++] = false;
        break;
      case Op::kParameter:
        values[top] = parameters[at->slot];
        bytes[top++] = false;
        break;
      case Op::kResult:
        if (!resultSet) {
          return false;  // RESULT is still empty
        }
        values[top] = resultValue;
        bytes[top++] = false;
        break;
      case Op::kBinary:
      case Op::kCompareJump: {
        // The right operand is on top of the left one.
        double y = 0;
        double x = 0;
        bool yByte = false;
        bool xByte = false;
        take(at->right, at->rightSlot, at->number, y, yByte);
        take(at->left, at->slot, at->number, x, xByte);
        double out = 0;
        bool truth = false;
        // The operators of counting and recursing, without the operator switch.
        if (at->binary == values::BinaryOperator::kSubtract) {
          out = x - y;
        } else if (at->binary == values::BinaryOperator::kAdd) {
          out = x + y;
        } else if (at->binary == values::BinaryOperator::kLess && !xByte && !yByte) {
          out = x < y ? 1.0 : 0.0;
          truth = true;
        } else if (IsBitOperator(at->binary)) {
          const std::optional<double> bits = ApplyBits(at->binary, x, y);
          if (!bits) {
            return false;
          }
          out = *bits;
        } else {
          const Applied applied = ApplyOperator(at->binary, x, y, out);
          truth = applied == Applied::kTruth;
          if (applied == Applied::kGiveUp || (truth && (xByte || yByte))) {
            return false;
          }
        }
        if (at->op == Op::kCompareJump) {
          if (out == 0) {
            pc = at->jump - 1;  // unsigned: the loop adds the 1 back
          }
          break;
        }
        values[top] = out;
        bytes[top++] = truth;
        break;
      }
      case Op::kNegate:
        values[top - 1] = -values[top - 1];
        bytes[top - 1] = false;
        break;
      case Op::kNot:
        values[top - 1] = values[top - 1] == 0 ? 1.0 : 0.0;
        bytes[top - 1] = true;
        break;
      case Op::kCall: {
        top -= at->slot;
        for (std::size_t k = top; k < top + at->slot; ++k) {
          if (bytes[k]) {
            return false;
          }
          finish(values[k]);
        }
        double called = 0;
        if (!RunNumeric(*at->callee, &values[top], thread, depth + 1, called)) {
          return false;
        }
        values[top] = called;
        bytes[top++] = false;
        break;
      }
      case Op::kStore:
      case Op::kStoreResult:
        --top;
        if (bytes[top]) {
          return false;
        }
        finish(values[top]);
        if (at->op == Op::kStore) {
          parameters[at->slot] = values[top];
        } else {
          resultValue = values[top];
          resultSet = true;
        }
        break;
      case Op::kJumpUnless: {
        --top;
        const double condition = values[top];
        const bool truth = bytes[top] || IsWholeNumber(condition)
                               ? condition != 0
                               : FinishedReal(condition, options) != 0;
        if (!truth) {
          pc = at->jump - 1;  // unsigned: the loop adds the 1 back
        }
        break;
      }
      case Op::kJump:
        pc = at->jump - 1;  // unsigned: the loop adds the 1 back
        break;
      case Op::kReturnValue: {
        double value = 0;
        bool byte = false;
        take(at->left, at->slot, at->number, value, byte);
        if (byte) {
          return false;
        }
        finish(value);
        result = value;
        return true;
      }
      case Op::kReturn:
        if (!resultSet) {
          return false;
        }
        result = resultValue;
        return true;
    }
  }
}

}  // namespace vesk::engine
