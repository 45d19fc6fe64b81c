#include "platform/win32/win32_system.h"

#include <string>

#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {

using win32::FromWide;
using win32::Utf8ToWide;
namespace {

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

bool WriteAllBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD chunk = bytes.size() > 0x100000u ? 0x100000u : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// A console shows UTF-16 text whatever its output code page.
bool WriteToConsole(HANDLE handle, std::string_view utf8) {
  std::wstring text = Utf8ToWide(utf8);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    DWORD chunk = rest.size() > 0x4000u ? 0x4000u : static_cast<DWORD>(rest.size());
    if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    rest.remove_prefix(written);
  }
  return true;
}

// One argument of a command line as CommandLineToArgvW reads it back.
std::wstring QuotedArgument(std::u16string_view argument) {
  std::wstring text = win32::ToWide(argument);
  if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos) {
    return text;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote gets one of its own.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace

Win32System::Win32System(bool console) : console_(console) {}

Win32System::~Win32System() {
  if (consoleOutput_ != nullptr) {
    CloseHandle(consoleOutput_);
  }
}

int Win32System::SystemDefaultLanguageId() {
  return PRIMARYLANGID(GetSystemDefaultLangID());
}

std::u16string Win32System::ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return FromWide(path);
    }
    path.resize(path.size() * 2);
  }
}

std::u16string Win32System::AppDataFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    return {};
  }
  std::wstring path(folder);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) {
    path.pop_back();
  }
  return FromWide(path);
}

bool Win32System::StartOwnExecutable(const std::vector<std::u16string>& arguments) {
  const std::u16string program = ExecutablePath();
  if (program.empty()) {
    return false;
  }
  std::wstring commandLine = QuotedArgument(program);
  for (const std::u16string& argument : arguments) {
    commandLine += L' ';
    commandLine += QuotedArgument(argument);
  }
  const std::wstring application = win32::ToWide(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No handles are inherited: the new instance shares nothing with this one but its files.
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void* Win32System::Handle(unsigned long which) {
  HANDLE handle = GetStdHandle(which);
  if (IsUsable(handle)) {
    return handle;
  }
  if (!console_) {
    return nullptr;
  }
  if (!attachTried_) {
    attachTried_ = true;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      consoleOutput_ =
          CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (!IsUsable(consoleOutput_)) {
        consoleOutput_ = nullptr;
      }
    }
    handle = GetStdHandle(which);
    if (IsUsable(handle)) {
      return handle;
    }
  }
  return consoleOutput_;
}

bool Win32System::Write(unsigned long which, std::string_view utf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  HANDLE handle = Handle(which);
  if (handle == nullptr) {
    return false;
  }
  return IsConsole(handle) ? WriteToConsole(handle, utf8) : WriteAllBytes(handle, utf8);
}

bool Win32System::WriteStdout(std::string_view utf8) {
  return Write(STD_OUTPUT_HANDLE, utf8);
}

bool Win32System::WriteStderr(std::string_view utf8) {
  return Write(STD_ERROR_HANDLE, utf8);
}

}  // namespace vesk::platform
