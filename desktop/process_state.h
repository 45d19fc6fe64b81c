// What the process and system built-ins keep between calls for the program's life.
#pragma once

#include "desktop/cpu_load_meter.h"
#include "desktop/sound_checks.h"

namespace vesk::desktop {

class ProcessState {
 public:
  CpuLoadMeter cpu;
  SoundChecks sounds;
};

}  // namespace vesk::desktop
