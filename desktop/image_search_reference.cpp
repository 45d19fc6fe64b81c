// The plain image search: every position in reading order, every image pixel compared.
#include <cstring>

#include "desktop/image_search.h"

namespace vesk::desktop {
namespace {

bool SameColor(const std::uint8_t* a, const std::uint8_t* b, int colorBytes) {
  return std::memcmp(a, b, static_cast<std::size_t>(colorBytes)) == 0;
}

bool ColorsMatchAt(const PixelView& area, const PixelView& image, const std::uint8_t* key, int x,
                   int y) {
  const int bytes = image.BytesPerPixel();
  const int colorBytes = image.ColorBytes();
  for (int row = 0; row < image.height; ++row) {
    const std::uint8_t* in = image.Row(row);
    const std::uint8_t* on = area.Row(y + row) + x * bytes;
    for (int column = 0; column < image.width; ++column) {
      const std::uint8_t* pixel = in + column * bytes;
      if (key != nullptr && SameColor(pixel, key, colorBytes))
        continue;
      if (!SameColor(pixel, on + column * bytes, colorBytes))
        return false;
    }
  }
  return true;
}

bool ShapeMatchesAt(const PixelView& area, const PixelView& image, int x, int y) {
  for (int row = 0; row < image.height; ++row) {
    const std::uint8_t* in = image.Row(row);
    const std::uint8_t* on = area.Row(y + row) + x;
    for (int column = 0; column + 1 < image.width; ++column) {
      if ((in[column] == in[column + 1]) != (on[column] == on[column + 1]))
        return false;
    }
  }
  return true;
}

}  // namespace

std::optional<ImagePosition> FindImageReference(const PixelView& area, const PixelView& image,
                                                int mode) {
  if (image.width <= 0 || image.height <= 0 || image.width > area.width ||
      image.height > area.height) {
    return std::nullopt;
  }
  const std::uint8_t* key = KeyColorPixel(image, mode);
  for (int y = 0; y <= area.height - image.height; ++y) {
    for (int x = 0; x <= area.width - image.width; ++x) {
      const bool match = mode == kShapeMode ? ShapeMatchesAt(area, image, x, y)
                                            : ColorsMatchAt(area, image, key, x, y);
      if (match)
        return ImagePosition{x, y};
    }
  }
  return std::nullopt;
}

}  // namespace vesk::desktop
