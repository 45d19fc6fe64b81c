// The script threads of a run (THREAD): at most 16 at once, each running a user procedure on
// a frame of its own, sharing the engine's state under the engine lock.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine_lock.h"
#include "engine/frame.h"
#include "engine/functions.h"
#include "engine/main_thread_requests.h"
#include "language/variables.h"

namespace vesk::engine {

// What the engine shares with its script threads. A thread keeps it alive, so that one
// left behind by the end of a run can still wait on it safely.
struct ThreadShared {
  EngineLock lock;
  MainThreadRequests requests;
};

// One script thread, shared by the table and the thread itself.
struct Worker {
  ScriptThread thread;
  std::unique_ptr<values::EvalFrame> vars;  // parameters bound, module set
  const FunctionInfo* function = nullptr;
  std::shared_ptr<ThreadShared> shared;
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  // Set when the run ended without the thread: it never touches the engine again.
  std::atomic<bool> abandoned{false};
};

class ThreadTable {
 public:
  static constexpr int kSlots = 16;

  ThreadTable() = default;
  ~ThreadTable();
  ThreadTable(const ThreadTable&) = delete;
  ThreadTable& operator=(const ThreadTable&) = delete;

  // The first empty slot, after the slots of finished threads were emptied; -1 when every
  // slot holds a running thread.
  int FreeSlot();
  // Runs body on a new thread in the slot.
  void Start(int slot, std::shared_ptr<Worker> worker, std::function<void()> body);
  bool AllFinished() const;
  bool Empty() const;
  // Empties every slot: finished threads are joined, the others are marked abandoned and let
  // go. Gives the slots of the abandoned ones.
  std::vector<int> Clear();

 private:
  struct Slot {
    std::shared_ptr<Worker> worker;
    std::thread thread;
  };
  std::array<Slot, kSlots> slots_;
};

}  // namespace vesk::engine
