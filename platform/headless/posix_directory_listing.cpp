// The folder listing of the native build: POSIX folders reached with Windows-style paths.
// Names starting with "." count as hidden; the creation time is the birth time where the
// file system keeps one, else the last write time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/directory_listing.h"
#include "platform/headless/headless_file_system.h"
#include "values/unicode.h"

namespace vesk::platform {
namespace {

// Seconds and nanoseconds since 1970 as 100-ns units since 1601.
constexpr std::int64_t kFileTimeOf1970 = 116444736000000000LL;

std::int64_t FileTime(std::int64_t seconds, std::int64_t nanoseconds) {
  return kFileTimeOf1970 + seconds * 10'000'000 + nanoseconds / 100;
}

class PosixDirectoryListing final : public DirectoryListing {
 private:
  std::optional<std::vector<DirectoryEntry>> DoList(std::u16string_view folder) override {
    std::string path = PosixFileSystem::ResolvePath(folder);
    if (path.empty()) {
      path = ".";
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    while (dirent* found = ::readdir(dir)) {
      std::string name = found->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      struct statx info {};
      if (::statx(::dirfd(dir), found->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                  &info) != 0) {
        continue;  // gone since it was listed
      }
      DirectoryEntry entry;
      entry.name = values::Utf8ToUtf16(name);
      entry.directory = S_ISDIR(info.stx_mode);
      entry.hidden = name.front() == '.';
      entry.size = entry.directory ? 0 : info.stx_size;
      entry.lastWriteTime = FileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
      entry.lastAccessTime = FileTime(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
      entry.creationTime = (info.stx_mask & STATX_BTIME) != 0
                               ? FileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec)
                               : entry.lastWriteTime;
      entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
  }
};

}  // namespace

std::unique_ptr<DirectoryListing> MakeSystemDirectoryListing() {
  return std::make_unique<PosixDirectoryListing>();
}

}  // namespace vesk::platform
