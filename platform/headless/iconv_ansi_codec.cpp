#include "platform/headless/iconv_ansi_codec.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vesk::platform {
namespace {

static_assert(std::endian::native == std::endian::little, "char16_t is fed to iconv as UTF-16LE");

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

std::string IconvName(int codePage) {
  return "CP" + std::to_string(codePage);
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

bool IsAscii(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

// Doubles the output buffer of an iconv call and moves its pointers along.
template <class String>
void GrowOutput(String& out, char*& begin, char*& ptr, std::size_t& left) {
  const auto used = static_cast<std::size_t>(ptr - begin);
  out.resize(out.size() * 2 + 4);
  begin = reinterpret_cast<char*>(out.data());
  ptr = begin + used;
  left = out.size() * sizeof(out[0]) - used;
}

}  // namespace

IconvAnsiCodec::IconvAnsiCodec(int codePage)
    : codePage_(codePage),
      decoder_(iconv_open("UTF-16LE", IconvName(codePage).c_str())),
      encoder_(iconv_open(IconvName(codePage).c_str(), "UTF-16LE")) {
  if (decoder_ == kInvalid || encoder_ == kInvalid) {
    if (decoder_ != kInvalid)
      iconv_close(decoder_);
    if (encoder_ != kInvalid)
      iconv_close(encoder_);
    throw std::runtime_error("no iconv conversion for code page " + std::to_string(codePage));
  }
}

IconvAnsiCodec::~IconvAnsiCodec() {
  iconv_close(decoder_);
  iconv_close(encoder_);
}

std::u16string IconvAnsiCodec::Decode(std::string_view bytes) const {
  // Both code pages agree with ASCII.
  if (IsAscii(bytes))
    return std::u16string(bytes.begin(), bytes.end());
  // Every byte gives at most one UTF-16 unit; more room for the replacement U+FFFD.
  std::u16string out(bytes.size() + 1, u'\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outBegin = reinterpret_cast<char*>(out.data());
  char* outPtr = outBegin;
  std::size_t outLeft = out.size() * sizeof(char16_t);

  const std::lock_guard lock(mutex_);
  iconv(decoder_, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    if (iconv(decoder_, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
      break;
    if (errno == E2BIG) {
      GrowOutput(out, outBegin, outPtr, outLeft);
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL)
      break;
    // One U+FFFD for the byte that does not decode, then on with the next.
    const char16_t replacement = 0xFFFD;
    if (outLeft < sizeof replacement)
      GrowOutput(out, outBegin, outPtr, outLeft);
    std::memcpy(outPtr, &replacement, sizeof replacement);
    outPtr += sizeof replacement;
    outLeft -= sizeof replacement;
    ++in;
    --inLeft;
    iconv(decoder_, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<std::size_t>(outPtr - outBegin) / sizeof(char16_t));
  return out;
}

std::string IconvAnsiCodec::Encode(std::u16string_view text, bool* lossless) const {
  if (lossless != nullptr)
    *lossless = true;
  if (IsAscii(text))
    return std::string(text.begin(), text.end());
  // A UTF-16 unit gives at most two bytes in either code page.
  std::string out(text.size() * 2, '\0');
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  std::size_t inLeft = text.size() * sizeof(char16_t);
  char* outBegin = out.data();
  char* outPtr = outBegin;
  std::size_t outLeft = out.size();

  const std::lock_guard lock(mutex_);
  iconv(encoder_, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    if (iconv(encoder_, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
      break;
    if (errno == E2BIG) {
      GrowOutput(out, outBegin, outPtr, outLeft);
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL)
      break;
    if (lossless != nullptr)
      *lossless = false;
    // One "?" for the character the code page lacks; a surrogate pair is one character.
    char16_t unit;
    std::memcpy(&unit, in, sizeof unit);
    std::size_t skip = sizeof(char16_t);
    if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 2 * sizeof(char16_t)) {
      char16_t next;
      std::memcpy(&next, in + sizeof(char16_t), sizeof next);
      if (next >= 0xDC00 && next <= 0xDFFF)
        skip *= 2;
    }
    if (outLeft == 0)
      GrowOutput(out, outBegin, outPtr, outLeft);
    *outPtr++ = '?';
    --outLeft;
    in += skip;
    inLeft -= skip;
    iconv(encoder_, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<std::size_t>(outPtr - outBegin));
  return out;
}

bool IconvAnsiCodec::IsLeadByte(unsigned char byte) const {
  if (codePage_ == 932)
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return false;
}

}  // namespace vesk::platform
