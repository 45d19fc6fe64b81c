// Sound on Windows: the user's sound scheme from the registry, MCI playback of one sound at
// a time (the alias "vesksound"), MessageBeep, and the times of sound files.
#include <array>

#include "platform/sound.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

// clang-format off
#include <mmsystem.h>
// clang-format on

namespace vesk::platform {
namespace {

using win32::FromWide;
using win32::ToWide;

constexpr wchar_t kAlias[] = L"vesksound";

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

Key OpenKey(HKEY parent, const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  return Key(key);
}

std::vector<std::wstring> SubKeys(HKEY key) {
  std::vector<std::wstring> names;
  std::array<wchar_t, 256> name{};
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name.data(), length);
  }
  return names;
}

// The default value of the key, environment variables expanded.
std::wstring DefaultValue(HKEY key) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                       &size) != ERROR_SUCCESS) {
    return {};
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  if (type == REG_EXPAND_SZ) {
    std::array<wchar_t, MAX_PATH * 2> expanded{};
    const DWORD length = ExpandEnvironmentStringsW(value.c_str(), expanded.data(),
                                                   static_cast<DWORD>(expanded.size()));
    if (length > 0 && length <= expanded.size())
      value = expanded.data();
  }
  return value;
}

std::int64_t ToUnits(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

FILETIME FromUnits(std::int64_t units) {
  const auto value = static_cast<std::uint64_t>(units);
  return {static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(value >> 32)};
}

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE)
      CloseHandle(handle);
  }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

FileHandle OpenShared(std::u16string_view file, DWORD access) {
  return FileHandle(CreateFileW(ToWide(file).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class Win32Sound final : public Sound {
 public:
  ~Win32Sound() override { Stop(); }

  bool Available() override { return true; }

  std::vector<SchemeSound> SchemeSounds() override {
    std::vector<SchemeSound> sounds;
    const Key apps = OpenKey(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps");
    if (!apps)
      return sounds;
    for (const std::wstring& application : SubKeys(apps.get())) {
      const Key events = OpenKey(apps.get(), application);
      if (!events)
        continue;
      for (const std::wstring& event : SubKeys(events.get())) {
        const Key current = OpenKey(events.get(), event + L"\\.Current");
        sounds.push_back({FromWide(application), FromWide(event),
                          current ? FromWide(DefaultValue(current.get())) : std::u16string()});
      }
    }
    return sounds;
  }

  std::u16string WindowsFolder() override {
    std::array<wchar_t, MAX_PATH> folder{};
    const UINT length = GetWindowsDirectoryW(folder.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
      return {};
    return FromWide(std::wstring_view(folder.data(), length));
  }

  bool Play(std::u16string_view file) override {
    Stop();
    const std::wstring open = L"open \"" + ToWide(file) + L"\" alias " + kAlias;
    if (mciSendStringW(open.c_str(), nullptr, 0, nullptr) != 0)
      return false;
    open_ = true;
    if (mciSendStringW((std::wstring(L"play ") + kAlias).c_str(), nullptr, 0, nullptr) != 0) {
      Stop();
      return false;
    }
    return true;
  }

  bool Playing() override {
    if (!open_)
      return false;
    std::array<wchar_t, 64> mode{};
    if (mciSendStringW((std::wstring(L"status ") + kAlias + L" mode").c_str(), mode.data(),
                       static_cast<UINT>(mode.size()), nullptr) != 0) {
      return false;
    }
    return std::wstring_view(mode.data()) == L"playing";
  }

  void Stop() override {
    if (!open_)
      return;
    mciSendStringW((std::wstring(L"close ") + kAlias).c_str(), nullptr, 0, nullptr);
    open_ = false;
  }

  void Beep() override { MessageBeep(MB_OK); }

  std::optional<SoundFileTimes> ReadTimes(std::u16string_view file) override {
    const FileHandle handle = OpenShared(file, GENERIC_READ | GENERIC_WRITE);
    if (handle.get() == INVALID_HANDLE_VALUE)
      return std::nullopt;
    FILETIME access{};
    FILETIME write{};
    if (!GetFileTime(handle.get(), nullptr, &access, &write))
      return std::nullopt;
    return SoundFileTimes{ToUnits(access), ToUnits(write)};
  }

  bool SetTimes(std::u16string_view file, std::optional<std::int64_t> access,
                std::optional<std::int64_t> write) override {
    const FileHandle handle = OpenShared(file, FILE_WRITE_ATTRIBUTES);
    if (handle.get() == INVALID_HANDLE_VALUE)
      return false;
    const FILETIME accessTime = FromUnits(access.value_or(0));
    const FILETIME writeTime = FromUnits(write.value_or(0));
    return SetFileTime(handle.get(), nullptr, access ? &accessTime : nullptr,
                       write ? &writeTime : nullptr) != FALSE;
  }

  std::int64_t Now() override {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return ToUnits(now);
  }

 private:
  bool open_ = false;
};

}  // namespace

std::unique_ptr<Sound> CreatePlatformSound() {
  return std::make_unique<Win32Sound>();
}

}  // namespace vesk::platform
