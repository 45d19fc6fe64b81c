#include "engine/main_thread_requests.h"

#include <chrono>
#include <utility>

namespace vesk::engine {

bool MainThreadRequests::RunAndWait(const std::function<void()>& work, ScriptThread& requester) {
  Request request;
  request.work = &work;
  request.requester = &requester;
  std::function<void()> wakeUp;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    queue_.push_back(&request);
    pending_.fetch_add(1);
    wakeUp = wakeUp_;
  }
  changed_.notify_all();
  if (wakeUp) {
    wakeUp();
  }
  {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [&] { return request.done; });
  }
  if (request.failure) {
    std::rethrow_exception(request.failure);
  }
  return !request.dropped;
}

void MainThreadRequests::ServeAll(
    const std::function<void(const std::function<void()>&, ScriptThread&)>& serve) {
  for (;;) {
    Request* request = nullptr;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (queue_.empty()) {
        return;
      }
      request = queue_.front();
      queue_.pop_front();
      pending_.fetch_sub(1);
    }
    std::exception_ptr failure;
    try {
      serve(*request->work, *request->requester);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      request->failure = std::move(failure);
      request->done = true;
    }
    changed_.notify_all();
  }
}

void MainThreadRequests::WaitForRequest(int milliseconds) {
  std::unique_lock<std::mutex> guard(mutex_);
  changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                    [&] { return !queue_.empty(); });
}

void MainThreadRequests::DropAll() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (Request* request : queue_) {
      request->dropped = true;
      request->done = true;
    }
    pending_.store(0);
    queue_.clear();
  }
  changed_.notify_all();
}

void MainThreadRequests::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard<std::mutex> guard(mutex_);
  wakeUp_ = std::move(wakeUp);
}

}  // namespace vesk::engine
