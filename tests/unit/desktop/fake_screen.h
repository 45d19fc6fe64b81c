// A screen of plain pixels for unit tests: a canvas covering the fake desktop that tests
// paint, with failures that can be switched on and a count of what was read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace vesk::testing {

class FakeScreen final : public platform::Screen {
 public:
  // Pixels as 0xRRGGBB, all black at first.
  explicit FakeScreen(platform::ScreenRect area)
      : area_(area),
        pixels_(static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()),
                0) {}

  bool available = true;
  int failingCaptures = 0;    // the next captures fail
  int failingPixelReads = 0;  // the next pixel reads fail
  int captures = 0;
  int pixelReads = 0;
  std::vector<platform::ScreenRect> captured;

  void Fill(platform::ScreenRect rect, std::uint32_t rgb) {
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x)
        Set(x, y, rgb);
  }
  void Set(int x, int y, std::uint32_t rgb) {
    if (Inside(x, y))
      pixels_[Index(x, y)] = rgb;
  }
  std::uint32_t Get(int x, int y) const { return Inside(x, y) ? pixels_[Index(x, y)] : 0; }

  bool Available() const override { return available; }

  std::optional<platform::ScreenPixels> Capture(const platform::ScreenRect& rect) override {
    ++captures;
    captured.push_back(rect);
    if (failingCaptures > 0) {
      --failingCaptures;
      return std::nullopt;
    }
    if (rect.Width() <= 0 || rect.Height() <= 0)
      return std::nullopt;
    platform::ScreenPixels out;
    out.width = rect.Width();
    out.height = rect.Height();
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const std::uint32_t rgb = Get(x, y);
        out.bytes.push_back(static_cast<std::uint8_t>(rgb));
        out.bytes.push_back(static_cast<std::uint8_t>(rgb >> 8));
        out.bytes.push_back(static_cast<std::uint8_t>(rgb >> 16));
        out.bytes.push_back(0xEE);  // the unused byte is never looked at
      }
    }
    return out;
  }

  std::optional<std::uint32_t> PixelColor(platform::ScreenPoint point) override {
    ++pixelReads;
    if (failingPixelReads > 0) {
      --failingPixelReads;
      return std::nullopt;
    }
    const std::uint32_t rgb = Get(point.x, point.y);
    // red + green * 256 + blue * 65536
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }

 private:
  bool Inside(int x, int y) const {
    return x >= area_.left && x < area_.right && y >= area_.top && y < area_.bottom;
  }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y - area_.top) * static_cast<std::size_t>(area_.Width()) +
           static_cast<std::size_t>(x - area_.left);
  }

  platform::ScreenRect area_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace vesk::testing
