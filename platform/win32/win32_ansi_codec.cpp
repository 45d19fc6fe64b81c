#include "platform/win32/win32_ansi_codec.h"

#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';

// Strict conversion of a whole run of bytes; false when any byte does not decode.
bool DecodeStrictly(UINT codePage, DWORD flags, std::string_view bytes, std::u16string& out) {
  int length = static_cast<int>(bytes.size());
  int size = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (size <= 0) {
    return false;
  }
  std::u16string text(static_cast<std::size_t>(size), u'\0');
  if (MultiByteToWideChar(codePage, flags, bytes.data(), length,
                          reinterpret_cast<wchar_t*>(text.data()), size) != size) {
    return false;
  }
  out.append(text);
  return true;
}

}  // namespace

Win32AnsiCodec::Win32AnsiCodec(int codePage) : codePage_(codePage) {}

bool Win32AnsiCodec::HasConversionOptions() const {
  switch (codePage_) {
    case 42:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 54936:
    case CP_UTF7:
    case CP_UTF8:
      return false;
    default:
      return !(codePage_ >= 57002 && codePage_ <= 57011);
  }
}

bool Win32AnsiCodec::IsLeadByte(unsigned char byte) const {
  return IsDBCSLeadByteEx(static_cast<UINT>(codePage_), byte) != FALSE;
}

std::size_t Win32AnsiCodec::CharacterLength(unsigned char byte) const {
  if (codePage_ == CP_UTF8) {
    if (byte >= 0xF0) {
      return 4;
    }
    if (byte >= 0xE0) {
      return 3;
    }
    return byte >= 0xC0 ? 2 : 1;
  }
  return IsLeadByte(byte) ? 2 : 1;
}

std::u16string Win32AnsiCodec::Decode(std::string_view bytes) const {
  std::u16string text;
  if (bytes.empty()) {
    return text;
  }
  UINT codePage = static_cast<UINT>(codePage_);
  DWORD flags = (HasConversionOptions() || codePage_ == CP_UTF8 || codePage_ == 54936)
                    ? MB_ERR_INVALID_CHARS
                    : 0;
  if (DecodeStrictly(codePage, flags, bytes, text)) {
    return text;
  }
  // Some byte does not decode: go character by character, so that each bad byte becomes
  // one replacement character and the good characters around it survive.
  text.clear();
  std::size_t position = 0;
  while (position < bytes.size()) {
    std::size_t length = CharacterLength(static_cast<unsigned char>(bytes[position]));
    if (position + length > bytes.size()) {
      length = bytes.size() - position;
    }
    if (DecodeStrictly(codePage, flags, bytes.substr(position, length), text)) {
      position += length;
    } else {
      text.push_back(kReplacementCharacter);
      ++position;
    }
  }
  return text;
}

std::string Win32AnsiCodec::Encode(std::u16string_view text, bool* lossless) const {
  if (lossless != nullptr) {
    *lossless = true;
  }
  std::string bytes;
  if (text.empty()) {
    return bytes;
  }
  UINT codePage = static_cast<UINT>(codePage_);
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  int length = static_cast<int>(text.size());
  if (HasConversionOptions()) {
    // No best-fit mapping: a character without its own code becomes "?", and the
    // "replacement used" flag tells the caller.
    static const char kQuestionMark[] = "?";
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                   kQuestionMark, &usedDefault);
    if (size <= 0) {
      if (lossless != nullptr) {
        *lossless = false;
      }
      return bytes;
    }
    bytes.resize(static_cast<std::size_t>(size));
    usedDefault = FALSE;
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size,
                        kQuestionMark, &usedDefault);
    if (lossless != nullptr) {
      *lossless = usedDefault == FALSE;
    }
    return bytes;
  }
  // These code pages take no replacement options: a round trip tells whether every
  // character survived.
  int size = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(codePage, 0, wide, length, bytes.data(), size, nullptr, nullptr);
  }
  if (lossless != nullptr) {
    *lossless = size > 0 && Decode(bytes) == text;
  }
  return bytes;
}

}  // namespace vesk::platform
