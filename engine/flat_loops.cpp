// FOR loops whose body has a flat form (loop_body.h): the turns run there, the variables in
// registers, until the loop ends, the pacing or a stop wants the executor, or a line needs the
// general way.
#include <algorithm>
#include <array>
#include <exception>

#include "engine/interpreter.h"
#include "engine/number_operators.h"

namespace vesk::engine {
namespace {

using Op = LoopBody::Op;
using Instruction = LoopBody::Instruction;

bool Compared(values::BinaryOperator op, double x, double y) {
  double out = 0;
  ApplyOperator(op, x, y, out);
  return out != 0;
}

}  // namespace

LoopBody* Interpreter::LoopBodyOf(Frame& frame, const LineRecord& record, int start, int next) {
  if (!record.loopBodyTried) {
    record.loopBodyTried = true;
    class Source final : public LoopBody::Source {
     public:
      Source(Interpreter& self, Frame& frame) : self_(self), frame_(frame) {}
      const LineRecord* Record(int line) override { return self_.RecordAhead(frame_, line); }

     private:
      Interpreter& self_;
      Frame& frame_;
    } source(*this, frame);
    record.loopBody = LoopBody::Compile(record, start, next, source);
  }
  LoopBody* body = record.loopBody.get();
  return body != nullptr && body->misses < kMissesBeforeGivingUp ? body : nullptr;
}

Interpreter::FlatOutcome Interpreter::RunLoopBody(Frame& frame, LoopBody& body, double& current,
                                                  double limit, double by) {
  values::EvalFrame& vars = *frame.vars;
  if (vars.exitFlag || Stopping()) {
    return FlatOutcome::kNotRun;
  }
  // Where each variable is, and what it holds: its register, and whether that holds a real
  // (a variable holding anything else leaves at its first read).
  const std::vector<LoopBody::Variable>& variables = body.Variables();
  const std::size_t count = variables.size();
  std::array<values::Variable*, LoopBody::kMaxRegisters> found{};
  std::array<double, LoopBody::kMaxRegisters> r{};
  std::array<bool, LoopBody::kMaxRegisters> real{};
  struct Elements {
    const values::ScriptValue* read = nullptr;
    values::ScriptValue* write = nullptr;
    double bound = 0;
  };
  std::array<Elements, LoopBody::kMaxRegisters> arrays;
  for (std::size_t k = 0; k < count; ++k) {
    const LoopBody::Variable& entry = variables[k];
    values::Variable* variable = FindSlot(store_, vars, entry.name->ref, entry.cache);
    if (variable == nullptr) {
      ++body.misses;
      return FlatOutcome::kNotRun;
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (found[j] == variable) {
        ++body.misses;
        return FlatOutcome::kNotRun;  // two names of one variable
      }
    }
    found[k] = variable;
    if (entry.indexed) {
      if (variable->Bounds().size() != 1) {
        ++body.misses;
        return FlatOutcome::kNotRun;
      }
      arrays[k].bound = variable->Bounds()[0];
      if (entry.written) {
        arrays[k].write = variable->MutableElements().data();
        arrays[k].read = arrays[k].write;
      } else {
        arrays[k].read = variable->Elements().data();
      }
      continue;
    }
    if (variable->IsArray() || variable->Size() == 0) {
      ++body.misses;
      return FlatOutcome::kNotRun;
    }
    const double* held = variable->At(0).IfReal();
    real[k] = held != nullptr;
    r[k] = held != nullptr ? *held : 0;
  }
  const std::vector<double>& numbers = body.Numbers();
  std::copy(numbers.begin(), numbers.end(), r.begin() + LoopBody::kFirstNumber);

  const values::ValueOptions& options = store_.Rules().values;
  const auto finish = [&options](double value) {
    return IsWholeNumber(value) ? value : FinishedReal(value, options);
  };
  // A value for the register of the instruction; a variable holds it finished.
  const auto put = [&](const Instruction& at, double value) __attribute__((always_inline)) {
    if (at.store) {
      value = finish(value);
      real[at.dst] = true;
    }
    r[at.dst] = value;
  };
  // Whether a register holds an index of the array (a whole number within its bounds).
  const auto inBounds = [&](double index, const Elements& elements) {
    return IsWholeNumber(index) && index >= 0 && index <= elements.bound;
  };
  bool allReal = true;
  for (std::size_t k = 0; k < count; ++k) {
    allReal = allReal && (variables[k].indexed || real[k]);
  }
  const Instruction* const code = allReal ? body.CodeForReals().data() : body.Code().data();
  const std::uint32_t loopVariable = body.LoopVariable();
  const Instruction* left = nullptr;
  FlatOutcome outcome = FlatOutcome::kEnded;
  bool turned = false;
  for (;;) {
    if (by > 0 ? current > limit : current < limit) {
      break;
    }
    for (const Instruction* at = code; left == nullptr; ++at) {
      const double x = r[at->a];
      const double y = r[at->b];
      double out = 0;
      switch (at->op) {
        case Op::kCheck:
          if (!real[at->a]) {
            left = at;
          }
          continue;
        case Op::kAdd:
          put(*at, x + y);
          continue;
        case Op::kSubtract:
          put(*at, x - y);
          continue;
        case Op::kMultiply:
          put(*at, x * y);
          continue;
        case Op::kDivide:
          put(*at, y == 0 ? 0.0 : x / y);
          continue;
        case Op::kModKnown:
          if (KnownRemainder(x, at->divisor, out)) {
            put(*at, out);
            continue;
          }
          [[fallthrough]];
        case Op::kMod:
          if (ApplyOperator(values::BinaryOperator::kMod, x, y, out) == Applied::kGiveUp) {
            left = at;
            continue;
          }
          put(*at, out);
          continue;
        case Op::kCompare:
          r[at->dst] = Compared(at->binary, x, y) ? 1.0 : 0.0;
          continue;
        case Op::kBits: {
          const std::optional<double> bits = ApplyBits(at->binary, x, y);
          if (!bits) {
            left = at;
            continue;
          }
          put(*at, *bits);
          continue;
        }
        case Op::kNegate:
          put(*at, -x);
          continue;
        case Op::kNot:
          r[at->dst] = x == 0 ? 1.0 : 0.0;
          continue;
        case Op::kMove:
          put(*at, x);
          continue;
        case Op::kFinish:
          r[at->dst] = finish(x);
          continue;
        case Op::kElement: {
          const Elements& elements = arrays[at->b];
          const double* element =
              inBounds(x, elements) ? elements.read[static_cast<std::size_t>(x)].IfReal() : nullptr;
          if (element == nullptr) {
            left = at;
            continue;
          }
          put(*at, *element);
          continue;
        }
        case Op::kStoreElement: {
          const Elements& elements = arrays[at->dst];
          if (!inBounds(x, elements)) {
            left = at;
            continue;
          }
          elements.write[static_cast<std::size_t>(x)].SetReal(finish(y));
          continue;
        }
        case Op::kJumpUnless:
          if (!(IsWholeNumber(x) ? x != 0 : FinishedReal(x, options) != 0)) {
            at = code + at->jump - 1;
          }
          continue;
        case Op::kCompareJump:
          if (!Compared(at->binary, x, y)) {
            at = code + at->jump - 1;
          }
          continue;
        case Op::kJump:
          at = code + at->jump - 1;
          continue;
        case Op::kEndTurn:
          break;
      }
      break;
    }
    if (left != nullptr) {
      outcome = FlatOutcome::kLeft;
      break;
    }
    // As the executor ends a turn: the next value, then the pacing and the stop test, which
    // need the executor when they would do more than count down.
    current += by;
    r[loopVariable] = current;
    real[loopVariable] = true;
    turned = true;
    if (tickBudget_ <= 1 || shared_->lock.Wanted() || shared_->requests.Pending() ||
        paused_.load(std::memory_order_relaxed) || stop_.load(std::memory_order_relaxed) != 0 ||
        AbortFlag()) {
      outcome = FlatOutcome::kTurnDone;
      break;
    }
    --tickBudget_;
  }
  // The variables get what their registers hold.
  for (std::size_t k = 0; k < count; ++k) {
    if (variables[k].written && !variables[k].indexed && real[k]) {
      found[k]->MutableAt(0).SetReal(r[k]);
    }
  }
  vars.byteTextResult = false;
  body.misses = turned ? 0 : body.misses + 1;
  if (left != nullptr) {
    frame.Line() = left->line;
    ResumeEnclosing(frame, body.Enclosings()[left->enclosing]);
  }
  return outcome;
}

// The block parts the flat form left inside, finished as IfBlock and Select finish them.
void Interpreter::ResumeEnclosing(Frame& frame, const std::vector<LoopBody::Enclosing>& chain) {
  for (const LoopBody::Enclosing& part : chain) {
    try {
      if (part.kind == LoopBody::Enclosing::Kind::kIfPart) {
        RunLinesBefore(frame, part.stop);
      } else {
        while (frame.Line() < part.end && frame.Line() != part.defaultLine && MayGoOn(frame)) {
          if (part.block->IsCaseLine(frame.Line() - part.blockLine)) {
            frame.Line() = part.end;
            break;
          }
          StepInBlock(frame);
        }
      }
      frame.Line() = std::max(frame.Line() - 1, part.end);
    } catch (const std::exception& error) {
      ReportFailure(frame, error);
    }
    if (frame.pendingUnwind) {
      ProcessPendingUnwind(frame);
    }
    ++frame.Line();
  }
}

}  // namespace vesk::engine
