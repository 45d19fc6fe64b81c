// The engine messages of a platform without a window system: a queue that the thread which
// processes messages empties at its next processing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/host.h"

namespace vesk::platform {

class PostedMessages {
 public:
  using Handler = std::function<void(EngineMessage, std::intptr_t)>;

  void Post(EngineMessage message, std::intptr_t parameter) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(message, parameter);
  }

  void SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }

  // Handles what was posted before the call, in order; what a handler posts waits for the
  // next call. Without a handler the messages are dropped.
  void Dispatch() {
    std::deque<std::pair<EngineMessage, std::intptr_t>> posted;
    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      posted.swap(queue_);
      handler = handler_;
    }
    for (const auto& [message, parameter] : posted) {
      if (handler) {
        handler(message, parameter);
      }
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<EngineMessage, std::intptr_t>> queue_;
  Handler handler_;
};

}  // namespace vesk::platform
