// The folder listing of the Windows program: FindFirstFileW over "folder\*".
#include <string>

#include "platform/directory_listing.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

std::int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

class Win32DirectoryListing final : public DirectoryListing {
 private:
  std::optional<std::vector<DirectoryEntry>> DoList(std::u16string_view folder) override {
    std::u16string pattern(folder);
    if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') {
      pattern += u'\\';
    }
    pattern += u'*';
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(win32::ToWide(pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    do {
      std::u16string name = win32::FromWide(data.cFileName);
      if (name == u"." || name == u"..") {
        continue;
      }
      DirectoryEntry entry;
      entry.name = std::move(name);
      entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
      entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      entry.creationTime = FileTimeValue(data.ftCreationTime);
      entry.lastWriteTime = FileTimeValue(data.ftLastWriteTime);
      entry.lastAccessTime = FileTimeValue(data.ftLastAccessTime);
      entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &data) != FALSE);
    FindClose(search);
    return entries;
  }
};

}  // namespace

std::unique_ptr<DirectoryListing> MakeSystemDirectoryListing() {
  return std::make_unique<Win32DirectoryListing>();
}

}  // namespace vesk::platform
