// The balloon: a borderless speech bubble on top of everything that shows a text anywhere on
// the screen, without a taskbar button, never taking the keyboard focus or the foreground.
// The shape (size, outline, where the text goes) is worked out above this interface; a
// backend only makes, paints, moves and hides the windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace vesk::platform {

struct BalloonPoint {
  int x = 0;
  int y = 0;
  bool operator==(const BalloonPoint&) const = default;
};

// How the balloon lets the desktop show through.
enum class BalloonSeeThrough {
  kNone,       // opaque
  kColourKey,  // the fill colour is left out: only the text and the outline show
  kAlpha,      // the whole balloon at an opacity
};

// Everything a balloon shows. Colours are 0x00BBGGRR.
struct BalloonLook {
  std::u16string text;
  FontChoice font;
  std::uint32_t textColour = 0;
  std::uint32_t fillColour = 0;
  // The outline's colour; none draws no outline.
  bool outline = true;
  std::uint32_t outlineColour = 0;
  BalloonSeeThrough seeThrough = BalloonSeeThrough::kNone;
  int opacity = 255;  // for kAlpha, 0 to 255
  // The window's size, the closed outline (window coordinates) that is also its region,
  // and the top left of the text.
  int width = 0;
  int height = 0;
  std::vector<BalloonPoint> outlinePoints;
  BalloonPoint textAt;
  bool operator==(const BalloonLook&) const = default;
};

// A balloon window's handle as scripts' window functions see it (0: none).
using BalloonHandle = std::uintptr_t;

class Balloons {
 public:
  virtual ~Balloons() = default;
  // False on a platform without a window system; nothing below is called then.
  virtual bool Available() const = 0;
  // The size of the text in the font, in pixels (lines broken at line breaks).
  virtual BalloonPoint MeasureText(std::u16string_view text, const FontChoice& font) = 0;
  // A new hidden balloon window; 0 when none could be made.
  virtual BalloonHandle Create() = 0;
  // Gives the balloon its look (when it changed) and shows it at the screen point, above
  // every other top-most window, without activating it.
  virtual void Show(BalloonHandle balloon, const BalloonLook& look, BalloonPoint at) = 0;
  virtual void Hide(BalloonHandle balloon) = 0;
  virtual void Destroy(BalloonHandle balloon) = 0;
};

// The balloons of this build's platform.
std::unique_ptr<Balloons> CreatePlatformBalloons();

}  // namespace vesk::platform
