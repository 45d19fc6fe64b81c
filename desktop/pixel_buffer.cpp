// Pictures in memory: allocation, palettes and format conversion.
#include "desktop/pixel_buffer.h"

#include <array>
#include <cstring>
#include <utility>

namespace vesk::desktop {
namespace {

constexpr std::array<Rgb, 16> kVgaColors = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

std::uint8_t Expand5(unsigned value) {
  return static_cast<std::uint8_t>((value << 3) | (value >> 2));
}

template <int Bits>
Rgb Read(const std::uint8_t* p) {
  if constexpr (Bits == 8) {
    return PaletteColor8(p[0]);
  } else if constexpr (Bits == 16) {
    const unsigned v = p[0] | (p[1] << 8);
    return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)};
  } else {
    return {p[2], p[1], p[0]};
  }
}

template <int Bits>
void Write(std::uint8_t* p, Rgb c) {
  if constexpr (Bits == 8) {
    p[0] = PaletteIndex8(c);
  } else if constexpr (Bits == 16) {
    const unsigned v = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  } else {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    if constexpr (Bits == 32)
      p[3] = 0;
  }
}

template <int From, int To>
void ConvertRows(const PixelView& source, PixelBuffer& target) {
  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t* in = source.Row(y);
    std::uint8_t* out = target.Row(y);
    for (int x = 0; x < source.width; ++x)
      Write<To>(out + x * (To / 8), Read<From>(in + x * (From / 8)));
  }
}

template <int From>
void ConvertFrom(const PixelView& source, PixelBuffer& target) {
  switch (target.Bits()) {
    case 8:
      return ConvertRows<From, 8>(source, target);
    case 16:
      return ConvertRows<From, 16>(source, target);
    case 24:
      return ConvertRows<From, 24>(source, target);
    default:
      return ConvertRows<From, 32>(source, target);
  }
}

}  // namespace

PixelBuffer::PixelBuffer(int width, int height, int bits, int padding)
    : width_(width), height_(height), bits_(bits) {
  stride_ = static_cast<std::ptrdiff_t>(width) * (bits / 8) + padding;
  bytes_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0);
}

PixelBuffer PixelBuffer::Adopt(int width, int height, std::vector<std::uint8_t> bytes) {
  PixelBuffer buffer;
  buffer.width_ = width;
  buffer.height_ = height;
  buffer.bits_ = 32;
  buffer.stride_ = static_cast<std::ptrdiff_t>(width) * 4;
  buffer.bytes_ = std::move(bytes);
  return buffer;
}

std::uint8_t PaletteIndex8(Rgb c) {
  return static_cast<std::uint8_t>((c.r & 0xE0) | ((c.g & 0xE0) >> 3) | (c.b >> 6));
}

Rgb PaletteColor8(std::uint8_t index) {
  // Each field spread over the whole range: 3 bits to 0..255 in steps of 255/7, 2 bits in
  // steps of 85.
  const unsigned r = index >> 5;
  const unsigned g = (index >> 2) & 7;
  const unsigned b = index & 3;
  return {static_cast<std::uint8_t>(r * 255 / 7), static_cast<std::uint8_t>(g * 255 / 7),
          static_cast<std::uint8_t>(b * 85)};
}

std::uint8_t PaletteIndex4(Rgb c) {
  std::uint8_t best = 0;
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < kVgaColors.size(); ++i) {
    const int dr = c.r - kVgaColors[i].r;
    const int dg = c.g - kVgaColors[i].g;
    const int db = c.b - kVgaColors[i].b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

Rgb PaletteColor4(std::uint8_t index) {
  return kVgaColors[index & 15];
}

std::uint8_t PaletteIndex1(Rgb c) {
  // Rec. 601 weights in integers: 299, 587, 114 per thousand.
  return (c.r * 299 + c.g * 587 + c.b * 114) >= 128 * 1000 ? 1 : 0;
}

Rgb ColorAt(const PixelView& picture, int x, int y) {
  const std::uint8_t* p = picture.Row(y) + x * picture.BytesPerPixel();
  switch (picture.bits) {
    case 8:
      return Read<8>(p);
    case 16:
      return Read<16>(p);
    default:
      return Read<24>(p);
  }
}

void SetColor(PixelBuffer& picture, int x, int y, Rgb color) {
  std::uint8_t* p = picture.Row(y) + x * (picture.Bits() / 8);
  switch (picture.Bits()) {
    case 8:
      return Write<8>(p, color);
    case 16:
      return Write<16>(p, color);
    case 24:
      return Write<24>(p, color);
    default:
      return Write<32>(p, color);
  }
}

PixelBuffer ConvertPixels(const PixelView& picture, int bits, int padding) {
  PixelBuffer target(picture.width, picture.height, bits, padding);
  if (bits == picture.bits) {
    const std::size_t rowBytes =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(bits / 8);
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(target.Row(y), picture.Row(y), rowBytes);
    return target;
  }
  switch (picture.bits) {
    case 8:
      ConvertFrom<8>(picture, target);
      break;
    case 16:
      ConvertFrom<16>(picture, target);
      break;
    case 24:
      ConvertFrom<24>(picture, target);
      break;
    default:
      ConvertFrom<32>(picture, target);
      break;
  }
  return target;
}

}  // namespace vesk::desktop
