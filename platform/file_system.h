// Files and folders. Paths are UTF-16 and may use "\" or "/"; the headless build resolves
// them the way Windows does (separators, letter case).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::optional<std::string> ReadAll(std::u16string_view path) = 0;
  // Replaces the file as a whole: the bytes go to a temporary file in the same folder
  // which then takes the old file's place, so a failed write leaves the old file intact.
  virtual bool WriteAll(std::u16string_view path, std::string_view bytes) = 0;
  virtual bool FileExists(std::u16string_view path) = 0;
  virtual bool DirectoryExists(std::u16string_view path) = 0;
  // Modification time in seconds since 1970 with sub-second precision folded into the
  // fraction-free 100-ns count; only comparisons between calls matter.
  virtual std::optional<std::int64_t> ModificationTime(std::u16string_view path) = 0;
  virtual bool RemoveFile(std::u16string_view path) = 0;
  virtual bool CreateDirectory(std::u16string_view path) = 0;
  virtual std::u16string CurrentDirectory() = 0;
  virtual bool SetCurrentDirectory(std::u16string_view path) = 0;
  // Absolute form of a path, relative ones taken against the current directory.
  virtual std::u16string FullPath(std::u16string_view path) = 0;
};

}  // namespace vesk::platform
