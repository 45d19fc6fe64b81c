#include "engine/script_threads.h"

#include <utility>

namespace vesk::engine {

ThreadTable::~ThreadTable() {
  Clear();
}

int ThreadTable::FreeSlot() {
  for (int number = 0; number < kSlots; ++number) {
    Slot& slot = slots_[static_cast<std::size_t>(number)];
    if (slot.worker && slot.worker->finished.load()) {
      slot.thread.join();
      slot.worker.reset();
    }
    if (!slot.worker) {
      return number;
    }
  }
  return -1;
}

void ThreadTable::Start(int number, std::shared_ptr<Worker> worker, std::function<void()> body) {
  Slot& slot = slots_.at(static_cast<std::size_t>(number));
  worker->thread.slot = number;
  worker->thread.abandoned = &worker->abandoned;
  slot.worker = worker;
  // The thread owns what it waits on, in case the run leaves it behind.
  slot.thread = std::thread([worker, body = std::move(body)] { body(); });
}

bool ThreadTable::AllFinished() const {
  for (const Slot& slot : slots_) {
    if (slot.worker && !slot.worker->finished.load()) {
      return false;
    }
  }
  return true;
}

bool ThreadTable::Empty() const {
  for (const Slot& slot : slots_) {
    if (slot.worker) {
      return false;
    }
  }
  return true;
}

std::vector<int> ThreadTable::Clear() {
  std::vector<int> abandoned;
  for (int number = 0; number < kSlots; ++number) {
    Slot& slot = slots_[static_cast<std::size_t>(number)];
    if (!slot.worker) {
      continue;
    }
    if (slot.worker->finished.load()) {
      slot.thread.join();
    } else {
      slot.worker->abandoned.store(true);
      slot.thread.detach();
      abandoned.push_back(number);
    }
    slot.worker.reset();
  }
  return abandoned;
}

}  // namespace vesk::engine
