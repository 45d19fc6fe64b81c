// Local time, the tick count and sleeping, from the Windows API.
#pragma once

#include "platform/host.h"

namespace vesk::platform {

class Win32Clock final : public Clock {
 public:
  LocalTime Now() override;
  std::uint64_t TickMilliseconds() override;
  void SleepMilliseconds(int ms) override;
};

}  // namespace vesk::platform
