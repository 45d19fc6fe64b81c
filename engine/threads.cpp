// Script threads (THREAD), the hand-over of work to the main thread, and the end of a run's
// threads.
#include <exception>
#include <string>

#include "engine/interpreter.h"
#include "engine/running_thread.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

// A new thread reports that it runs within this many waits of this length.
constexpr int kStartWaits = 11;
constexpr int kStartWaitMilliseconds = 10;
// At the end of a run, script threads have this long to see the stop.
constexpr int kThreadEndMilliseconds = 5000;
constexpr int kThreadEndSlice = 10;

}  // namespace

void Interpreter::StartThread(Frame& caller, const FunctionInfo& function,
                              std::unique_ptr<values::EvalFrame> vars) {
  const int slot = threads_.FreeSlot();
  if (slot < 0) {
    Report(caller,
           Text(u"Error: 最大スレッド数=" +
                    values::Utf8ToUtf16(std::to_string(ThreadTable::kSlots)) + u" を超えました",
                u"Error: It exceeded maximum Thread number =" +
                    values::Utf8ToUtf16(std::to_string(ThreadTable::kSlots))),
           true);
    return;
  }
  auto worker = std::make_shared<Worker>();
  worker->vars = std::move(vars);
  worker->function = &function;
  worker->shared = shared_;
  Worker& started = *worker;
  threads_.Start(slot, worker, [this, &started] { RunWorker(started); });
  for (int wait = 0; wait < kStartWaits && !started.started.load(); ++wait) {
    host_.clock.SleepMilliseconds(kStartWaitMilliseconds);
  }
}

// The thread's own code: the function's body on the prepared frame, one step per turn of
// the engine lock.
void Interpreter::RunWorker(Worker& worker) {
  RunningThread running(worker.thread);
  ScriptThread& thread = worker.thread;
  char stackMark = 0;
  thread.stackBase = reinterpret_cast<std::uintptr_t>(&stackMark);
  worker.started.store(true);
  ThreadShared& shared = *worker.shared;
  shared.lock.LockOrPark(&worker.abandoned);
  {
    Frame frame;
    frame.vars = worker.vars.get();
    frame.headerLine = worker.function->headerLine;
    frame.bodyCount = worker.function->bodyCount;
    frame.vars->currentLine = 0;
    frame.vars->exitFlag = false;
    thread.current = &frame;
    try {
      RunBody(frame);
    } catch (const std::exception& error) {
      ReportFailure(frame, error);
    }
    // What the thread owns on the main thread (its balloon) goes with it.
    if (threadEndHook_) {
      try {
        RunOnMainThread([this, slot = thread.slot] { threadEndHook_(slot); });
      } catch (const std::exception& error) {
        ReportFailure(frame, error);
      }
    }
    thread.current = nullptr;
    // The thread's variables, hash tables and frames go while the lock is held.
    worker.vars.reset();
    thread.framePool.clear();
    thread.args.clear();
    thread.values.clear();
  }
  shared.lock.Unlock();
  worker.finished.store(true);
}

void Interpreter::RunOnMainThread(const std::function<void()>& work) {
  if (OnMainThread()) {
    work();
    return;
  }
  ScriptThread& thread = Thread();
  ThreadShared& shared = *shared_;
  EngineUnlocked unlocked(shared.lock, thread.abandoned);
  shared.requests.RunAndWait(work, thread);
}

void Interpreter::WaitForUser(const std::function<void()>& modal) {
  // Called on the main thread (the dialogs are main-thread built-ins), which must never park.
  EngineUnlocked unlocked(shared_->lock, nullptr);
  modal();
}

// Runs on the main thread, holding the engine lock, with the requester's view of the engine
// (its frames, its stop mask), as if the work ran in place.
void Interpreter::ServeRequests() {
  if (!shared_->requests.Pending()) {
    return;
  }
  shared_->requests.ServeAll([this](const std::function<void()>& work, ScriptThread& requester) {
    EngineLock& lock = shared_->lock;
    const bool held = lock.HeldByCaller();
    if (!held) {
      lock.Lock();
    }
    struct Release {
      EngineLock& lock;
      bool held;
      ~Release() {
        if (!held) {
          lock.Unlock();
        }
      }
    } release{lock, held};
    RunningThread acting(requester);
    work();
  });
}

void Interpreter::WaitForThreads() {
  // The table is read under the lock: a thread in the middle of a statement may still start
  // another one.
  const auto allFinished = [this] {
    shared_->lock.Lock();
    const bool finished = threads_.AllFinished();
    shared_->lock.Unlock();
    return finished;
  };
  const std::uint64_t start = host_.clock.TickMilliseconds();
  while (!allFinished() && host_.clock.TickMilliseconds() - start <
                               static_cast<std::uint64_t>(kThreadEndMilliseconds)) {
    PumpMessages(1);
    shared_->requests.WaitForRequest(kThreadEndSlice);
  }
  shared_->lock.Lock();
  const std::vector<int> left = threads_.Clear();
  shared_->requests.DropAll();
  shared_->lock.Unlock();
  for (const int slot : left) {
    log_.AddLogLine(Text(u"THREAD " + values::Utf8ToUtf16(std::to_string(slot)) +
                             u" が終わらないため、待たずに実行を終えました",
                         u"THREAD " + values::Utf8ToUtf16(std::to_string(slot)) +
                             u" did not end; the run ended without it"));
  }
}

}  // namespace vesk::engine
