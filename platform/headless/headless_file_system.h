// Files of the native build: POSIX files reached with Windows-style paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vesk::platform {

class PosixFileSystem final : public FileSystem {
 public:
  // The POSIX path for a script path: "\" as separator, and each name matched without regard
  // to letter case when the exact name does not exist.
  static std::string ResolvePath(std::u16string_view path);

 private:
  std::optional<std::string> DoReadAll(std::u16string_view path) override;
  std::optional<std::uint64_t> DoFileSize(std::u16string_view path) override;
  bool DoWriteAll(std::u16string_view path, std::string_view bytes) override;
  bool DoFileExists(std::u16string_view path) override;
  bool DoDirectoryExists(std::u16string_view path) override;
  std::optional<std::int64_t> DoModificationTime(std::u16string_view path) override;
  bool DoRemoveFile(std::u16string_view path) override;
  bool DoCreateDirectory(std::u16string_view path) override;
  std::u16string DoCurrentDirectory() override;
  bool DoSetCurrentDirectory(std::u16string_view path) override;
  std::u16string DoFullPath(std::u16string_view path) override;
};

}  // namespace vesk::platform
