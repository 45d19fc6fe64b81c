// Files and folders. Paths are UTF-16 and may use "\" or "/"; the headless build resolves
// them the way Windows does (separators, letter case).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform {

// Whether the system can name a file by this path as it is given. A NUL character would cut
// the name short at the system's interface, so that another file than the one named would be
// read or written: such a path names no file.
inline bool IsUsablePath(std::u16string_view path) {
  return path.find(u'\0') == std::u16string_view::npos;
}

// Every call refuses a path that is not usable (IsUsablePath) before a backend sees it: such a
// file or folder does not exist, cannot be read, and every change of it fails.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  std::optional<std::string> ReadAll(std::u16string_view path) {
    return IsUsablePath(path) ? DoReadAll(path) : std::nullopt;
  }
  // The size in bytes of an existing file; nullopt when it is missing or cannot be asked.
  std::optional<std::uint64_t> FileSize(std::u16string_view path) {
    return IsUsablePath(path) ? DoFileSize(path) : std::nullopt;
  }
  // Replaces the file as a whole: the bytes go to a temporary file in the same folder
  // which then takes the old file's place, so a failed write leaves the old file intact.
  bool WriteAll(std::u16string_view path, std::string_view bytes) {
    return IsUsablePath(path) && DoWriteAll(path, bytes);
  }
  bool FileExists(std::u16string_view path) { return IsUsablePath(path) && DoFileExists(path); }
  bool DirectoryExists(std::u16string_view path) {
    return IsUsablePath(path) && DoDirectoryExists(path);
  }
  // Modification time in seconds since 1970 with sub-second precision folded into the
  // fraction-free 100-ns count; only comparisons between calls matter.
  std::optional<std::int64_t> ModificationTime(std::u16string_view path) {
    return IsUsablePath(path) ? DoModificationTime(path) : std::nullopt;
  }
  bool RemoveFile(std::u16string_view path) { return IsUsablePath(path) && DoRemoveFile(path); }
  bool CreateDirectory(std::u16string_view path) {
    return IsUsablePath(path) && DoCreateDirectory(path);
  }
  std::u16string CurrentDirectory() { return DoCurrentDirectory(); }
  bool SetCurrentDirectory(std::u16string_view path) {
    return IsUsablePath(path) && DoSetCurrentDirectory(path);
  }
  // Absolute form of a path, relative ones taken against the current directory. A path that
  // is not usable comes back as it is.
  std::u16string FullPath(std::u16string_view path) {
    return IsUsablePath(path) ? DoFullPath(path) : std::u16string(path);
  }

 private:
  // The backend's work, for usable paths only.
  virtual std::optional<std::string> DoReadAll(std::u16string_view path) = 0;
  virtual std::optional<std::uint64_t> DoFileSize(std::u16string_view path) = 0;
  virtual bool DoWriteAll(std::u16string_view path, std::string_view bytes) = 0;
  virtual bool DoFileExists(std::u16string_view path) = 0;
  virtual bool DoDirectoryExists(std::u16string_view path) = 0;
  virtual std::optional<std::int64_t> DoModificationTime(std::u16string_view path) = 0;
  virtual bool DoRemoveFile(std::u16string_view path) = 0;
  virtual bool DoCreateDirectory(std::u16string_view path) = 0;
  virtual std::u16string DoCurrentDirectory() = 0;
  virtual bool DoSetCurrentDirectory(std::u16string_view path) = 0;
  virtual std::u16string DoFullPath(std::u16string_view path) = 0;
};

}  // namespace vesk::platform
