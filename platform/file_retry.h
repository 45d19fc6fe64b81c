// The rule every read and write of text and INI files follows: up to 10 attempts, and
// between two attempts a sleep of 80 ms and 20 rounds of window-message processing, so a
// file locked for a moment by another program does not fail the script.
#pragma once

#include "platform/host.h"

namespace vesk::platform {

inline constexpr int kFileAttempts = 10;
inline constexpr int kFileRetrySleepMs = 80;
inline constexpr int kFileRetryPumpRounds = 20;

// Calls attempt() until it returns true, at most kFileAttempts times; returns its last result.
template <typename Attempt>
bool RetryFileOperation(Clock& clock, MessagePump& pump, Attempt&& attempt) {
  for (int tries = 1;; ++tries) {
    if (attempt()) {
      return true;
    }
    if (tries == kFileAttempts) {
      return false;
    }
    clock.SleepMilliseconds(kFileRetrySleepMs);
    for (int round = 0; round < kFileRetryPumpRounds; ++round) {
      pump.ProcessPending();
    }
  }
}

}  // namespace vesk::platform
