#include "platform/win32/win32_file_system.h"

#include <atomic>
#include <string>

#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {

using win32::FromWide;
using win32::ToWide;
namespace {

// Between the FILETIME epoch (1601) and 1970, in 100-ns units.
constexpr std::int64_t kFileTimeOf1970 = 116444736000000000LL;

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  bool Close() {
    if (!Valid()) {
      return true;
    }
    bool closed = CloseHandle(handle_) != FALSE;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

DWORD Attributes(std::u16string_view path) {
  return GetFileAttributesW(ToWide(path).c_str());
}

std::wstring FullPathOf(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return path;
  }
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) {
    return path;
  }
  full.resize(length);
  return full;
}

bool WriteBytes(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

// The bytes go straight into a string of the file's size: a large file is held once.
std::optional<std::string> Win32FileSystem::DoReadAll(std::u16string_view path) {
  FileHandle file(CreateFileW(ToWide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file.Valid() || !GetFileSizeEx(file.Get(), &size)) {
    return std::nullopt;
  }
  std::string bytes;
  if (static_cast<std::uint64_t>(size.QuadPart) > bytes.max_size()) {
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  // The file may grow while it is read: whatever is there is taken.
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      bytes.resize(bytes.size() + 65536);
    }
    std::size_t room = bytes.size() - done;
    DWORD chunk = room > 0x10000000u ? 0x10000000u : static_cast<DWORD>(room);
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr)) {
      return std::nullopt;
    }
    if (read == 0) {
      break;
    }
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

std::optional<std::uint64_t> Win32FileSystem::DoFileSize(std::u16string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Win32FileSystem::DoWriteAll(std::u16string_view path, std::string_view bytes) {
  std::wstring target = FullPathOf(ToWide(path));
  // Windows refuses to replace a read-only file; Wine's MoveFileEx does not, so ask first.
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  // The temporary file lies beside the target, so that the final move stays on one volume;
  // its name is unique per process and call, as two programs may write one file at once.
  static std::atomic<unsigned> counter{0};
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter.fetch_add(1)) + L".tmp";
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return false;
    }
  }
  FileHandle file(handle);
  if (!file.Valid()) {
    return false;
  }
  bool written = WriteBytes(file.Get(), bytes) && FlushFileBuffers(file.Get());
  bool closed = file.Close();
  if (!written || !closed ||
      !MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool Win32FileSystem::DoFileExists(std::u16string_view path) {
  DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::DoDirectoryExists(std::u16string_view path) {
  DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::int64_t> Win32FileSystem::DoModificationTime(std::u16string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  ULARGE_INTEGER time{};
  time.LowPart = data.ftLastWriteTime.dwLowDateTime;
  time.HighPart = data.ftLastWriteTime.dwHighDateTime;
  return static_cast<std::int64_t>(time.QuadPart) - kFileTimeOf1970;
}

bool Win32FileSystem::DoRemoveFile(std::u16string_view path) {
  return DeleteFileW(ToWide(path).c_str()) != FALSE;
}

bool Win32FileSystem::DoCreateDirectory(std::u16string_view path) {
  if (CreateDirectoryW(ToWide(path).c_str(), nullptr)) {
    return true;
  }
  return GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path);
}

std::u16string Win32FileSystem::DoCurrentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) {
    return u".";
  }
  std::wstring folder(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) {
    return u".";
  }
  folder.resize(length);
  return FromWide(folder);
}

bool Win32FileSystem::DoSetCurrentDirectory(std::u16string_view path) {
  return SetCurrentDirectoryW(ToWide(path).c_str()) != FALSE;
}

std::u16string Win32FileSystem::DoFullPath(std::u16string_view path) {
  return FromWide(FullPathOf(ToWide(path)));
}

}  // namespace vesk::platform
