// BMP files: the file header, the info header (or the old core header), a palette or
// colour masks, and rows padded to four bytes.
#include "desktop/bitmap_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace vesk::desktop {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
constexpr std::uint32_t kBitFields = 3;     // BI_BITFIELDS
// Larger pictures are refused rather than allocated.
constexpr std::int64_t kMaxSide = 32768;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 27;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Has(std::size_t at, std::size_t count) const {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  std::uint32_t U8(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
  std::uint32_t U16(std::size_t at) const { return U8(at) | (U8(at + 1) << 8); }
  std::uint32_t U32(std::size_t at) const { return U16(at) | (U16(at + 2) << 16); }
  const std::uint8_t* At(std::size_t at) const {
    return reinterpret_cast<const std::uint8_t*>(bytes_.data()) + at;
  }

 private:
  std::string_view bytes_;
};

// A colour mask as a shift and a width, its value scaled to 8 bits.
struct Channel {
  int shift = 0;
  int width = 0;
  explicit Channel(std::uint32_t mask) {
    if (mask == 0)
      return;
    shift = std::countr_zero(mask);
    width = std::popcount(mask);
  }
  std::uint8_t Of(std::uint32_t pixel) const {
    if (width == 0)
      return 0;
    const std::uint32_t value = (pixel >> shift) & ((std::uint64_t{1} << width) - 1);
    if (width >= 8)
      return static_cast<std::uint8_t>(value >> (width - 8));
    // Spread a narrow field over 0..255 so that its largest value is white.
    return static_cast<std::uint8_t>(value * 255 / ((1u << width) - 1));
  }
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows from the top
  std::uint32_t bits = 0;
  std::uint32_t compression = kUncompressed;
  std::uint32_t colorsUsed = 0;
  std::size_t paletteAt = 0;
  std::size_t paletteEntrySize = 4;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

std::optional<Header> ReadHeader(const Reader& in) {
  if (!in.Has(0, kFileHeaderSize + 4) || in.U8(0) != 'B' || in.U8(1) != 'M')
    return std::nullopt;
  const std::uint32_t size = in.U32(kFileHeaderSize);
  Header header;
  const std::size_t at = kFileHeaderSize;
  if (size == kCoreHeaderSize) {
    if (!in.Has(at, size))
      return std::nullopt;
    header.width = in.U16(at + 4);
    header.height = in.U16(at + 6);
    if (in.U16(at + 8) != 1)
      return std::nullopt;
    header.bits = in.U16(at + 10);
    header.paletteEntrySize = 3;
    header.paletteAt = at + size;
    return header;
  }
  if (size < kInfoHeaderSize || !in.Has(at, size))
    return std::nullopt;
  header.width = static_cast<std::int32_t>(in.U32(at + 4));
  header.height = static_cast<std::int32_t>(in.U32(at + 8));
  if (in.U16(at + 12) != 1)
    return std::nullopt;
  header.bits = in.U16(at + 14);
  header.compression = in.U32(at + 16);
  header.colorsUsed = in.U32(at + 32);
  header.paletteAt = at + size;
  if (header.compression == kBitFields) {
    // The masks follow a plain info header, or are part of a longer one.
    const std::size_t masksAt = at + kInfoHeaderSize;
    if (!in.Has(masksAt, 12))
      return std::nullopt;
    header.masks = {in.U32(masksAt), in.U32(masksAt + 4), in.U32(masksAt + 8)};
    if (size == kInfoHeaderSize)
      header.paletteAt += 12;
  } else if (header.compression != kUncompressed) {
    return std::nullopt;
  }
  return header;
}

bool Plausible(const Header& header) {
  const std::int64_t height = header.height < 0 ? -header.height : header.height;
  if (header.width <= 0 || height == 0 || header.width > kMaxSide || height > kMaxSide ||
      header.width * height > kMaxPixels) {
    return false;
  }
  switch (header.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
      return header.compression == kUncompressed;
    case 16:
    case 32:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<PixelBuffer> ReadBitmap(std::string_view bytes) {
  const Reader in(bytes);
  const std::optional<Header> found = ReadHeader(in);
  if (!found || !Plausible(*found))
    return std::nullopt;
  const Header& header = *found;
  const int width = static_cast<int>(header.width);
  const bool topDown = header.height < 0;
  const int height = static_cast<int>(topDown ? -header.height : header.height);
  const std::size_t rowSize = (static_cast<std::size_t>(width) * header.bits + 31) / 32 * 4;
  const std::size_t pixelsAt = in.U32(10);
  if (!in.Has(pixelsAt, rowSize * static_cast<std::size_t>(height)))
    return std::nullopt;

  std::vector<Rgb> palette;
  if (header.bits <= 8) {
    const std::size_t entries = header.colorsUsed != 0 && header.colorsUsed < (1u << header.bits)
                                    ? header.colorsUsed
                                    : (std::size_t{1} << header.bits);
    if (!in.Has(header.paletteAt, entries * header.paletteEntrySize))
      return std::nullopt;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t at = header.paletteAt + i * header.paletteEntrySize;
      palette.push_back({static_cast<std::uint8_t>(in.U8(at + 2)),
                         static_cast<std::uint8_t>(in.U8(at + 1)),
                         static_cast<std::uint8_t>(in.U8(at))});
    }
  }
  std::array<std::uint32_t, 3> masks = header.masks;
  if (header.compression == kUncompressed && header.bits == 16)
    masks = {0x7C00, 0x03E0, 0x001F};
  const Channel red(masks[0]);
  const Channel green(masks[1]);
  const Channel blue(masks[2]);

  const int bits = header.bits <= 8 || header.bits == 24 ? 24 : static_cast<int>(header.bits);
  PixelBuffer picture(width, height, bits);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row =
        in.At(pixelsAt + rowSize * static_cast<std::size_t>(topDown ? y : height - 1 - y));
    for (int x = 0; x < width; ++x) {
      Rgb color;
      switch (header.bits) {
        case 1:
        case 4:
        case 8: {
          const unsigned perByte = 8 / header.bits;
          const unsigned shift = 8 - header.bits * (1 + static_cast<unsigned>(x) % perByte);
          const unsigned index =
              (row[static_cast<unsigned>(x) / perByte] >> shift) & ((1u << header.bits) - 1);
          // An index past the palette reads as black.
          if (index < palette.size())
            color = palette[index];
          break;
        }
        case 16: {
          const std::uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
          color = {red.Of(v), green.Of(v), blue.Of(v)};
          break;
        }
        case 24:
          color = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
          break;
        default: {
          const std::uint8_t* p = row + x * 4;
          if (header.compression == kUncompressed) {
            color = {p[2], p[1], p[0]};
          } else {
            const std::uint32_t v =
                p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            color = {red.Of(v), green.Of(v), blue.Of(v)};
          }
          break;
        }
      }
      SetColor(picture, x, y, color);
    }
  }
  return picture;
}

namespace {

void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutColor(std::string& out, Rgb color) {
  out.push_back(static_cast<char>(color.b));
  out.push_back(static_cast<char>(color.g));
  out.push_back(static_cast<char>(color.r));
  out.push_back(0);
}

}  // namespace

std::string WriteBitmap(const PixelView& picture, int bits) {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      bits = 24;
  }
  const int width = picture.width;
  const int height = picture.height;
  const std::size_t rowSize = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::uint32_t paletteEntries = bits <= 8 ? 1u << bits : 0;
  const std::size_t pixelsAt = kFileHeaderSize + kInfoHeaderSize + paletteEntries * 4;
  const std::size_t fileSize = pixelsAt + rowSize * static_cast<std::size_t>(height);

  std::string out;
  out.reserve(fileSize);
  out += "BM";
  Put32(out, static_cast<std::uint32_t>(fileSize));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(pixelsAt));
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // rows from the bottom
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, kUncompressed);
  Put32(out, static_cast<std::uint32_t>(rowSize * static_cast<std::size_t>(height)));
  Put32(out, 3780);  // 96 dots per inch, in dots per metre
  Put32(out, 3780);
  Put32(out, paletteEntries);
  Put32(out, 0);
  for (std::uint32_t i = 0; i < paletteEntries; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    PutColor(out, bits == 8   ? PaletteColor8(index)
                  : bits == 4 ? PaletteColor4(index)
                  : i == 0    ? Rgb{0, 0, 0}
                              : Rgb{255, 255, 255});
  }

  std::string row(rowSize, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(row.data());
  if (bits >= 8) {
    // The fixed palette of 8 bits is the pixel format of 8 bits.
    const PixelBuffer converted = ConvertPixels(picture, bits);
    const std::size_t used = static_cast<std::size_t>(width) * static_cast<std::size_t>(bits / 8);
    for (int y = height - 1; y >= 0; --y) {
      std::copy_n(converted.Row(y), used, p);
      out += row;
    }
    return out;
  }
  for (int y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), '\0');
    for (int x = 0; x < width; ++x) {
      const Rgb c = ColorAt(picture, x, y);
      if (bits == 4)
        p[x / 2] |= static_cast<std::uint8_t>(PaletteIndex4(c) << (x % 2 == 0 ? 4 : 0));
      else
        p[x / 8] |= static_cast<std::uint8_t>(PaletteIndex1(c) << (7 - x % 8));
    }
    out += row;
  }
  return out;
}

}  // namespace vesk::desktop
