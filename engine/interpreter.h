// The language runtime behind Engine: runs the compiled lines of a script, its blocks and
// its user functions, resolves calls for the evaluator, and reports errors with TRY handling.
// One translation unit per concern: interpreter.cpp (run protocol, frames, pacing),
// line_builder.cpp (line records), executor.cpp (statements), control_flow.cpp (blocks and
// TRY), calls.cpp (calls and user functions), numeric_calls.cpp (functions compiled for
// numbers), errors.cpp (error reports), hooks.cpp (compile and check hooks),
// builtin_context.cpp (what built-ins see of the engine).
//
// Threads: the main script thread and the script threads started by THREAD run lines of the
// same script on the same state. A thread runs a statement only while it holds the engine
// lock (engine_lock.h) and lets it go in every wait, so everything shared (globals, line
// records, resolved call targets, the expression cache) is read and filled under that lock.
// Work on the program's windows, input and files is handed to the main thread
// (RunOnMainThread).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "builtins/dispatch.h"
#include "builtins/file_builtins.h"
#include "com/com_session.h"
#include "com/event_sinks.h"
#include "engine/frame.h"
#include "engine/functions.h"
#include "engine/line_record.h"
#include "engine/running_thread.h"
#include "engine/script_threads.h"
#include "frontend/check_pass.h"
#include "frontend/compiled_script.h"
#include "frontend/compiler.h"
#include "frontend/error_text.h"
#include "language/expression.h"
#include "language/variables.h"
#include "platform/host.h"
#include "ui/log.h"

namespace vesk::com {
class DllCaller;
}

namespace vesk::platform {
class DllLibraries;
}

namespace vesk::engine {

// Nested user function calls allowed before a runaway recursion is stopped.
inline constexpr int kMaxCallDepth = 2000;

class Interpreter final : public values::EvalHost,
                          public values::CallResolver,
                          public FastCallHost {
 public:
  Interpreter(platform::Host& host, ui::Log& log);
  ~Interpreter() override;
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // ----- the engine's seams (engine.h)
  void Compile(const std::vector<std::u16string>& assembledSource);
  void CheckScript();
  void RunScript(const std::vector<std::u16string>& parameters);
  void EndOfRun();
  void ReportError(std::optional<FrameLines> where, std::u16string_view message, bool force);
  void ReportCompileError(std::u16string_view message, std::u16string_view currentLineText);
  // An expression of the source assembly (a CALL path) as text; nullopt and the message
  // when it cannot be evaluated.
  std::optional<std::u16string> EvaluateToText(std::u16string_view expression,
                                               std::u16string& error);

  // While set, errors go to the collector instead of the message box, and the check pass
  // goes on after each error where it safely can.
  void CollectErrors(ScriptErrorCollector collector) { collector_ = std::move(collector); }
  bool CollectingErrors() const { return static_cast<bool>(collector_); }
  // A fault of the program itself ended the run (reset by Compile).
  bool InternalError() const { return internalError_.load(); }

  const CompiledScript& Script() const { return script_; }
  bool AbortFlag() const { return abort_.load(std::memory_order_relaxed); }
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed) > 0; }
  void RequestStop() { stop_.fetch_add(1); }
  // The stop hotkey: each press raises the request by 10, up to 100.
  void StopHotKeyPressed();
  // Called by every THREAD statement (the desktop's recent-action mark).
  void SetThreadStatementHook(std::function<void()> hook) {
    threadStatementHook_ = std::move(hook);
  }
  void SetThreadEndHook(std::function<void(int slot)> hook) { threadEndHook_ = std::move(hook); }
  int CurrentThreadSlot() const { return Thread().slot; }
  bool EndedByExitExit() const { return endedByExitExit_; }
  void ClearExitExitStop();
  int ExitCode() const { return exitCode_; }
  void SetEmbeddedScript(bool embedded) { embeddedScript_ = embedded; }
  void SetScriptFromCommandLine(bool fromCommandLine) { scriptFromCommandLine_ = fromCommandLine; }
  void SetComRestartFlag() { comRestart_.store(true); }
  void ClearComRestartFlag() { comRestart_.store(false); }
  bool ComRestartFlag() const { return comRestart_.load(); }
  // The restart message (0x80CC) to the thread that processes messages; from any thread.
  void PostRestart(int parameter);
  void SetPaused(bool paused) { paused_.store(paused); }
  builtins::BuiltinRegistry& Builtins() { return registry_; }
  // What DEF_DLL functions are loaded and called through; none: they are not available.
  void SetDllLibraries(platform::DllLibraries* libraries);
  com::ComSession& Com() { return com_; }
  builtins::FileTable& Files() { return *files_; }
  void SetNativeStackBudget(std::size_t bytes) { stackBudget_ = bytes; }

  // ----- values::EvalHost
  void ReportError(values::EvalFrame& frame, std::u16string_view message) override;
  bool Stopping() const override { return AbortFlag() || StopSeen(); }
  bool Japanese() const override;

  // ----- values::CallResolver
  values::CallResult Call(const values::CallSite& site, values::EvalFrame& frame) override;
  values::CallResult ReadMember(const values::CallSite& site, values::EvalFrame& frame) override;
  bool CheckCall(const values::CallSite& site, values::EvalFrame& frame) override;
  bool CheckMember(const values::CallSite& site, values::EvalFrame& frame) override;

  // ----- FastCallHost
  Outcome CallFromNumbers(const values::CallSite& site, values::EvalFrame& vars,
                          std::span<const NumberArgument> numbers,
                          values::CallResult& result) override;

 private:
  friend class ActiveCall;
  friend class CallContext;
  friend class EngineCompileHooks;
  friend class EngineCheckHooks;
  friend class CheckCallContext;
  friend class ComFrameSide;
  friend class EventRunner;

  // ----- run state and pacing (interpreter.cpp)
  // The thread running lines on the calling thread: a script thread, the main script
  // thread, or the script thread whose request the main thread serves.
  ScriptThread& Thread() const { return runningThread != nullptr ? *runningThread : mainThread_; }
  bool OnMainThread() const { return std::this_thread::get_id() == mainThreadId_; }
  // A stop request this thread has to act on (FINALLY blocks under OPTFINALLY mask the
  // requests that were there when they started).
  bool StopSeen() const {
    const int stop = stop_.load(std::memory_order_relaxed);
    if (stop == 0) {
      return false;
    }
    const ScriptThread& thread = Thread();
    return stop > (thread.shield > 0 ? thread.maskedStop : 0);
  }
  // While the compiler runs or the source is assembled, no user function can be called.
  class NoUserCalls {
   public:
    explicit NoUserCalls(Interpreter& interpreter) : interpreter_(interpreter) {
      ++interpreter_.noUserCalls_;
    }
    ~NoUserCalls() { --interpreter_.noUserCalls_; }
    NoUserCalls(const NoUserCalls&) = delete;
    NoUserCalls& operator=(const NoUserCalls&) = delete;

   private:
    Interpreter& interpreter_;
  };
  // Once per step and per loop turn: window messages at a bounded rate, the turns of other
  // threads, their requests, the pause state. Most steps only count down.
  // True when the step went the slow way (other threads may have run meanwhile).
  bool Tick() {
    if (--tickBudget_ <= 0 || shared_->lock.Wanted() || shared_->requests.Pending() ||
        paused_.load(std::memory_order_relaxed)) {
      TickSlow();
      return true;
    }
    return false;
  }
  [[gnu::noinline]] void TickSlow();
  void PaceMessages();
  void WaitWhilePaused();
  // Sleeps in short slices, serving messages and giving up early on a stop; the engine lock
  // is let go meanwhile.
  void Wait(int milliseconds);
  // The yield step of every wait: on the main thread, requests of script threads and window
  // messages are served; a script thread lets the others run.
  void PumpMessages(int rounds);
  // A script thread's own messages: calls into the objects it created, and their events.
  void PumpThreadMessages();

  // ----- script threads (threads.cpp)
  // THREAD: runs the function on a new script thread with the prepared frame; reports the
  // error when every slot is taken.
  void StartThread(Frame& caller, const FunctionInfo& function,
                   std::unique_ptr<values::EvalFrame> vars);
  void RunWorker(Worker& worker);
  // Runs the work on the main thread and waits for it (at once on the main thread).
  void RunOnMainThread(const std::function<void()>& work);
  // A modal wait for the user on the main thread, with the engine lock let go (requests of
  // script threads are served while it waits).
  void WaitForUser(const std::function<void()>& modal);
  void ServeRequests();
  // End of run: every script thread has a few seconds to see the stop; the rest are left.
  void WaitForThreads();
  // The frame for a call at this depth; reused tells that it holds the function's entry
  // variables already (with empty values).
  values::EvalFrame& AcquireFrame(int depth, const FunctionInfo& function,
                                  std::u16string_view module, bool& reused);
  void ReleaseFrame(int depth, const FunctionInfo& function);
  // A frame for a call that runs on a script thread: the thread owns it.
  std::unique_ptr<values::EvalFrame> NewThreadFrame(std::u16string_view module);
  // The executor frame of an EvalFrame the evaluator handed back.
  Frame& FrameOf(values::EvalFrame& vars);
  void SyncRules();
  void ClearRunTables();
  void RegisterEngineBuiltins();

  // ----- statements (executor.cpp)
  void RunBody(Frame& frame);
  void StepLine(Frame& frame) {
    Tick();
    if (StopSeen()) {
      OnStop(frame);
      return;
    }
    if (MayGoOn(frame)) {
      RunLine(frame);
    }
  }
  // StepLine for a frame whose block may go on (MayGoOn holds).
  void StepInBlock(Frame& frame) {
    Tick();
    if (StopSeen()) {
      OnStop(frame);
      return;
    }
    if (!AbortFlag()) {
      RunLine(frame);
    }
  }
  // The statement of the current line, then the next line.
  void RunLine(Frame& frame);
  // The loop of a block may go on.
  bool MayGoOn(Frame& frame) const {
    return !frame.vars->exitFlag && frame.breakCount == 0 && frame.continueCount == 0 &&
           !frame.pendingUnwind && !AbortFlag();
  }
  void OnStop(Frame& frame);
  LineRecord& RecordAt(Frame& frame, int bodyLine) {
    // Records are filled once, under the engine lock, and then only read.
    const auto index = static_cast<std::size_t>(frame.headerLine + 1 + bodyLine);
    LineRecord* record = index < records_.size() ? records_[index].get() : nullptr;
    return record != nullptr ? *record : BuildRecordAt(frame, index);
  }
  [[gnu::noinline]] LineRecord& BuildRecordAt(Frame& frame, std::size_t index);
  void Execute(Frame& frame, LineRecord& record);
  // A plain statement outside the line records (the parts of a single-line IF).
  void ExecuteStatement(Frame& frame, LineRecord& record);
  void Print(Frame& frame, const LineRecord& record);
  // An assignment the numeric forms declined (AssignNumber): a number never takes the append
  // form, nor a text the numeric one.
  void Assign(Frame& frame, const LineRecord& record);
  // The assignment of a number through the numeric forms (with calls too); false, with
  // nothing done, when the general way has to do it. An assignment to a member of an object
  // or of a WITH target has no numeric form.
  bool AssignNumber(Frame& frame, const LineRecord& record) {
    if (!record.fast) {
      return record.fastCalls && record.fastCallsMisses < kMissesBeforeGivingUp &&
             AssignWithCalls(frame, record);
    }
    return !Stopping() && AssignNumberNow(frame, record);
  }
  // AssignNumber for a line with a numeric form (record.fast) in a run that is not stopping.
  bool AssignNumberNow(Frame& frame, const LineRecord& record) {
    if (record.updatesTarget && record.fast->Update(*record.fastTarget, store_, *frame.vars)) {
      return true;
    }
    double number = 0;
    bool byte = false;
    if (!record.fast->EvaluateNumber(store_, *frame.vars, number, byte)) {
      return false;
    }
    if (!record.fastTarget ||
        !FastExpression::StoreNumber(*record.fastTarget, store_, *frame.vars, number, byte)) {
      StoreInto(frame, *record.target, FastExpression::NumberValue(number, byte));
    }
    return true;
  }
  // The assignment of a value with calls through its numeric form; false when the general
  // way has to do it (nothing has happened then).
  bool AssignWithCalls(Frame& frame, const LineRecord& record);
  bool AppendInPlace(Frame& frame, const LineRecord& record);
  void AppendText(values::Variable& variable, std::u16string_view appended, bool fromItself);
  bool EvaluateAppended(Frame& frame, const values::ExpressionTree& operand,
                        values::ScriptValue& called, values::ValueRef& out);
  void StoreInto(Frame& frame, const values::NameNode& target, values::ScriptValue value);
  void ExitExit(Frame& frame, const LineRecord& record);
  void DefineDll(Frame& frame, const LineRecord& record);
  void With(Frame& frame, const LineRecord& record);
  void LoopJump(Frame& frame, const LineRecord& record, bool isBreak);
  std::optional<values::ScriptValue> EvaluateValue(Frame& frame,
                                                   const values::ExpressionTree& tree);
  // The numeric form first when there is one; the evaluator when it gives up.
  std::optional<values::ScriptValue> EvaluateValue(Frame& frame, const values::ExpressionTree& tree,
                                                   const FastExpression* fast);
  std::optional<values::ScriptValue> RunScriptText(Frame& frame, int form,
                                                   std::u16string_view text);

  // ----- line records (line_builder.cpp)
  std::unique_ptr<LineRecord> BuildRecord(std::u16string_view text, Frame& frame);
  void BuildStatement(LineRecord& record, std::u16string_view text, Frame& frame);
  void BuildMarker(LineRecord& record, std::u16string_view word, std::u16string_view fields,
                   Frame& frame);
  // Whether a dotted text is a member of a module (or THIS., GLOBAL.) rather than of a COM
  // object, for this frame.
  bool IsModuleMemberText(std::u16string_view text, const values::EvalFrame& vars);
  const values::ExpressionTree& Tree(std::u16string_view text);
  // The record of a body line for a compiler that reads ahead: a line that has not run yet
  // is read now, unless its meaning may depend on the frame of the moment (nullptr then).
  const LineRecord* RecordAhead(Frame& frame, int bodyLine);
  std::optional<values::ScriptValue> ConstantCase(const values::ExpressionTree& tree,
                                                  const FastExpression* fast);

  // ----- blocks and TRY (control_flow.cpp)
  void SingleLineIf(Frame& frame, LineRecord& record);
  void IfBlock(Frame& frame, const LineRecord& record);
  void Select(Frame& frame, const LineRecord& record);
  // The CASE the selector matches, by the general comparison; target stays when none does.
  // False when the SELECT ends here (an error, or a call moved the line).
  bool SelectCase(Frame& frame, const LineRecord& record, int& target);
  void For(Frame& frame, const LineRecord& record);
  // ----- flat loop bodies (flat_loops.cpp)
  // The flat form of the body of the FOR at start (NEXT at next), compiled on first use;
  // nullptr when it has none or keeps leaving at once.
  LoopBody* LoopBodyOf(Frame& frame, const LineRecord& record, int start, int next);
  enum class FlatOutcome {
    kNotRun,    // nothing happened
    kEnded,     // the loop variable passed the limit
    kTurnDone,  // a turn ended (current is the next value) and the executor has to tick
    kLeft,      // a line needs the general way: the executor goes on at the current line
  };
  // Runs turns from the top of a turn whose value is current.
  FlatOutcome RunLoopBody(Frame& frame, LoopBody& body, double& current, double limit, double by);
  // Finishes the block parts the flat form left inside, innermost first.
  void ResumeEnclosing(Frame& frame, const std::vector<LoopBody::Enclosing>& chain);
  void While(Frame& frame, const LineRecord& record);
  void Repeat(Frame& frame, const LineRecord& record);
  void TryMarker(Frame& frame, const LineRecord& record);
  void RunFinallyBlocks(Frame& frame);
  void FinallyBeforeLoopJump(Frame& frame);
  bool UnwindOnError(Frame& frame);
  // Runs the lines from the current one up to (not including) end.
  void RunLinesBefore(Frame& frame, int end) {
    while (frame.Line() < end && MayGoOn(frame)) {
      StepInBlock(frame);
    }
  }
  // The condition is true, false, or cannot be compared with 0 (reported with the prefix).
  std::optional<bool> Condition(Frame& frame, const values::ScriptValue& value,
                                std::u16string_view prefix);
  // The condition of a block line: through its numeric form when it has one, else evaluated
  // and tested; nullopt after an error.
  std::optional<bool> Truth(Frame& frame, const LineRecord& record, std::u16string_view prefix) {
    if (record.fast && !Stopping()) {
      if (std::optional<bool> truth = record.fast->Truth(store_, *frame.vars)) {
        return truth;
      }
    }
    return EvaluatedTruth(frame, record, prefix);
  }
  // Truth by the evaluator.
  std::optional<bool> EvaluatedTruth(Frame& frame, const LineRecord& record,
                                     std::u16string_view prefix);

  // ----- calls (calls.cpp)
  const FunctionInfo& Function(int headerLine);
  struct FunctionRef {
    const FunctionInfo* function = nullptr;
    std::u16string module;
  };
  std::optional<FunctionRef> LookupFunction(std::u16string_view name,
                                            const values::EvalFrame& caller, bool raw);
  std::optional<std::u16string> FindDll(std::u16string_view name, const values::EvalFrame& caller);
  // The quick form of the built-in that the site resolved to, where the site's arguments fit
  // it; nullptr otherwise.
  const builtins::QuickForm* QuickFormFor(const ResolvedCall& target,
                                          const values::CallSite& site) const;
  // What the site resolved to before for callers in that module, or nullptr.
  static const ResolvedCall* KnownTarget(const values::CallSite& site,
                                         const values::EvalFrame& caller);
  // The target of a call site; owner keeps one that is not remembered by the site.
  const ResolvedCall& Resolve(const values::CallSite& site, Frame& caller, bool fileCall,
                              std::unique_ptr<ResolvedCall>& owner);
  ResolvedCall ResolveNow(std::u16string_view name, const values::EvalFrame& caller, bool fileCall);
  values::CallResult CallSiteNow(const values::CallSite& site, Frame& caller, bool fileCall,
                                 bool thread = false);
  [[gnu::noinline]] bool PushArguments(const values::CallSite& site, const ResolvedCall& target,
                                       Frame& caller, bool fileCall);
  void CallStatement(Frame& frame, const LineRecord& record, bool fileCall);
  // A call made with the caller's report count at reportsBefore has failed: an error was
  // reported, the caller unwinds or the run aborts.
  bool CallFailed(const Frame& caller, std::uint32_t reportsBefore);
  // The result goes to `result`, the byte 0 when no routine ran.
  void CallBuiltin(const ResolvedCall& target, const values::CallSite& site, Frame& caller,
                   values::ScriptValue& result);
  struct CallFlags {
    bool paramStr = false;     // arguments go to PARAM_STR
    bool globalFrame = false;  // the main program: its variables are the globals
    bool fileCall = false;     // CALL: arguments holding "<#" are passed as written
    bool thread = false;       // THREAD: the body runs on a new script thread
    // An event handler: EVENT_ID gets the member id, EVENT_PRM the parameters, which take
    // back what EVENT_PRM holds when the body ends.
    std::int32_t eventId = 0;
    std::vector<values::ScriptValue>* eventParameters = nullptr;
  };
  // A call of a function with a fixed layout and no VAR parameters whose pooled frame at this
  // depth holds its entry variables already (the usual case in loops and recursions): the
  // numbers go straight into their slots. False, with nothing done, when the call has to go
  // the general way.
  bool CallWithNumbers(const ResolvedCall& target, Frame& caller,
                       std::span<const NumberArgument> numbers, values::ScriptValue& result);
  // A call of a user function with its arguments evaluated as values; false when an
  // argument failed (reported).
  bool CallWithArguments(const values::CallSite& site, const ResolvedCall& target, Frame& caller,
                         CallFlags flags, values::ScriptValue& result);
  // CallWithNumbers when every argument of the site has a numeric value now.
  bool CallNumbersFirst(const values::CallSite& site, const ResolvedCall& target, Frame& caller,
                        values::ScriptValue& result);
  bool CallTooDeep(const ScriptThread& thread) const;
  // The stack the nested calls of the thread use up to here.
  static std::size_t StackUsed(const ScriptThread& thread) {
    char stackMark = 0;
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(&stackMark);
    // The stack grows down on every platform we build for; the distance from where the run
    // started is what the nested calls use.
    return thread.stackBase > here ? thread.stackBase - here : 0;
  }

  // ----- functions compiled for numbers (numeric_calls.cpp)
  // A call of a function with its compiled form, when it has one: the result, or false with
  // nothing done that shows (the call goes the general way then).
  bool CallCompiled(const FunctionInfo& function, const ResolvedCall& target, ScriptThread& thread,
                    std::span<const NumberArgument> numbers, values::ScriptValue& result);
  // Tries to compile the function (one with a fixed layout and no VAR parameters).
  void CompileNumeric(const FunctionInfo& function);
  // Runs the compiled function at a call depth; false when it gave up. Its parameters are the
  // arguments where the caller left them, which the caller no longer reads.
  bool RunNumeric(const NumericFunction& function, double* parameters, ScriptThread& thread,
                  int depth, double& result);
  // The arguments are Thread().args[argBase, argBase + argCount).
  values::ScriptValue CallUserFunction(const FunctionInfo& function, std::u16string_view module,
                                       Frame& caller, std::size_t argBase, std::size_t argCount,
                                       CallFlags flags);
  bool BindParameters(const FunctionInfo& function, Frame& callee, Frame& caller,
                      std::size_t argBase, std::size_t argCount, bool reused);
  bool BindArray(const FunctionInfo::Parameter& parameter, std::u16string_view argument,
                 Frame& callee, Frame& caller);
  void WriteBack(const FunctionInfo& function, Frame& callee, Frame& caller, std::size_t argBase,
                 std::size_t argCount);
  void NotAvailable(Frame& frame, std::u16string_view what, std::u16string_view text);

  // ----- DEF_DLL (dll_calls.cpp)
  struct DllDefinitionEntry {
    std::u16string name;  // the export's name as the definition writes it
    std::u16string text;  // what follows the name and its "("
  };
  // By the upper-case (module-qualified) name: the definition a DEF_DLL statement stored
  // last, else the one compiling collected.
  std::optional<DllDefinitionEntry> DllDefinitionOf(const std::u16string& upperName) const;
  void CallDll(const values::CallSite& site, const ResolvedCall& target, Frame& caller,
               values::ScriptValue& result);
  // The end of a run: the DLLs its calls loaded are released.
  void ReleaseDlls();
  // ----- COM events (com_events.cpp)
  // OLEEVENT(object, interface, event, [procedure]).
  void RegisterEventBuiltins();
  void OleEvent(Frame& frame, builtins::BuiltinCall& call);
  // A handler of an event, run on the thread the event arrived on, holding the engine lock.
  bool RunEventHandler(const com::EventHandler& handler,
                       std::vector<values::ScriptValue>& parameters);
  // ----- COM members (com_calls.cpp)
  values::ScriptValue ComGetValue(Frame& frame, std::u16string_view chain);
  values::ScriptValue ComCall(Frame& frame, std::u16string_view text);
  void ComAssign(Frame& frame, std::u16string_view target, const values::ScriptValue& value);
  // The rare ends of a call, out of the frame that a deep recursion stacks up.
  [[gnu::noinline]] void ReportTooDeep(Frame& caller, const FunctionInfo& function);
  [[gnu::noinline]] void RaiseAgain(Frame& caller, std::u16string message);

  // ----- compile and check time (hooks.cpp)
  // Runs a declaration of the compiler; the error it reported, if any, is given back.
  std::optional<std::u16string> Captured(const std::function<bool()>& work);
  // The frame in which the check pass tests the function of the given check frame.
  Frame& EnterCheck(const CheckFrame& frame);
  // site: the parsed call of the text, when there is one; its argument trees are checked
  // instead of parsing the argument texts again (which nested calls would do at every level).
  bool CheckCallText(std::u16string_view text, Frame& frame, bool fileFlag,
                     const values::CallSite* site = nullptr);
  // A member call or member read of a COM object as the check sees it.
  bool CheckMemberText(std::u16string_view text, Frame& frame, bool statement);
  bool CheckArgumentCount(const FunctionInfo& function, std::u16string_view name, std::size_t count,
                          Frame& frame);

  // ----- errors (errors.cpp)
  // The one way errors of running lines are reported. catchable lets a TRY take them.
  void Report(Frame& frame, std::u16string_view message, bool catchable, bool force = false);
  void ProcessPendingUnwind(Frame& frame);
  // An exception that escaped the work of a line: out of memory is a script error of the
  // line, anything else an internal error (a fault of the program), shown with the line and
  // ending the run.
  void ReportFailure(const Frame& frame, const std::exception& error);
  void ReportFailure(std::optional<FrameLines> where, const std::exception& error);
  void Show(const Frame* frame, std::u16string_view message);
  void ShowPlain(std::u16string_view message);
  std::u16string Text(std::u16string_view japanese, std::u16string_view english) const;

  // ----- parts
  platform::Host& host_;
  ui::Log& log_;
  CompiledScript script_;
  values::BuiltinConstantLookup constants_;
  values::VariableStore store_;
  values::ExpressionCache cache_;
  values::Evaluator evaluator_;
  builtins::BuiltinRegistry registry_;
  builtins::BuiltinDispatcher dispatcher_;
  // The open-file table of FOPEN and its family; EndOfRun writes what is still open.
  std::unique_ptr<builtins::FileTable> files_;

  // ----- run state
  std::atomic<int> stop_{0};
  std::atomic<bool> abort_{false};
  std::atomic<bool> internalError_{false};
  ScriptErrorCollector collector_;
  std::atomic<bool> paused_{false};
  // Written by EXITEXIT on any thread, read by the play between repetitions.
  std::atomic<bool> endedByExitExit_{false};
  bool embeddedScript_ = false;
  bool scriptFromCommandLine_ = false;
  // An automation object was created or attached during the run: the program restarts
  // itself when the run ends (unless it closes after the play anyway).
  std::atomic<bool> comRestart_{false};
  std::atomic<int> exitCode_{0};
  // The COM error switch and flag live in the session, with the member calls.
  com::ComSession com_;
  // The sinks of OLEEVENT; disconnected when the run ends. Events are handled only while a
  // script runs.
  std::unique_ptr<com::EventHandlerRunner> eventRunner_;
  std::unique_ptr<com::EventSinks> events_;
  std::atomic<bool> inRun_{false};
  std::u16string currentLineText_;
  mutable ScriptThread mainThread_;
  std::thread::id mainThreadId_;
  std::size_t stackBudget_;
  std::shared_ptr<ThreadShared> shared_;
  ThreadTable threads_;
  std::function<void()> threadStatementHook_;
  std::function<void(int slot)> threadEndHook_;

  // Line records by internal line, built on first execution (engine lock).
  std::vector<std::unique_ptr<LineRecord>> records_;
  std::vector<std::unique_ptr<FunctionInfo>> functions_;
  // DEF_DLL definitions as their lines last stored them, by upper-case name.
  std::unordered_map<std::u16string, DllDefinitionEntry> dllDefinitions_;
  std::unique_ptr<com::DllCaller> dll_;
  values::VariableStore::GlobalSnapshot snapshot_;
  int repetition_ = 0;

  // Compile time and check time: errors go to the compiler or the check pass instead.
  int noUserCalls_ = 0;
  bool capture_ = false;
  std::optional<std::u16string> captured_;
  CheckHooks* checkHooks_ = nullptr;
  const CheckFrame* checkFrame_ = nullptr;
  Frame checkExec_;
  std::unique_ptr<values::EvalFrame> checkVars_;
  int checkHeader_ = -1;
  std::size_t checkSynced_ = 0;
  Frame looseFrame_;  // the global frame outside any call

  // Pacing of window messages. Every thread counts its steps down here (under the engine
  // lock); only the main thread looks at the clock and serves messages.
  int tickBudget_ = 1;
  int tickInterval_ = 64;
  std::uint64_t lastCheck_ = 0;
  std::uint64_t lastPump_ = 0;
  std::uint64_t lastFlush_ = 0;
};

}  // namespace vesk::engine
