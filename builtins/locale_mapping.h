// The locale mapping of STRCONV for Japanese text, the same on every platform: upper and
// lower case, hiragana and katakana, half and full width.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::builtins {

// The flags, with the values of the SC_ constants.
inline constexpr std::uint32_t kMapLowerCase = 0x100;
inline constexpr std::uint32_t kMapUpperCase = 0x200;
inline constexpr std::uint32_t kMapHiragana = 0x100000;
inline constexpr std::uint32_t kMapKatakana = 0x200000;
inline constexpr std::uint32_t kMapHalfWidth = 0x400000;
inline constexpr std::uint32_t kMapFullWidth = 0x800000;

// The text mapped as the flags ask: full width first (half-width katakana with a sound
// mark become one character), then hiragana or katakana, then half width (a voiced
// katakana becomes the letter and its mark), then case. Other bits are ignored. nullopt
// when the flags ask for both sides of a pair.
std::optional<std::u16string> MapJapaneseText(std::u16string_view text, std::uint32_t flags);

}  // namespace vesk::builtins
