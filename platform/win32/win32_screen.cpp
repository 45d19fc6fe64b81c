// The screen on Windows: BitBlt from the screen's device context into a 32-bit DIB section.
#include <cstring>

#include "platform/screen.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

// The device contexts and the bitmap of one capture, released on every way out.
class CaptureTarget {
 public:
  CaptureTarget(int width, int height) {
    screen_ = GetDC(nullptr);
    if (screen_ == nullptr)
      return;
    memory_ = CreateCompatibleDC(screen_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (memory_ != nullptr)
      bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (bitmap_ != nullptr)
      old_ = SelectObject(memory_, bitmap_);
  }
  ~CaptureTarget() {
    if (old_ != nullptr)
      SelectObject(memory_, old_);
    if (bitmap_ != nullptr)
      DeleteObject(bitmap_);
    if (memory_ != nullptr)
      DeleteDC(memory_);
    if (screen_ != nullptr)
      ReleaseDC(nullptr, screen_);
  }
  CaptureTarget(const CaptureTarget&) = delete;
  CaptureTarget& operator=(const CaptureTarget&) = delete;

  bool Ready() const { return old_ != nullptr && bits_ != nullptr; }
  bool CopyFrom(int x, int y, int width, int height) {
    return BitBlt(memory_, 0, 0, width, height, screen_, x, y, SRCCOPY | CAPTUREBLT) != FALSE &&
           GdiFlush() != FALSE;
  }
  const void* Bits() const { return bits_; }

 private:
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

class Win32Screen final : public Screen {
 public:
  bool Available() const override { return true; }

  std::optional<ScreenPixels> Capture(const ScreenRect& rect) override {
    const int width = rect.Width();
    const int height = rect.Height();
    if (width <= 0 || height <= 0)
      return std::nullopt;
    CaptureTarget target(width, height);
    if (!target.Ready() || !target.CopyFrom(rect.left, rect.top, width, height))
      return std::nullopt;
    ScreenPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.bytes.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::memcpy(pixels.bytes.data(), target.Bits(), pixels.bytes.size());
    return pixels;
  }

  std::optional<std::uint32_t> PixelColor(ScreenPoint point) override {
    const std::optional<ScreenPixels> pixel = Capture({point.x, point.y, point.x + 1, point.y + 1});
    if (!pixel)
      return std::nullopt;
    const std::uint8_t* bgr = pixel->bytes.data();
    return bgr[2] + (static_cast<std::uint32_t>(bgr[1]) << 8) +
           (static_cast<std::uint32_t>(bgr[0]) << 16);
  }
};

}  // namespace

std::unique_ptr<Screen> CreatePlatformScreen() {
  return std::make_unique<Win32Screen>();
}

}  // namespace vesk::platform
