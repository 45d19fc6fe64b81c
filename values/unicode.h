// UTF-8 / UTF-16 conversion and the case mapping of script text.
#pragma once

#include <string>
#include <string_view>

namespace vesk::values {

// Malformed UTF-8 becomes U+FFFD, one per byte that cannot start or continue a sequence.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF), that is, when decoding and encoding again gives the same bytes.
bool IsStrictUtf8(std::string_view bytes);

// Shorthand for Utf8ToUtf16, handy for literals in source code.
inline std::u16string U(std::string_view utf8) {
  return Utf8ToUtf16(utf8);
}

// Simple (one-to-one) Unicode case mapping of the Basic Multilingual Plane. Characters
// outside it, surrogates included, are left as they are, so the length never changes.
char16_t ToUpperChar(char16_t c);
char16_t ToLowerChar(char16_t c);
std::u16string ToUpperText(std::u16string_view text);
std::u16string ToLowerText(std::u16string_view text);
void ToUpperInPlace(std::u16string& text);

// Equality of two texts under ToUpperChar.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace vesk::values
