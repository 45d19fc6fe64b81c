// The fast image search. It gives exactly the result of FindImageReference, found another
// way:
//
// - An anchor: one image pixel (for the shape mode a run of up to 8 pixels) whose colour is
//   rarest in a sample of the area. Only positions where the area holds the anchor's colour
//   at the anchor's place can match, and those positions come in the same reading order as
//   the anchor's places, so scanning for the anchor row by row finds candidates in order.
// - A candidate is checked row by row, the anchor's row first, each row as spans of pixels
//   that must be equal (the whole row, or the runs between key-coloured pixels of the
//   transparent modes), compared as raw bytes.
// - The shape mode becomes an exact search: each picture is turned into a picture of 0 and 1
//   bytes, one narrower, telling whether a pixel equals its right-hand neighbour, in one pass
//   that reduces the pixels to 8 bits on the way.
#include "desktop/image_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk::desktop {
namespace {

// Pixels of an image row that must match: [start, start + count).
struct Span {
  int start = 0;
  int count = 0;
};

// Reads the anchor's key at a pixel: the colour bytes of one pixel, or for 1-byte pixels
// of the shape mode a gram of `gram` pixels (the rows then have 8 spare bytes).
struct KeyReader {
  int bytes = 4;
  int gram = 1;
  std::uint64_t gramMask = 0;

  std::uint64_t operator()(const std::uint8_t* p) const {
    switch (bytes) {
      case 4: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v & 0xFFFFFFu;
      }
      case 3:
        return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16);
      case 2:
        return p[0] | (static_cast<std::uint32_t>(p[1]) << 8);
      default:
        if (gram == 1)
          return p[0];
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v & gramMask;
    }
  }
};

// Counts, for a few keys, how often each occurs: a small open-addressed table.
class KeyCounts {
 public:
  explicit KeyCounts(std::size_t capacity) {
    std::size_t size = 16;
    while (size < capacity * 2)
      size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
  }
  // The slot's index for a new or known key; false when the table is full.
  bool Add(std::uint64_t key, std::size_t& index) {
    std::size_t at = Hash(key) & mask_;
    while (slots_[at].used) {
      if (slots_[at].key == key) {
        index = at;
        return true;
      }
      at = (at + 1) & mask_;
    }
    if ((used_ + 1) * 2 > slots_.size())
      return false;
    slots_[at] = {key, 0, true};
    ++used_;
    index = at;
    return true;
  }
  void Count(std::uint64_t key) {
    std::size_t at = Hash(key) & mask_;
    while (slots_[at].used) {
      if (slots_[at].key == key) {
        ++slots_[at].count;
        return;
      }
      at = (at + 1) & mask_;
    }
  }
  std::uint32_t CountAt(std::size_t index) const { return slots_[index].count; }
  std::size_t Used() const { return used_; }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t count = 0;
    bool used = false;
  };
  static std::size_t Hash(std::uint64_t key) {
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(key >> 32);
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

class Search {
 public:
  Search(const PixelView& area, const PixelView& image, const std::uint8_t* key, int gram)
      : area_(area), image_(image), bytes_(image.BytesPerPixel()) {
    read_.bytes = bytes_;
    read_.gram = gram;
    read_.gramMask = gram >= 8 ? ~0ull : (1ull << (8 * gram)) - 1;
    masked_ = image.ColorBytes() != bytes_;
    FindSpans(key);
  }

  std::optional<ImagePosition> Run() {
    if (!ChooseAnchor())
      return ImagePosition{0, 0};  // every image pixel has the key colour
    const int lastX = area_.width - image_.width;
    const int lastY = area_.height - image_.height;
    const std::ptrdiff_t step = bytes_;
    for (int y = 0; y <= lastY; ++y) {
      const std::uint8_t* at = area_.Row(y + anchorY_) + anchorX_ * step;
      int x = 0;
      // Four places per test, so that most of the row goes by with one branch per four.
      for (; x + 3 <= lastX; x += 4) {
        const std::uint8_t* p = at + x * step;
        const bool any = (read_(p) == anchorKey_) | (read_(p + step) == anchorKey_) |
                         (read_(p + 2 * step) == anchorKey_) | (read_(p + 3 * step) == anchorKey_);
        if (!any)
          continue;
        for (int i = 0; i < 4; ++i) {
          if (read_(p + i * step) == anchorKey_ && MatchesAt(x + i, y))
            return ImagePosition{x + i, y};
        }
      }
      for (; x <= lastX; ++x) {
        if (read_(at + x * step) == anchorKey_ && MatchesAt(x, y))
          return ImagePosition{x, y};
      }
    }
    return std::nullopt;
  }

 private:
  void FindSpans(const std::uint8_t* key) {
    const int colorBytes = image_.ColorBytes();
    spans_.resize(static_cast<std::size_t>(image_.height));
    for (int row = 0; row < image_.height; ++row) {
      const std::uint8_t* in = image_.Row(row);
      std::vector<Span>& spans = spans_[static_cast<std::size_t>(row)];
      for (int column = 0; column < image_.width;) {
        auto keyed = [&](int c) {
          return key != nullptr && std::memcmp(in + c * bytes_, key, colorBytes) == 0;
        };
        if (keyed(column)) {
          ++column;
          continue;
        }
        const int start = column;
        while (column < image_.width && !keyed(column))
          ++column;
        spans.push_back({start, column - start});
      }
    }
  }

  // Picks the anchor among the image's pixels (or grams) by how rarely its key occurs in a
  // sample of the area. False when no pixel needs to match.
  bool ChooseAnchor() {
    struct Candidate {
      int x = 0;
      int y = 0;
      std::size_t slot = 0;
    };
    constexpr std::size_t kMaxKeys = 256;
    constexpr long kMaxVisits = 4096;
    long places = 0;
    for (const std::vector<Span>& spans : spans_) {
      for (const Span& span : spans)
        places += std::max(0, span.count - read_.gram + 1);
    }
    if (places == 0)
      return false;
    const long stride = std::max(1L, places / kMaxVisits);
    KeyCounts counts(kMaxKeys);
    std::vector<Candidate> candidates;
    long place = 0;
    for (int row = 0; row < image_.height && counts.Used() < kMaxKeys; ++row) {
      for (const Span& span : spans_[static_cast<std::size_t>(row)]) {
        for (int c = span.start; c + read_.gram <= span.start + span.count; ++c, ++place) {
          if (place % stride != 0)
            continue;
          std::size_t slot = 0;
          const std::size_t before = counts.Used();
          if (!counts.Add(read_(image_.Row(row) + c * bytes_), slot))
            break;
          if (counts.Used() != before)
            candidates.push_back({c, row, slot});
        }
      }
    }
    // Every place of a small area, else about kSample places: every fourth column of
    // evenly spaced rows.
    constexpr long kSample = 32768;
    const int columns = area_.width - read_.gram + 1;
    const long total = static_cast<long>(columns) * area_.height;
    const int columnStep = total <= kSample ? 1 : 4;
    const long rowStep = total <= kSample ? 1 : std::max(1L, total / columnStep / kSample);
    for (long y = 0; y < area_.height; y += rowStep) {
      const std::uint8_t* at = area_.Row(static_cast<int>(y));
      for (int x = 0; x < columns; x += columnStep)
        counts.Count(read_(at + x * bytes_));
    }
    const Candidate* best = &candidates.front();
    for (const Candidate& candidate : candidates) {
      if (counts.CountAt(candidate.slot) < counts.CountAt(best->slot))
        best = &candidate;
    }
    anchorX_ = best->x;
    anchorY_ = best->y;
    anchorKey_ = read_(image_.Row(anchorY_) + anchorX_ * bytes_);
    return true;
  }

  bool RowMatches(int row, const std::uint8_t* on) const {
    const std::uint8_t* in = image_.Row(row);
    for (const Span& span : spans_[static_cast<std::size_t>(row)]) {
      const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(span.start) * bytes_;
      if (!masked_) {
        if (std::memcmp(in + offset, on + offset, static_cast<std::size_t>(span.count) * bytes_))
          return false;
        continue;
      }
      for (int i = 0; i < span.count; ++i) {
        std::uint32_t a;
        std::uint32_t b;
        std::memcpy(&a, in + offset + i * 4, 4);
        std::memcpy(&b, on + offset + i * 4, 4);
        if ((a ^ b) & 0xFFFFFFu)
          return false;
      }
    }
    return true;
  }

  bool MatchesAt(int x, int y) const {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(x) * bytes_;
    if (!RowMatches(anchorY_, area_.Row(y + anchorY_) + offset))
      return false;
    for (int row = 0; row < image_.height; ++row) {
      if (row != anchorY_ && !RowMatches(row, area_.Row(y + row) + offset))
        return false;
    }
    return true;
  }

  const PixelView& area_;
  const PixelView& image_;
  int bytes_;
  bool masked_ = false;  // 32-bit pixels: the fourth byte is not compared
  KeyReader read_;
  std::vector<std::vector<Span>> spans_;
  int anchorX_ = 0;
  int anchorY_ = 0;
  std::uint64_t anchorKey_ = 0;
};

// A pixel's index in the 8-bit palette, read straight from a picture of any format.
template <int Bits>
std::uint8_t ReducedPixel(const std::uint8_t* p) {
  if constexpr (Bits == 8) {
    return p[0];
  } else if constexpr (Bits == 16) {
    const unsigned v = p[0] | (p[1] << 8);
    // 5 bits per colour: the palette keeps the top 3 of red and green, 2 of blue.
    return static_cast<std::uint8_t>(((v >> 7) & 0xE0) | ((v >> 5) & 0x1C) | ((v >> 3) & 0x03));
  } else {
    return static_cast<std::uint8_t>((p[2] & 0xE0) | ((p[1] & 0xE0) >> 3) | (p[0] >> 6));
  }
}

template <int Bits>
void CompareNeighbours(const PixelView& picture, PixelBuffer& equal) {
  constexpr int kBytes = Bits / 8;
  const int pairs = picture.width - 1;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* in = picture.Row(y);
    std::uint8_t* out = equal.Row(y);
    // No value carried from one pixel to the next, so that the compiler can do several at
    // once.
    for (int x = 0; x < pairs; ++x) {
      out[x] =
          ReducedPixel<Bits>(in + x * kBytes) == ReducedPixel<Bits>(in + (x + 1) * kBytes) ? 1 : 0;
    }
  }
}

// Whether each pixel equals its right-hand neighbour once both are in 8 bits, as 1 and 0
// bytes; rows get 8 spare bytes for the gram reader.
PixelBuffer NeighbourEquality(const PixelView& picture) {
  PixelBuffer equal(picture.width - 1, picture.height, 8, 8);
  switch (picture.bits) {
    case 8:
      CompareNeighbours<8>(picture, equal);
      break;
    case 16:
      CompareNeighbours<16>(picture, equal);
      break;
    case 24:
      CompareNeighbours<24>(picture, equal);
      break;
    default:
      CompareNeighbours<32>(picture, equal);
      break;
  }
  return equal;
}

}  // namespace

const std::uint8_t* KeyColorPixel(const PixelView& image, int mode) {
  const int right = (image.width - 1) * image.BytesPerPixel();
  switch (mode) {
    case 1:
      return image.Row(0);
    case 2:
      return image.Row(0) + right;
    case 3:
      return image.Row(image.height - 1);
    case 4:
      return image.Row(image.height - 1) + right;
    default:
      return nullptr;
  }
}

int WorkingBits(int mode, int screenBits, int imageBits) {
  if (mode == kShapeMode)
    return 8;
  if (screenBits == 32)
    return 32;
  if (screenBits == 16 && imageBits == 16)
    return 16;
  return 24;
}

std::optional<ImagePosition> SearchScreen(const PixelView& area, const PixelView& image, int mode,
                                          int screenBits) {
  const int bits = WorkingBits(mode, screenBits, image.bits);
  if (mode == kShapeMode || (area.bits == bits && image.bits == bits))
    return FindImage(area, image, mode);
  std::optional<PixelBuffer> areaConverted;
  std::optional<PixelBuffer> imageConverted;
  if (area.bits != bits)
    areaConverted = ConvertPixels(area, bits);
  if (image.bits != bits)
    imageConverted = ConvertPixels(image, bits);
  return FindImage(areaConverted ? areaConverted->View() : area,
                   imageConverted ? imageConverted->View() : image, mode);
}

std::optional<ImagePosition> FindImage(const PixelView& area, const PixelView& image, int mode) {
  if (image.width <= 0 || image.height <= 0 || image.width > area.width ||
      image.height > area.height) {
    return std::nullopt;
  }
  if (mode == kShapeMode) {
    // The pictures are compared as they would be in 8 bits, without being converted.
    if (image.width == 1)
      return ImagePosition{0, 0};
    const PixelBuffer areaPairs = NeighbourEquality(area);
    const PixelBuffer imagePairs = NeighbourEquality(image);
    const PixelView areaView = areaPairs.View();
    const PixelView imageView = imagePairs.View();
    return Search(areaView, imageView, nullptr, std::min(8, imageView.width)).Run();
  }
  return Search(area, image, KeyColorPixel(image, mode), 1).Run();
}

}  // namespace vesk::desktop
