// Listing the entries of a folder, for GETDIR. The listing reports what the file search of
// the system finds; choosing names by pattern, hidden entries and order is the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vesk::platform {

struct DirectoryEntry {
  std::u16string name;  // without the folder
  bool directory = false;
  bool hidden = false;
  std::uint64_t size = 0;
  // Times in 100-ns units since 1601 (Windows file times); only comparisons matter.
  std::int64_t creationTime = 0;
  std::int64_t lastWriteTime = 0;
  std::int64_t lastAccessTime = 0;
};

class DirectoryListing {
 public:
  virtual ~DirectoryListing() = default;
  // Every entry of the folder except "." and "..", in the order the system gives them;
  // nullopt when the folder does not exist or cannot be searched, or its path is not usable
  // (IsUsablePath).
  std::optional<std::vector<DirectoryEntry>> List(std::u16string_view folder) {
    return IsUsablePath(folder) ? DoList(folder) : std::nullopt;
  }

 private:
  virtual std::optional<std::vector<DirectoryEntry>> DoList(std::u16string_view folder) = 0;
};

// The listing of the platform this program is built for (each platform library defines it).
std::unique_ptr<DirectoryListing> MakeSystemDirectoryListing();

}  // namespace vesk::platform
