#include "values/ansi.h"

#include <atomic>

namespace vesk::values {
namespace {

// Code page 1252 without the help of the system: single bytes only; the five bytes that
// the code page leaves undefined decode to U+FFFD.
class Builtin1252Codec final : public platform::AnsiCodec {
 public:
  int CodePage() const override { return 1252; }

  std::u16string Decode(std::string_view bytes) const override {
    std::u16string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      out.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
  }

  std::string Encode(std::u16string_view text, bool* lossless) const override {
    std::string out;
    out.reserve(text.size());
    bool all = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      int byte = -1;
      if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = c;
      } else {
        for (int k = 0; k < 32; ++k) {
          if (kHigh[k] == c && c != 0xFFFD)
            byte = 0x80 + k;
        }
      }
      if (byte < 0) {
        all = false;
        byte = '?';
        // A surrogate pair is one character and so one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
          ++i;
        }
      }
      out.push_back(static_cast<char>(byte));
    }
    if (lossless != nullptr)
      *lossless = all;
    return out;
  }

  bool IsLeadByte(unsigned char) const override { return false; }

 private:
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
};

const Builtin1252Codec kBuiltinCodec;
std::atomic<const platform::AnsiCodec*> g_codec{&kBuiltinCodec};

}  // namespace

void SetAnsiCodec(const platform::AnsiCodec* codec) {
  g_codec.store(codec != nullptr ? codec : &kBuiltinCodec, std::memory_order_release);
}

const platform::AnsiCodec& AnsiCodecInUse() {
  return *g_codec.load(std::memory_order_acquire);
}

std::size_t AnsiByteLength(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c >= 0x80)
      return AnsiCodecInUse().Encode(text).size();
  }
  return text.size();
}

}  // namespace vesk::values
