// The check pass: every function body of a freshly compiled script is walked once before the
// script runs, and the first static error is reported with its file and line.
#pragma once

#include <string_view>

#include "frontend/compiled_script.h"
#include "frontend/error_text.h"

namespace vesk {

// What the check pass needs from the engine.
class CheckHooks {
public:
  virtual ~CheckHooks() = default;
  // Reports through the engine's one error path; afterwards Stopped() is true.
  virtual void ReportCheckError(std::u16string_view message, FrameLines where) = 0;
  virtual bool Stopped() const = 0;
};

void CheckScript(const CompiledScript& script, CheckHooks& hooks);

}  // namespace vesk
