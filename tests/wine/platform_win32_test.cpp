// The Win32 platform against the real Windows API (under Wine in the test runs).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_host.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

using win32::FromWide;
using win32::ToWide;
using win32::WideToUtf8;

// Readable test parameters: texts as UTF-8, bytes in hexadecimal.
std::string Shown(std::u16string_view text) {
  return WideToUtf8(ToWide(text));
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    shown += {kDigits[byte >> 4], kDigits[byte & 15], ' '};
  }
  return shown;
}

// ---------------------------------------------------------------------------------------
// ANSI code pages

struct CodecCase {
  int codePage;
  std::u16string text;
  std::string bytes;
  bool lossless;
};

void PrintTo(const CodecCase& c, std::ostream* out) {
  *out << c.codePage << " \"" << Shown(c.text) << "\" [" << Hex(c.bytes) << "]";
}

class CodecRoundTrip : public testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, EncodesAndDecodes) {
  const CodecCase& c = GetParam();
  Win32AnsiCodec codec(c.codePage);
  bool lossless = !c.lossless;
  EXPECT_EQ(codec.Encode(c.text, &lossless), c.bytes);
  EXPECT_EQ(lossless, c.lossless);
  if (c.lossless) {
    EXPECT_EQ(codec.Decode(c.bytes), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, CodecRoundTrip,
    testing::Values(
        CodecCase{1252, u"", "", true}, CodecCase{1252, u"plain", "plain", true},
        CodecCase{1252, u"caf\u00E9 \u20AC", "caf\xE9 \x80", true},
        // No best-fit mapping: a character without its own code is "?", not a look-alike.
        CodecCase{1252, u"\u0100", "?", false}, CodecCase{1252, u"a\u65E5b", "a?b", false},
        CodecCase{1252, std::u16string(u"a\0b", 3), std::string("a\0b", 3), true},
        CodecCase{932, u"\u65E5\u672C", "\x93\xFA\x96\x7B", true},
        CodecCase{932, u"\uFF71A",
                  "\xB1"
                  "A",
                  true},
        CodecCase{932, u"\u8868", "\x95\x5C", true},  // trail byte is "\"
        CodecCase{932, u"caf\u00E9", "caf?", false},
        CodecCase{65001, u"caf\u00E9", "caf\xC3\xA9", true},
        CodecCase{65001, u"\U0001F600", "\xF0\x9F\x98\x80", true}));

TEST(Win32AnsiCodec, Utf8LoneSurrogateIsNotLossless) {
  Win32AnsiCodec codec(65001);
  bool lossless = true;
  codec.Encode(u"a\xD800", &lossless);
  EXPECT_FALSE(lossless);
}

struct DecodeCase {
  int codePage;
  std::string bytes;
  std::u16string text;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.codePage << " [" << Hex(c.bytes) << "] \"" << Shown(c.text) << "\"";
}

class CodecBadBytes : public testing::TestWithParam<DecodeCase> {};

// Every byte that does not decode becomes one U+FFFD; the characters around it survive.
TEST_P(CodecBadBytes, BecomeReplacementCharacters) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Win32AnsiCodec(c.codePage).Decode(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodecBadBytes,
                         testing::Values(DecodeCase{932, "A\x81", u"A\uFFFD"},
                                         DecodeCase{932, "A\x81 B", u"A\uFFFD B"},
                                         DecodeCase{932, "\x93\xFA\x81", u"\u65E5\uFFFD"},
                                         DecodeCase{65001, "a\xC3", u"a\uFFFD"},
                                         DecodeCase{65001, "\xFF\xFEz", u"\uFFFD\uFFFDz"}));

TEST(Win32AnsiCodec, LeadBytesFollowTheCodePage) {
  Win32AnsiCodec japanese(932);
  Win32AnsiCodec western(1252);
  EXPECT_EQ(japanese.CodePage(), 932);
  for (unsigned char byte : {0x81, 0x9F, 0xE0, 0xFC}) {
    EXPECT_TRUE(japanese.IsLeadByte(byte)) << int(byte);
    EXPECT_FALSE(western.IsLeadByte(byte)) << int(byte);
  }
  for (unsigned char byte : {0x41, 0x7F, 0xA0, 0xB1, 0xDF}) {
    EXPECT_FALSE(japanese.IsLeadByte(byte)) << int(byte);
  }
}

// ---------------------------------------------------------------------------------------
// Files

class Win32FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = FromWide(temp) + u"vesk-fs-test-" + FromWide(std::to_wstring(GetCurrentProcessId()));
    RemoveTree(folder_);
    ASSERT_TRUE(files_.CreateDirectory(folder_));
  }
  void TearDown() override { RemoveTree(folder_); }

  std::u16string Path(std::u16string_view name) const {
    return folder_ + u"\\" + std::u16string(name);
  }

  // Names in the test folder.
  std::vector<std::u16string> Entries() const {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(ToWide(folder_ + u"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      return names;
    }
    do {
      std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") {
        names.push_back(FromWide(name));
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
  }

  static void RemoveTree(const std::u16string& path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(ToWide(path + u"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
          continue;
        }
        std::u16string child = path + u"\\" + FromWide(name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(child);
        } else {
          SetFileAttributesW(ToWide(child).c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(ToWide(child).c_str());
        }
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    RemoveDirectoryW(ToWide(path).c_str());
  }

  Win32FileSystem files_;
  std::u16string folder_;
};

TEST_F(Win32FileSystemTest, WriteAllThenReadAllGivesTheSameBytes) {
  std::string large(200000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) {
    large[i] = static_cast<char>(i * 7);
  }
  struct Case {
    std::u16string name;
    std::string bytes;
  };
  for (const Case& c : {Case{u"empty.bin", ""}, Case{u"text.txt", "line\r\nline\r\n"},
                        Case{u"large.bin", large}, Case{u"\u30ED\u30B0.txt", "x"}}) {
    ASSERT_TRUE(files_.WriteAll(Path(c.name), c.bytes)) << c.bytes.size();
    std::optional<std::string> read = files_.ReadAll(Path(c.name));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.bytes);
  }
}

TEST_F(Win32FileSystemTest, WriteAllReplacesTheWholeFileAndLeavesNothingElse) {
  ASSERT_TRUE(files_.WriteAll(Path(u"a.txt"), "a much longer old content"));
  ASSERT_TRUE(files_.WriteAll(folder_ + u"/a.txt", "new"));
  EXPECT_EQ(files_.ReadAll(Path(u"a.txt")), std::optional<std::string>("new"));
  EXPECT_EQ(Entries(), std::vector<std::u16string>{u"a.txt"});
}

TEST_F(Win32FileSystemTest, FailedWriteKeepsTheOldFile) {
  EXPECT_FALSE(files_.WriteAll(Path(u"missing\\a.txt"), "x"));
  EXPECT_FALSE(files_.ReadAll(Path(u"missing\\a.txt")).has_value());

  ASSERT_TRUE(files_.WriteAll(Path(u"locked.txt"), "old"));
  ASSERT_TRUE(SetFileAttributesW(ToWide(Path(u"locked.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(files_.WriteAll(Path(u"locked.txt"), "new"));
  EXPECT_EQ(files_.ReadAll(Path(u"locked.txt")), std::optional<std::string>("old"));
  EXPECT_EQ(Entries(), std::vector<std::u16string>{u"locked.txt"});

  ASSERT_TRUE(files_.CreateDirectory(Path(u"folder")));
  EXPECT_FALSE(files_.WriteAll(Path(u"folder"), "x"));
  EXPECT_TRUE(files_.DirectoryExists(Path(u"folder")));
}

TEST_F(Win32FileSystemTest, KindsOfPaths) {
  ASSERT_TRUE(files_.WriteAll(Path(u"file.txt"), "x"));
  ASSERT_TRUE(files_.CreateDirectory(Path(u"sub")));
  struct Case {
    std::u16string path;
    bool file;
    bool directory;
  };
  for (const Case& c : {Case{Path(u"file.txt"), true, false}, Case{Path(u"FILE.TXT"), true, false},
                        Case{Path(u"sub"), false, true}, Case{folder_ + u"/sub", false, true},
                        Case{Path(u"nothing"), false, false}}) {
    EXPECT_EQ(files_.FileExists(c.path), c.file) << Shown(c.path);
    EXPECT_EQ(files_.DirectoryExists(c.path), c.directory) << Shown(c.path);
  }
}

TEST_F(Win32FileSystemTest, ModificationTimeCountsFrom1970In100NanosecondUnits) {
  EXPECT_FALSE(files_.ModificationTime(Path(u"nothing")).has_value());
  ASSERT_TRUE(files_.WriteAll(Path(u"file.txt"), "x"));
  std::optional<std::int64_t> time = files_.ModificationTime(Path(u"file.txt"));
  ASSERT_TRUE(time.has_value());
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER units{};
  units.LowPart = now.dwLowDateTime;
  units.HighPart = now.dwHighDateTime;
  std::int64_t nowSince1970 = static_cast<std::int64_t>(units.QuadPart) - 116444736000000000LL;
  constexpr std::int64_t kOneDay = 24LL * 3600 * 10000000;
  EXPECT_LT(*time > nowSince1970 ? *time - nowSince1970 : nowSince1970 - *time, kOneDay);
}

TEST_F(Win32FileSystemTest, RemoveAndCreate) {
  ASSERT_TRUE(files_.WriteAll(Path(u"file.txt"), "x"));
  EXPECT_TRUE(files_.RemoveFile(Path(u"file.txt")));
  EXPECT_FALSE(files_.FileExists(Path(u"file.txt")));
  EXPECT_FALSE(files_.RemoveFile(Path(u"file.txt")));

  EXPECT_TRUE(files_.CreateDirectory(Path(u"sub")));
  EXPECT_TRUE(files_.CreateDirectory(Path(u"sub")));  // already there
  EXPECT_FALSE(files_.CreateDirectory(Path(u"no\\such\\parent")));
  ASSERT_TRUE(files_.WriteAll(Path(u"plain"), "x"));
  EXPECT_FALSE(files_.CreateDirectory(Path(u"plain")));  // a file of that name
}

TEST_F(Win32FileSystemTest, CurrentDirectoryAndFullPaths) {
  std::u16string previous = files_.CurrentDirectory();
  ASSERT_TRUE(files_.SetCurrentDirectory(folder_));
  std::u16string current = files_.CurrentDirectory();
  EXPECT_EQ(CompareStringOrdinal(ToWide(current).c_str(), -1, ToWide(folder_).c_str(), -1, TRUE),
            CSTR_EQUAL);
  EXPECT_EQ(files_.FullPath(u"a.txt"), current + u"\\a.txt");
  EXPECT_EQ(files_.FullPath(u"x/../b.txt"), current + u"\\b.txt");
  EXPECT_EQ(files_.FullPath(u".\\sub/c.txt"), current + u"\\sub\\c.txt");
  EXPECT_FALSE(files_.SetCurrentDirectory(Path(u"nothing")));
  ASSERT_TRUE(files_.SetCurrentDirectory(previous));
}

// ---------------------------------------------------------------------------------------
// Log window

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST(Win32LogWindow, IsASmallStayOnTopWindowWithAReadOnlyEdit) {
  Win32LogWindow log;
  HWND window = log.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(window), L"VScript");
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 215);
  EXPECT_EQ(client.bottom - client.top, 86);
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetParent(window), nullptr);

  HWND edit = log.Edit();
  EXPECT_EQ(GetParent(edit), window);
  LONG style = GetWindowLongW(edit, GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_FALSE(style & WS_HSCROLL);
  EXPECT_TRUE(style & ES_AUTOHSCROLL);  // a multi-line edit without it wraps words
  RECT editRect{};
  GetClientRect(edit, &editRect);
  EXPECT_GT(editRect.bottom, 40);  // fills the window
}

struct LinesCase {
  std::vector<std::u16string> lines;
  std::wstring text;
};

void PrintTo(const LinesCase& c, std::ostream* out) {
  for (const std::u16string& line : c.lines) {
    *out << "\"" << Shown(line) << "\" ";
  }
}

class LogWindowLines : public testing::TestWithParam<LinesCase> {};

TEST_P(LogWindowLines, AppendAndReplaceShowTheSameText) {
  const LinesCase& c = GetParam();
  Win32LogWindow appended;
  for (const std::u16string& line : c.lines) {
    appended.AppendLine(line);
  }
  EXPECT_EQ(TextOf(appended.Edit()), c.text);
  Win32LogWindow replaced;
  replaced.AppendLine(u"old");
  replaced.ReplaceLines(c.lines.data(), c.lines.size());
  EXPECT_EQ(TextOf(replaced.Edit()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogWindowLines,
    testing::Values(LinesCase{{}, L""}, LinesCase{{u"a"}, L"a"}, LinesCase{{u"a", u"b"}, L"a\r\nb"},
                    LinesCase{{u"", u"x"}, L"\r\nx"}, LinesCase{{u"a", u""}, L"a\r\n"},
                    LinesCase{{u"one\ntwo", u"three\rfour"}, L"one\r\ntwo\r\nthree\r\nfour"},
                    LinesCase{{std::u16string(u"a\0b", 3)}, L"a b"},
                    LinesCase{{u"\u65E5\u672C\u8A9E"}, L"\u65E5\u672C\u8A9E"}));

TEST(Win32LogWindow, HoldsMoreThanTheDefaultEditLimit) {
  Win32LogWindow log;
  std::u16string line(99, u'x');
  for (int i = 0; i < 1000; ++i) {
    log.AppendLine(line);
  }
  EXPECT_EQ(GetWindowTextLengthW(log.Edit()), 1000 * 99 + 999 * 2);
}

TEST(Win32LogWindow, ClearEmptiesAndNextLineStartsTheText) {
  Win32LogWindow log;
  log.Clear();  // before first use: nothing to clear
  log.AppendLine(u"a");
  log.Clear();
  EXPECT_EQ(TextOf(log.Edit()), L"");
  log.AppendLine(u"b");
  EXPECT_EQ(TextOf(log.Edit()), L"b");
}

TEST(Win32LogWindow, ShowHideAndCloseOnlyHides) {
  Win32LogWindow log;
  EXPECT_FALSE(log.IsVisible());
  log.SetVisible(false);
  log.SetVisible(true);
  EXPECT_TRUE(log.IsVisible());
  EXPECT_TRUE(IsWindowVisible(log.Window()));
  SendMessageW(log.Window(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(log.Window()));
  EXPECT_FALSE(log.IsVisible());
  log.SetVisible(true);
  log.SetVisible(false);
  EXPECT_FALSE(log.IsVisible());
}

TEST(Win32LogWindow, ShowingBringsTheWindowBackOnTheDesktop) {
  Win32LogWindow log;
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  struct Case {
    int x;
    int y;
  };
  for (const Case& c : {Case{left - 5000, top - 5000}, Case{right + 5000, bottom + 5000}}) {
    SetWindowPos(log.Window(), nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    log.SetVisible(true);
    RECT bounds{};
    GetWindowRect(log.Window(), &bounds);
    int width = bounds.right - bounds.left;
    EXPECT_GE(bounds.left, left - width / 2) << c.x;
    EXPECT_LE(bounds.left, right - 60) << c.x;
    EXPECT_GE(bounds.top, top) << c.y;
    EXPECT_LE(bounds.top, bottom - 60) << c.y;
    log.SetVisible(false);
  }
}

TEST(Win32LogWindow, ControlASelectsEverything) {
  Win32LogWindow log;
  log.AppendLine(u"first");
  log.AppendLine(u"second");
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  BYTE saved = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(log.Edit(), WM_KEYDOWN, 'A', 0);
  keys[VK_CONTROL] = saved;
  SetKeyboardState(keys);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(log.Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(log.Edit())));
}

// ---------------------------------------------------------------------------------------
// Message pump

int postedCount = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    ++postedCount;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(Win32MessagePump, DispatchesPendingMessagesAndLeavesQuitInTheQueue) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VeskPumpTest";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"VeskPumpTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  postedCount = 0;
  for (int i = 0; i < 3; ++i) {
    PostMessageW(window, WM_APP, 0, 0);
  }
  Win32MessagePump pump;
  pump.ProcessPending();
  EXPECT_EQ(postedCount, 3);

  PostQuitMessage(7);
  pump.ProcessPending();
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  DestroyWindow(window);
}

TEST(Win32MessagePump, WakeFromAnotherThreadRunsTheHandlerOnThePumpThread) {
  Win32MessagePump pump;
  std::thread::id ranOn;
  int runs = 0;
  pump.SetWakeHandler([&] {
    ranOn = std::this_thread::get_id();
    ++runs;
  });
  std::thread([&] { pump.Wake(); }).join();
  EXPECT_EQ(runs, 0);  // nothing runs on the waking thread
  for (int round = 0; round < 100 && runs == 0; ++round) {
    pump.ProcessPending();
    Sleep(10);
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Win32MessagePump, RegisteredHotKeyRunsItsHandlerAndStopsAfterUnregister) {
  Win32MessagePump pump;
  int presses = 0;
  const auto press = [] {
    INPUT keys[4] = {};
    const WORD codes[2] = {VK_CONTROL, VK_F12};
    for (int i = 0; i < 2; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      keys[i].ki.wVk = codes[i];
      keys[3 - i].type = INPUT_KEYBOARD;
      keys[3 - i].ki.wVk = codes[i];
      keys[3 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(4, keys, sizeof(INPUT));
  };
  ASSERT_TRUE(pump.RegisterHotKey(9874, VK_F12, MOD_CONTROL, [&] { ++presses; }));
  press();
  for (int round = 0; round < 200 && presses == 0; ++round) {
    pump.ProcessPending();
    Sleep(10);
  }
  EXPECT_EQ(presses, 1);
  pump.UnregisterHotKey(9874);
  press();
  for (int round = 0; round < 20; ++round) {
    pump.ProcessPending();
    Sleep(10);
  }
  EXPECT_EQ(presses, 1);
}

TEST(Win32Clock, NowIsTheLocalTime) {
  Win32Clock clock;
  SYSTEMTIME before{};
  GetLocalTime(&before);
  LocalTime now = clock.Now();
  EXPECT_EQ(now.year, before.wYear);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_LT(now.hour, 24);
  EXPECT_LT(now.minute, 60);
  EXPECT_LT(now.millisecond, 1000);
  std::uint64_t first = clock.TickMilliseconds();
  clock.SleepMilliseconds(1);
  EXPECT_GE(clock.TickMilliseconds(), first);
}

// ---------------------------------------------------------------------------------------
// System, dialogs and the whole platform

// Captures what the program writes to one standard handle.
class CapturedHandle {
 public:
  explicit CapturedHandle(DWORD which) : which_(which), saved_(GetStdHandle(which)) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    CreatePipe(&read_, &write_, &attributes, 1 << 20);
    SetStdHandle(which_, write_);
  }
  ~CapturedHandle() {
    SetStdHandle(which_, saved_);
    CloseHandle(read_);
    CloseHandle(write_);
  }
  std::string Take() {
    std::string bytes;
    DWORD available = 0;
    while (PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string chunk(available, '\0');
      DWORD read = 0;
      ReadFile(read_, chunk.data(), available, &read, nullptr);
      bytes.append(chunk.data(), read);
    }
    return bytes;
  }

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(Win32System, WritesUtf8BytesToTheStandardHandles) {
  Win32System system(false);
  {
    CapturedHandle out(STD_OUTPUT_HANDLE);
    EXPECT_TRUE(system.WriteStdout("h\xC3\xA9llo\n"));
    EXPECT_EQ(out.Take(), "h\xC3\xA9llo\n");
  }
  {
    CapturedHandle error(STD_ERROR_HANDLE);
    EXPECT_TRUE(system.WriteStderr("\xE6\x97\xA5\n"));
    EXPECT_EQ(error.Take(), "\xE6\x97\xA5\n");
  }
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  EXPECT_FALSE(system.WriteStdout("x"));  // no handle, and no console to look for
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

TEST(Win32System, ProgramPaths) {
  Win32System system(false);
  std::u16string executable = system.ExecutablePath();
  ASSERT_GT(executable.size(), 4u);
  EXPECT_EQ(CompareStringOrdinal(ToWide(executable.substr(executable.size() - 4)).c_str(), -1,
                                 L".exe", -1, TRUE),
            CSTR_EQUAL);
  EXPECT_NE(GetFileAttributesW(ToWide(executable).c_str()), INVALID_FILE_ATTRIBUTES);

  std::u16string appData = system.AppDataFolder();
  ASSERT_FALSE(appData.empty());
  EXPECT_NE(appData.back(), u'\\');
  DWORD attributes = GetFileAttributesW(ToWide(appData).c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

struct MessageCase {
  std::u16string text;
  std::string written;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << "\"" << Shown(c.text) << "\"";
}

class ConsoleMessages : public testing::TestWithParam<MessageCase> {};

// Unattended, a message box is one line per message line on standard error.
TEST_P(ConsoleMessages, GoToStandardError) {
  Win32Platform platform(true);
  Host host = platform.host();
  CapturedHandle error(STD_ERROR_HANDLE);
  host.dialogs.ShowMessage(GetParam().text, u"VESK");
  EXPECT_EQ(error.Take(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleMessages,
    testing::Values(MessageCase{u"", "\n"},
                    MessageCase{u"FILE Not Found :C:\\a.VSK", "FILE Not Found :C:\\a.VSK\n"},
                    MessageCase{u"a\r\nb\rc\nd", "a\nb\nc\nd\n"},
                    MessageCase{u"\uFF36\u30B9\u30AF\u30EA\u30D7\u30C8: x",
                                "\xEF\xBC\xB6\xE3\x82\xB9\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x97"
                                "\xE3\x83\x88: x\n"}));

TEST(Win32Platform, HostRefersToTheOwnedParts) {
  Win32Platform platform(true);
  Host host = platform.host();
  EXPECT_EQ(&host.system, &platform.system);
  EXPECT_EQ(&host.files, &platform.files);
  EXPECT_EQ(&host.ansi, &platform.ansi);
  EXPECT_EQ(&host.clock, &platform.clock);
  EXPECT_EQ(&host.pump, &platform.pump);
  EXPECT_EQ(&host.dialogs, &platform.dialogs);
  EXPECT_EQ(&host.logWindow, &platform.logWindow);
  EXPECT_EQ(host.ansi.CodePage(), static_cast<int>(GetACP()));
}

}  // namespace
}  // namespace vesk::platform
