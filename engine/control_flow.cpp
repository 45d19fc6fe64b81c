// Blocks: single-line IF, IFB, SELECT, FOR, WHILE, REPEAT; TRY with its unwinding on
// errors, EXIT, BREAK, CONTINUE and stop requests.
#include <exception>
#include <string>

#include "engine/interpreter.h"
#include "engine/select_compare.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

using namespace std::string_view_literals;

}  // namespace

// A condition is compared with the integer 0: empty is false, null is true, numbers and
// texts that convert to a real (as "!" and "*" convert them, whatever their length) are true
// when they are not 0; anything else cannot be compared.
std::optional<bool> Interpreter::Condition(Frame& frame, const values::ScriptValue& value,
                                           std::u16string_view prefix) {
  using values::ValueKind;
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      return false;
    case ValueKind::kNull:
      return true;
    case ValueKind::kReal:
      return value.RealPayload() != 0;
    case ValueKind::kByte:  // what a comparison gives
    case ValueKind::kBoolean:
      return value.IntegerPayload() != 0;
    case ValueKind::kString:
    case ValueKind::kByteString:
      if (const std::optional<double> real = values::ToReal(value)) {
        return *real != 0;
      }
      break;
    default:
      if (value.IsNumber()) {
        return values::ToReal(value).value_or(0) != 0;
      }
      break;
  }
  const std::u16string shown = values::ToText(value).value_or(u"");
  Report(frame,
         std::u16string(prefix) +
             Text(u"条件を 0 と比較できません: ", u"The condition cannot be compared with 0: ") +
             shown,
         false);
  return std::nullopt;
}

std::optional<bool> Interpreter::EvaluatedTruth(Frame& frame, const LineRecord& record,
                                                std::u16string_view prefix) {
  // Tested where it is (a variable's value is not copied).
  values::ValueRef value;
  if (!evaluator_.EvaluateInPlace(*record.expression, *frame.vars, value)) {
    return std::nullopt;
  }
  return Condition(frame, value.Get(), prefix);
}

void Interpreter::SingleLineIf(Frame& frame, LineRecord& record) {
  try {
    const int line = frame.Line();
    const std::optional<bool> truth = Truth(frame, record, u"IF:"sv);
    if (!truth) {
      return;
    }
    if (*truth) {
      ExecuteStatement(frame, *record.thenPart);
    } else if (frame.Line() == line) {
      ExecuteStatement(frame, *record.elsePart);
    }
  } catch (const std::exception& error) {
    ReportFailure(frame, error);
  }
}

// The IFB line and each ELSEIF line carry their own condition and the offsets of the next
// ELSEIF, the ELSE and the ENDIF. The ELSEIF lines of a false chain are tested here, one
// after the other, rather than run as lines, so that a chain of any length takes no more
// stack than one IFB.
void Interpreter::IfBlock(Frame& frame, const LineRecord& first) {
  const LineRecord* record = &first;
  int start = frame.Line();
  const int end = start + first.fields[2];
  try {
    for (;;) {
      const int elseIf = record->fields[0] > 0 ? start + record->fields[0] : -1;
      const int otherwise = record->fields[1] > 0 ? start + record->fields[1] : -1;
      const std::optional<bool> truth = Truth(frame, *record, u"IFB-ENDIF:"sv);
      if (!truth) {
        frame.Line() = end;
        return;
      }
      if (*truth) {
        int stop = end;
        if (otherwise >= 0) {
          stop = std::min(stop, otherwise);
        }
        if (elseIf >= 0) {
          stop = std::min(stop, elseIf);
        }
        frame.Line() = start + 1;
        RunLinesBefore(frame, stop);
        break;
      }
      if (elseIf < 0) {
        frame.Line() = otherwise >= 0 ? otherwise + 1 : end;
        RunLinesBefore(frame, end);
        break;
      }
      // The ELSEIF line is the next step, with the pacing and stop test of a step.
      frame.Line() = elseIf;
      const LineRecord& next = RecordAt(frame, elseIf);
      if (next.op != LineOp::kIfBlock || !MayGoOn(frame)) {
        RunLinesBefore(frame, end);
        break;
      }
      Tick();
      if (StopSeen()) {
        OnStop(frame);
        break;
      }
      record = &next;
      start = elseIf;
    }
    frame.Line() = std::max(frame.Line() - 1, end);
  } catch (const std::exception& error) {
    ReportFailure(frame, error);
  }
}

bool Interpreter::SelectCase(Frame& frame, const LineRecord& record, int& target) {
  const int start = frame.Line();
  const int selend = start + record.selendOffset;
  std::vector<values::ScriptValue>& stack = Thread().values;
  const std::size_t base = stack.size();
  struct Restore {
    std::vector<values::ScriptValue>& stack;
    std::size_t base;
    ~Restore() { stack.resize(base); }
  } restore{stack, base};
  const bool sameStr = store_.Rules().values.sameStr;
  std::optional<values::ScriptValue> selector =
      EvaluateValue(frame, *record.expression, record.fast.get());
  if (!selector) {
    frame.Line() = selend;
    return false;
  }
  const values::ScriptValue wanted = SelectForm(std::move(*selector), sameStr);
  // Every CASE value is evaluated before any comparison (constant ones were once).
  for (const CaseField& field : record.cases) {
    if (field.constant) {
      continue;
    }
    std::optional<values::ScriptValue> value = EvaluateValue(frame, *field.value, field.fast.get());
    if (frame.Line() != start) {
      return false;
    }
    if (!value) {
      frame.Line() = selend;
      return false;
    }
    stack.push_back(SelectForm(std::move(*value), sameStr));
  }
  std::size_t evaluated = base;
  for (const CaseField& field : record.cases) {
    const values::ScriptValue& candidate = field.constant ? *field.constant : stack[evaluated++];
    if (VariantEqual(wanted, candidate).value_or(false)) {
      target = start + field.offset;
      return true;
    }
  }
  return true;
}

void Interpreter::Select(Frame& frame, const LineRecord& record) {
  const int start = frame.Line();
  const int selend = start + record.selendOffset;
  const int defaultLine = record.defaultOffset > 0 ? start + record.defaultOffset : -1;
  try {
    int target = defaultLine >= 0 ? defaultLine : selend;
    double number = 0;
    bool byte = false;
    // A number against CASE values that are all constant numbers: compared as reals, which
    // is what the general comparison does with two reals.
    if (record.casesAllReal && record.fast && !Stopping() &&
        record.fast->EvaluateNumber(store_, *frame.vars, number, byte) && !byte) {
      for (const CaseField& field : record.cases) {
        if (field.constant->RealPayload() == number) {
          target = start + field.offset;
          break;
        }
      }
    } else if (!SelectCase(frame, record, target)) {
      return;
    }
    frame.Line() = target + 1;
    // A CASE body ends at the next CASE or DEFAULT line.
    while (frame.Line() < selend && frame.Line() != defaultLine && MayGoOn(frame)) {
      if (record.IsCaseLine(frame.Line() - start)) {
        frame.Line() = selend;
        break;
      }
      StepInBlock(frame);
    }
    frame.Line() = std::max(frame.Line() - 1, selend);
  } catch (const std::exception& error) {
    ReportFailure(frame, error);
  }
}

void Interpreter::For(Frame& frame, const LineRecord& record) {
  const int start = frame.Line();
  const int next = start + record.fields[0];
  const values::NameNode& name = *record.target;
  const bool plain = name.indexes.empty() && name.dots == 0;
  std::vector<values::ScriptValue> indexes;

  // The loop variable: a plain one is found through the slot the line remembers; an indexed
  // or dotted variable goes the general way.
  const auto slot = [&]() __attribute__((always_inline))->values::ScriptValue* {
    if (!plain) {
      return nullptr;
    }
    values::Variable* variable = FindSlot(store_, *frame.vars, name.ref, record.loopSlot);
    if (variable == nullptr || variable->IsArray() || variable->Size() == 0) {
      return nullptr;
    }
    return &variable->MutableAt(0);
  };
  // Set when the variable was written in place: it holds that real until the next line runs
  // or other threads get their turn.
  bool written = false;
  const auto write = [&](double value) __attribute__((always_inline)) {
    if (values::ScriptValue* held = slot()) {
      held->SetReal(value);
      written = true;
      return true;
    }
    written = false;
    return evaluator_.Assign(name, values::ScriptValue::Real(value), *frame.vars);
  };
  const auto read = [&]() -> std::optional<double> {
    values::ValueRef ref;
    if (values::ScriptValue* held = slot()) {
      if (const double* real = held->IfReal()) {
        return *real;
      }
      ref.Borrow(*held);
    } else if (plain) {
      if (!store_.Read(*frame.vars, name.ref, {}, ref)) {
        return std::nullopt;
      }
    } else if (!evaluator_.EvaluateIndexes(name, *frame.vars, values::EvalMode::kRun, indexes) ||
               !store_.Read(*frame.vars, name.ref, indexes, ref)) {
      return std::nullopt;
    }
    if (ref.IsReal()) {
      return ref.Real();
    }
    std::optional<double> real = values::ToReal(ref.Get());
    if (!real) {
      Report(frame,
             u"FOR-NEXT:" +
                 Text(u"ループ変数が数値ではありません: ", u"The loop variable holds no number: ") +
                 values::ToText(ref.Get()).value_or(u""),
             false);
    }
    return real;
  };

  try {
    const std::u16string notNumeric =
        Text(u"数値以外の値が指定された", u"Values other than numerical value were specified");
    std::optional<values::ScriptValue> first = EvaluateValue(frame, *record.expression);
    if (!first) {
      frame.Line() = next;
      return;
    }
    std::optional<double> from = values::ToReal(*first);
    if (!from) {
      Report(frame, notNumeric, false);
      frame.Line() = next;
      return;
    }
    if (!write(*from)) {
      frame.Line() = next;
      return;
    }
    std::optional<values::ScriptValue> last = EvaluateValue(frame, *record.limit);
    std::optional<values::ScriptValue> stepValue;
    if (last) {
      stepValue = EvaluateValue(frame, *record.step);
    }
    if (!last || !stepValue) {
      frame.Line() = next;
      return;
    }
    const std::optional<double> to = values::ToReal(*last);
    const std::optional<double> step = values::ToReal(*stepValue);
    if (!to || !step) {
      Report(frame, notNumeric, false);
      frame.Line() = next;
      return;
    }
    if (*step == 0) {
      Report(frame, Text(u"STEP値がゼロである", u"STEP value is a zero"), true);
      frame.Line() = next;
      return;
    }
    const double limit = *to;
    const double by = *step;
    double current = *from;
    written = false;  // the limit and the step may have run calls
    for (;;) {
      if (frame.Line() == start) {
        // The body may have changed the variable: every turn tests what it holds.
        if (written) {
          written = false;
        } else {
          std::optional<double> value = read();
          if (!value) {
            break;
          }
          current = *value;
        }
        if (LoopBody* body = plain ? LoopBodyOf(frame, record, start, next) : nullptr) {
          const FlatOutcome outcome = RunLoopBody(frame, *body, current, limit, by);
          if (outcome == FlatOutcome::kEnded) {
            break;
          }
          if (outcome == FlatOutcome::kTurnDone) {
            // As the end of a turn below, the variable written already.
            written = true;
            if (Tick()) {
              written = false;
            }
            if (StopSeen()) {
              OnStop(frame);
              break;
            }
            continue;
          }
          if (outcome == FlatOutcome::kLeft) {
            if (frame.Line() > next) {
              break;
            }
            continue;
          }
        }
        if (by > 0 ? current > limit : current < limit) {
          break;
        }
        ++frame.Line();
      }
      if (frame.breakCount > 0 || frame.Exit() || frame.pendingUnwind || AbortFlag()) {
        break;
      }
      if (frame.Line() != next && frame.continueCount == 0) {
        StepInBlock(frame);
        if (frame.Line() > next) {
          break;
        }
        continue;
      }
      if (frame.continueCount > 0 && --frame.continueCount > 0) {
        break;
      }
      frame.Line() = start;
      if (!write(current + by)) {
        break;
      }
      current += by;
      if (Tick()) {
        written = false;
      }
      if (StopSeen()) {
        OnStop(frame);
        break;
      }
    }
    frame.Line() = std::max(frame.Line() - 1, next);
    if (frame.breakCount > 0) {
      --frame.breakCount;
    }
  } catch (const std::exception& error) {
    ReportFailure(frame, error);
  }
}

void Interpreter::While(Frame& frame, const LineRecord& record) {
  const int start = frame.Line();
  const int wend = start + record.fields[0];
  try {
    for (;;) {
      if (frame.Line() == start) {
        const std::optional<bool> truth = Truth(frame, record, u"WHILE-WEND:"sv);
        if (!truth || !*truth) {
          break;
        }
        ++frame.Line();
      }
      if (frame.breakCount > 0 || frame.Exit() || frame.pendingUnwind || AbortFlag()) {
        break;
      }
      if (frame.Line() != wend && frame.continueCount == 0) {
        StepInBlock(frame);
        if (frame.Line() > wend) {
          break;
        }
        continue;
      }
      if (frame.continueCount > 0 && --frame.continueCount > 0) {
        break;
      }
      frame.Line() = start;
      Tick();
      if (StopSeen()) {
        OnStop(frame);
        break;
      }
    }
    frame.Line() = std::max(frame.Line() - 1, wend);
    if (frame.breakCount > 0) {
      --frame.breakCount;
    }
  } catch (const std::exception& error) {
    ReportFailure(frame, error);
  }
}

void Interpreter::Repeat(Frame& frame, const LineRecord& record) {
  const int start = frame.Line();
  const int until = start + record.fields[0];
  try {
    frame.Line() = start + 1;
    for (;;) {
      if (frame.Line() == until) {
        const std::optional<bool> truth = Truth(frame, record, u"REPEAT-UNTIL:"sv);
        if (!truth || *truth) {
          break;
        }
        frame.Line() = start + 1;
        Tick();
        if (StopSeen()) {
          OnStop(frame);
          break;
        }
        if (frame.Line() == until) {
          continue;  // an empty body: only the condition runs
        }
      }
      StepLine(frame);
      if (frame.Line() > until || frame.breakCount > 0 || frame.Exit() || frame.pendingUnwind ||
          AbortFlag()) {
        break;
      }
      if (frame.continueCount == 0) {
        continue;
      }
      if (--frame.continueCount > 0) {
        break;
      }
      frame.Line() = start + 1;
    }
    frame.Line() = std::max(frame.Line() - 1, until);
    if (frame.breakCount > 0) {
      --frame.breakCount;
    }
  } catch (const std::exception& error) {
    ReportFailure(frame, error);
  }
}

// ---------------------------------------------------------------------------------------
// TRY

void Interpreter::TryMarker(Frame& frame, const LineRecord& record) {
  if (record.op == LineOp::kTry) {
    TryEntry entry;
    entry.tryLine = frame.Line();
    entry.except = record.fields[0] == 1;
    entry.handlerOffset = record.fields[1];
    entry.handlerLength = record.fields[2];
    frame.tryStack.push_back(entry);
    frame.vars->tryMessage.clear();
    frame.handlerError = false;
    if (entry.except) {
      ++frame.activeExceptCount;
    }
    return;
  }
  const bool finallyLine = record.op == LineOp::kFinally;
  if (frame.tryStack.empty()) {
    Report(frame, finallyLine ? u"SyntaxError-27:" : u"SyntaxError-28:", false);
    return;
  }
  const TryEntry entry = frame.tryStack.back();
  frame.tryStack.pop_back();
  if (finallyLine) {
    // The FINALLY block follows and runs once in normal flow.
    if (entry.except) {
      Report(frame, u"SyntaxError-27:", false);
    }
    return;
  }
  if (!entry.except) {
    Report(frame, u"SyntaxError-28:", false);
    return;
  }
  // EXCEPT reached in normal flow: the handler is skipped.
  frame.Line() += entry.handlerLength;
  if (frame.activeExceptCount > 0) {
    --frame.activeExceptCount;
  }
}

// While a FINALLY block runs under OPTION OPTFINALLY, the stop requests that were already
// there are not seen; one raised meanwhile is.
class FinallyShield {
 public:
  FinallyShield(ScriptThread& thread, const std::atomic<int>& stop, bool on)
      : thread_(thread), on_(on), savedMask_(thread.maskedStop) {
    if (on_) {
      thread_.maskedStop = stop.load();
      ++thread_.shield;
    }
  }
  ~FinallyShield() {
    if (on_) {
      --thread_.shield;
      thread_.maskedStop = savedMask_;
    }
  }
  FinallyShield(const FinallyShield&) = delete;
  FinallyShield& operator=(const FinallyShield&) = delete;

 private:
  ScriptThread& thread_;
  bool on_;
  int savedMask_;
};

void Interpreter::RunFinallyBlocks(Frame& frame) {
  FinallyShield shield(Thread(), stop_, script_.options.optFinally);
  while (!frame.tryStack.empty() && !AbortFlag()) {
    const TryEntry entry = frame.tryStack.back();
    frame.tryStack.pop_back();
    if (entry.except) {
      if (frame.activeExceptCount > 0) {
        --frame.activeExceptCount;
      }
      continue;
    }
    frame.Line() = entry.HandlerLine() + 1;
    RunLinesBefore(frame, entry.EndTryLine());
  }
}

// BREAK and CONTINUE leave a TRY ... FINALLY that lies inside their loop: its FINALLY block
// runs first. A TRY that encloses the loop stays.
void Interpreter::FinallyBeforeLoopJump(Frame& frame) {
  if (frame.tryStack.empty() || frame.loopStack.empty()) {
    return;
  }
  const TryEntry entry = frame.tryStack.back();
  if (entry.tryLine <= frame.loopStack.back() || entry.except) {
    return;
  }
  frame.tryStack.pop_back();
  FinallyShield shield(Thread(), stop_, script_.options.optFinally);
  frame.Line() = entry.HandlerLine() + 1;
  RunLinesBefore(frame, entry.EndTryLine());
}

// A catchable error in this frame: the handler blocks of the open TRY blocks run, innermost
// first. FINALLY blocks let the error go on; an EXCEPT block handles it, and the step that
// failed then continues after the ENDTRY.
bool Interpreter::UnwindOnError(Frame& frame) {
  const int failedLine = frame.Line();
  const std::u16string message = frame.vars->tryMessage;
  while (!frame.tryStack.empty()) {
    const TryEntry entry = frame.tryStack.back();
    frame.tryStack.pop_back();
    if (entry.except && frame.activeExceptCount > 0) {
      --frame.activeExceptCount;
    }
    frame.handlerError = false;
    frame.vars->tryMessage = message;
    frame.Line() = entry.HandlerLine() + 1;
    const int end = entry.EndTryLine();
    bool interrupted = false;
    while (frame.Line() < end) {
      StepLine(frame);
      if ((entry.except && frame.handlerError) || frame.Exit() || frame.breakCount > 0 ||
          frame.continueCount > 0 || AbortFlag()) {
        interrupted = true;
        break;
      }
    }
    if (interrupted) {
      return true;
    }
    if (entry.except) {
      --frame.Line();
      return true;
    }
  }
  frame.Line() = failedLine;
  return false;
}

}  // namespace vesk::engine
