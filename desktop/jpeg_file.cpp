// JPEG compression through libjpeg into memory. The library reports errors by calling a
// function that must not return; it jumps back to the call instead.
#include "desktop/jpeg_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace vesk::desktop {
namespace {

struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr common) {
  std::longjmp(reinterpret_cast<ErrorJump*>(common->err)->back, 1);
}

void Silent(j_common_ptr) {}

// Everything the compression touches, made before the jump point so that a jump leaves
// nothing to guess about.
struct Compression {
  jpeg_compress_struct info{};
  ErrorJump error{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  std::vector<JSAMPLE> row;
};

bool Compress(Compression& c, const PixelView& picture, int quality) {
  c.info.err = jpeg_std_error(&c.error.manager);
  c.error.manager.error_exit = JumpBack;
  c.error.manager.output_message = Silent;
  if (setjmp(c.error.back) != 0) {
    jpeg_destroy_compress(&c.info);
    return false;
  }
  jpeg_create_compress(&c.info);
  jpeg_mem_dest(&c.info, &c.out, &c.outSize);
  c.info.image_width = static_cast<JDIMENSION>(picture.width);
  c.info.image_height = static_cast<JDIMENSION>(picture.height);
  c.info.input_components = 3;
  c.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, quality, TRUE);
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    const int y = static_cast<int>(c.info.next_scanline);
    for (int x = 0; x < picture.width; ++x) {
      const Rgb color = ColorAt(picture, x, y);
      c.row[static_cast<std::size_t>(x) * 3] = color.r;
      c.row[static_cast<std::size_t>(x) * 3 + 1] = color.g;
      c.row[static_cast<std::size_t>(x) * 3 + 2] = color.b;
    }
    JSAMPROW rows[1] = {c.row.data()};
    jpeg_write_scanlines(&c.info, rows, 1);
  }
  jpeg_finish_compress(&c.info);
  jpeg_destroy_compress(&c.info);
  return true;
}

}  // namespace

std::optional<std::string> WriteJpeg(const PixelView& picture, int quality) {
  if (picture.width <= 0 || picture.height <= 0)
    return std::nullopt;
  Compression c;
  c.row.resize(static_cast<std::size_t>(picture.width) * 3);
  const bool done = Compress(c, picture, std::clamp(quality, 1, 100));
  std::optional<std::string> bytes;
  if (done && c.out != nullptr)
    bytes.emplace(reinterpret_cast<const char*>(c.out), c.outSize);
  std::free(c.out);
  return bytes;
}

}  // namespace vesk::desktop
