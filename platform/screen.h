// The screen as pixels: a copy of a rectangle of the virtual screen, and the colour of one
// pixel. The desktop's size and colour depth come from platform/desktop.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop.h"

namespace vesk::platform {

// Pixels in rows from the top, four bytes each: blue, green, red and one unused byte.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // width * 4 bytes per row, no padding
};

class Screen {
 public:
  virtual ~Screen() = default;
  // False on a platform without a screen; the calls below then fail.
  virtual bool Available() const = 0;
  // A copy of the rectangle (screen coordinates); parts outside the desktop read as black.
  // nullopt when the system refuses or the rectangle is empty.
  virtual std::optional<ScreenPixels> Capture(const ScreenRect& rect) = 0;
  // The colour of one pixel as red + green * 256 + blue * 65536; nullopt when it cannot be
  // read.
  virtual std::optional<std::uint32_t> PixelColor(ScreenPoint point) = 0;
};

// The screen of this build's platform (one that is not available without a window system).
std::unique_ptr<Screen> CreatePlatformScreen();

}  // namespace vesk::platform
