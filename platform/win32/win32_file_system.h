// Files and folders through the Windows API. Paths may use "\" or "/".
#pragma once

#include "platform/file_system.h"

namespace vesk::platform {

class Win32FileSystem final : public FileSystem {
 public:
  std::optional<std::string> ReadAll(std::u16string_view path) override;
  bool WriteAll(std::u16string_view path, std::string_view bytes) override;
  bool FileExists(std::u16string_view path) override;
  bool DirectoryExists(std::u16string_view path) override;
  // 100-ns units since 1970 (the last-write time of the file).
  std::optional<std::int64_t> ModificationTime(std::u16string_view path) override;
  bool RemoveFile(std::u16string_view path) override;
  // True when the folder exists afterwards; the parent must exist.
  bool CreateDirectory(std::u16string_view path) override;
  std::u16string CurrentDirectory() override;
  bool SetCurrentDirectory(std::u16string_view path) override;
  std::u16string FullPath(std::u16string_view path) override;
};

}  // namespace vesk::platform
