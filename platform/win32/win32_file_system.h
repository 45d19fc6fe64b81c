// Files and folders through the Windows API. Paths may use "\" or "/".
#pragma once

#include "platform/file_system.h"

namespace vesk::platform {

class Win32FileSystem final : public FileSystem {
 private:
  std::optional<std::string> DoReadAll(std::u16string_view path) override;
  std::optional<std::uint64_t> DoFileSize(std::u16string_view path) override;
  bool DoWriteAll(std::u16string_view path, std::string_view bytes) override;
  bool DoFileExists(std::u16string_view path) override;
  bool DoDirectoryExists(std::u16string_view path) override;
  // 100-ns units since 1970 (the last-write time of the file).
  std::optional<std::int64_t> DoModificationTime(std::u16string_view path) override;
  bool DoRemoveFile(std::u16string_view path) override;
  // True when the folder exists afterwards; the parent must exist.
  bool DoCreateDirectory(std::u16string_view path) override;
  std::u16string DoCurrentDirectory() override;
  bool DoSetCurrentDirectory(std::u16string_view path) override;
  std::u16string DoFullPath(std::u16string_view path) override;
};

}  // namespace vesk::platform
