#include "engine/engine_lock.h"

#include <chrono>

namespace vesk::engine {

void EngineLock::Lock() {
  std::unique_lock<std::mutex> guard(mutex_);
  const std::uint64_t ticket = next_.fetch_add(1);
  turn_.wait(guard, [&] { return serving_.load() == ticket; });
  owner_.store(std::this_thread::get_id());
}

void EngineLock::Unlock() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    owner_.store(std::thread::id());
    serving_.fetch_add(1);
  }
  turn_.notify_all();
}

void EngineLock::PassTurn() {
  std::unique_lock<std::mutex> guard(mutex_);
  const std::uint64_t ticket = next_.fetch_add(1);
  owner_.store(std::thread::id());
  serving_.fetch_add(1);
  turn_.notify_all();
  turn_.wait(guard, [&] { return serving_.load() == ticket; });
  owner_.store(std::this_thread::get_id());
}

void EngineLock::LockOrPark(const std::atomic<bool>* abandoned) {
  Lock();
  if (abandoned == nullptr || !abandoned->load()) {
    return;
  }
  Unlock();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

}  // namespace vesk::engine
