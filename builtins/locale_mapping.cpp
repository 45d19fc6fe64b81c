#include "builtins/locale_mapping.h"

#include <array>

#include "values/unicode.h"

namespace vesk::builtins {
namespace {

constexpr char16_t kHalfFirst = 0xFF61;  // the half-width ideographic full stop
constexpr char16_t kHalfLast = 0xFF9F;   // the half-width semi-voiced sound mark
constexpr char16_t kHalfVoiced = 0xFF9E;
constexpr char16_t kHalfSemiVoiced = 0xFF9F;

// The full-width form of each half-width katakana character and mark, U+FF61 to U+FF9F.
constexpr std::array<char16_t, kHalfLast - kHalfFirst + 1> kFullOfHalf = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

constexpr char16_t kKatakanaU = 0x30A6;
constexpr char16_t kKatakanaVu = 0x30F4;

// Katakana of the K, S, T and H rows, whose voiced form is the next code point.
bool TakesVoicedMark(char16_t c) {
  if (c >= 0x30AB && c <= 0x30C2)  // KA to DI: the plain letters are the odd ones
    return (c - 0x30AB) % 2 == 0;
  if (c >= 0x30C4 && c <= 0x30C9)  // TSU to DO
    return (c - 0x30C4) % 2 == 0;
  if (c >= 0x30CF && c <= 0x30DD)  // HA to PO: groups of three
    return (c - 0x30CF) % 3 == 0;
  return false;
}

bool TakesSemiVoicedMark(char16_t c) {
  return c >= 0x30CF && c <= 0x30DD && (c - 0x30CF) % 3 == 0;
}

// The half-width form of a full-width katakana letter or mark, or 0.
char16_t HalfOfFull(char16_t c) {
  for (std::size_t i = 0; i < kFullOfHalf.size(); ++i) {
    if (kFullOfHalf[i] == c)
      return static_cast<char16_t>(kHalfFirst + i);
  }
  return 0;
}

char16_t FullOfAscii(char16_t c) {
  switch (c) {
    case u' ':
      return 0x3000;
    case u'\'':
      return 0x2019;  // the apostrophe of the Japanese code page
    case u'"':
      return 0x201D;
    case u'\\':
      return 0xFFE5;  // the yen sign that the backslash shows as
    default:
      return static_cast<char16_t>(c - 0x21 + 0xFF01);
  }
}

std::u16string ToFullWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && c <= 0x7E) {
      out.push_back(FullOfAscii(c));
    } else if (c >= kHalfFirst && c <= kHalfLast) {
      char16_t full = kFullOfHalf[c - kHalfFirst];
      const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
      if (next == kHalfVoiced && full == kKatakanaU) {
        full = kKatakanaVu;
        ++i;
      } else if (next == kHalfVoiced && TakesVoicedMark(full)) {
        full = static_cast<char16_t>(full + 1);
        ++i;
      } else if (next == kHalfSemiVoiced && TakesSemiVoicedMark(full)) {
        full = static_cast<char16_t>(full + 2);
        ++i;
      }
      out.push_back(full);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string ToHalfWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c >= 0xFF01 && c <= 0xFF5E) {
      out.push_back(static_cast<char16_t>(c - 0xFF01 + 0x21));
    } else if (c == 0x3000) {
      out.push_back(u' ');
    } else if (c == 0x2018 || c == 0x2019) {
      out.push_back(u'\'');
    } else if (c == 0x201C || c == 0x201D) {
      out.push_back(u'"');
    } else if (c == 0xFFE5) {
      out.push_back(u'\\');
    } else if (const char16_t half = HalfOfFull(c); half != 0) {
      out.push_back(half);
    } else if (c == kKatakanaVu) {
      out += {HalfOfFull(kKatakanaU), kHalfVoiced};
    } else if (TakesVoicedMark(static_cast<char16_t>(c - 1)) && HalfOfFull(c - 1) != 0) {
      out += {HalfOfFull(c - 1), kHalfVoiced};
    } else if (TakesSemiVoicedMark(static_cast<char16_t>(c - 2)) && HalfOfFull(c - 2) != 0) {
      out += {HalfOfFull(c - 2), kHalfSemiVoiced};
    } else {
      out.push_back(c);
    }
  }
  return out;
}

constexpr char16_t kHiraganaFirst = 0x3041;
constexpr char16_t kHiraganaLast = 0x3096;
constexpr char16_t kKanaDistance = 0x60;  // katakana minus hiragana
constexpr char16_t kHiraganaIterationMarks[] = {0x309D, 0x309E};

std::u16string ToKatakana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if ((c >= kHiraganaFirst && c <= kHiraganaLast) || c == kHiraganaIterationMarks[0] ||
        c == kHiraganaIterationMarks[1]) {
      c = static_cast<char16_t>(c + kKanaDistance);
    }
  }
  return out;
}

std::u16string ToHiragana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    const auto hiragana = static_cast<char16_t>(c - kKanaDistance);
    if (c >= kKanaDistance &&
        ((hiragana >= kHiraganaFirst && hiragana <= kHiraganaLast) ||
         hiragana == kHiraganaIterationMarks[0] || hiragana == kHiraganaIterationMarks[1])) {
      c = hiragana;
    }
  }
  return out;
}

bool Both(std::uint32_t flags, std::uint32_t a, std::uint32_t b) {
  return (flags & a) != 0 && (flags & b) != 0;
}

}  // namespace

std::optional<std::u16string> MapJapaneseText(std::u16string_view text, std::uint32_t flags) {
  if (Both(flags, kMapLowerCase, kMapUpperCase) || Both(flags, kMapHiragana, kMapKatakana) ||
      Both(flags, kMapHalfWidth, kMapFullWidth)) {
    return std::nullopt;
  }
  std::u16string out(text);
  if ((flags & kMapFullWidth) != 0)
    out = ToFullWidth(out);
  if ((flags & kMapHiragana) != 0)
    out = ToHiragana(out);
  if ((flags & kMapKatakana) != 0)
    out = ToKatakana(out);
  if ((flags & kMapHalfWidth) != 0)
    out = ToHalfWidth(out);
  if ((flags & kMapUpperCase) != 0)
    out = values::ToUpperText(out);
  if ((flags & kMapLowerCase) != 0)
    out = values::ToLowerText(out);
  return out;
}

}  // namespace vesk::builtins
