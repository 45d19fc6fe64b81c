// The ANSI code page through the Windows conversion functions.
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_codec.h"

namespace vesk::platform {

class Win32AnsiCodec final : public AnsiCodec {
 public:
  // Any code page the system has; the program passes GetACP().
  explicit Win32AnsiCodec(int codePage);

  int CodePage() const override { return codePage_; }
  std::u16string Decode(std::string_view bytes) const override;
  std::string Encode(std::u16string_view text, bool* lossless = nullptr) const override;
  bool IsLeadByte(unsigned char byte) const override;

 private:
  // Bytes of the character that starts with this byte, as far as the code page tells.
  std::size_t CharacterLength(unsigned char byte) const;
  // False for UTF-8 and the code pages that take no flags, replacement character or
  // "replacement used" flag in the conversion calls.
  bool HasConversionOptions() const;

  int codePage_;
};

}  // namespace vesk::platform
