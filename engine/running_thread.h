// Which script thread runs lines on the calling OS thread.
#pragma once

#include "engine/frame.h"

namespace vesk::engine {

// Null: the main script thread.
inline thread_local ScriptThread* runningThread = nullptr;

// Sets the script thread of the calling OS thread for a scope: a script thread for its own
// OS thread, or the script thread whose request the main thread serves.
class RunningThread {
 public:
  explicit RunningThread(ScriptThread& thread) : previous_(runningThread) {
    runningThread = &thread;
  }
  ~RunningThread() { runningThread = previous_; }
  RunningThread(const RunningThread&) = delete;
  RunningThread& operator=(const RunningThread&) = delete;

 private:
  ScriptThread* previous_;
};

}  // namespace vesk::engine
