#include "desktop/one_at_a_time.h"

#include "builtins/builtin_context.h"

namespace vesk::desktop {

OneAtATime::Turn::Turn(OneAtATime& gate, builtins::BuiltinContext& context, int pollMilliseconds)
    : gate_(gate) {
  while (gate_.busy_.exchange(true)) {
    if (context.Stopping())
      return;
    context.Wait(pollMilliseconds);
    context.PumpMessages();
  }
  taken_ = true;
}

OneAtATime::Turn::~Turn() {
  if (taken_)
    gate_.busy_.store(false);
}

}  // namespace vesk::desktop
