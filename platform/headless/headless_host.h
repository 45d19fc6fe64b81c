// The platform of the native build: no window system. Files are POSIX files reached with
// Windows-style paths, the log window is invisible, and message boxes write to standard error.
#pragma once

#include <memory>

#include "platform/ansi_codec.h"
#include "platform/host.h"

namespace vesk::platform {

// The language comes from LC_ALL, LC_MESSAGES or LANG ("ja..." is Japanese).
int LanguageIdFromEnvironment();

class HeadlessPlatform {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform();
  Host host();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vesk::platform
