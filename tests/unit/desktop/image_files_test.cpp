// BMP files read and written in every depth, broken files refused, and JPEG files that
// libjpeg decodes back to the asked size and colours.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/bitmap_file.h"
#include "desktop/jpeg_file.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace vesk::desktop {
namespace {

// Colours each depth keeps exactly.
std::vector<Rgb> ExactColors(int bits) {
  switch (bits) {
    case 1:
      return {{0, 0, 0}, {255, 255, 255}};
    case 4:
      return {PaletteColor4(0), PaletteColor4(4), PaletteColor4(9), PaletteColor4(15),
              PaletteColor4(7)};
    case 8:
      return {PaletteColor8(0), PaletteColor8(0x25), PaletteColor8(0xE3), PaletteColor8(0xFF),
              PaletteColor8(0x1C)};
    case 16:
      // 5-bit values spread to 8 bits: v * 8 + v / 4.
      return {{0, 0, 0}, {255, 255, 255}, {8, 132, 255}, {123, 0, 66}};
    default:
      return {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {200, 100, 50}, {77, 254, 9}};
  }
}

PixelBuffer Pattern(int width, int height, const std::vector<Rgb>& colors) {
  PixelBuffer picture(width, height, 32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      SetColor(picture, x, y, colors[static_cast<std::size_t>(x * 7 + y * 3) % colors.size()]);
  return picture;
}

TEST(BitmapFile, EveryDepthReadsBackTheSameColours) {
  struct Row {
    int bits;
    int readBits;  // the format ReadBitmap gives
  };
  for (const Row row : {Row{32, 32}, Row{24, 24}, Row{16, 16}, Row{8, 24}, Row{4, 24}, Row{1, 24},
                        Row{0, 24}, Row{5, 24}}) {
    // Odd widths exercise the row padding and the partly used last byte.
    for (const int width : {1, 3, 9, 17}) {
      const PixelBuffer original = Pattern(width, 5, ExactColors(row.bits));
      const std::string file = WriteBitmap(original.View(), row.bits);
      const std::optional<PixelBuffer> read = ReadBitmap(file);
      ASSERT_TRUE(read) << row.bits << " bits, width " << width;
      EXPECT_EQ(read->Bits(), row.readBits);
      ASSERT_EQ(read->Width(), width);
      ASSERT_EQ(read->Height(), 5);
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < width; ++x) {
          const Rgb want = ColorAt(original.View(), x, y);
          const Rgb got = ColorAt(read->View(), x, y);
          ASSERT_TRUE(want == got) << row.bits << " bits at " << x << "," << y << ": " << int(got.r)
                                   << " " << int(got.g) << " " << int(got.b);
        }
      }
    }
  }
}

TEST(BitmapFile, NearestColoursForSmallPalettes) {
  PixelBuffer picture(3, 1, 24);
  SetColor(picture, 0, 0, {250, 10, 5});     // nearly red
  SetColor(picture, 1, 0, {40, 30, 20});     // dark
  SetColor(picture, 2, 0, {200, 210, 220});  // light
  const PixelBuffer four = *ReadBitmap(WriteBitmap(picture.View(), 4));
  EXPECT_TRUE(ColorAt(four.View(), 0, 0) == (Rgb{255, 0, 0}));
  EXPECT_TRUE(ColorAt(four.View(), 1, 0) == (Rgb{0, 0, 0}));
  EXPECT_TRUE(ColorAt(four.View(), 2, 0) == (Rgb{192, 192, 192}));
  const PixelBuffer one = *ReadBitmap(WriteBitmap(picture.View(), 1));
  EXPECT_TRUE(ColorAt(one.View(), 0, 0) == (Rgb{0, 0, 0}));
  EXPECT_TRUE(ColorAt(one.View(), 2, 0) == (Rgb{255, 255, 255}));
}

// A 2 x 2 top-down 16-bit file with 5-6-5 colour masks, written by hand.
std::string MaskedTopDown() {
  std::string f = "BM";
  auto put = [&f](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      f.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(14 + 40 + 12 + 8, 4);
  put(0, 4);
  put(14 + 40 + 12, 4);
  put(40, 4);
  put(2, 4);
  put(static_cast<std::uint32_t>(-2), 4);
  put(1, 2);
  put(16, 2);
  put(3, 4);  // colour masks
  put(8, 4);
  f.append(16, '\0');
  put(0xF800, 4);
  put(0x07E0, 4);
  put(0x001F, 4);
  put(0xF800, 2);  // top row: red, green
  put(0x07E0, 2);
  put(0x001F, 2);  // bottom row: blue, white
  put(0xFFFF, 2);
  return f;
}

TEST(BitmapFile, ColourMasksAndTopDownRows) {
  const std::optional<PixelBuffer> read = ReadBitmap(MaskedTopDown());
  ASSERT_TRUE(read);
  EXPECT_TRUE(ColorAt(read->View(), 0, 0) == (Rgb{255, 0, 0}));
  EXPECT_TRUE(ColorAt(read->View(), 1, 0) == (Rgb{0, 255, 0}));
  EXPECT_TRUE(ColorAt(read->View(), 0, 1) == (Rgb{0, 0, 255}));
  EXPECT_TRUE(ColorAt(read->View(), 1, 1) == (Rgb{255, 255, 255}));
}

TEST(BitmapFile, BrokenFilesAreRefused) {
  const std::string good = WriteBitmap(Pattern(5, 4, ExactColors(24)).View(), 24);
  const std::string palette = WriteBitmap(Pattern(5, 4, ExactColors(8)).View(), 8);
  auto with = [](std::string f, std::size_t at, std::string bytes) {
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  struct Row {
    const char* what;
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {"empty", ""},
      {"text", "GIF89a this is no bitmap at all, it only pretends to be long enough"},
      {"header only", good.substr(0, 14)},
      {"short info header", good.substr(0, 30)},
      {"one byte of pixels missing", good.substr(0, good.size() - 1)},
      {"palette cut", palette.substr(0, 14 + 40 + 100)},
      {"zero width", with(good, 18, std::string(4, '\0'))},
      {"zero height", with(good, 22, std::string(4, '\0'))},
      {"two planes", with(good, 26, std::string("\x02\x00", 2))},
      {"12 bits", with(good, 28, std::string("\x0c\x00", 2))},
      {"run-length compressed", with(palette, 30, std::string("\x01\x00\x00\x00", 4))},
      {"huge", with(good, 18, std::string("\xff\xff\xff\x7f", 4))},
      {"pixels past the end", with(good, 10, std::string("\xff\xff\x00\x00", 4))},
  };
  for (const Row& row : rows)
    EXPECT_FALSE(ReadBitmap(row.bytes)) << row.what;
  EXPECT_TRUE(ReadBitmap(good));
}

// --- JPEG, decoded with libjpeg

struct DecodeError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void DecodeFailed(j_common_ptr common) {
  std::longjmp(reinterpret_cast<DecodeError*>(common->err)->back, 1);
}

struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

bool DecodeInto(const std::string& bytes, jpeg_decompress_struct& info, DecodeError& error,
                Decoded& out) {
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = DecodeFailed;
  if (setjmp(error.back) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Decoded Decode(const std::string& bytes) {
  jpeg_decompress_struct info{};
  DecodeError error{};
  Decoded out;
  out.ok = DecodeInto(bytes, info, error, out);
  return out;
}

TEST(JpegFile, DecodesToTheAskedSizeAndColours) {
  for (const int quality : {1, 50, 100}) {
    PixelBuffer picture(37, 21, 32);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 37; ++x)
        SetColor(picture, x, y, x < 18 ? Rgb{200, 40, 30} : Rgb{20, 60, 220});
    const std::optional<std::string> file = WriteJpeg(picture.View(), quality);
    ASSERT_TRUE(file);
    const Decoded decoded = Decode(*file);
    ASSERT_TRUE(decoded.ok) << quality;
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 21);
    if (quality >= 50) {
      // The middle of each half keeps its colour within a small error.
      const unsigned char* left = &decoded.rgb[(10 * 37 + 5) * 3];
      const unsigned char* right = &decoded.rgb[(10 * 37 + 30) * 3];
      EXPECT_NEAR(left[0], 200, 12);
      EXPECT_NEAR(left[2], 30, 12);
      EXPECT_NEAR(right[2], 220, 12);
    }
  }
  // A higher quality makes a larger file.
  PixelBuffer noise(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      SetColor(noise, x, y, {static_cast<std::uint8_t>(x * 37 + y * 11), 90, 160});
  EXPECT_LT(WriteJpeg(noise.View(), 10)->size(), WriteJpeg(noise.View(), 95)->size());
  EXPECT_FALSE(WriteJpeg(PixelBuffer(0, 5, 32).View(), 80));
}

}  // namespace
}  // namespace vesk::desktop
