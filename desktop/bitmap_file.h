// BMP files: reading the pictures CHKIMG looks for, writing SAVEIMG's captures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/pixel_buffer.h"

namespace vesk::desktop {

// The picture of a BMP file's bytes: uncompressed with 1, 4, 8, 16, 24 or 32 bits per pixel
// (16 and 32 also with colour masks), bottom-up or top-down. Palette pictures come as 24
// bits, 16-bit ones as 16 bits (5 bits per colour), the others as they are. nullopt for
// anything else: not a BMP, compressed, truncated, or of an absurd size.
std::optional<PixelBuffer> ReadBitmap(std::string_view bytes);

// The bytes of a BMP file holding the picture with 32, 24, 16 (5 bits per colour), 8 (the
// fixed palette of PaletteIndex8), 4 (the 16 VGA colours) or 1 bit (black and white) per
// pixel; any other number gives 24.
std::string WriteBitmap(const PixelView& picture, int bits);

}  // namespace vesk::desktop
