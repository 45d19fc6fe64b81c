// Paths that the test runner hands to Wine tests in environment variables.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/win32/win32_text.h"

namespace vesk::testing {

// The path in the environment variable, as Windows sees it (a Unix path becomes one on the
// Z: drive), or the fallback when the variable is not set.
inline std::wstring WindowsPathFromEnvironment(const char* variable, std::wstring fallback) {
  const char* value = std::getenv(variable);
  std::wstring path = value != nullptr ? platform::win32::Utf8ToWide(value) : std::move(fallback);
  if (!path.empty() && path.front() == L'/') {
    path = L"Z:" + path;
  }
  for (wchar_t& c : path) {
    if (c == L'/') {
      c = L'\\';
    }
  }
  return path;
}

}  // namespace vesk::testing
