// Built-ins that run one call at a time in the whole program (SCKEY, PEEKCOLOR): a later call,
// from another script thread, waits its turn with messages pumped, and gives up when the
// script is stopped.
#pragma once

#include <atomic>

namespace vesk::builtins {
class BuiltinContext;
}

namespace vesk::desktop {

class OneAtATime {
 public:
  // Holds the gate for its lifetime once Taken(); checks every pollMilliseconds.
  class Turn {
   public:
    Turn(OneAtATime& gate, builtins::BuiltinContext& context, int pollMilliseconds);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    // False when a stop request came first.
    bool Taken() const { return taken_; }

   private:
    OneAtATime& gate_;
    bool taken_ = false;
  };

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace vesk::desktop
