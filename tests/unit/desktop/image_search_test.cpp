// The fast image search against the plain one, on random and hand-made hard cases in every
// mode and format, and a few cases whose answer is known outright.
#include "desktop/image_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vesk::desktop {
namespace {

// A picture whose pixels are set by value: the pixel's bytes from the low end of the value;
// the unused byte of 32-bit pixels gets noise, which no comparison may see.
class Picture {
 public:
  Picture(int width, int height, int bits, int padding, std::mt19937& random)
      : buffer_(width, height, bits, padding), random_(random) {}
  void Set(int x, int y, std::uint32_t value) {
    std::uint8_t* p = buffer_.Row(y) + x * (buffer_.Bits() / 8);
    for (int i = 0; i < buffer_.Bits() / 8; ++i)
      p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    if (buffer_.Bits() == 32)
      p[3] = static_cast<std::uint8_t>(random_());
  }
  std::uint32_t Get(int x, int y) const {
    const std::uint8_t* p = buffer_.Row(y) + x * (buffer_.Bits() / 8);
    std::uint32_t value = 0;
    for (int i = 0; i < std::min(3, buffer_.Bits() / 8); ++i)
      value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return value;
  }
  int Width() const { return buffer_.Width(); }
  int Height() const { return buffer_.Height(); }
  PixelView View() const { return buffer_.View(); }

 private:
  PixelBuffer buffer_;
  std::mt19937& random_;
};

enum class Kind {
  kNoise,      // few colours everywhere: many partial matches
  kCutOut,     // the image taken from the area, often at its last row or column
  kNearMiss,   // the cut-out with one pixel changed, the area a tiling of the image
  kUniform,    // one colour, the image differing in one pixel or not at all
  kMostlyKey,  // the image nearly all of its key colour
  kAbsent,     // the image holds a colour the area lacks
  kWholeArea,  // the image as large as the area
  kTooLarge,   // the image one pixel wider or higher than the area
  kCount,
};

struct Case {
  Picture area;
  Picture image;
};

class CaseMaker {
 public:
  explicit CaseMaker(unsigned seed) : random_(seed) {}

  Case Make(int mode, Kind kind) {
    // The shape mode takes any format (and compares as in 8 bits); half its cases are 8-bit.
    const int bits =
        mode == kShapeMode && Pick(2) == 0 ? 8 : std::vector<int>{16, 24, 32, 32}[Pick(4)];
    const std::uint32_t valueMask = bits == 8 ? 0xFF : bits == 16 ? 0xFFFF : 0xFFFFFF;
    std::vector<std::uint32_t> palette(2 + Pick(3));
    for (std::uint32_t& color : palette)
      color = random_() & valueMask;
    const std::uint32_t rare = (palette[0] ^ 0x5A5A5A) & valueMask;
    auto color = [&] { return palette[Pick(static_cast<int>(palette.size()))]; };

    int areaWidth = 1 + Pick(20);
    int areaHeight = 1 + Pick(12);
    int width = 1 + Pick(std::min(areaWidth, 6));
    int height = 1 + Pick(std::min(areaHeight, 5));
    if (kind == Kind::kWholeArea) {
      width = areaWidth;
      height = areaHeight;
    } else if (kind == Kind::kTooLarge) {
      (Pick(2) ? width : height) += 0;
      if (Pick(2))
        width = areaWidth + 1;
      else
        height = areaHeight + 1;
    }
    Case made{Picture(areaWidth, areaHeight, bits, Pick(3) * 4, random_),
              Picture(width, height, bits, Pick(3) * 4, random_)};
    Picture& area = made.area;
    Picture& image = made.image;
    const bool uniform = kind == Kind::kUniform;
    for (int y = 0; y < areaHeight; ++y)
      for (int x = 0; x < areaWidth; ++x)
        area.Set(x, y, uniform ? palette[0] : color());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.Set(x, y, uniform ? palette[0] : color());

    const int fitsX = areaWidth - width;
    const int fitsY = areaHeight - height;
    switch (kind) {
      case Kind::kCutOut:
      case Kind::kNearMiss:
      case Kind::kWholeArea: {
        if (kind == Kind::kNearMiss) {
          // Tiles of the image all over the area: every position is close.
          for (int y = 0; y < areaHeight; ++y)
            for (int x = 0; x < areaWidth; ++x)
              area.Set(x, y, image.Get(x % width, y % height));
        }
        const int atX = Pick(2) ? fitsX : Pick(fitsX + 1);
        const int atY = Pick(2) ? fitsY : Pick(fitsY + 1);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            image.Set(x, y, area.Get(atX + x, atY + y));
        if (kind == Kind::kNearMiss)
          image.Set(Pick(width), Pick(height), Pick(2) ? rare : color());
        break;
      }
      case Kind::kUniform:
        if (Pick(4) != 0)
          image.Set(Pick(2) ? width - 1 : Pick(width), Pick(2) ? height - 1 : Pick(height), rare);
        if (Pick(2))
          area.Set(Pick(areaWidth), Pick(areaHeight), rare);
        break;
      case Kind::kMostlyKey: {
        const std::uint32_t key = color();
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            image.Set(x, y, Pick(6) == 0 ? color() : key);
        break;
      }
      case Kind::kAbsent:
        image.Set(Pick(width), Pick(height), rare);
        break;
      default:
        break;
    }
    return made;
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::mt19937 random_;
};

std::string Text(const std::optional<ImagePosition>& at) {
  return at ? std::to_string(at->x) + "," + std::to_string(at->y) : "none";
}

TEST(ImageSearch, FastSearchFindsWhatThePlainSearchFinds) {
  constexpr int kCasesPerMode = 12000;
  for (const int mode : {0, 1, 2, 3, 4, kShapeMode, 7}) {
    CaseMaker maker(static_cast<unsigned>(1000 + mode));
    int found = 0;
    for (int i = 0; i < kCasesPerMode; ++i) {
      const Kind kind = static_cast<Kind>(i % static_cast<int>(Kind::kCount));
      const Case made = maker.Make(mode, kind);
      // The plain search takes the shape mode's pictures in 8 bits only.
      const bool reduce = mode == kShapeMode && made.area.View().bits != 8;
      const std::optional<ImagePosition> expected =
          reduce ? FindImageReference(ConvertPixels(made.area.View(), 8).View(),
                                      ConvertPixels(made.image.View(), 8).View(), mode)
                 : FindImageReference(made.area.View(), made.image.View(), mode);
      const std::optional<ImagePosition> fast =
          FindImage(made.area.View(), made.image.View(), mode);
      found += expected ? 1 : 0;
      ASSERT_EQ(Text(fast), Text(expected))
          << "mode " << mode << " case " << i << " kind " << static_cast<int>(kind) << " area "
          << made.area.Width() << "x" << made.area.Height() << " image " << made.image.Width()
          << "x" << made.image.Height() << " bits " << made.area.View().bits;
    }
    // Both outcomes occur often enough for the comparison to mean something.
    EXPECT_GT(found, kCasesPerMode / 5) << "mode " << mode;
    EXPECT_LT(found, kCasesPerMode * 4 / 5) << "mode " << mode;
  }
}

// Large pictures, where the fast search samples the area and scans four places at a time.
TEST(ImageSearch, FastSearchAgreesOnLargeAreas) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int mode = std::vector<int>{0, 1, 4, kShapeMode}[round % 4];
    const int bits = mode == kShapeMode ? 8 : 32;
    Picture area(300, 200, bits, 0, random);
    const std::uint32_t background = 0x203040 & (bits == 8 ? 0xFF : 0xFFFFFF);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        area.Set(x, y, random() % 50 == 0 ? random() % 3 : background);
    Picture image(12, 9, bits, 0, random);
    const int atX = static_cast<int>(random() % 289);
    const int atY = static_cast<int>(random() % 192);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 12; ++x)
        image.Set(x, y, area.Get(atX + x, atY + y));
    image.Set(5, 4, 0x777777 & (bits == 8 ? 0xFF : 0xFFFFFF));
    area.Set(atX + 5, atY + 4, 0x777777 & (bits == 8 ? 0xFF : 0xFFFFFF));
    if (round % 3 == 0)
      area.Set(atX + 11, atY + 8, 0x654321 & (bits == 8 ? 0xFE : 0xFFFFFF));
    EXPECT_EQ(Text(FindImage(area.View(), image.View(), mode)),
              Text(FindImageReference(area.View(), image.View(), mode)))
        << "round " << round;
  }
}

TEST(ImageSearch, KnownAnswers) {
  std::mt19937 random(3);
  Picture area(6, 4, 32, 0, random);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      area.Set(x, y, 0xFFFFFF);
  area.Set(4, 3, 0x0000FF);
  area.Set(5, 3, 0x00FF00);
  Picture image(2, 1, 32, 0, random);
  image.Set(0, 0, 0x0000FF);
  image.Set(1, 0, 0x00FF00);
  EXPECT_EQ(Text(FindImage(area.View(), image.View(), 0)), "4,3");
  // The same two colours swapped match nowhere in exact colours.
  image.Set(0, 0, 0x00FF00);
  image.Set(1, 0, 0x0000FF);
  EXPECT_EQ(Text(FindImage(area.View(), image.View(), 0)), "none");
  // Key colour white (top-left of a white-cornered image) matches anything.
  Picture keyed(2, 2, 32, 0, random);
  keyed.Set(0, 0, 0xFFFFFF);
  keyed.Set(1, 0, 0xFFFFFF);
  keyed.Set(0, 1, 0xFFFFFF);
  keyed.Set(1, 1, 0x00FF00);
  EXPECT_EQ(Text(FindImage(area.View(), keyed.View(), 1)), "4,2");
  EXPECT_EQ(Text(FindImage(area.View(), keyed.View(), 0)), "none");
  // A one-pixel-wide image has no neighbour pairs: in the shape mode it matches at once.
  Picture column(1, 3, 8, 0, random);
  Picture area8(4, 4, 8, 0, random);
  EXPECT_EQ(Text(FindImage(area8.View(), column.View(), kShapeMode)), "0,0");
  EXPECT_EQ(Text(FindImageReference(area8.View(), column.View(), kShapeMode)), "0,0");
}

TEST(ImageSearch, WorkingFormatFollowsScreenDepthAndMode) {
  struct Row {
    int mode, screen, image, working;
  };
  for (const Row& row : std::vector<Row>{{kShapeMode, 32, 24, 8},
                                         {0, 32, 24, 32},
                                         {3, 32, 16, 32},
                                         {0, 16, 16, 16},
                                         {0, 16, 24, 24},
                                         {0, 24, 32, 24},
                                         {0, 8, 8, 24}}) {
    EXPECT_EQ(WorkingBits(row.mode, row.screen, row.image), row.working)
        << row.mode << " " << row.screen << " " << row.image;
  }
}

}  // namespace
}  // namespace vesk::desktop
