// CPUUSERATE's measurement: the processors' load between two readings of their busy and
// idle times, kept so that calls closer together than the asked interval get the last value.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/system_info.h"

namespace vesk::desktop {

class CpuLoadMeter {
 public:
  // The last value when it is younger than the interval (milliseconds, at `now`).
  std::optional<int> Recent(std::uint64_t now, std::int64_t interval) const;
  // A new reading: the load in percent since the previous reading, or nullopt when there was
  // none or no time passed (the caller tries again a little later).
  std::optional<int> Measure(const std::optional<platform::CpuTimes>& times, std::uint64_t now);

 private:
  mutable std::mutex mutex_;
  std::optional<platform::CpuTimes> previous_;
  std::optional<int> last_;
  std::uint64_t lastTick_ = 0;
};

}  // namespace vesk::desktop
