// The balloon's look: colours, see-through and the outline with its tail.
#include "ui/balloon_layout.h"

#include <algorithm>

namespace vesk::ui {
namespace {

using platform::BalloonLook;
using platform::BalloonPoint;
using platform::BalloonSeeThrough;

// Transparency values with a meaning of their own; others are an opacity of 255 - value.
constexpr std::int64_t kKeyedWithOutline = -1;
constexpr std::int64_t kKeyedWithoutOutline = -2;
// Opacity past which the balloon would vanish: it stays faintly visible.
constexpr std::int64_t kMostTransparent = 247;
constexpr int kFaintestOpacity = 8;

std::uint32_t Colour(std::int64_t value) {
  return static_cast<std::uint32_t>(value) & 0xFFFFFFu;
}

BalloonTail TailOf(std::int64_t direction) {
  return direction >= 1 && direction <= 4 ? static_cast<BalloonTail>(direction)
                                          : BalloonTail::kNone;
}

void SetColours(const BalloonRequest& request, BalloonLook& look) {
  look.textColour = Colour(request.textColour);
  const std::uint32_t given = request.background > 0 ? Colour(request.background) : kBalloonYellow;
  if (request.transparency == kKeyedWithOutline || request.transparency == kKeyedWithoutOutline) {
    // The fill is the colour left out: yellow, or black for yellow text.
    look.seeThrough = BalloonSeeThrough::kColourKey;
    look.fillColour = look.textColour == kBalloonYellow ? kBalloonBlack : kBalloonYellow;
    look.outline = request.transparency == kKeyedWithOutline;
    // The outline takes the background colour given; it must not be the colour left out.
    if (request.background > 0 && given != look.fillColour) {
      look.outlineColour = given;
    } else {
      look.outlineColour = look.fillColour == kBalloonBlack ? look.textColour : kBalloonBlack;
    }
    return;
  }
  look.fillColour = given;
  look.outline = true;
  look.outlineColour = request.transparency < 0 ? given : kBalloonBlack;
  if (request.transparency != 0) {
    look.seeThrough = BalloonSeeThrough::kAlpha;
    look.opacity =
        request.transparency > kMostTransparent
            ? kFaintestOpacity
            : static_cast<int>(std::clamp<std::int64_t>(255 - request.transparency, 0, 255));
  }
}

// The outline, clockwise from the body's top left; the tail's base starts a third of the
// window's height along its edge (kept on the body).
void SetShape(BalloonTail tail, BalloonPoint textSize, BalloonLook& look) {
  const int bodyWidth = std::max(textSize.x, 0) + 2 * kBalloonMargin;
  const int bodyHeight = std::max(textSize.y, 0) + 2 * kBalloonMargin;
  const bool vertical = tail == BalloonTail::kUp || tail == BalloonTail::kDown;
  const bool sideways = tail == BalloonTail::kLeft || tail == BalloonTail::kRight;
  look.width = bodyWidth + (sideways ? kBalloonTail : 0);
  look.height = bodyHeight + (vertical ? kBalloonTail : 0);
  const int edge = vertical ? bodyWidth : bodyHeight;
  const int at = std::clamp(look.height / 3, 0, std::max(edge - kBalloonTail, 0));
  const int t = kBalloonTail;
  const int w = look.width;
  const int h = look.height;
  switch (tail) {
    case BalloonTail::kUp:
      look.outlinePoints = {{0, t}, {at, t}, {at, 0}, {at + t, t}, {w, t}, {w, h}, {0, h}};
      look.textAt = {kBalloonMargin, t + kBalloonMargin};
      break;
    case BalloonTail::kDown:
      look.outlinePoints = {{0, 0},  {w, 0},           {w, bodyHeight}, {at + t, bodyHeight},
                            {at, h}, {at, bodyHeight}, {0, bodyHeight}};
      look.textAt = {kBalloonMargin, kBalloonMargin};
      break;
    case BalloonTail::kLeft:
      look.outlinePoints = {{t, 0}, {w, 0}, {w, h}, {t, h}, {t, at + t}, {0, at}, {t, at}};
      look.textAt = {t + kBalloonMargin, kBalloonMargin};
      break;
    case BalloonTail::kRight:
      look.outlinePoints = {{0, 0},  {bodyWidth, 0},      {bodyWidth, at},
                            {w, at}, {bodyWidth, at + t}, {bodyWidth, h},
                            {0, h}};
      look.textAt = {kBalloonMargin, kBalloonMargin};
      break;
    case BalloonTail::kNone:
      look.outlinePoints = {{0, 0}, {w, 0}, {w, h}, {0, h}};
      look.textAt = {kBalloonMargin, kBalloonMargin};
      break;
  }
}

}  // namespace

platform::FontChoice BalloonFont(const BalloonRequest& request,
                                 const platform::FontChoice& defaultFont) {
  platform::FontChoice font = defaultFont;
  if (!request.fontName.empty()) {
    font.name = request.fontName;
  }
  if (request.fontSize > 0) {
    font.size = static_cast<int>(std::min<std::int64_t>(request.fontSize, 1000));
  }
  font.size = std::max(font.size, kSmallestBalloonFont);
  return font;
}

platform::BalloonLook BalloonLookOf(const BalloonRequest& request, const platform::FontChoice& font,
                                    platform::BalloonPoint textSize) {
  BalloonLook look;
  look.text = request.text;
  look.font = font;
  SetColours(request, look);
  SetShape(TailOf(request.direction), textSize, look);
  return look;
}

}  // namespace vesk::ui
