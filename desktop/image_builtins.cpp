// The screen image built-ins: CHKIMG (where a picture file appears on the screen),
// PEEKCOLOR (the colour of one pixel) and SAVEIMG (a screen or window area saved as a BMP
// or JPEG file).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "desktop/bitmap_file.h"
#include "desktop/builtin_support.h"
#include "desktop/desktop_builtins.h"
#include "desktop/image_search.h"
#include "desktop/jpeg_file.h"
#include "desktop/screen_images.h"
#include "values/bilingual.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using builtins::BuiltinContext;
using builtins::BuiltinError;
using platform::ScreenPoint;
using platform::ScreenRect;
using values::ScriptValue;

// The stop form is out of the way while the screen is read, and back on every way out.
class StopFormHidden {
 public:
  explicit StopFormHidden(ScreenImages& images) : images_(images) { images_.HideStopForm(true); }
  ~StopFormHidden() { images_.HideStopForm(false); }
  StopFormHidden(const StopFormHidden&) = delete;
  StopFormHidden& operator=(const StopFormHidden&) = delete;

 private:
  ScreenImages& images_;
};

// The extension of a file name, from its last "." (empty when the name has none).
std::u16string_view Extension(std::u16string_view name) {
  const std::size_t dot = name.find_last_of(u'.');
  const std::size_t slash = name.find_last_of(u"\\/");
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
    return {};
  return name.substr(dot);
}

// ---------------------------------------------------------------------------------------
// CHKIMG

constexpr std::int32_t kNotFound = -999999;
// Failure codes left in G_IMG_Y.
constexpr std::int32_t kFileMissing = -1;
constexpr std::int32_t kNoResources = -2;
// The largest search area and picture, in rows.
constexpr int kMaxAreaRows = 1801;
constexpr int kMaxImageRows = 901;

[[noreturn]] void SearchFailed(BuiltinContext& context, std::int32_t code,
                               std::u16string_view file) {
  context.SetImagePosition(kNotFound, code);
  if (code == kFileMissing)
    throw BuiltinError(u"Not Found: " + std::u16string(file));
  throw BuiltinError(Bilingual(u"CHKIMG: メモリもしくはリソースを確保できません",
                               u"CHKIMG: Memory can't be secured"));
}

// One axis of the search area, from the two corners a script gave to screen coordinates
// inside the desktop: [low, high], both included.
struct Axis {
  int low = 0;
  int high = 0;
};

// first, last: the corners given. frameLow, frameSize: the mouse origin's frame on this
// axis, if one is set. desktopLow, desktopEnd: the virtual desktop (the end excluded).
Axis AreaAxis(int first, int last, std::optional<std::pair<int, int>> frame, int desktopLow,
              int desktopEnd) {
  Axis axis;
  if (frame) {
    const auto [frameLow, frameSize] = *frame;
    if (first == 0 && last == 0)
      last = (frameSize > 0 ? frameSize : desktopEnd - frameLow) - 1;
    axis = {frameLow + first, frameLow + last};
  } else {
    if (first == 0 && last == 0)
      last = desktopEnd - 1;
    axis = {first, last};
  }
  const int top = std::max(desktopLow, desktopEnd - 1);
  axis.low = std::clamp(axis.low, desktopLow, top);
  axis.high = std::clamp(axis.high, desktopLow, top);
  if (axis.low > axis.high)
    std::swap(axis.low, axis.high);
  return axis;
}

// The file a picture name stands for: its extension made ".BMP".
std::u16string BitmapName(std::u16string_view name) {
  std::u16string file(name.substr(0, name.size() - Extension(name).size()));
  return file + u".BMP";
}

void CheckImage(ScreenImages& images, BuiltinCall& call) {
  BuiltinContext& context = call.context;
  DesktopServices& services = images.Services();
  platform::Desktop& desktop = services.Desktop();
  const builtins::BuiltinArguments& args = call.args;
  call.result = ScriptValue::SmallInt(0);
  context.Wait(4);
  context.PumpMessages();
  context.SetImagePosition(kNotFound, kNotFound);
  const StopFormHidden hidden(images);

  const std::optional<ScreenRect> frame = services.OriginFrame();
  const ScreenRect screen = desktop.VirtualScreen();
  using Frame = std::optional<std::pair<int, int>>;
  const Axis across = AreaAxis(
      support::ClampToInt(args.Integer(3)), support::ClampToInt(args.Integer(5)),
      frame ? Frame({frame->left, frame->Width()}) : std::nullopt, screen.left, screen.right);
  const Axis down = AreaAxis(
      support::ClampToInt(args.Integer(4)), support::ClampToInt(args.Integer(6)),
      frame ? Frame({frame->top, frame->Height()}) : std::nullopt, screen.top, screen.bottom);
  const std::u16string file = BitmapName(args.Text(1));
  if (down.high - down.low + 1 > kMaxAreaRows)
    SearchFailed(context, kNoResources, file);
  std::optional<platform::ScreenPixels> captured =
      images.Screen().Capture({across.low, down.low, across.high + 1, down.high + 1});
  if (!captured)
    SearchFailed(context, kNoResources, file);
  const PixelBuffer area =
      PixelBuffer::Adopt(captured->width, captured->height, std::move(captured->bytes));

  const std::variant<const PixelBuffer*, PictureFailure> loaded = images.Picture(file);
  if (const PictureFailure* failure = std::get_if<PictureFailure>(&loaded))
    SearchFailed(context, *failure == PictureFailure::kMissing ? kFileMissing : kNoResources, file);
  const PixelBuffer& image = *std::get<const PixelBuffer*>(loaded);
  if (image.Height() > kMaxImageRows)
    SearchFailed(context, kNoResources, file);

  const int mode = support::ClampToInt(args.Integer(2));
  const std::optional<ImagePosition> found =
      SearchScreen(area.View(), image.View(), mode, desktop.ColorDepth());
  if (!found)
    return;
  const ScreenPoint origin = frame ? ScreenPoint{frame->left, frame->top} : ScreenPoint{};
  context.SetImagePosition(across.low + found->x - origin.x, down.low + found->y - origin.y);
  call.result = ScriptValue::SmallInt(1);
}

// ---------------------------------------------------------------------------------------
// PEEKCOLOR

// A failed read is tried again every 2 seconds, this many times, before the result is -1.
constexpr int kPeekRetries = 5;
constexpr int kPeekRetryMs = 2000;

void PeekColor(ScreenImages& images, BuiltinCall& call) {
  BuiltinContext& context = call.context;
  call.result = ScriptValue::Integer(-1);
  const OneAtATime::Turn turn(images.PeekGate(), context, 2);
  if (!turn.Taken())
    return;
  DesktopServices& services = images.Services();
  const ScreenPoint point = services.ToScreenPoint(support::ClampToInt(call.args.Integer(1)),
                                                   support::ClampToInt(call.args.Integer(2)));
  const ScreenRect screen = services.Desktop().VirtualScreen();
  if (point.x < screen.left || point.y < screen.top || point.x >= screen.right ||
      point.y >= screen.bottom) {
    return;
  }
  for (int retry = 0;; ++retry) {
    if (const std::optional<std::uint32_t> color = images.Screen().PixelColor(point)) {
      call.result = ScriptValue::Integer(static_cast<std::int32_t>(*color));
      return;
    }
    if (retry == kPeekRetries || context.Stopping())
      return;
    support::Wait(context, kPeekRetryMs);
  }
}

// ---------------------------------------------------------------------------------------
// SAVEIMG

// A failed write is tried this many times more.
constexpr int kSaveRetries = 21;
constexpr int kSaveRetryMs = 100;

// SAVEIMG's formats: 1 to 100 are JPEG qualities, these negative numbers BMP depths, and
// anything else a 24-bit BMP.
struct SaveFormat {
  bool jpeg = false;
  int value = 24;  // the quality, or the bits per pixel
};

SaveFormat FormatOf(std::int64_t format) {
  if (format >= 1 && format <= 100)
    return {true, static_cast<int>(format)};
  switch (format) {
    case -32:
    case -24:
    case -16:
    case -8:
    case -4:
    case -1:
      return {false, static_cast<int>(-format)};
    default:
      return {false, 24};
  }
}

// The name written: without a trailing ".", and with ".bmp" or ".jpg" appended unless it
// has the format's extension already.
std::u16string SaveName(std::u16string_view name, bool jpeg) {
  std::u16string file(name);
  if (!file.empty() && file.back() == u'.')
    file.pop_back();
  const std::u16string extension = values::ToUpperText(Extension(file));
  if (jpeg) {
    if (extension != u".JPG" && extension != u".JPE" && extension != u".JPEG")
      file += u".jpg";
  } else if (extension != u".BMP") {
    file += u".bmp";
  }
  return file;
}

[[noreturn]] void SaveFailed(std::u16string_view file) {
  throw BuiltinError(
      Bilingual(u"SAVEIMG：ファイル保存できませんでした ", u"SAVEIMG: File couldn't be saved. ") +
      std::u16string(file));
}

void SaveImage(ScreenImages& images, BuiltinCall& call) {
  BuiltinContext& context = call.context;
  DesktopServices& services = images.Services();
  platform::Desktop& desktop = services.Desktop();
  const builtins::BuiltinArguments& args = call.args;
  const std::int64_t id = args.Integer(2);
  int x = support::ClampToInt(args.Integer(3));
  int y = support::ClampToInt(args.Integer(4));
  int width = support::ClampToInt(args.Integer(5));
  int height = support::ClampToInt(args.Integer(6));
  ScreenRect frame = desktop.VirtualScreen();
  if (id > 0) {
    const WindowHandle window = services.Ids().WindowOfId(id);
    if (window == 0 || !desktop.IsWindow(window))
      return;
    context.PumpMessages();
    services.ForceForeground(window, &context);
    frame = args.Integer(7) != 0 ? desktop.ClientRect(window) : desktop.WindowRect(window);
    x += frame.left;
    y += frame.top;
  }
  if (width == 0)
    width = frame.right - x;
  if (height == 0)
    height = frame.bottom - y;

  const SaveFormat format = FormatOf(args.Integer(8));
  const std::u16string file = SaveName(args.Text(1), format.jpeg);
  std::optional<platform::ScreenPixels> captured;
  if (width > 0 && height > 0) {
    const StopFormHidden hidden(images);
    context.PumpMessages();
    captured = images.Screen().Capture({x, y, x + width, y + height});
  }
  // Nothing to save: an empty area, or a screen that could not be read.
  if (!captured)
    SaveFailed(file);
  const PixelBuffer picture =
      PixelBuffer::Adopt(captured->width, captured->height, std::move(captured->bytes));
  std::optional<std::string> bytes =
      format.jpeg ? WriteJpeg(picture.View(), format.value)
                  : std::optional<std::string>(WriteBitmap(picture.View(), format.value));
  if (!bytes)
    SaveFailed(file);
  for (int retry = 0;; ++retry) {
    if (images.Files().WriteAll(file, *bytes))
      return;
    if (retry == kSaveRetries || context.Stopping())
      SaveFailed(file);
    context.PumpMessages();
    context.Wait(kSaveRetryMs);
  }
}

}  // namespace

void RegisterImageBuiltins(builtins::BuiltinRegistry& registry, ScreenImages& images) {
  struct Binding {
    std::u16string_view name;
    void (*routine)(ScreenImages&, BuiltinCall&);
  };
  for (const Binding& binding : {Binding{u"CHKIMG", CheckImage}, Binding{u"PEEKCOLOR", PeekColor},
                                 Binding{u"SAVEIMG", SaveImage}}) {
    // Without a desktop and a screen each of them fails with the platform's message.
    registry.RegisterBuiltin(binding.name, [&images, binding](BuiltinCall& call) {
      if (!images.Services().Desktop().Available() || !images.Screen().Available())
        throw BuiltinError(support::NotAvailableMessage(binding.name));
      binding.routine(images, call);
    });
  }
}

}  // namespace vesk::desktop
