// Conversions between the program's UTF-16 texts and the wide strings of the Windows API
// (wchar_t is 16 bits on Windows, so the code units are the same).
#pragma once

#include <string>
#include <string_view>

namespace vesk::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16");

// A null-terminated copy for API calls.
inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

// Lone surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view text);
// Malformed sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);

}  // namespace vesk::platform::win32
