// The engine lock. Script threads share the engine's state (globals, line records, caches);
// a thread runs a statement only while it holds this lock and lets it go in every wait, so
// statements of different threads interleave between steps and never inside one. Turns are
// given in the order they were asked for, so a thread in a busy loop cannot keep the others
// out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vesk::engine {

class EngineLock {
 public:
  void Lock();
  void Unlock();
  bool HeldByCaller() const { return owner_.load() == std::this_thread::get_id(); }
  // Another thread waits for its turn.
  bool Wanted() const {
    return next_.load(std::memory_order_relaxed) - serving_.load(std::memory_order_relaxed) > 1;
  }
  // Between two steps: when another thread waits, it runs its step first. The caller's next
  // turn is queued before the lock goes, behind every thread that waits already. Nothing
  // happens when the caller does not hold the lock.
  void GiveWay() {
    if (Wanted() && HeldByCaller()) {
      PassTurn();
    }
  }
  // Takes the lock, unless the thread was abandoned by the end of its run: then it never
  // touches the engine again and waits here until the process ends.
  void LockOrPark(const std::atomic<bool>* abandoned);

 private:
  void PassTurn();

  std::mutex mutex_;
  std::condition_variable turn_;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::uint64_t> serving_{0};
  std::atomic<std::thread::id> owner_{};
};

// Lets the lock go for a wait of the calling thread, when it holds it, and takes it back.
class EngineUnlocked {
 public:
  EngineUnlocked(EngineLock& lock, const std::atomic<bool>* abandoned)
      : lock_(lock), abandoned_(abandoned), held_(lock.HeldByCaller()) {
    if (held_) {
      lock_.Unlock();
    }
  }
  ~EngineUnlocked() {
    if (held_) {
      lock_.LockOrPark(abandoned_);
    }
  }
  EngineUnlocked(const EngineUnlocked&) = delete;
  EngineUnlocked& operator=(const EngineUnlocked&) = delete;

 private:
  EngineLock& lock_;
  const std::atomic<bool>* abandoned_;
  bool held_;
};

}  // namespace vesk::engine
