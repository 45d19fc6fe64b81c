// The program's restart on Windows: vesk.exe, run as a script's first run asks, starts itself
// again, and the new instance plays the script once more with the first one's log window.
// Each case runs its own copy of the program in its own folder, so that the settings and log
// files are the case's alone; nothing here touches the machine's power.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"
#include "tests/wine/environment_path.h"
// After <windows.h>.
#include <tlhelp32.h>

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Limits on what a case waits for; reaching one is a failure, never a measurement.
constexpr DWORD kProgramLimit = 120000;
constexpr int kAppearLimit = 60000;

// vesk.exe of this build.
fs::path BuiltProgram() {
  return testing::WindowsPathFromEnvironment("VESK_PROGRAM", L"vesk.exe");
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A UTF-16 LE file with its mark, as the log file is written.
std::wstring ReadUtf16(const fs::path& path) {
  const std::string bytes = ReadBytes(path);
  if (bytes.size() < 2)
    return {};
  std::wstring text((bytes.size() - 2) / 2, L'\0');
  bytes.copy(reinterpret_cast<char*>(text.data()), text.size() * 2, 2);
  return text;
}

int Occurrences(const std::wstring& text, const std::wstring& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

bool WaitForFile(const fs::path& path) {
  for (int waited = 0; waited < kAppearLimit; waited += 50) {
    if (fs::exists(path))
      return true;
    Sleep(50);
  }
  return false;
}

// The processes that run an executable of that file name.
std::vector<DWORD> ProcessesOf(const std::wstring& fileName) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    const std::wstring name = fs::path(entry.szExeFile).filename().wstring();
    if (_wcsicmp(name.c_str(), fileName.c_str()) == 0)
      ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

struct WindowSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindLogWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (process == search->process && std::wstring(className) == L"VESK.LogWindow") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The text of the log window of that process.
std::wstring LogWindowText(DWORD process) {
  WindowSearch search{process, nullptr};
  EnumWindows(FindLogWindow, reinterpret_cast<LPARAM>(&search));
  HWND edit =
      search.found != nullptr ? FindWindowExW(search.found, nullptr, L"Edit", nullptr) : nullptr;
  if (edit == nullptr)
    return {};
  std::wstring text(65536, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

class Process {
 public:
  explicit Process(HANDLE handle) : handle_(handle) {}
  ~Process() {
    if (handle_ == nullptr)
      return;
    if (WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT)
      TerminateProcess(handle_, 1);
    CloseHandle(handle_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Valid() const { return handle_ != nullptr; }
  // The exit code, or -1 when the process did not end within the limit.
  long long Wait() const {
    DWORD code = 0;
    if (WaitForSingleObject(handle_, kProgramLimit) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(handle_, &code))
      return -1;
    return code;
  }

 private:
  HANDLE handle_;
};

// A folder with a copy of the program under a name of its own and the script; gone after.
class ProgramCopy {
 public:
  ProgramCopy(const wchar_t* name, const std::string& script)
      : folder_(fs::temp_directory_path() / L"vesk_restart_win32_test" / name),
        program_(folder_ / (std::wstring(name) + L".EXE")) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(BuiltProgram(), program_);
    std::ofstream(folder_ / L"S.VSK", std::ios::binary) << script;
    // A settings file in the user's folder would be read instead of the one beside the copy.
    wchar_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    fs::remove(fs::path(appData) / L"VESK" / (std::wstring(name) + L".INI"));
  }
  ~ProgramCopy() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder_, ignored);
  }

  // Started unattended with the script on its command line.
  Process Start() const {
    std::wstring commandLine =
        L"\"" + program_.wstring() + L"\" /console \"" + (folder_ / L"S.VSK").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.c_str(), &startup, &info))
      return Process(nullptr);
    CloseHandle(info.hThread);
    return Process(info.hProcess);
  }

  fs::path File(const wchar_t* name) const { return folder_ / name; }
  std::wstring ProgramName() const { return program_.filename().wstring(); }
  std::string Settings() const {
    return ReadBytes(File(L"") / (program_.stem().wstring() + L".INI"));
  }
  std::wstring Log() const { return ReadUtf16(folder_ / (program_.stem().wstring() + L".LOG")); }

 private:
  fs::path folder_;
  fs::path program_;
};

TEST(RestartOnWindows, TheNewInstancePlaysAgainWithTheFirstOnesLogWindow) {
  const ProgramCopy copy(L"VESKRS1",
                         "IFB FOPEN(\"count.txt\", F_EXISTS)\r\n"
                         "  PRINT \"second run\"\r\n"
                         "  id = GETID(GET_LOGPRINT_WIN)\r\n"
                         "  f = FOPEN(\"second.txt\", F_WRITE)\r\n"
                         "  FPUT(f, STATUS(id, ST_X))\r\n"
                         "  FPUT(f, STATUS(id, ST_Y))\r\n"
                         "  FPUT(f, STATUS(id, ST_WIDTH))\r\n"
                         "  FPUT(f, STATUS(id, ST_HEIGHT))\r\n"
                         "  FCLOSE(f)\r\n"
                         "  waited = 0\r\n"
                         "  WHILE FOPEN(\"release.txt\", F_EXISTS) = 0 AND waited < 600\r\n"
                         "    SLEEP(0.1)\r\n"
                         "    waited = waited + 1\r\n"
                         "  WEND\r\n"
                         "  PRINT \"second done\"\r\n"
                         "ELSE\r\n"
                         "  f = FOPEN(\"count.txt\", F_WRITE)\r\n"
                         "  FPUT(f, \"1\")\r\n"
                         "  FCLOSE(f)\r\n"
                         "  PRINT \"first run\"\r\n"
                         "  id = GETID(GET_LOGPRINT_WIN)\r\n"
                         "  ACW(id, 300, 200, 420, 160)\r\n"
                         "  f = FOPEN(\"first.txt\", F_WRITE)\r\n"
                         "  FPUT(f, STATUS(id, ST_X))\r\n"
                         "  FPUT(f, STATUS(id, ST_Y))\r\n"
                         "  FPUT(f, STATUS(id, ST_WIDTH))\r\n"
                         "  FPUT(f, STATUS(id, ST_HEIGHT))\r\n"
                         "  FCLOSE(f)\r\n"
                         "  POFF(P_VESK_REEXEC, 1)\r\n"
                         "  SLEEP(30)\r\n"
                         "  PRINT \"not reached\"\r\n"
                         "ENDIF\r\n");
  {
    const Process first = copy.Start();
    ASSERT_TRUE(first.Valid());
    EXPECT_EQ(first.Wait(), 0);
  }
  ASSERT_TRUE(WaitForFile(copy.File(L"second.txt"))) << "the second run did not happen";
  const std::vector<DWORD> running = ProcessesOf(copy.ProgramName());
  ASSERT_EQ(running.size(), 1u);
  const Process second(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, running[0]));
  ASSERT_TRUE(second.Valid());

  // While the second run waits: its log window shows the first run's line, then its own.
  const std::wstring shown = LogWindowText(running[0]);
  EXPECT_NE(shown.find(L"first run"), std::wstring::npos) << "window: " << shown.size();
  EXPECT_LT(shown.find(L"first run"), shown.find(L"second run"));
  EXPECT_EQ(shown.find(L"not reached"), std::wstring::npos);
  // The settings no longer hold the record, and the saved text is gone, before the play.
  EXPECT_EQ(copy.Settings().find("EXTR_SECTION"), std::string::npos);
  EXPECT_FALSE(fs::exists(copy.File(L"SV_COM_H.TMP")));

  std::ofstream(copy.File(L"release.txt")) << "go";
  EXPECT_EQ(second.Wait(), 0);
  // The window was where the first instance left it.
  EXPECT_EQ(ReadBytes(copy.File(L"second.txt")), ReadBytes(copy.File(L"first.txt")));
  // The log file holds each line once: the restored window text is not logged again.
  const std::wstring log = copy.Log();
  EXPECT_EQ(Occurrences(log, L"first run"), 1);
  EXPECT_EQ(Occurrences(log, L"second run"), 1);
  EXPECT_EQ(Occurrences(log, L"second done"), 1);
  EXPECT_EQ(Occurrences(log, L"not reached"), 0);
}

TEST(RestartOnWindows, InRunModeTheRestartWithoutPlayingEndsTheProgram) {
  const ProgramCopy copy(L"VESKRS2",
                         "PRINT \"once\"\r\n"
                         "POFF(P_VESK_REEXEC, 0)\r\n"
                         "SLEEP(30)\r\n"
                         "PRINT \"not reached\"\r\n"
                         "EXITEXIT 4\r\n");
  {
    const Process program = copy.Start();
    ASSERT_TRUE(program.Valid());
    EXPECT_EQ(program.Wait(), 0);
  }
  // A new instance would be running now: the old one started it before it ended.
  EXPECT_TRUE(ProcessesOf(copy.ProgramName()).empty());
  EXPECT_EQ(copy.Settings().find("EXTR_SECTION"), std::string::npos);
  EXPECT_FALSE(fs::exists(copy.File(L"SV_COM_H.TMP")));
  const std::wstring log = copy.Log();
  EXPECT_EQ(Occurrences(log, L"once"), 1);
  EXPECT_EQ(Occurrences(log, L"not reached"), 0);
}

}  // namespace
}  // namespace vesk
