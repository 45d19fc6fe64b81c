// Pictures in memory in the formats the image built-ins work in: 8 bits per pixel (an
// index into one fixed palette), 16 (5 bits each of red, green and blue), 24 (blue, green,
// red) and 32 (blue, green, red and an unused byte), rows from the top. Conversions between
// them, and the palettes that stand for colours in 8, 4 and 1 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::desktop {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// A picture that the view does not own.
struct PixelView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // bytes from the start of one row to the next
  int bits = 32;              // 8, 16, 24 or 32

  const std::uint8_t* Row(int y) const { return data + y * stride; }
  int BytesPerPixel() const { return bits / 8; }
  // The bytes of a pixel that hold its colour (the unused byte of 32-bit pixels left out).
  int ColorBytes() const { return bits == 32 ? 3 : bits / 8; }
};

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // Black pixels; each row has `padding` spare bytes at its end, so that a reader may load
  // a few bytes past a row's last pixel.
  PixelBuffer(int width, int height, int bits, int padding = 0);
  // 32-bit pixels taken over as they are: width * 4 bytes per row.
  static PixelBuffer Adopt(int width, int height, std::vector<std::uint8_t> bytes);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Bits() const { return bits_; }
  std::ptrdiff_t Stride() const { return stride_; }
  std::uint8_t* Row(int y) { return bytes_.data() + y * stride_; }
  const std::uint8_t* Row(int y) const { return bytes_.data() + y * stride_; }
  PixelView View() const { return {bytes_.data(), width_, height_, stride_, bits_}; }

 private:
  std::vector<std::uint8_t> bytes_;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 32;
  std::ptrdiff_t stride_ = 0;
};

// The 8-bit palette: index = red's top 3 bits, green's top 3 bits, blue's top 2 bits.
std::uint8_t PaletteIndex8(Rgb color);
Rgb PaletteColor8(std::uint8_t index);
// The 16 colours of the standard VGA palette; a colour's index is the nearest of them.
std::uint8_t PaletteIndex4(Rgb color);
Rgb PaletteColor4(std::uint8_t index);
// Black (0) or white (1), by brightness.
std::uint8_t PaletteIndex1(Rgb color);

// The colour of one pixel, and setting it.
Rgb ColorAt(const PixelView& picture, int x, int y);
void SetColor(PixelBuffer& picture, int x, int y, Rgb color);
// A copy of the picture in another format (8, 16, 24 or 32 bits); rows get `padding`
// spare bytes.
PixelBuffer ConvertPixels(const PixelView& picture, int bits, int padding = 0);

}  // namespace vesk::desktop
