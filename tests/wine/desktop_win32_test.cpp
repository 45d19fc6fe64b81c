// The desktop built-ins on the Win32 desktop (under Wine in the test runs), against our own
// control window and Wine's notepad, called through the dispatcher as a script calls them.
// The target programs are started by the tests and ended by them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/desktop_builtins.h"
#include "desktop/desktop_constant_sources.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_message_pump.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/wine/environment_path.h"

namespace vesk::desktop {
namespace {

using platform::win32::WideToUtf8;
using values::ScriptValue;

// A context that really waits and processes this thread's messages.
class WaitingContext final : public testing::FakeBuiltinContext {
 public:
  platform::Clock& Clock() override { return clock_; }
  void Wait(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
  void PumpMessages() override { pump_.ProcessPending(); }

 private:
  platform::Win32Clock clock_;
  platform::Win32MessagePump pump_;
};

// A program started for a test and ended with it.
class TargetProcess {
 public:
  explicit TargetProcess(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info)) {
      process_ = info.hProcess;
      id_ = info.dwProcessId;
      CloseHandle(info.hThread);
    }
  }
  ~TargetProcess() {
    if (process_ == nullptr)
      return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_, 0);
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
  }
  TargetProcess(const TargetProcess&) = delete;
  TargetProcess& operator=(const TargetProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD Id() const { return id_; }
  bool Ended(DWORD waitMilliseconds) const {
    return WaitForSingleObject(process_, waitMilliseconds) == WAIT_OBJECT_0;
  }

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// The folder of our test programs.
std::wstring ProgramFolder() {
  return testing::WindowsPathFromEnvironment("VESK_TEST_PROGRAMS", L".");
}

std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::ifstream in(WideToUtf8(path));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::u16string U(std::string_view utf8) {
  return values::Utf8ToUtf16(utf8);
}

std::string Text(HWND window) {
  wchar_t buffer[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      5000, &copied);
  return WideToUtf8(std::wstring_view(buffer, copied));
}

class DesktopOnWine : public ::testing::Test {
 protected:
  DesktopOnWine() {
    RegisterDesktopBuiltins(registry, services);
    services.StartOfRun();
  }
  ~DesktopOnWine() override { services.EndOfRun(); }

  ScriptValue Call(std::u16string_view call) {
    const std::size_t open = call.find(u'(');
    const std::optional<int> number = builtins::FindBuiltin(call.substr(0, open));
    EXPECT_TRUE(number.has_value());
    const std::u16string_view arguments = call.substr(open + 1, call.size() - open - 2);
    return dispatcher.Call(*number, arguments, context);
  }
  double Number(std::u16string_view call) { return values::ToReal(Call(call)).value_or(-777777); }
  std::string Str(std::u16string_view call) {
    return values::Utf16ToUtf8(values::ToText(Call(call)).value_or(u"?"));
  }
  std::u16string Id(int id) { return U(std::to_string(id)); }

  // Polls until the condition holds, at most about `milliseconds`.
  template <class Condition>
  bool Eventually(Condition condition, int milliseconds = 5000) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
      if (condition())
        return true;
      Sleep(50);
    }
    return condition();
  }

  platform::Win32Desktop desktop;
  DesktopServices services{desktop};
  builtins::BuiltinRegistry registry;
  builtins::BuiltinDispatcher dispatcher{registry};
  WaitingContext context;
};

// Our control window: identification, control, status and input.
class ControlWindowTest : public DesktopOnWine {
 protected:
  void SetUp() override {
    logPath = TempFile(L"vesk_control_window_test.log");
    DeleteFileW(logPath.c_str());
    target = std::make_unique<TargetProcess>(L"\"" + ProgramFolder() +
                                             L"\\control_window.exe\" --log \"" + logPath + L"\"");
    ASSERT_TRUE(target->Started()) << WideToUtf8(ProgramFolder());
    id = static_cast<int>(Number(u"GETID(\"VESK Test Window\", \"VeskTestWindow\", 20)"));
    ASSERT_GT(id, 0);
    window =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(Number(u"IDTOHND(" + Id(id) + u")")));
    ASSERT_TRUE(Eventually([&] { return HasLogLine("ready"); }));
  }

  bool HasLogLine(const std::string& wanted) {
    for (const std::string& line : ReadLines(logPath)) {
      if (line == wanted)
        return true;
    }
    return false;
  }
  HWND Control(std::u16string_view name) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(
        Number(u"GETCTLHND(" + Id(id) + u", \"" + std::u16string(name) + u"\")")));
  }
  // Clicks the middle of a control with MMV and BTN; true when the log shows the line.
  bool ClickUntilLogged(HWND control, const std::string& line) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      RECT rect{};
      GetWindowRect(control, &rect);
      const std::u16string x = U(std::to_string((rect.left + rect.right) / 2));
      const std::u16string y = U(std::to_string((rect.top + rect.bottom) / 2));
      Call(u"ACW(" + Id(id) + u")");
      Call(u"MMV(" + x + u", " + y + u")");
      Call(u"BTN(LEFT, CLICK, " + x + u", " + y + u")");
      if (Eventually([&] { return HasLogLine(line); }))
        return true;
    }
    return false;
  }

  std::wstring logPath;
  std::unique_ptr<TargetProcess> target;
  int id = -1;
  HWND window = nullptr;
};

TEST_F(ControlWindowTest, IdentifiesTheWindowAndItsControls) {
  EXPECT_EQ(Number(u"GETID(\"VESK Test Window\")"), id);
  EXPECT_EQ(Number(u"GETID(\"test window\", \"VeskTest\")"), id);
  EXPECT_EQ(Number(u"GETID(\"VESK Test Window\", \"Notepad\", 0.2)"), -1);
  EXPECT_EQ(
      Number(u"HNDTOID(" + U(std::to_string(reinterpret_cast<std::uintptr_t>(window))) + u")"), id);
  EXPECT_EQ(Str(u"STATUS(" + Id(id) + u", ST_TITLE)"), "VESK Test Window");
  EXPECT_EQ(Str(u"STATUS(" + Id(id) + u", ST_CLASS)"), "VeskTestWindow");
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_PROCESS)"), target->Id());
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_PARENT)"), -1);
  const std::string path = Str(u"STATUS(" + Id(id) + u", ST_PATH)");
  EXPECT_NE(path.find("control_window.exe"), std::string::npos) << path;

  HWND edit = Control(u"EDIT");
  HWND ok = Control(u"OK");
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(GetParent(edit), window);
  wchar_t caption[32] = {};
  GetWindowTextW(ok, caption, 32);
  EXPECT_EQ(std::wstring(caption), L"&OK");
  EXPECT_NE(Control(u"Option 1"), nullptr);
  EXPECT_NE(Control(u"Disabled"), nullptr);

  EXPECT_GE(Number(u"GETALLWIN()"), 1);
  const ScriptValue& all = context.variables.at(u"ALL_WIN_ID");
  bool listed = false;
  for (const ScriptValue& element : all.ArrayRef().Elements())
    listed = listed || values::ToReal(element).value_or(0) == id;
  EXPECT_TRUE(listed);
}

TEST_F(ControlWindowTest, MovesSizesMinimisesRestoresAndCloses) {
  Call(u"ACW(" + Id(id) + u", 50, 60, 420, 300)");
  EXPECT_TRUE(Eventually([&] { return Number(u"STATUS(" + Id(id) + u", ST_X)") == 50; }));
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_Y)"), 60);
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_WIDTH)"), 420);
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_HEIGHT)"), 300);
  EXPECT_GT(Number(u"STATUS(" + Id(id) + u", ST_CLWIDTH)"), 300);
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_VISIBLE)"), 1);

  Call(u"ACW(" + Id(id) + u", \"\", \"\", 500, 320)");
  EXPECT_TRUE(Eventually([&] { return Number(u"STATUS(" + Id(id) + u", ST_WIDTH)") == 500; }));
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_X)"), 50);

  Call(u"CTRLWIN(" + Id(id) + u", MIN)");
  EXPECT_TRUE(Eventually([&] { return Number(u"STATUS(" + Id(id) + u", ST_ICON)") == 1; }));
  Call(u"CTRLWIN(" + Id(id) + u", NORMAL)");
  EXPECT_TRUE(Eventually([&] { return Number(u"STATUS(" + Id(id) + u", ST_ICON)") == 0; }));
  Call(u"CTRLWIN(" + Id(id) + u", HIDE)");
  EXPECT_TRUE(Eventually([&] { return Number(u"STATUS(" + Id(id) + u", ST_VISIBLE)") == 0; }));
  Call(u"CTRLWIN(" + Id(id) + u", SHOW)");
  EXPECT_TRUE(Eventually([&] { return Number(u"STATUS(" + Id(id) + u", ST_VISIBLE)") == 1; }));

  Call(u"CTRLWIN(" + Id(id) + u", CLOSE)");
  EXPECT_TRUE(target->Ended(10000));
  EXPECT_TRUE(HasLogLine("close"));
  EXPECT_EQ(Number(u"IDTOHND(" + Id(id) + u")"), 0);
  EXPECT_EQ(Number(u"STATUS(" + Id(id) + u", ST_WIDTH)"), 0);
  // The ID is never given to another window.
  TargetProcess second(L"\"" + ProgramFolder() + L"\\control_window.exe\"");
  const int next = static_cast<int>(Number(u"GETID(\"VESK Test Window\", \"\", 20)"));
  EXPECT_GT(next, id);
}

TEST_F(ControlWindowTest, MouseClicksReachButtonsAndTheMouseConstantsAgree) {
  ASSERT_TRUE(ClickUntilLogged(Control(u"OK"), "button OK"));
  ASSERT_TRUE(ClickUntilLogged(Control(u"Option 1"), "check Option 1 1"));

  class NoSources final : public values::ConstantSources {
   public:
    int ScreenWidth() override { return 0; }
    int ScreenHeight() override { return 0; }
    int ColorDepth() override { return 0; }
    int CursorX() override { return -1; }
    int CursorY() override { return -1; }
    bool ComErrorFlag() override { return false; }
    std::u16string WindowsDirectory() override { return {}; }
    std::u16string SystemDirectory() override { return {}; }
    std::u16string CurrentDirectory() override { return {}; }
    std::u16string ProgramDirectory() override { return {}; }
    std::u16string AppDataDirectory() override { return {}; }
    std::u16string MainWindowTitle() override { return {}; }
    bool IsBuiltExecutable() override { return false; }
  } rest;
  DesktopConstantSources sources(desktop, rest);
  values::SetConstantSources(&sources);
  Call(u"MMV(123, 234)");
  EXPECT_TRUE(Eventually([&] { return values::NumericConstant(u"G_MOUSE_X") == 123; }, 2000));
  EXPECT_EQ(values::NumericConstant(u"G_MOUSE_Y"), 234);
  EXPECT_GT(values::NumericConstant(u"G_SCREEN_W"), 0);
  values::SetConstantSources(nullptr);

  // Relative to the window, then to its client area.
  Call(u"ACW(" + Id(id) + u", 40, 30)");
  ASSERT_TRUE(Eventually([&] { return Number(u"STATUS(" + Id(id) + u", ST_X)") == 40; }));
  Call(u"MOUSEORG(" + Id(id) + u")");
  // Wine may report the previous position for a moment after a move.
  const auto cursorAt = [&](int x, int y) {
    return Eventually(
        [&] {
          POINT point{};
          GetCursorPos(&point);
          return point.x == x && point.y == y;
        },
        2000);
  };
  Call(u"MMV(5, 6)");
  EXPECT_TRUE(cursorAt(45, 36));
  Call(u"MOUSEORG(" + Id(id) + u", 1)");
  Call(u"MMV(5, 6)");
  EXPECT_TRUE(cursorAt(static_cast<int>(Number(u"STATUS(" + Id(id) + u", ST_CLX)")) + 5,
                       static_cast<int>(Number(u"STATUS(" + Id(id) + u", ST_CLY)")) + 6));
  Call(u"MOUSEORG(0)");

  // A right click in the client area's empty part.
  Call(u"MOUSEORG(" + Id(id) + u", 1)");
  // Wine under load sometimes loses a synthesised click (see ClickUntilLogged): once more.
  for (int attempt = 0; attempt < 2 && !HasLogLine("rbuttonup 300 200"); ++attempt) {
    Call(u"BTN(RIGHT, CLICK, 300, 200)");
    Eventually([&] { return HasLogLine("rbuttonup 300 200"); });
  }
  EXPECT_TRUE(HasLogLine("rbuttonup 300 200"));
  Call(u"MOUSEORG(0)");
}

TEST_F(ControlWindowTest, DirectModePostsToTheWindowWithoutMovingTheCursor) {
  Call(u"MMV(3, 4)");
  Call(u"MOUSEORG(" + Id(id) + u", 2)");
  Call(u"BTN(LEFT, CLICK, 310, 210)");
  EXPECT_TRUE(Eventually([&] { return HasLogLine("lbuttondown 310 210"); }));
  EXPECT_TRUE(Eventually([&] { return HasLogLine("lbuttonup 310 210"); }));
  // The real cursor stayed where MMV put it before direct mode.
  Sleep(200);
  POINT point{};
  GetCursorPos(&point);
  EXPECT_EQ(point.x, 3);
  EXPECT_EQ(point.y, 4);
}

TEST_F(ControlWindowTest, KeysAndTextReachTheTextBox) {
  HWND edit = Control(u"EDIT");
  // Focus the text box by clicking it, then type with KBD and with SCKEY.
  for (int attempt = 0; attempt < 2 && Text(edit).empty(); ++attempt) {
    RECT rect{};
    GetWindowRect(edit, &rect);
    Call(u"ACW(" + Id(id) + u")");
    Call(u"BTN(LEFT, CLICK, " + U(std::to_string(rect.left + 20)) + u", " +
         U(std::to_string(rect.top + 20)) + u")");
    Call(u"KBD(VK_SHIFT, DOWN)");
    Call(u"KBD(VK_H)");
    Call(u"KBD(VK_SHIFT, UP)");
    Call(u"KBD(VK_I)");
    Eventually([&] { return Text(edit) == "Hi"; }, 2000);
  }
  ASSERT_EQ(Text(edit), "Hi");
  Call(u"SCKEY(" + Id(id) + u", \" (there) 1+1=2\")");
  EXPECT_TRUE(Eventually([&] { return Text(edit) == "Hi (there) 1+1=2"; }, 3000)) << Text(edit);
  EXPECT_TRUE(Eventually([&] { return HasLogLine("text Hi (there) 1+1=2"); }));
  // Select everything with shortcuts and delete it.
  Call(u"SCKEY(" + Id(id) + u", VK_CTRL, VK_HOME)");
  Call(u"SCKEY(" + Id(id) + u", VK_CTRL, VK_SHIFT, VK_END)");
  Call(u"KBD(VK_DELETE)");
  EXPECT_TRUE(Eventually([&] { return Text(edit).empty(); }, 3000)) << Text(edit);
  EXPECT_TRUE(services.HeldInputs().empty());
}

// Wine's notepad: the acceptance steps of window identification.
class NotepadTest : public DesktopOnWine {};

TEST_F(NotepadTest, FoundByTitleAndClassWaitedForAndTypedInto) {
  // Started now, found by the wait of GETID while it opens.
  TargetProcess notepad(L"notepad.exe");
  ASSERT_TRUE(notepad.Started());
  const int id = static_cast<int>(Number(u"GETID(\"Untitled - Notepad\", \"Notepad\", 20)"));
  ASSERT_GT(id, 0);
  EXPECT_EQ(Number(u"GETID(\"Notepad\")"), id);
  EXPECT_EQ(Number(u"GETID(\"untitled\", \"notepad\")"), id);
  EXPECT_EQ(Number(u"GETID(\"Notepad\", \"NoSuchClass\", 0.3)"), -1);
  EXPECT_EQ(Number(u"GETID(\"Notepad\", \"Edit\", 0.3)"), -1);
  EXPECT_EQ(Str(u"STATUS(" + Id(id) + u", ST_CLASS)"), "Notepad");

  HWND edit = reinterpret_cast<HWND>(
      static_cast<std::uintptr_t>(Number(u"GETCTLHND(" + Id(id) + u", \"Edit\")")));
  ASSERT_NE(edit, nullptr);
  for (int attempt = 0; attempt < 2 && Text(edit).empty(); ++attempt) {
    Call(u"ACW(" + Id(id) + u")");
    Call(u"KBD(VK_A)");
    Call(u"KBD(VK_B)");
    Eventually([&] { return Text(edit) == "ab"; }, 2000);
  }
  ASSERT_EQ(Text(edit), "ab");
  Call(u"SCKEY(" + Id(id) + u", \"c (d)\")");
  EXPECT_TRUE(Eventually([&] { return Text(edit) == "abc (d)"; }, 3000)) << Text(edit);

  // Closing asks to save the changed text: the save prompt is a dialog of notepad.
  Call(u"CTRLWIN(" + Id(id) + u", CLOSE)");
  const int prompt = static_cast<int>(Number(u"GETID(\"Notepad\", \"#32770\", 10)"));
  EXPECT_GT(prompt, 0);
  EXPECT_NE(prompt, id);
  // WM_QUIT ends it without asking.
  Call(u"CTRLWIN(" + Id(id) + u", CLOSE2)");
  EXPECT_TRUE(notepad.Ended(10000));
  EXPECT_EQ(Number(u"IDTOHND(" + Id(id) + u")"), 0);
}

BOOL CALLBACK CollectEnumerated(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<platform::WindowHandle>*>(list)->push_back(
      static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(window)));
  return TRUE;
}

// The desktop lists the top-level windows without EnumWindows: the same windows in the same
// order, a shown and a hidden one of ours included, and no message-only window.
TEST(Win32DesktopWindows, TopLevelWindowsAreThoseOfEnumWindowsInTheSameOrder) {
  HWND shown = CreateWindowExW(0, L"STATIC", L"VESK listing test shown", WS_OVERLAPPED, 10, 10, 120,
                               80, nullptr, nullptr, nullptr, nullptr);
  HWND hidden = CreateWindowExW(0, L"STATIC", L"VESK listing test hidden", WS_OVERLAPPED, 10, 10,
                                120, 80, nullptr, nullptr, nullptr, nullptr);
  HWND messageOnly = CreateWindowExW(0, L"STATIC", L"VESK listing test message-only", 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(messageOnly, nullptr);
  ShowWindow(shown, SW_SHOWNOACTIVATE);
  const auto handle = [](HWND window) {
    return static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
  };

  platform::Win32Desktop desktop;
  std::vector<platform::WindowHandle> listed;
  std::vector<platform::WindowHandle> enumerated;
  // Another program may open or close a window between the two listings: take a pair that
  // was read while nothing changed.
  for (int attempt = 0; attempt < 5; ++attempt) {
    enumerated.clear();
    EnumWindows(CollectEnumerated, reinterpret_cast<LPARAM>(&enumerated));
    listed = desktop.TopLevelWindows();
    if (listed == enumerated)
      break;
  }
  EXPECT_EQ(listed, enumerated);
  const auto has = [&](HWND window) {
    return std::find(listed.begin(), listed.end(), handle(window)) != listed.end();
  };
  EXPECT_TRUE(has(shown));
  EXPECT_TRUE(has(hidden));
  EXPECT_FALSE(has(messageOnly));
  DestroyWindow(messageOnly);
  DestroyWindow(hidden);
  DestroyWindow(shown);
}

}  // namespace
}  // namespace vesk::desktop
