// The ANSI code page of the process: byte strings of the script language and the byte
// lengths of texts go through it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ansi_codec.h"

namespace vesk::values {

// Installs the codec for the whole process; it must outlive its use. nullptr goes back to
// the built-in code page 1252 codec that is in use until a codec is set.
void SetAnsiCodec(const platform::AnsiCodec* codec);

const platform::AnsiCodec& AnsiCodecInUse();

// Length of the text in bytes of its ANSI form (one byte per ASCII character).
std::size_t AnsiByteLength(std::u16string_view text);

// Sets a codec for the lifetime of the object and puts the previous one back.
class ScopedAnsiCodec {
 public:
  explicit ScopedAnsiCodec(const platform::AnsiCodec& codec) : previous_(&AnsiCodecInUse()) {
    SetAnsiCodec(&codec);
  }
  ~ScopedAnsiCodec() { SetAnsiCodec(previous_); }
  ScopedAnsiCodec(const ScopedAnsiCodec&) = delete;
  ScopedAnsiCodec& operator=(const ScopedAnsiCodec&) = delete;

 private:
  const platform::AnsiCodec* previous_;
};

}  // namespace vesk::values
