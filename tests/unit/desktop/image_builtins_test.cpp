// CHKIMG, PEEKCOLOR and SAVEIMG through the dispatcher, against a desktop of plain records, a
// screen of plain pixels and files in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/bitmap_file.h"
#include "desktop/desktop_builtins.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/unit/desktop/fake_desktop.h"
#include "tests/unit/desktop/fake_screen.h"
#include "tests/unit/support/memory_file_system.h"

namespace vesk::desktop {
namespace {

using testing::BuiltinHarness;
using testing::Describe;
using testing::FakeDesktop;
using testing::FakeScreen;
using testing::Utf8;

constexpr std::uint32_t kBackground = 0x336699;
constexpr std::int32_t kNotFound = -999999;

Rgb ToRgb(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb)};
}

// A picture of 6 x 4 pixels in colours of its own.
std::uint32_t MarkColor(int x, int y) {
  return 0x100000u * static_cast<std::uint32_t>(x + 1) + 0x2000u * static_cast<std::uint32_t>(y) +
         0x11;
}

std::string BitmapOf(int width, int height, std::uint32_t (*color)(int, int), int bits = 24) {
  PixelBuffer picture(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      SetColor(picture, x, y, ToRgb(color(x, y)));
  return WriteBitmap(picture.View(), bits);
}

class ImageBuiltins : public ::testing::Test {
 protected:
  ImageBuiltins() {
    RegisterDesktopBuiltins(harness.registry, services);
    RegisterImageBuiltins(harness.registry, images);
    services.StartOfRun();
    window = desktop.Add({u"Target", u"Target", {200, 100, 600, 400}});
    desktop.At(window).client = platform::ScreenRect{208, 130, 592, 392};
    desktop.foreground = 0;
    screen.Fill(desktop.screen, kBackground);
    Paint(300, 200);
    files.AddFile(u"C:\\pics\\mark.bmp", BitmapOf(6, 4, MarkColor));
    files.AddDirectory(u"C:\\out");
  }

  void Paint(int left, int top) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        screen.Set(left + x, top + y, MarkColor(x, y));
  }
  std::string Run(std::u16string_view call) { return Describe(harness.Run(call)); }
  std::string Position() {
    return std::to_string(harness.context.imagePosition.first) + "," +
           std::to_string(harness.context.imagePosition.second);
  }
  std::vector<std::u16string> TakeErrors() {
    std::vector<std::u16string> errors;
    errors.swap(harness.context.errors);
    return errors;
  }
  std::int64_t WindowId() { return services.Ids().IdOfWindow(window); }

  FakeDesktop desktop;
  DesktopServices services{desktop};
  FakeScreen screen{desktop.screen};
  testing::MemoryFileSystem files;
  ScreenImages images{services, screen, files};
  BuiltinHarness harness;
  WindowHandle window = 0;
};

const std::string kTrue = "2:1";
const std::string kFalse = "2:0";

// ---------------------------------------------------------------------------------------
// CHKIMG

TEST_F(ImageBuiltins, CheckImageSearchesTheGivenArea) {
  struct Row {
    std::u16string call;
    std::string result;
    std::string position;
    platform::ScreenRect captured;
  };
  const std::vector<Row> rows = {
      // Any extension, or none, names the ".BMP" file.
      {u"CHKIMG(\"C:\\pics\\mark.png\")", kTrue, "300,200", {0, 0, 1280, 1024}},
      {u"CHKIMG(\"C:\\pics\\mark\")", kTrue, "300,200", {0, 0, 1280, 1024}},
      // The image as large as the area; then one pixel wider than it.
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 300, 200, 305, 203)",
       kTrue,
       "300,200",
       {300, 200, 306, 204}},
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 301, 200, 305, 203)",
       kFalse,
       "-999999,-999999",
       {301, 200, 306, 204}},
      // Corners in reverse order, and beyond the desktop.
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 305, 203, 300, 200)",
       kTrue,
       "300,200",
       {300, 200, 306, 204}},
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 250, 150, 5000, 5000)",
       kTrue,
       "300,200",
       {250, 150, 1280, 1024}},
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, -50, -50, 302, 201)",
       kFalse,
       "-999999,-999999",
       {0, 0, 303, 202}},
      // 0 and 0 on one axis: all of it.
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 0, 0, 305, 0)", kTrue, "300,200", {0, 0, 306, 1024}},
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 0, 0, 304, 0)",
       kFalse,
       "-999999,-999999",
       {0, 0, 305, 1024}},
      // Mode 7 is the exact mode.
      {u"CHKIMG(\"C:\\pics\\mark.bmp\", 7)", kTrue, "300,200", {0, 0, 1280, 1024}},
  };
  for (const int depth : {24, 32, 16}) {
    desktop.colorDepth = depth;
    for (const Row& row : rows) {
      harness.context.imagePosition = {1, 1};
      EXPECT_EQ(Run(row.call), row.result) << Utf8(row.call) << " depth " << depth;
      EXPECT_EQ(Position(), row.position) << Utf8(row.call);
      EXPECT_EQ(screen.captured.back(), row.captured) << Utf8(row.call);
    }
  }
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageBuiltins, CheckImageUnderAMouseOriginWorksInsideTheWindow) {
  const std::u16string id = values::Utf8ToUtf16(std::to_string(WindowId()));
  harness.Run(u"MOUSEORG(" + id + u")");
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kTrue);
  EXPECT_EQ(Position(), "100,100");
  EXPECT_EQ(screen.captured.back(), (platform::ScreenRect{200, 100, 600, 400}));
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 90, 95, 110, 120)"), kTrue);
  EXPECT_EQ(Position(), "100,100");
  EXPECT_EQ(screen.captured.back(), (platform::ScreenRect{290, 195, 311, 221}));
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 0, 0, 50, 50)"), kFalse);
  // The client area's corner is the origin in mode 1, and a click at G_IMG_X, G_IMG_Y lands
  // on the picture's corner.
  harness.Run(u"MOUSEORG(" + id + u", 1)");
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kTrue);
  EXPECT_EQ(Position(), "92,70");
  EXPECT_EQ(screen.captured.back(), (platform::ScreenRect{208, 130, 592, 392}));
  EXPECT_EQ(services.ToScreenPoint(92, 70), (platform::ScreenPoint{300, 200}));
  // The window moves away from the picture.
  desktop.At(window).rect = {700, 500, 1100, 800};
  desktop.At(window).client = platform::ScreenRect{708, 530, 1092, 792};
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kFalse);
  EXPECT_EQ(Position(), "-999999,-999999");
  harness.Run(u"MOUSEORG(0)");
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kTrue);
  EXPECT_EQ(Position(), "300,200");
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageBuiltins, CheckImageFailuresLeaveACodeAndAnError) {
  const std::string good = BitmapOf(6, 4, MarkColor);
  files.AddFile(u"C:\\pics\\text.bmp", "not a picture, only some words in a file");
  files.AddFile(u"C:\\pics\\cut.bmp", good.substr(0, good.size() - 10));
  files.AddFile(u"C:\\pics\\tall.bmp", BitmapOf(1, 902, [](int, int) { return 0u; }));
  files.AddFile(u"C:\\pics\\wide.bmp", BitmapOf(1281, 1, [](int, int) { return 0u; }));
  const std::u16string memory = u"CHKIMG: Memory can't be secured";
  struct Row {
    std::u16string file;
    int failingCaptures;
    int code;  // G_IMG_Y, 0 for no failure
    std::u16string error;
  };
  const std::vector<Row> rows = {
      {u"none.bmp", 0, -1, u"Not Found: C:\\pics\\none.BMP"},
      {u"text.bmp", 0, -2, memory},
      {u"cut.bmp", 0, -2, memory},
      {u"tall.bmp", 0, -2, memory},
      {u"mark.bmp", 1, -2, memory},
      // Larger than the area: simply not found.
      {u"wide.bmp", 0, 0, u""},
  };
  for (const Row& row : rows) {
    screen.failingCaptures = row.failingCaptures;
    EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\" + row.file + u"\")"), kFalse) << Utf8(row.file);
    EXPECT_EQ(Position(), "-999999," + std::to_string(row.code == 0 ? kNotFound : row.code))
        << Utf8(row.file);
    const std::vector<std::u16string> errors = TakeErrors();
    if (row.error.empty()) {
      EXPECT_TRUE(errors.empty()) << Utf8(row.file);
    } else {
      EXPECT_EQ(errors, std::vector<std::u16string>{row.error}) << Utf8(row.file);
    }
  }
  const testing::ScopedLanguage japanese(Language::Japanese);
  harness.Run(u"CHKIMG(\"C:\\pics\\text.bmp\")");
  EXPECT_EQ(TakeErrors(),
            std::vector<std::u16string>{u"CHKIMG: メモリもしくはリソースを確保できません"});
}

TEST_F(ImageBuiltins, CheckImageRefusesAnAreaOfMoreThan1801Rows) {
  desktop.screen = {0, 0, 1280, 1802};
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kFalse);
  EXPECT_EQ(Position(), "-999999,-2");
  EXPECT_EQ(TakeErrors().size(), 1u);
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\", 0, 0, 1, 0, 1801)"), kTrue);
}

TEST_F(ImageBuiltins, PicturesAreReadOncePerRunWhileTheirFileStaysTheSame) {
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kTrue);
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\PICS\\MARK.BMP\")"), kTrue);
  EXPECT_EQ(files.ReadCalls(), 1);
  // A new file under the same name: the new picture.
  files.AddFile(u"C:\\pics\\mark.bmp", BitmapOf(2, 2, [](int, int) { return kBackground; }));
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kTrue);
  EXPECT_EQ(Position(), "0,0");
  EXPECT_EQ(files.ReadCalls(), 2);
  images.EndOfRun();
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\mark.bmp\")"), kTrue);
  EXPECT_EQ(files.ReadCalls(), 3);
}

TEST_F(ImageBuiltins, TransparentAndShapeModes) {
  // A white frame around two pixels; on the screen the frame's pixels are other colours.
  files.AddFile(u"C:\\pics\\framed.bmp", BitmapOf(4, 3, [](int x, int y) -> std::uint32_t {
                  return y == 1 && (x == 1 || x == 2) ? 0xC00000u + x : 0xFFFFFFu;
                }));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      screen.Set(700 + x, 600 + y, 0x010101u * static_cast<std::uint32_t>(x * 3 + y + 5));
  screen.Set(701, 601, 0xC00001);
  screen.Set(702, 601, 0xC00002);
  struct Row {
    int mode;
    std::string result;
  };
  for (const Row& row :
       {Row{0, kFalse}, Row{1, kTrue}, Row{2, kTrue}, Row{3, kTrue}, Row{4, kTrue}}) {
    EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\framed.bmp\", " +
                  values::Utf8ToUtf16(std::to_string(row.mode)) + u")"),
              row.result)
        << row.mode;
    if (row.result == kTrue) {
      EXPECT_EQ(Position(), "700,600") << row.mode;
    }
  }
  // A stripe pattern found in other colours by its shape alone.
  files.AddFile(u"C:\\pics\\stripes.bmp", BitmapOf(5, 2, [](int x, int) -> std::uint32_t {
                  return x % 2 == 0 ? 0x000000u : 0xFFFFFFu;
                }));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      screen.Set(900 + x, 800 + y, x % 2 == 0 ? 0xFF0000u : 0x0000FFu);
  // One place to the left the first pair is equal, so the shape starts at 900.
  screen.Set(899, 800, 0xFF0000u);
  screen.Set(899, 801, 0xFF0000u);
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\stripes.bmp\", 0)"), kFalse);
  EXPECT_EQ(Run(u"CHKIMG(\"C:\\pics\\stripes.bmp\", -1)"), kTrue);
  EXPECT_EQ(Position(), "900,800");
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageBuiltins, WithoutAScreenTheBuiltinsSaySo) {
  screen.available = false;
  for (const char16_t* call : {u"CHKIMG(\"a\")", u"PEEKCOLOR(1, 1)", u"SAVEIMG(\"a\")"}) {
    harness.Run(call);
    const std::u16string_view name =
        std::u16string_view(call).substr(0, std::u16string_view(call).find(u'('));
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{std::u16string(name) +
                                                        u": not available on this platform"});
  }
}

// ---------------------------------------------------------------------------------------
// PEEKCOLOR

TEST_F(ImageBuiltins, PeekColorReadsRedGreenBlue) {
  screen.Set(10, 20, 0x123456);
  screen.Set(210, 120, 0xABCDEF);
  const std::string colour = "3:" + std::to_string(0x12 + 0x34 * 256 + 0x56 * 65536);
  EXPECT_EQ(Run(u"PEEKCOLOR(10, 20)"), colour);
  for (const char16_t* outside :
       {u"PEEKCOLOR(-1, 5)", u"PEEKCOLOR(5, -1)", u"PEEKCOLOR(1280, 5)", u"PEEKCOLOR(5, 1024)"})
    EXPECT_EQ(Run(outside), "3:-1") << Utf8(outside);
  harness.Run(u"MOUSEORG(" + values::Utf8ToUtf16(std::to_string(WindowId())) + u")");
  EXPECT_EQ(Run(u"PEEKCOLOR(10, 20)"), "3:" + std::to_string(0xAB + 0xCD * 256 + 0xEF * 65536));
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageBuiltins, PeekColorRetriesAFailedReadABoundedNumberOfTimes) {
  screen.Set(10, 20, 0x0000FF);
  screen.failingPixelReads = 2;
  const std::uint64_t start = harness.context.clock.TickMilliseconds();
  EXPECT_EQ(Run(u"PEEKCOLOR(10, 20)"), "3:" + std::to_string(0xFF * 65536));
  EXPECT_EQ(screen.pixelReads, 3);
  EXPECT_GE(harness.context.clock.TickMilliseconds() - start, 4000u);

  screen.pixelReads = 0;
  screen.failingPixelReads = 1000;
  EXPECT_EQ(Run(u"PEEKCOLOR(10, 20)"), "3:-1");
  EXPECT_EQ(screen.pixelReads, 6);

  // A stop request ends the retries.
  screen.pixelReads = 0;
  harness.context.stopWhen = [this] { return screen.pixelReads > 0; };
  EXPECT_EQ(Run(u"PEEKCOLOR(10, 20)"), "3:-1");
  EXPECT_EQ(screen.pixelReads, 1);
}

// ---------------------------------------------------------------------------------------
// SAVEIMG

TEST_F(ImageBuiltins, SaveImageWritesTheScreenOrAWindowsArea) {
  harness.Run(u"SAVEIMG(\"C:\\out\\shot\")");
  std::optional<PixelBuffer> saved = ReadBitmap(files.Bytes(u"C:\\out\\shot.bmp").value_or(""));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Width(), 1280);
  EXPECT_EQ(saved->Height(), 1024);
  EXPECT_TRUE(ColorAt(saved->View(), 302, 201) == ToRgb(MarkColor(2, 1)));

  const std::u16string id = values::Utf8ToUtf16(std::to_string(WindowId()));
  // Offsets inside the client area, and the window made the foreground window.
  harness.Run(u"SAVEIMG(\"C:\\out\\mark.bmp\", " + id + u", 92, 70, 6, 4, 1)");
  EXPECT_EQ(desktop.foreground, window);
  saved = ReadBitmap(files.Bytes(u"C:\\out\\mark.bmp").value_or(""));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Width(), 6);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_TRUE(ColorAt(saved->View(), x, y) == ToRgb(MarkColor(x, y))) << x << "," << y;
  // Width and height 0 reach to the window's right and bottom edges.
  harness.Run(u"SAVEIMG(\"C:\\out\\rest.bmp\", " + id + u", 100, 50)");
  saved = ReadBitmap(files.Bytes(u"C:\\out\\rest.bmp").value_or(""));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Width(), 300);
  EXPECT_EQ(saved->Height(), 250);
  EXPECT_TRUE(ColorAt(saved->View(), 0, 50) == ToRgb(MarkColor(0, 0)));
  // A window that is gone: nothing happens.
  const int writes = files.WriteCalls();
  harness.Run(u"SAVEIMG(\"C:\\out\\gone.bmp\", 77)");
  EXPECT_EQ(files.WriteCalls(), writes);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageBuiltins, SaveImageNamesAndFormats) {
  struct Row {
    std::u16string name;
    int format;
    std::u16string written;
    int bits;  // 0 for JPEG
  };
  const std::vector<Row> rows = {
      {u"a.BMP", 0, u"a.BMP", 24},     {u"b.", 0, u"b.bmp", 24},
      {u"c.png", 0, u"c.png.bmp", 24}, {u"d.jpg", -8, u"d.jpg.bmp", 8},
      {u"e", -32, u"e.bmp", 32},       {u"f", -24, u"f.bmp", 24},
      {u"g", -16, u"g.bmp", 16},       {u"h", -4, u"h.bmp", 4},
      {u"i", -1, u"i.bmp", 1},         {u"j", -7, u"j.bmp", 24},
      {u"k", 101, u"k.bmp", 24},       {u"l.jpeg", 50, u"l.jpeg", 0},
      {u"m.JPE", 1, u"m.JPE", 0},      {u"n.bmp", 100, u"n.bmp.jpg", 0},
      {u"o.JpG", 80, u"o.JpG", 0},     {u"p.x.jpg.", 80, u"p.x.jpg", 0},
  };
  for (const Row& row : rows) {
    harness.Run(u"SAVEIMG(\"C:\\out\\" + row.name + u"\", 0, 300, 200, 6, 4, 0, " +
                values::Utf8ToUtf16(std::to_string(row.format)) + u")");
    const std::optional<std::string> bytes = files.Bytes(u"C:\\out\\" + row.written);
    ASSERT_TRUE(bytes) << Utf8(row.name);
    if (row.bits == 0) {
      EXPECT_EQ(bytes->substr(0, 3), "\xFF\xD8\xFF") << Utf8(row.name);
      continue;
    }
    ASSERT_GT(bytes->size(), 30u);
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[28]), row.bits) << Utf8(row.name);
    const std::optional<PixelBuffer> read = ReadBitmap(*bytes);
    ASSERT_TRUE(read) << Utf8(row.name);
    EXPECT_EQ(read->Width(), 6);
    EXPECT_EQ(read->Height(), 4);
  }
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageBuiltins, SaveImageReportsAFileItCannotWrite) {
  files.AddDirectory(u"C:\\locked");
  files.SetReadOnly(u"C:\\locked");
  const int before = files.WriteCalls();
  harness.Run(u"SAVEIMG(\"C:\\locked\\x\", 0, 0, 0, 10, 10)");
  EXPECT_EQ(files.WriteCalls() - before, 22);
  EXPECT_EQ(TakeErrors(),
            std::vector<std::u16string>{u"SAVEIMG: File couldn't be saved. C:\\locked\\x.bmp"});
  // A write that fails a few times succeeds on a later try.
  files.FailNextWrites(u"C:\\out\\late.bmp", 3);
  harness.Run(u"SAVEIMG(\"C:\\out\\late.bmp\", 0, 0, 0, 10, 10)");
  EXPECT_TRUE(files.Bytes(u"C:\\out\\late.bmp"));
  // An empty area has nothing to save.
  harness.Run(u"SAVEIMG(\"C:\\out\\empty.bmp\", 0, 1280, 0)");
  EXPECT_EQ(TakeErrors(),
            std::vector<std::u16string>{u"SAVEIMG: File couldn't be saved. C:\\out\\empty.bmp"});
  const testing::ScopedLanguage japanese(Language::Japanese);
  harness.Run(u"SAVEIMG(\"C:\\locked\\y.jpg\", 0, 0, 0, 10, 10, 0, 50)");
  EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{
                              u"SAVEIMG：ファイル保存できませんでした C:\\locked\\y.jpg"});
}

}  // namespace
}  // namespace vesk::desktop
