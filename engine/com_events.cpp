// COM events: OLEEVENT connects a procedure to an object's event, and the procedure runs as
// a handler whenever the object fires it.
#include <optional>

#include "builtins/dispatch.h"
#include "engine/call_context.h"
#include "engine/interpreter.h"
#include "engine/running_thread.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::engine {

class EventRunner final : public com::EventHandlerRunner {
 public:
  explicit EventRunner(Interpreter& interpreter) : interpreter_(interpreter) {}
  bool RunEventHandler(const com::EventHandler& handler,
                       std::vector<values::ScriptValue>& parameters) override {
    return interpreter_.RunEventHandler(handler, parameters);
  }

 private:
  Interpreter& interpreter_;
};

void Interpreter::RegisterEventBuiltins() {
  eventRunner_ = std::make_unique<EventRunner>(*this);
  events_ = std::make_unique<com::EventSinks>(*eventRunner_);
  registry_.RegisterBuiltin(u"OLEEVENT", [](builtins::BuiltinCall& call) {
    auto& context = static_cast<CallContext&>(call.context);
    context.Engine().OleEvent(context.CallerFrame(), call);
  });
}

void Interpreter::OleEvent(Frame& frame, builtins::BuiltinCall& call) {
  const std::u16string interfaceName = values::ToUpperText(values::TrimBlanks(call.args.Text(2)));
  const std::u16string eventName = values::ToUpperText(values::TrimBlanks(call.args.Text(3)));
  const std::u16string procedure =
      call.args.count >= 4 ? values::ToUpperText(values::TrimBlanks(call.args.Text(4))) : u"";
  std::u16string module;
  if (!procedure.empty()) {
    std::optional<FunctionRef> function = LookupFunction(procedure, *frame.vars, false);
    if (!function) {
      Report(frame,
             Text(u"指定関数がありません:" + procedure, procedure + u":No specified function"),
             false);
      return;
    }
    module = function->module;
  }
  platform::AutomationStatus failure;
  switch (
      events_->Attach(call.args.Value(1), interfaceName, eventName, procedure, module, failure)) {
    case com::EventSinks::Outcome::kDone:
      return;
    case com::EventSinks::Outcome::kEventNotFound:
      Report(frame, Text(u"イベントの取得が出来ませんでした", u"Event was not able to be acquired"),
             false);
      return;
    case com::EventSinks::Outcome::kFailed:
      throw builtins::BuiltinError(u"OLEEVENT: " + failure.message);
  }
}

bool Interpreter::RunEventHandler(const com::EventHandler& handler,
                                  std::vector<values::ScriptValue>& parameters) {
  // Only the threads of a run handle events: the main thread (its window messages and the
  // calls it waits for) and a script thread inside a call of its own objects.
  if (!inRun_.load() || (!OnMainThread() && runningThread == nullptr)) {
    return true;
  }
  // On the main thread the handler is a step of the main script, also while it serves a
  // script thread's request.
  std::optional<RunningThread> running;
  if (OnMainThread()) {
    running.emplace(mainThread_);
  }
  ScriptThread& thread = Thread();
  // The event may arrive inside a call that let the engine lock go (a member call, a
  // dialog): the handler takes it for its steps.
  const bool held = shared_->lock.HeldByCaller();
  if (!held) {
    shared_->lock.LockOrPark(thread.abandoned);
  }
  struct Release {
    EngineLock& lock;
    bool release;
    ~Release() {
      if (release) {
        lock.Unlock();
      }
    }
  } release{shared_->lock, !held};
  if (AbortFlag() || StopSeen()) {
    return true;
  }
  values::EvalFrame lookupVars;
  lookupVars.moduleName = handler.module;
  std::optional<FunctionRef> function = LookupFunction(handler.procedure, lookupVars, false);
  if (!function) {
    return true;
  }
  // The handler starts a chain of calls of its own: an error it leaves unhandled is not
  // taken by a TRY of the statement it interrupted.
  Frame base;
  base.vars = &store_.GlobalFrame();
  CallFlags flags;
  flags.eventId = handler.memberId;
  flags.eventParameters = &parameters;
  const std::size_t argBase = thread.args.size();
  try {
    CallUserFunction(*function->function, function->module, base, argBase, 0, flags);
  } catch (const std::exception& error) {
    ReportFailure(base, error);
  }
  return !AbortFlag();
}

}  // namespace vesk::engine
