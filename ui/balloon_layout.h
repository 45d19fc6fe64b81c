// The balloon's look from FUKIDASI's arguments: defaults, colours and see-through, and the
// shape (the text's size plus a margin, and a pointer tail on one edge).
#pragma once

#include <cstdint>
#include <string>

#include "platform/balloon.h"
#include "platform/host.h"

namespace vesk::ui {

// 0x00BBGGRR, as scripts give colours.
inline constexpr std::uint32_t kBalloonYellow = 0x00FFFF;
inline constexpr std::uint32_t kBalloonBlack = 0x000000;
// The margin around the text on every side, the tail's length and the width of its base.
inline constexpr int kBalloonMargin = 10;
inline constexpr int kBalloonTail = 10;
inline constexpr int kSmallestBalloonFont = 6;

// Where the tail points (FUKIDASI's direction); any other number draws none.
enum class BalloonTail { kNone = 0, kUp = 1, kDown = 2, kLeft = 3, kRight = 4 };

// FUKIDASI's arguments as the script gave them (0 and empty when left out).
struct BalloonRequest {
  std::u16string text{};
  int x = 0;
  int y = 0;
  std::int64_t direction = 0;
  std::int64_t fontSize = 0;
  std::u16string fontName{};
  std::int64_t textColour = 0;
  std::int64_t background = 0;
  std::int64_t transparency = 0;
  bool operator==(const BalloonRequest&) const = default;
};

// The font named, or the default; the size given, or the default's, and never below 6.
platform::FontChoice BalloonFont(const BalloonRequest& request,
                                 const platform::FontChoice& defaultFont);

// The whole look, for a text of this size in the balloon's font.
platform::BalloonLook BalloonLookOf(const BalloonRequest& request, const platform::FontChoice& font,
                                    platform::BalloonPoint textSize);

}  // namespace vesk::ui
