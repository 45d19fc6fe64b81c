#include "engine/interpreter.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "com/dll_caller.h"
#include "engine/hooks.h"
#include "engine/running_thread.h"
#include "values/bilingual.h"
#include "values/unicode.h"

#ifndef VESK_SCRIPT_STACK_BUDGET
// Native stack the script may use for nested calls before a runaway recursion is stopped
// (engine/CMakeLists.txt sets it per platform); the thread that runs scripts must have at
// least this much plus a margin.
#define VESK_SCRIPT_STACK_BUDGET (6u * 1024u * 1024u)
#endif

namespace vesk::engine {
namespace {

// Window messages are processed at most this often while lines run.
constexpr std::uint64_t kPumpMilliseconds = 5;
// The log file is written at least this often while a script runs.
constexpr std::uint64_t kFlushMilliseconds = 60000;
constexpr int kMinTickInterval = 1;
constexpr int kMaxTickInterval = 4096;
// A wait checks for stop requests and messages at least this often.
constexpr int kWaitSlice = 10;
constexpr int kPauseSlice = 50;

values::RunRules RulesOf(const ScriptOptions& options) {
  values::RunRules rules;
  rules.values = options.valueOptions;
  rules.explicitDeclarations = options.explicitDeclarations;
  rules.optPublic = options.optPublic;
  return rules;
}

}  // namespace

Interpreter::Interpreter(platform::Host& host, ui::Log& log)
    : host_(host),
      log_(log),
      store_(*this, constants_),
      evaluator_(store_, *this, cache_),
      dispatcher_(registry_),
      mainThreadId_(std::this_thread::get_id()),
      stackBudget_(VESK_SCRIPT_STACK_BUDGET),
      shared_(std::make_shared<ThreadShared>()) {
  files_ = builtins::FileTable::ForHost(host_);
  RegisterEngineBuiltins();
  RegisterEventBuiltins();
  looseFrame_.vars = &store_.GlobalFrame();
  // Requests of script threads reach the main thread also while a window of its own runs a
  // modal loop.
  platform::MessagePump& pump = host_.pump;
  shared_->requests.SetWakeUp([&pump] { pump.Wake(); });
  pump.SetWakeHandler([this] { ServeRequests(); });
}

Interpreter::~Interpreter() {
  host_.pump.SetWakeHandler({});
  shared_->requests.SetWakeUp({});
}

void Interpreter::ClearRunTables() {
  records_.clear();
  functions_.clear();
  dllDefinitions_.clear();
  cache_.Clear();
  store_.Clear();
  looseFrame_ = Frame{};
  looseFrame_.vars = &store_.GlobalFrame();
}

void Interpreter::SyncRules() {
  store_.SetRules(RulesOf(script_.options));
  for (std::size_t m = 0; m < script_.modules.Size(); ++m) {
    store_.AddModuleName(script_.modules.NameAt(m));
  }
}

void Interpreter::Compile(const std::vector<std::u16string>& assembledSource) {
  stop_.store(0);
  abort_.store(false);
  internalError_.store(false);
  endedByExitExit_ = false;
  exitCode_ = 0;
  com_.StartRun();
  comRestart_.store(false);
  ClearRunTables();
  try {
    NoUserCalls noCalls(*this);
    EngineCompileHooks hooks(*this);
    vesk::Compile(assembledSource, script_, hooks);
  } catch (const std::exception& error) {
    ReportFailure(std::nullopt, error);
  }
  SyncRules();
  records_.resize(script_.programLines.size());
  functions_.resize(script_.programLines.size());
  // Every repetition of a play starts from the globals as the declarations left them.
  snapshot_ = store_.SnapshotGlobals();
  repetition_ = 0;
}

void Interpreter::CheckScript() {
  EngineCheckHooks hooks(*this);
  checkHooks_ = &hooks;
  try {
    vesk::CheckScript(script_, hooks);
  } catch (const std::exception& error) {
    const std::optional<FrameLines> where =
        checkFrame_ != nullptr ? std::optional<FrameLines>(checkFrame_->Where()) : std::nullopt;
    checkHooks_ = nullptr;
    ReportFailure(where, error);
  }
  checkHooks_ = nullptr;
  checkFrame_ = nullptr;
  checkVars_.reset();
  checkHeader_ = -1;
  // The check declares what it meets; the run starts without those declarations.
  store_.RestoreGlobals(snapshot_);
}

void Interpreter::RunScript(const std::vector<std::u16string>& parameters) {
  mainThreadId_ = std::this_thread::get_id();
  RunningThread running(mainThread_);
  // The main script thread holds the engine lock while it runs; script threads of an
  // earlier repetition wait for their turns.
  shared_->lock.Lock();
  inRun_.store(true);
  struct Release {
    EngineLock& lock;
    std::atomic<bool>& inRun;
    ~Release() {
      inRun.store(false);
      lock.Unlock();
    }
  } release{shared_->lock, inRun_};
  std::optional<platform::FontChoice> font;
  if (script_.options.defaultFont) {
    font =
        platform::FontChoice{script_.options.defaultFont->name, script_.options.defaultFont->size};
  }
  log_.StartRun(script_.options.logFile, script_.options.logPath, script_.options.logLines, false,
                std::move(font));
  if (repetition_++ > 0) {
    store_.RestoreGlobals(snapshot_);
  }
  ScriptThread& thread = Thread();
  thread.current = nullptr;
  thread.depth = 0;
  thread.shield = 0;
  thread.args.clear();
  thread.values.clear();
  char stackMark = 0;
  thread.stackBase = reinterpret_cast<std::uintptr_t>(&stackMark);
  lastPump_ = lastFlush_ = host_.clock.TickMilliseconds();
  tickBudget_ = tickInterval_;

  values::EvalFrame& globals = store_.GlobalFrame();
  globals.currentLine = 0;
  globals.exitFlag = false;
  globals.tryMessage.clear();
  globals.withTarget.Clear();
  looseFrame_ = Frame{};
  looseFrame_.vars = &globals;

  try {
    // Module constructors first, in the order the modules were defined.
    std::vector<std::pair<int, std::u16string>> modules;
    for (std::size_t m = 0; m < script_.modules.Size(); ++m) {
      modules.emplace_back(script_.modules.OrdinalAt(m), script_.modules.NameAt(m));
    }
    std::stable_sort(modules.begin(), modules.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [ordinal, module] : modules) {
      std::optional<FunctionEntry> constructor = script_.functions.Find(module + u"." + module);
      if (!constructor || AbortFlag() || StopSeen()) {
        continue;
      }
      values::EvalFrame emptyVars;
      Frame empty;
      empty.vars = &emptyVars;
      CallUserFunction(Function(constructor->headerLine), module, empty, 0, 0, {});
    }
    std::optional<FunctionEntry> main = script_.functions.Find(kMainProcedureName);
    if (main && !AbortFlag() && !StopSeen()) {
      for (const std::u16string& parameter : parameters) {
        thread.args.push_back(Argument{{}, values::ScriptValue::String(parameter)});
      }
      CallFlags flags;
      flags.paramStr = true;
      flags.globalFrame = true;
      CallUserFunction(Function(main->headerLine), u"", looseFrame_, 0, thread.args.size(), flags);
      thread.args.clear();
    }
  } catch (const std::exception& error) {
    ReportFailure(std::nullopt, error);
  }
  log_.FlushLogFile();
}

void Interpreter::EndOfRun() {
  // Every thread stops at its next step.
  stop_.fetch_add(1);
  WaitForThreads();
  // Objects stop sending events to the script.
  events_->DisconnectAll();
  // Files the script left open for writing are written; one that cannot be says so.
  for (const std::u16string& path : files_->CloseAll()) {
    ShowPlain(path + u"：Can't be written in");
  }
  ReleaseDlls();
  log_.FlushLogFile();
  records_.clear();
  functions_.clear();
  cache_.Clear();
  script_.programLines.clear();
  script_.lineMap.Clear();
  host_.pump.ProcessPending();
  // A program started to run one script closes after the play; any other restarts itself
  // after a run that used automation objects, to let go of what they left behind.
  if (comRestart_.load() && !scriptFromCommandLine_ && !embeddedScript_) {
    PostRestart(0);
  }
}

void Interpreter::PostRestart(int parameter) {
  host_.pump.PostEngineMessage(platform::EngineMessage::kRestart, parameter);
}

void Interpreter::ClearExitExitStop() {
  endedByExitExit_ = false;
  stop_.store(0);
}

// ---------------------------------------------------------------------------------------
// Stop requests and pacing

bool Interpreter::Japanese() const {
  return IsJapanese();
}

void Interpreter::StopHotKeyPressed() {
  int stop = stop_.load();
  while (stop <= 90 && !stop_.compare_exchange_weak(stop, stop + 10)) {
  }
}

void Interpreter::TickSlow() {
  if (tickBudget_ <= 0) {
    if (OnMainThread()) {
      PaceMessages();
    } else {
      tickBudget_ = tickInterval_;
    }
  }
  // Between two steps other threads get their turns, and the main thread serves what they
  // handed to it.
  shared_->lock.GiveWay();
  if (shared_->requests.Pending() && OnMainThread()) {
    ServeRequests();
  }
  if (paused_.load(std::memory_order_relaxed)) {
    WaitWhilePaused();
  }
}

// The clock is read about once a millisecond of script time (the number of steps between two
// readings adapts), and messages are processed when 5 ms have passed since the last time.
void Interpreter::PaceMessages() {
  const std::uint64_t now = host_.clock.TickMilliseconds();
  const std::uint64_t sinceCheck = now - lastCheck_;
  lastCheck_ = now;
  if (sinceCheck > 1) {
    tickInterval_ = std::max(kMinTickInterval, tickInterval_ / 2);
  } else if (sinceCheck == 0) {
    tickInterval_ = std::min(kMaxTickInterval, tickInterval_ * 2);
  }
  tickBudget_ = tickInterval_;
  if (now - lastPump_ >= kPumpMilliseconds) {
    lastPump_ = now;
    PumpMessages(1);
  }
}

void Interpreter::WaitWhilePaused() {
  while (paused_.load() && !StopSeen()) {
    {
      EngineUnlocked unlocked(shared_->lock, Thread().abandoned);
      host_.clock.SleepMilliseconds(kPauseSlice);
    }
    PumpMessages(1);
  }
}

void Interpreter::Wait(int milliseconds) {
  const std::uint64_t start = host_.clock.TickMilliseconds();
  const bool main = OnMainThread();
  for (;;) {
    if (main) {
      PumpMessages(1);
    } else {
      PumpThreadMessages();
    }
    if (StopSeen() || AbortFlag()) {
      return;
    }
    const std::uint64_t elapsed = host_.clock.TickMilliseconds() - start;
    if (elapsed >= static_cast<std::uint64_t>(std::max(milliseconds, 0))) {
      return;
    }
    const auto left = static_cast<int>(static_cast<std::uint64_t>(milliseconds) - elapsed);
    const int slice = std::min(left, kWaitSlice);
    const bool threads = main && !threads_.Empty();  // read while the lock is held
    EngineUnlocked unlocked(shared_->lock, Thread().abandoned);
    if (threads) {
      // A script thread's request ends the slice early.
      shared_->requests.WaitForRequest(slice);
    } else {
      host_.clock.SleepMilliseconds(slice);
    }
  }
}

void Interpreter::PumpMessages(int rounds) {
  if (!OnMainThread()) {
    // The thread's own messages (its objects' calls and events) with the lock let go;
    // handlers take it themselves.
    EngineUnlocked unlocked(shared_->lock, Thread().abandoned);
    host_.pump.ProcessThreadMessages();
    std::this_thread::yield();
    return;
  }
  for (int round = 0; round < rounds; ++round) {
    shared_->lock.GiveWay();
    ServeRequests();
    host_.pump.ProcessPending();
  }
  const std::uint64_t now = host_.clock.TickMilliseconds();
  if (now - lastFlush_ >= kFlushMilliseconds) {
    lastFlush_ = now;
    log_.FlushLogFile();
  }
}

void Interpreter::PumpThreadMessages() {
  // Handlers of events that arrive here take the lock themselves.
  EngineUnlocked unlocked(shared_->lock, Thread().abandoned);
  host_.pump.ProcessThreadMessages();
}

// ---------------------------------------------------------------------------------------
// Frames

std::unique_ptr<values::EvalFrame> Interpreter::NewThreadFrame(std::u16string_view module) {
  auto vars = std::make_unique<values::EvalFrame>();
  vars->moduleName = module;
  return vars;
}

values::EvalFrame& Interpreter::AcquireFrame(int depth, const FunctionInfo& function,
                                             std::u16string_view module, bool& reused) {
  std::vector<ScriptThread::PooledFrame>& pool = Thread().framePool;
  const auto index = static_cast<std::size_t>(depth);
  if (index >= pool.size()) {
    pool.resize(index + 1);
  }
  ScriptThread::PooledFrame& pooled = pool[index];
  if (!pooled.vars) {
    pooled.vars = std::make_unique<values::EvalFrame>();
  }
  values::EvalFrame& vars = *pooled.vars;
  reused = pooled.layout == &function && vars.moduleName == module;
  if (!reused) {
    // Even an empty scope gets a new stamp: names remembered under the old one were looked
    // up for another function, maybe in another module, where they can mean something else.
    vars.variables.Clear();
  }
  pooled.layout = nullptr;
  if (vars.moduleName != module) {
    vars.moduleName = module;
  }
  return vars;
}

// A frame goes back to the pool empty, its tables keeping their capacity. When it holds just
// the entry variables of its function, they stay, emptied, for the next call of it.
void Interpreter::ReleaseFrame(int depth, const FunctionInfo& function) {
  ScriptThread::PooledFrame& pooled = Thread().framePool[static_cast<std::size_t>(depth)];
  values::EvalFrame& vars = *pooled.vars;
  bool keep = function.fixedLayout && vars.hashTables.Empty() &&
              vars.variables.Size() == function.entryCount;
  for (std::uint32_t slot = 0; keep && slot < vars.variables.Size(); ++slot) {
    values::Variable& variable = vars.variables.At(slot);
    if (variable.IsArray() || variable.Size() != 1) {
      keep = false;
    } else {
      variable.MutableAt(0).Clear();
    }
  }
  if (keep) {
    pooled.layout = &function;
  } else {
    vars.variables.Clear();
    vars.moduleName.clear();
  }
  if (!vars.hashTables.Empty()) {
    vars.hashTables.Clear();
  }
  vars.withTarget.Clear();
  vars.tryMessage.clear();
  vars.imageX = 0;
  vars.imageY = 0;
  vars.timeStamp = {};
  vars.currentLine = 0;
  vars.exitFlag = false;
  vars.byteTextResult = false;
}

Frame& Interpreter::FrameOf(values::EvalFrame& vars) {
  for (Frame* frame = Thread().current; frame != nullptr; frame = frame->caller) {
    if (frame->vars == &vars) {
      return *frame;
    }
  }
  if (checkHooks_ != nullptr && checkExec_.vars == &vars) {
    return checkExec_;
  }
  // Outside any call: compile-time declarations, a path of the source assembly.
  looseFrame_.vars = &vars;
  return looseFrame_;
}

std::u16string Interpreter::Text(std::u16string_view japanese, std::u16string_view english) const {
  return Bilingual(japanese, english);
}

}  // namespace vesk::engine
