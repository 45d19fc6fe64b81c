// CHKIMG's search: where a small picture appears inside a larger one. Both pictures are in
// one format (WorkingBits); the first position in reading order (rows from the top, in a
// row columns from the left) at which the whole picture matches wins.
//
// Modes: 0 (and any value outside -1..4) exact colours; 1 to 4 transparent, the key colour
// being the image's top-left, top-right, bottom-left or bottom-right pixel, whose pixels
// match anything; -1 shape only, both pictures in 8 bits per pixel: for every pixel of an
// image row and its right-hand neighbour, whether the two are equal must agree with
// whether the two area pixels under them are equal. An image one pixel wide has no such
// pairs and so matches at the area's first position whenever it fits.
//
// Colours compare by the bytes that hold them: the 16-bit value, the three colour bytes of
// 24-bit and 32-bit pixels (the fourth byte of a 32-bit pixel is ignored), the index of
// 8-bit pixels.
#pragma once

#include <optional>

#include "desktop/pixel_buffer.h"

namespace vesk::desktop {

inline constexpr int kShapeMode = -1;

struct ImagePosition {
  int x = 0;
  int y = 0;
  bool operator==(const ImagePosition&) const = default;
};

// The format both pictures are brought to: 8 bits for the shape mode; otherwise 32 on a
// 32-bit screen, 16 when the screen and the image are both 16-bit, else 24.
int WorkingBits(int mode, int screenBits, int imageBits);

// The pixel whose colour is transparent in modes 1 to 4; nullptr in the other modes.
const std::uint8_t* KeyColorPixel(const PixelView& image, int mode);

// CHKIMG's search of a captured area (any format) on a screen of that depth: both
// pictures brought to the working format, then FindImage.
std::optional<ImagePosition> SearchScreen(const PixelView& area, const PixelView& image, int mode,
                                          int screenBits);

// The search. nullopt when the image is larger than the area or matches nowhere. The
// pictures must share their format; in the shape mode they may be in any formats and are
// compared as ConvertPixels would make them in 8 bits.
std::optional<ImagePosition> FindImage(const PixelView& area, const PixelView& image, int mode);

// The same search done the plain way, every position in order compared pixel by pixel; it
// defines the result the fast search must give. The pictures must share their format, 8 bits
// in the shape mode.
std::optional<ImagePosition> FindImageReference(const PixelView& area, const PixelView& image,
                                                int mode);

}  // namespace vesk::desktop
