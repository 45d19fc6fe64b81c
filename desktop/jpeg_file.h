// JPEG files of SAVEIMG's captures, compressed with libjpeg.
#pragma once

#include <optional>
#include <string>

#include "desktop/pixel_buffer.h"

namespace vesk::desktop {

// The bytes of a baseline JPEG file of the picture at that quality (1 to 100, clamped);
// nullopt when the library fails.
std::optional<std::string> WriteJpeg(const PixelView& picture, int quality);

}  // namespace vesk::desktop
