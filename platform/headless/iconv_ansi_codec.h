// The ANSI code page through glibc iconv, for builds without Windows.
#pragma once

#include <iconv.h>

#include <mutex>
#include <string>
#include <string_view>

#include "platform/ansi_codec.h"

namespace vesk::platform {

class IconvAnsiCodec final : public AnsiCodec {
 public:
  // 932 is Shift-JIS as Windows has it, 1252 Western; other numbers go to iconv as
  // "CP<n>". Throws std::runtime_error when iconv does not know the code page.
  explicit IconvAnsiCodec(int codePage);
  ~IconvAnsiCodec() override;
  IconvAnsiCodec(const IconvAnsiCodec&) = delete;
  IconvAnsiCodec& operator=(const IconvAnsiCodec&) = delete;

  int CodePage() const override { return codePage_; }
  std::u16string Decode(std::string_view bytes) const override;
  std::string Encode(std::u16string_view text, bool* lossless = nullptr) const override;
  bool IsLeadByte(unsigned char byte) const override;

 private:
  int codePage_;
  // The descriptors keep conversion state, so one call at a time uses them.
  mutable std::mutex mutex_;
  iconv_t decoder_;
  iconv_t encoder_;
};

}  // namespace vesk::platform
