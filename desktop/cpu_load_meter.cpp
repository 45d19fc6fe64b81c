#include "desktop/cpu_load_meter.h"

#include <algorithm>

namespace vesk::desktop {

std::optional<int> CpuLoadMeter::Recent(std::uint64_t now, std::int64_t interval) const {
  const std::lock_guard lock(mutex_);
  if (last_ && static_cast<std::int64_t>(now - lastTick_) < interval)
    return last_;
  return std::nullopt;
}

std::optional<int> CpuLoadMeter::Measure(const std::optional<platform::CpuTimes>& times,
                                         std::uint64_t now) {
  if (!times)
    return std::nullopt;
  const std::lock_guard lock(mutex_);
  const std::optional<platform::CpuTimes> previous = previous_;
  if (previous && times->total <= previous->total)
    return std::nullopt;  // no time passed: keep the older reading
  previous_ = times;
  if (!previous || times->idle < previous->idle)
    return std::nullopt;
  const double total = static_cast<double>(times->total - previous->total);
  const double idle = static_cast<double>(times->idle - previous->idle);
  const int load = std::clamp(static_cast<int>(100.0 - idle * 100.0 / total), 0, 100);
  last_ = load;
  lastTick_ = now;
  return load;
}

}  // namespace vesk::desktop
