// Drawn-text capture: the text that a window's process draws at a point, read by briefly
// debugging that process and stopping in its text-drawing functions while the point is
// repainted. Every patched byte is restored and the process is let go before the call
// returns, also when the process ends meanwhile or the caller asks to stop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"

namespace vesk::platform {

class DrawnText {
 public:
  virtual ~DrawnText() = default;
  // False when the system cannot debug another process; Capture then gives empty text.
  virtual bool Available() = 0;
  // The text drawn when the control repaints the pixels at the point (client coordinates
  // of the control). Text equal to `ignored` (the control's title) does not count. Empty
  // when nothing was drawn there. `stopping` ends the capture early.
  virtual std::u16string Capture(WindowHandle control, ScreenPoint point,
                                 std::u16string_view ignored,
                                 const std::function<bool()>& stopping) = 0;
};

std::unique_ptr<DrawnText> CreatePlatformDrawnText();

}  // namespace vesk::platform
