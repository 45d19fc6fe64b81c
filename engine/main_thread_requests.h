// Work that script threads hand to the main thread (log output, error reports, windows,
// input, files) and wait for. The main thread serves the requests in its steps, in its
// waits and, through the message pump's wake-up, while a modal window of its own runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace vesk::engine {

struct ScriptThread;

class MainThreadRequests {
 public:
  // A script thread: queues the work and waits until the main thread has run it. An
  // exception thrown by the work is thrown here. False when the request was dropped
  // because the run ended without serving it.
  bool RunAndWait(const std::function<void()>& work, ScriptThread& requester);

  bool Pending() const { return pending_.load(std::memory_order_relaxed) > 0; }
  // The main thread: runs every queued request through serve (which gives the work the
  // requester's view of the engine), in the order they came.
  void ServeAll(const std::function<void(const std::function<void()>&, ScriptThread&)>& serve);
  // The main thread: waits until a request comes or the time has passed.
  void WaitForRequest(int milliseconds);
  // Ends the waits of every queued request without running it.
  void DropAll();
  // Called whenever a request is queued (the message pump's wake-up).
  void SetWakeUp(std::function<void()> wakeUp);

 private:
  struct Request {
    const std::function<void()>* work = nullptr;
    ScriptThread* requester = nullptr;
    bool done = false;
    bool dropped = false;
    std::exception_ptr failure;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Request*> queue_;
  std::atomic<int> pending_{0};
  std::function<void()> wakeUp_;
};

}  // namespace vesk::engine
