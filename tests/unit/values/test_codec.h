// The ANSI codec of the build for tests: iconv natively, the Win32 one under Wine.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/ansi_codec.h"
#ifdef _WIN32
#include "platform/win32/win32_ansi_codec.h"
#else
#include "platform/headless/iconv_ansi_codec.h"
#endif

namespace vesk::testing {

// One codec per code page, kept for the whole test run.
inline const platform::AnsiCodec& TestCodec(int codePage) {
#ifdef _WIN32
  using Codec = platform::Win32AnsiCodec;
#else
  using Codec = platform::IconvAnsiCodec;
#endif
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<Codec>> codecs;
  const std::lock_guard lock(mutex);
  auto& codec = codecs[codePage];
  if (!codec)
    codec = std::make_unique<Codec>(codePage);
  return *codec;
}

}  // namespace vesk::testing
