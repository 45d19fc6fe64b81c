// The step that runs one body line, and the plain statements.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "engine/interpreter.h"
#include "frontend/line_normaliser.h"
#include "language/declarations.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

// Longest escape form ("<#_DBL>") minus one: an escape that spans the place where two texts
// were joined starts at most this far before it.
constexpr std::size_t kEscapeReach = 6;

// What PRINT shows for a value; nullopt for values without a text form (arrays).
std::optional<std::u16string> PrintText(const values::ScriptValue& value) {
  switch (value.Kind()) {
    case values::ValueKind::kEmpty:
      return std::u16string();
    case values::ValueKind::kObject: {
      const auto& object = value.ObjectRef();
      if (!object) {
        return std::u16string(u"NOTHING");
      }
      return values::Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(object.get())));
    }
    case values::ValueKind::kNull:
      return std::u16string(u"NULL");
    case values::ValueKind::kError:
      return std::u16string(u"ERROR");
    default:
      return values::ToText(value);
  }
}

}  // namespace

// The body of a call: its lines from the current one to FEND.
void Interpreter::RunBody(Frame& frame) {
  while (frame.Line() < frame.bodyCount) {
    if (StopSeen() && !(script_.options.optFinally && !frame.tryStack.empty())) {
      break;
    }
    StepLine(frame);
    if (frame.Exit() || AbortFlag()) {
      break;
    }
  }
}

// Runs the line at the frame's current line and moves past it. Block handlers leave the
// current line on their block's last line, so the advance continues after the block.
void Interpreter::RunLine(Frame& frame) {
  LineRecord& record = RecordAt(frame, frame.Line());
  try {
    if (record.op == LineOp::kAssign) {
      // The most frequent statement, without the dispatch; the steps that run lines have
      // seen that the run is not stopping.
      if (!(record.fast ? AssignNumberNow(frame, record) : AssignNumber(frame, record))) {
        Assign(frame, record);
      }
    } else if (record.op == LineOp::kIfBlock) {
      IfBlock(frame, record);  // the most frequent block, without the dispatch
    } else {
      Execute(frame, record);
    }
  } catch (const std::exception& error) {
    ReportFailure(frame, error);
  }
  if (frame.pendingUnwind) {
    ProcessPendingUnwind(frame);
  }
  ++frame.Line();
}

void Interpreter::OnStop(Frame& frame) {
  if (script_.options.optFinally && !frame.tryStack.empty()) {
    RunFinallyBlocks(frame);
  }
  frame.Exit() = true;
}

LineRecord& Interpreter::BuildRecordAt(Frame& frame, std::size_t index) {
  std::unique_ptr<LineRecord>& slot = records_.at(index);
  slot = BuildRecord(script_.programLines.at(index), frame);
  return *slot;
}

void Interpreter::Execute(Frame& frame, LineRecord& record) {
  switch (record.op) {
    case LineOp::kNothing:
      return;
    case LineOp::kPrint:
      Print(frame, record);
      return;
    case LineOp::kThread:
      if (threadStatementHook_) {
        threadStatementHook_();
      }
      CallSiteNow(*record.call, frame, false, true);
      return;
    case LineOp::kDefDll:
      DefineDll(frame, record);
      return;
    case LineOp::kDim:
      values::DeclareVariables(evaluator_, record.rest, values::DeclarationKind::kDim, *frame.vars);
      return;
    case LineOp::kHashTable:
      values::DeclareHashTables(evaluator_, record.rest, *frame.vars, false);
      return;
    case LineOp::kBreak:
    case LineOp::kContinue:
      LoopJump(frame, record, record.op == LineOp::kBreak);
      return;
    case LineOp::kExit:
      RunFinallyBlocks(frame);
      frame.Exit() = true;
      return;
    case LineOp::kCallFile:
      CallStatement(frame, record, true);
      return;
    case LineOp::kTry:
    case LineOp::kFinally:
    case LineOp::kExcept:
      TryMarker(frame, record);
      return;
    case LineOp::kWith:
    case LineOp::kEndWith:
      With(frame, record);
      return;
    case LineOp::kComErrorIgnore:
      com_.IgnoreErrors();
      return;
    case LineOp::kComErrorReturn:
      com_.ReportErrors();
      return;
    case LineOp::kExitExit:
      ExitExit(frame, record);
      return;
    case LineOp::kComStatement:
    case LineOp::kCallStatement: {
      bool com = record.op == LineOp::kComStatement;
      if (record.withDependent) {
        com = !IsModuleMemberText(record.text, *frame.vars);
      }
      if (com) {
        ComCall(frame, record.text);
      } else {
        CallStatement(frame, record, false);
      }
      return;
    }
    case LineOp::kAssign:
      if (!AssignNumber(frame, record)) {
        Assign(frame, record);
      }
      return;
    case LineOp::kIf:
      SingleLineIf(frame, record);
      return;
    case LineOp::kIfBlock:
      IfBlock(frame, record);
      return;
    case LineOp::kSelect:
      Select(frame, record);
      return;
    case LineOp::kFor:
    case LineOp::kWhile:
    case LineOp::kRepeat:
      frame.loopStack.push_back(frame.Line());
      if (record.op == LineOp::kFor) {
        For(frame, record);
      } else if (record.op == LineOp::kWhile) {
        While(frame, record);
      } else {
        Repeat(frame, record);
      }
      frame.loopStack.pop_back();
      return;
  }
}

// The then- and else-statements of a single-line IF.
void Interpreter::ExecuteStatement(Frame& frame, LineRecord& record) {
  if (StopSeen()) {
    OnStop(frame);
    return;
  }
  if (!MayGoOn(frame) || record.op == LineOp::kNothing) {
    return;
  }
  if (record.op == LineOp::kAssign && record.fast) {
    // As RunLine runs it: the run is not stopping here.
    if (!AssignNumberNow(frame, record)) {
      Assign(frame, record);
    }
    return;
  }
  Execute(frame, record);
}

bool Interpreter::AssignWithCalls(Frame& frame, const LineRecord& record) {
  if (Stopping()) {
    return false;
  }
  values::EvalFrame& vars = *frame.vars;
  values::LeafValues leaves;
  const int line = vars.currentLine;
  double number = 0;
  bool byte = false;
  if (record.fastCalls->RunWithCalls(store_, vars, leaves, number, byte)) {
    record.fastCallsMisses = 0;
    // A call that moved the line ends the evaluation without a value, as in the evaluator.
    if (vars.currentLine == line &&
        (!record.fastTarget ||
         !FastExpression::StoreNumber(*record.fastTarget, store_, vars, number, byte))) {
      StoreInto(frame, *record.target, FastExpression::NumberValue(number, byte));
    }
    return true;
  }
  if (!leaves.called) {
    ++record.fastCallsMisses;
    return false;
  }
  record.fastCallsMisses = 0;
  // Calls were made: the evaluator finishes the expression from where the numbers ended.
  values::EvalResult result = evaluator_.EvaluateResuming(*record.expression, vars, leaves, line);
  if (result.error) {
    return true;
  }
  if (!record.fastTarget || Stopping() ||
      !FastExpression::Store(*record.fastTarget, store_, vars, result.value)) {
    StoreInto(frame, *record.target, std::move(result.value));
  }
  return true;
}

std::optional<values::ScriptValue> Interpreter::EvaluateValue(Frame& frame,
                                                              const values::ExpressionTree& tree) {
  values::EvalResult result = evaluator_.Evaluate(tree, *frame.vars);
  if (result.error) {
    return std::nullopt;
  }
  return std::move(result.value);
}

std::optional<values::ScriptValue> Interpreter::EvaluateValue(Frame& frame,
                                                              const values::ExpressionTree& tree,
                                                              const FastExpression* fast) {
  if (fast != nullptr && !Stopping()) {
    if (std::optional<values::ScriptValue> value = fast->Evaluate(store_, *frame.vars)) {
      return value;
    }
  }
  return EvaluateValue(frame, tree);
}

void Interpreter::Print(Frame& frame, const LineRecord& record) {
  std::optional<values::ScriptValue> value = EvaluateValue(frame, *record.expression);
  if (!value || StopSeen() || AbortFlag()) {
    return;
  }
  std::optional<std::u16string> text = PrintText(*value);
  if (!text) {
    Report(frame, evaluator_.FailureMessage(values::EvalMode::kRun), true);
    return;
  }
  RunOnMainThread([&] { log_.AddLogLine(*text); });
}

void Interpreter::Assign(Frame& frame, const LineRecord& record) {
  if (record.append.matches && record.append.misses < kMissesBeforeGivingUp) {
    if (AppendInPlace(frame, record)) {
      record.append.misses = 0;
      return;
    }
    ++record.append.misses;
  }
  std::optional<values::ScriptValue> value = EvaluateValue(frame, *record.expression);
  if (!value) {
    return;
  }
  bool com = record.comTarget;
  if (record.withDependent) {
    com = !evaluator_.IsModuleMember(*record.target, *frame.vars);
  }
  if (com) {
    ComAssign(frame, record.target->text, *value);
    return;
  }
  // A plain variable or a declared array's element is written through the remembered slot.
  if (record.fastTarget && !Stopping() &&
      FastExpression::Store(*record.fastTarget, store_, *frame.vars, *value)) {
    return;
  }
  StoreInto(frame, *record.target, std::move(*value));
}

// An assignment to a plain name goes straight to the variable layer; indexes are evaluated
// by the evaluator first.
void Interpreter::StoreInto(Frame& frame, const values::NameNode& target,
                            values::ScriptValue value) {
  if (target.indexes.empty() && target.wellFormed && target.emptyGroups == 0) {
    store_.Write(*frame.vars, target.ref, {}, std::move(value));
    return;
  }
  evaluator_.Assign(target, std::move(value), *frame.vars);
}

namespace {

// Whether "<#" begins at the position or later. Four units at a time are looked at for a
// "<" first: a unit equal to it leaves a zero lane in their exclusive or.
bool HasEscapeStart(std::u16string_view text, std::size_t from) {
  if (text.size() < 2 || from > text.size() - 2) {
    return false;
  }
  const char16_t* at = text.data() + from;
  const char16_t* const last = text.data() + text.size() - 1;  // nothing follows a "<" here
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHighBits = 0x8000800080008000ULL;
  constexpr std::uint64_t kLess = kOnes * u'<';
  while (last - at >= 4) {
    std::uint64_t units = 0;
    std::memcpy(&units, at, sizeof units);
    const std::uint64_t lanes = units ^ kLess;
    if (((lanes - kOnes) & ~lanes & kHighBits) != 0) {
      break;
    }
    at += 4;
  }
  for (; at < last; ++at) {
    if (at[0] == u'<' && at[1] == u'#') {
      return true;
    }
  }
  return false;
}

bool HoldsText(const values::Variable* variable) {
  return variable != nullptr && !variable->IsArray() && variable->Size() > 0 &&
         variable->At(0).IsString();
}

// What "+" joins to a text for the right operand (after its normalisation): its text form in
// view, where it has one without being made (scratch holds the digits of a number), or made
// in `made`; false when the operand has no text (the expression fails then).
bool JoinedText(const values::ScriptValue& value,
                std::span<char16_t, values::kTextFormScratch> scratch, std::u16string& made,
                std::u16string_view& view) {
  if (value.Kind() == values::ValueKind::kError) {
    view = u"ERROR";
    return true;
  }
  if (values::TextFormView(value, scratch, view)) {
    return true;
  }
  std::optional<std::u16string> text = values::ToText(value);
  if (!text) {
    return false;
  }
  made = std::move(*text);
  view = made;
  return true;
}

}  // namespace

// The text of a variable grows where it is. When it was finished before, only the joint and
// the new part can hold escapes still to expand, so only they are scanned.
void Interpreter::AppendText(values::Variable& variable, std::u16string_view appended,
                             bool fromItself) {
  const bool headExpanded = variable.At(0).EscapesExpanded();
  values::ScriptValue& value = variable.MutableAt(0);
  std::u16string& text = value.MutableText();
  const std::size_t joint = text.size();
  if (fromItself) {
    // s = s + s: the text, its own or a copy of a shared one, is what is appended; its room
    // is made first, so the head it is appended from stays where it is.
    text.reserve(joint * 2);
    text.append(text, 0, joint);
  } else {
    text.append(appended);
  }
  const std::size_t scanFrom = headExpanded && joint > kEscapeReach ? joint - kEscapeReach : 0;
  if (HasEscapeStart(text, scanFrom)) {
    values::ExpandEscapesInPlace(text, store_.Rules().values.specialChar);
  }
  value.MarkEscapesExpanded();
}

// The operand after "s +" as the evaluator gives it. A lone call of a built-in that the site
// has resolved to before goes to the dispatcher directly, as the evaluator would call it; its
// result is put in `called`, which `out` then refers to.
bool Interpreter::EvaluateAppended(Frame& frame, const values::ExpressionTree& operand,
                                   values::ScriptValue& called, values::ValueRef& out) {
  values::EvalFrame& vars = *frame.vars;
  const values::CallSite* site = operand.SingleCall();
  const ResolvedCall* target = site != nullptr ? KnownTarget(*site, vars) : nullptr;
  if (target == nullptr || target->kind != ResolvedCall::Kind::kBuiltin) {
    return evaluator_.EvaluateOperand(operand, vars, out);
  }
  vars.byteTextResult = false;  // as every evaluation starts
  const int line = vars.currentLine;
  const std::uint32_t reportsBefore = frame.reportCount;
  CallBuiltin(*target, *site, frame, called);
  if (CallFailed(frame, reportsBefore) || vars.currentLine != line) {
    return false;
  }
  out.Borrow(called);
  return true;
}

// s = s + x while s holds a text: the text grows in place instead of being copied into a new
// one, which makes building a text by appending linear. The result is exactly the general
// one; a case this does not cover (s holds no text) goes the general way untouched.
bool Interpreter::AppendInPlace(Frame& frame, const LineRecord& record) {
  if (Stopping() || frame.Exit()) {
    return false;
  }
  values::EvalFrame& vars = *frame.vars;
  const AppendForm& form = record.append;
  values::Variable* variable = FindSlot(store_, vars, record.target->ref, form.targetSlot);
  if (!HoldsText(variable)) {
    return false;
  }
  if (form.literal != nullptr) {  // a text literal: the form is found for no other literal
    AppendText(*variable, form.literal->Text(), false);
    return true;
  }
  if (form.operand == nullptr) {
    // A plain name: reading it changes nothing, so giving up is still possible.
    values::ValueRef read;
    if (!store_.Read(vars, form.source->ref, {}, read)) {
      return true;  // reported, as the general way would have
    }
    const values::ScriptValue* tail = &read.Get();
    if (tail->IsString()) {
      AppendText(*variable, tail->Text(), tail == &variable->At(0));
      return true;
    }
    if (!tail->IsNumber()) {
      return false;
    }
    const std::optional<std::u16string> number = values::ToText(*tail);
    if (!number) {
      return false;
    }
    AppendText(*variable, *number, false);
    return true;
  }
  // Any other operand may run code that changes s. The old value is held meanwhile (its
  // storage shared, not copied): when s was written, its storage is no longer the held one,
  // and the result is joined from the held value as the general way would.
  std::shared_ptr<const std::vector<values::ScriptValue>> before = variable->ShareElements();
  values::ScriptValue called;
  values::ValueRef tail;
  if (!EvaluateAppended(frame, *form.operand, called, tail)) {
    return true;  // reported (or the line moved); nothing is assigned
  }
  // A value borrowed from where it is (a table entry, say) is read before anything below
  // can change that place: the text is made or viewed here, and appended before any code
  // of the script runs again.
  char16_t scratch[values::kTextFormScratch];
  std::u16string made;
  std::u16string_view appended;
  if (!JoinedText(tail.Get(), scratch, made, appended)) {
    Report(frame, evaluator_.FailureMessage(values::EvalMode::kRun), true);
    return true;
  }
  variable = FindSlot(store_, vars, record.target->ref, form.targetSlot);
  const bool unchanged = HoldsText(variable) && variable->StillShares(before);
  if (unchanged && !frame.Exit()) {
    before.reset();
    AppendText(*variable, appended, false);
    return true;
  }
  std::u16string text(before->front().Text());
  text.append(appended);
  values::ScriptValue joined = values::ScriptValue::String(std::move(text));
  StoreInto(frame, *record.target,
            values::FinishExpressionValue(std::move(joined), store_.Rules().values));
  return true;
}

void Interpreter::ExitExit(Frame& frame, const LineRecord& record) {
  std::optional<values::ScriptValue> value = EvaluateValue(frame, *record.expression);
  if (!value) {
    return;
  }
  const std::optional<std::u16string> text = values::ToText(*value);
  if (text && !text->empty() && values::IsNumericText(*text)) {
    const double number = std::trunc(values::TextToNumber(*text));
    if (number >= INT32_MIN && number <= INT32_MAX) {
      exitCode_ = static_cast<int>(number);
    }
  }
  if (script_.options.optFinally) {
    RunFinallyBlocks(frame);
  }
  endedByExitExit_ = true;
  stop_.fetch_add(1);
  frame.Exit() = true;
}

void Interpreter::With(Frame& frame, const LineRecord& record) {
  values::EvalFrame& vars = *frame.vars;
  if (record.op == LineOp::kEndWith) {
    if (!frame.withStack.empty()) {
      frame.withStack.pop_back();
    }
    vars.withTarget = frame.withStack.empty() ? values::ScriptValue() : frame.withStack.back();
    return;
  }
  values::ScriptValue target;
  if (record.rest == u"THIS" && !vars.moduleName.empty()) {
    target = values::ScriptValue::String(vars.moduleName);
  } else if (store_.IsModuleName(record.rest)) {
    target = values::ScriptValue::String(values::ToUpperText(record.rest));
  } else {
    std::optional<values::ScriptValue> value = EvaluateValue(frame, Tree(record.rest));
    if (!value) {
      return;
    }
    target = std::move(*value);
  }
  frame.withStack.push_back(target);
  vars.withTarget = std::move(target);
}

void Interpreter::LoopJump(Frame& frame, const LineRecord& record, bool isBreak) {
  FinallyBeforeLoopJump(frame);
  (isBreak ? frame.breakCount : frame.continueCount) = record.count;
}

// EVAL: the text is upper-cased outside strings as source lines are, then run.
std::optional<values::ScriptValue> Interpreter::RunScriptText(Frame& frame, int form,
                                                              std::u16string_view text) {
  const std::u16string line = UpperOutsideQuotes(values::TrimBlanks(text), true);
  ScriptThread& thread = Thread();
  ++thread.transient;
  struct Leave {
    ScriptThread& thread;
    ~Leave() { --thread.transient; }
  } leave{thread};
  switch (static_cast<builtins::ScriptTextForm>(form)) {
    case builtins::ScriptTextForm::kExpression: {
      // A tree of its own: texts built at run time would fill the cache without bound.
      const std::unique_ptr<values::ExpressionTree> tree = values::ParseExpression(line);
      return EvaluateValue(frame, *tree);
    }
    case builtins::ScriptTextForm::kAssignment: {
      LineRecord record;
      const std::size_t equals = values::SearchPosition(u"=", line, true, 1, false);
      if (equals == 0) {
        return values::ScriptValue();
      }
      const std::u16string_view whole = line;
      const std::unique_ptr<values::NameNode> target =
          values::ParseName(values::TrimBlanks(whole.substr(0, equals - 1)));
      const std::unique_ptr<values::ExpressionTree> tree =
          values::ParseExpression(values::TrimBlanks(whole.substr(equals)));
      std::optional<values::ScriptValue> value = EvaluateValue(frame, *tree);
      if (value) {
        evaluator_.Assign(*target, std::move(*value), *frame.vars);
      }
      return values::ScriptValue();
    }
    case builtins::ScriptTextForm::kThread: {
      if (threadStatementHook_) {
        threadStatementHook_();
      }
      const values::CallSite site(values::CallSite::Kind::kCall, line);
      CallSiteNow(site, frame, false, true);
      return values::ScriptValue();
    }
    case builtins::ScriptTextForm::kCall:
      NotAvailable(frame, u"CALL", line);
      return values::ScriptValue();
  }
  return values::ScriptValue();
}

}  // namespace vesk::engine
