// Times CHKIMG's search on a synthetic full-HD 32-bit screen: the fast search against the
// plain one, for pictures of 16 x 16 to 128 x 128 pixels, in the exact, transparent and
// shape modes, on a desktop-like screen and on a worst case (one colour everywhere, the
// picture that colour but for its last pixel, which appears nowhere). Also the time to read
// the screen's pixels once, the floor no search can go below. Milliseconds per search, the
// best of several runs.
//
//   build/native/bench/images/image_search_bench [--full]
//
// The plain search takes seconds per call on the worst case with larger pictures; it runs
// there for pictures of 16 x 16 only, unless --full is given.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "desktop/image_search.h"
#include "desktop/pixel_buffer.h"

namespace {

using vesk::desktop::ConvertPixels;
using vesk::desktop::FindImageReference;
using vesk::desktop::ImagePosition;
using vesk::desktop::kShapeMode;
using vesk::desktop::PixelBuffer;
using vesk::desktop::SearchScreen;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void Put(PixelBuffer& picture, int x, int y, std::uint32_t rgb) {
  std::memcpy(picture.Row(y) + x * 4, &rgb, 4);
}

void FillRect(PixelBuffer& picture, int left, int top, int width, int height, std::uint32_t rgb) {
  for (int y = std::max(0, top); y < std::min(picture.Height(), top + height); ++y)
    for (int x = std::max(0, left); x < std::min(picture.Width(), left + width); ++x)
      Put(picture, x, y, rgb);
}

// A desktop: a gradient wallpaper, windows with title bars, borders, and lines of "text"
// (small dark glyph-like marks on white), and a few icons of noise.
PixelBuffer TypicalScreen() {
  std::mt19937 random(42);
  PixelBuffer screen(kWidth, kHeight, 32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      Put(screen, x, y, 0x204080u + static_cast<std::uint32_t>(y / 8));
  for (int w = 0; w < 12; ++w) {
    const int left = static_cast<int>(random() % 1500);
    const int top = static_cast<int>(random() % 800);
    const int width = 300 + static_cast<int>(random() % 600);
    const int height = 200 + static_cast<int>(random() % 500);
    FillRect(screen, left, top, width, height, 0xF0F0F0);
    FillRect(screen, left, top, width, 24, 0x3060C0);
    FillRect(screen, left + 8, top + 32, width - 16, height - 40, 0xFFFFFF);
    for (int line = top + 40; line + 12 < top + height - 8; line += 16) {
      for (int x = left + 12; x < left + width - 20; x += 7) {
        if (random() % 5 == 0)
          continue;
        for (int dy = 0; dy < 10; ++dy)
          for (int dx = 0; dx < 5; ++dx)
            if (random() % 3 == 0)
              Put(screen, std::min(x + dx, kWidth - 1), std::min(line + dy, kHeight - 1),
                  0x101010u * static_cast<std::uint32_t>(random() % 4));
      }
    }
  }
  for (int i = 0; i < 20; ++i) {
    const int left = 20 + static_cast<int>(random() % 1800);
    const int top = 20 + static_cast<int>(random() % 1000);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        Put(screen, std::min(left + x, kWidth - 1), std::min(top + y, kHeight - 1),
            random() & 0xFFFFFF);
  }
  return screen;
}

PixelBuffer Cut(const PixelBuffer& screen, int left, int top, int size) {
  PixelBuffer picture(size, size, 32);
  for (int y = 0; y < size; ++y)
    std::memcpy(picture.Row(y), screen.Row(top + y) + left * 4, static_cast<std::size_t>(size) * 4);
  return picture;
}

double Milliseconds(const std::function<void()>& work, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
  }
  return best;
}

volatile std::uint64_t sink = 0;

double ReadOnce(const PixelBuffer& screen) {
  return Milliseconds(
      [&] {
        std::uint64_t sum = 0;
        for (int y = 0; y < screen.Height(); ++y) {
          const std::uint8_t* row = screen.Row(y);
          for (int x = 0; x + 8 <= screen.Width() * 4; x += 8) {
            std::uint64_t v;
            std::memcpy(&v, row + x, 8);
            sum += v;
          }
        }
        sink = sum;
      },
      20);
}

// One search as CHKIMG makes it on a 32-bit screen; the plain search takes the shape mode's
// pictures in 8 bits, converted first.
std::optional<ImagePosition> Search(const PixelBuffer& screen, const PixelBuffer& image, int mode,
                                    bool fast) {
  if (fast)
    return SearchScreen(screen.View(), image.View(), mode, 32);
  if (mode == kShapeMode) {
    const PixelBuffer area8 = ConvertPixels(screen.View(), 8);
    const PixelBuffer image8 = ConvertPixels(image.View(), 8);
    return FindImageReference(area8.View(), image8.View(), mode);
  }
  return FindImageReference(screen.View(), image.View(), mode);
}

const char* ModeName(int mode) {
  return mode == 0 ? "exact" : mode == 1 ? "transparent" : "shape";
}

void Row(const char* screenName, const char* what, int size, int mode, const PixelBuffer& screen,
         const PixelBuffer& image, bool runReference) {
  std::optional<ImagePosition> found;
  const double fast = Milliseconds([&] { found = Search(screen, image, mode, true); }, 15);
  std::string where = found ? std::to_string(found->x) + "," + std::to_string(found->y) : "none";
  if (!runReference) {
    std::printf("%-8s %-9s %4d %-12s %10.3f %12s %9s  %s\n", screenName, what, size, ModeName(mode),
                fast, "-", "-", where.c_str());
    return;
  }
  std::optional<ImagePosition> plain;
  const double reference = Milliseconds([&] { plain = Search(screen, image, mode, false); }, 1);
  const bool same = found == plain;
  std::printf("%-8s %-9s %4d %-12s %10.3f %12.3f %8.1fx  %s%s\n", screenName, what, size,
              ModeName(mode), fast, reference, reference / fast, where.c_str(),
              same ? "" : "  DIFFERENT RESULTS");
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const bool full = argc > 1 && std::string(argv[1]) == "--full";
  const PixelBuffer typical = TypicalScreen();
  std::printf("screen %dx%d, 32 bits; reading it once: %.3f ms\n\n", kWidth, kHeight,
              ReadOnce(typical));
  std::printf("%-8s %-9s %4s %-12s %10s %12s %9s  %s\n", "screen", "picture", "size", "mode",
              "fast ms", "plain ms", "speed-up", "found");
  for (const int size : {16, 32, 64, 128}) {
    // Near the bottom right, so the search crosses most of the screen.
    const PixelBuffer present = Cut(typical, kWidth - size - 40, kHeight - size - 30, size);
    PixelBuffer absent = Cut(typical, 700, 500, size);
    Put(absent, size / 2, size / 2, 0x00FEDCBA);
    for (const int mode : {0, 1, kShapeMode}) {
      Row("typical", "present", size, mode, typical, present, true);
      Row("typical", "absent", size, mode, typical, absent, true);
    }
  }
  PixelBuffer uniform(kWidth, kHeight, 32);
  FillRect(uniform, 0, 0, kWidth, kHeight, 0x808080);
  for (const int size : {16, 32, 64, 128}) {
    PixelBuffer image(size, size, 32);
    FillRect(image, 0, 0, size, size, 0x808080);
    Put(image, size - 1, size - 1, 0x00FF00);
    for (const int mode : {0, 1, kShapeMode})
      Row("worst", "absent", size, mode, uniform, image, full || size <= 16);
  }
  return 0;
}
