// The system's ANSI code page (932 Shift-JIS or 1252 Western here): byte strings of the
// script language and ANSI text files are converted through it.
#pragma once

#include <string>
#include <string_view>

namespace vesk::platform {

class AnsiCodec {
 public:
  virtual ~AnsiCodec() = default;
  virtual int CodePage() const = 0;
  // Bytes that do not decode become U+FFFD, one per bad byte.
  virtual std::u16string Decode(std::string_view bytes) const = 0;
  // Characters the code page cannot hold become "?"; *lossless tells whether any did.
  virtual std::string Encode(std::u16string_view text, bool* lossless = nullptr) const = 0;
  // True for the first byte of a double-byte character.
  virtual bool IsLeadByte(unsigned char byte) const = 0;
};

}  // namespace vesk::platform
