// The platform of the native build: no window system. Files are POSIX files reached with
// Windows-style paths, the log window is invisible, and message boxes write to standard error.
#pragma once

#include <memory>

#include "platform/ansi_codec.h"
#include "platform/file_system.h"
#include "platform/host.h"

namespace vesk::platform {

class PosixFileSystem : public FileSystem {
 public:
  std::optional<std::string> ReadAll(std::u16string_view path) override;
  bool WriteAll(std::u16string_view path, std::string_view bytes) override;
  bool FileExists(std::u16string_view path) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::optional<std::int64_t> ModificationTime(std::u16string_view path) override;
  bool RemoveFile(std::u16string_view path) override;
  bool CreateDirectory(std::u16string_view path) override;
  std::u16string CurrentDirectory() override;
  bool SetCurrentDirectory(std::u16string_view path) override;
  std::u16string FullPath(std::u16string_view path) override;

  // The POSIX path for a script path: "\" as separator, and each name matched without regard
  // to letter case when the exact name does not exist.
  static std::string ResolvePath(std::u16string_view path);
};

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
