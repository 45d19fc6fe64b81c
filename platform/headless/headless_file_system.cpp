// Files of the native build: POSIX calls on paths turned from Windows form ("\" separators,
// names in any letter case) into the names that exist.
#include "platform/headless/headless_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "values/unicode.h"

namespace vesk::platform {
namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

bool PathExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name without regard to ASCII letter case.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) {
    return name;
  }
  std::string found = name;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string PosixFileSystem::ResolvePath(std::u16string_view path) {
  std::string text = values::Utf16ToUtf8(path);
  for (char& c : text) {
    if (c == '\\') {
      c = '/';
    }
  }
  if (text.empty() || PathExists(text)) {
    return text;
  }
  // Walk the names from the root (or the current folder) and fix their letter case.
  bool absolute = text.front() == '/';
  std::string walked = absolute ? "" : ".";
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string name = text.substr(start, end - start);
    start = end + 1;
    if (name.empty()) {
      continue;
    }
    if (name != "." && name != ".." && !PathExists(walked + "/" + name)) {
      name = FindEntryIgnoringCase(walked.empty() ? "/" : walked, name);
    }
    walked += "/" + name;
  }
  return absolute ? walked : walked.substr(walked.size() > 1 ? 2 : 0);
}

// The bytes go straight into a string of the file's size: a large file is held once.
std::optional<std::string> PosixFileSystem::DoReadAll(std::u16string_view path) {
  Descriptor file{::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat info;
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    return std::nullopt;
  }
  std::string bytes;
  if (info.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  }
  // The file may grow while it is read: whatever is there is taken.
  std::size_t size = 0;
  for (;;) {
    if (size == bytes.size()) {
      bytes.resize(bytes.size() + 65536);
    }
    ssize_t count = ::read(file.fd, bytes.data() + size, bytes.size() - size);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    size += static_cast<std::size_t>(count);
  }
  bytes.resize(size);
  return bytes;
}

std::optional<std::uint64_t> PosixFileSystem::DoFileSize(std::u16string_view path) {
  struct stat info;
  if (::stat(ResolvePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

bool PosixFileSystem::DoWriteAll(std::u16string_view path, std::string_view bytes) {
  std::string target = ResolvePath(path);
  // Unique per process and call: two programs may write the same file at the same time.
  static std::atomic<unsigned> counter{0};
  std::string temporary =
      target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) {
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool PosixFileSystem::DoFileExists(std::u16string_view path) {
  struct stat info;
  return ::stat(ResolvePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PosixFileSystem::DoDirectoryExists(std::u16string_view path) {
  struct stat info;
  return ::stat(ResolvePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::int64_t> PosixFileSystem::DoModificationTime(std::u16string_view path) {
  struct stat info;
  if (::stat(ResolvePath(path).c_str(), &info) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 10'000'000 + info.st_mtim.tv_nsec / 100;
}

bool PosixFileSystem::DoRemoveFile(std::u16string_view path) {
  return ::unlink(ResolvePath(path).c_str()) == 0;
}

bool PosixFileSystem::DoCreateDirectory(std::u16string_view path) {
  return ::mkdir(ResolvePath(path).c_str(), 0755) == 0;
}

std::u16string PosixFileSystem::DoCurrentDirectory() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    return u".";
  }
  return values::Utf8ToUtf16(buffer.data());
}

bool PosixFileSystem::DoSetCurrentDirectory(std::u16string_view path) {
  return ::chdir(ResolvePath(path).c_str()) == 0;
}

std::u16string PosixFileSystem::DoFullPath(std::u16string_view path) {
  std::u16string text(path);
  for (char16_t& c : text) {
    if (c == u'\\') {
      c = u'/';
    }
  }
  if (text.empty() || text.front() != u'/') {
    text = CurrentDirectory() + u"/" + text;
  }
  // Fold "." and ".." names.
  std::vector<std::u16string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'/', start);
    if (end == std::u16string::npos) {
      end = text.size();
    }
    std::u16string name = text.substr(start, end - start);
    if (name == u"..") {
      if (!names.empty()) {
        names.pop_back();
      }
    } else if (!name.empty() && name != u".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::u16string full;
  for (const std::u16string& name : names) {
    full += u"/" + name;
  }
  return full.empty() ? u"/" : full;
}

}  // namespace vesk::platform
