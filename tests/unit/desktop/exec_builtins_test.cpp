// EXEC and DOSCMD against programs that run for a set number of looks: the start-up options,
// the window found for a started program, the exit code, the command's output read while it
// runs, and the waits that end on time or on a stop request.
#include <gtest/gtest.h>

#include "desktop/command_line.h"
#include "tests/unit/desktop/process_harness.h"

namespace vesk::desktop {
namespace {

using testing::FakeProgram;
using testing::FakeWindow;
using testing::Utf8;

// A window ID result as a number (-1 for anything else).
std::int64_t IdOf(const values::ScriptValue& value) {
  return static_cast<std::int64_t>(values::ToReal(value).value_or(-1));
}

TEST(CommandLineTest, TheProgramPathGivesTheFolderNameAndExtension) {
  struct Case {
    std::u16string_view command;
    std::u16string_view folder;
    std::u16string_view baseName;
    std::u16string_view extension;
    HandOver handOver;
  };
  const Case cases[] = {
      {u"notepad", u"", u"NOTEPAD", u"", HandOver::kNone},
      {u"notepad.exe readme.txt", u"", u"NOTEPAD", u".EXE", HandOver::kNone},
      {u"C:\\Tools\\app.exe /x", u"C:\\Tools", u"APP", u".EXE", HandOver::kNone},
      {u"\"C:\\My Tools\\my app.exe\" a.txt", u"C:\\My Tools", u"MY", u".EXE", HandOver::kNone},
      {u"C:\\app.exe", u"C:\\", u"APP", u".EXE", HandOver::kNone},
      {u"C:\\WINDOWS\\Explorer.exe /e,C:\\", u"C:\\WINDOWS", u"EXPLORER", u".EXE",
       HandOver::kExplorer},
      {u"explorer", u"", u"EXPLORER", u"", HandOver::kExplorer},
      {u"control desk.cpl", u"", u"CONTROL", u".CPL", HandOver::kControlPanel},
      {u"winhlp32 c:\\help\\x.hlp", u"winhlp32 c:\\help", u"X", u".HLP", HandOver::kHelp},
      {u"/usr/bin/env.sh", u"/usr/bin", u"ENV", u".SH", HandOver::kNone},
  };
  for (const Case& c : cases) {
    const ExecCommand parts = ReadExecCommand(c.command);
    EXPECT_EQ(parts.folder, c.folder) << Utf8(c.command);
    EXPECT_EQ(parts.baseName, c.baseName) << Utf8(c.command);
    EXPECT_EQ(parts.extension, c.extension) << Utf8(c.command);
    EXPECT_EQ(parts.handOver, c.handOver) << Utf8(c.command);
  }
}

TEST(CommandLineTest, ACommandWithBlanksIsQuotedForTheInterpreterUnlessItBeginsWithTwoQuotes) {
  EXPECT_EQ(InterpreterCommandLine(u"dir"), u"CMD /C dir");
  EXPECT_EQ(InterpreterCommandLine(u"echo hi"), u"CMD /C \"echo hi\"");
  EXPECT_EQ(InterpreterCommandLine(u"\"C:\\a b\\x.bat\" 1"), u"CMD /C \"\"C:\\a b\\x.bat\" 1\"");
  EXPECT_EQ(InterpreterCommandLine(u"\"\"C:\\a b\\x.bat\" 1\""),
            u"CMD /C \"\"C:\\a b\\x.bat\" 1\"");
}

class ExecTest : public ::testing::Test {
 protected:
  testing::ProcessHarness process;
  testing::FakeProcesses& programs = process.processes;
  testing::FakeDesktop& screen = process.screen;
};

TEST_F(ExecTest, AnEmptyCommandOrAProgramThatCannotStartGivesMinusOne) {
  EXPECT_EQ(process.Described(u"EXEC(\"  \")"), "3:-1");
  EXPECT_TRUE(programs.started.empty());
  programs.program.reset();
  EXPECT_EQ(process.Described(u"EXEC(\"nosuch.exe\")"), "3:-1");
  EXPECT_EQ(process.Described(u"EXEC(\"nosuch.exe\", TRUE)"), "3:-1");
  EXPECT_EQ(programs.started.size(), 2U);
  // The staying-on-top step was held only while the program started, and let go again.
  EXPECT_EQ(process.events,
            (std::vector<std::string>{"not on top", "on top", "not on top", "on top"}));
}

TEST_F(ExecTest, TheWaitFlagWaitsUntilTheProgramEndsAndGivesItsExitCode) {
  programs.program = FakeProgram{30, 3, 5, {}};
  EXPECT_EQ(process.Described(u"EXEC(\"cmd /c exit 3\", TRUE)"), "3:3");
  // Polled in short waits through the context, never one long block.
  const std::vector<int>& waits = process.harness.context.waits;
  EXPECT_GE(waits.size(), 30U);
  EXPECT_LE(*std::max_element(waits.begin(), waits.end()), 50);
  EXPECT_TRUE(process.desktopServices.RecentAction());
}

TEST_F(ExecTest, AStopRequestEndsTheWaitForAProgramThatNeverEnds) {
  programs.program = FakeProgram{-1, 0, 0, {}};
  int looks = 0;
  process.harness.context.stopWhen = [&looks] { return ++looks > 20; };
  EXPECT_EQ(process.Described(u"EXEC(\"server.exe\", 1)"), "3:-1");
}

TEST_F(ExecTest, TheWindowOfTheStartedProcessIsPlacedAndItsIdReturned) {
  // The window appears a few looks after the start, in front of another of the same title.
  screen.Add(FakeWindow(u"Untitled - Notepad", u"Notepad"));
  std::uint32_t startedId = 0;
  programs.onStart = [&startedId](std::uint32_t id) { startedId = id; };
  int searches = 0;
  process.harness.context.stopWhen = [&] {
    if (startedId != 0 && ++searches == 3) {
      FakeWindow window(u"Untitled - Notepad", u"Notepad");
      window.process = startedId;
      screen.Add(window);
    }
    return false;
  };
  const values::ScriptValue id = process.Run(u"EXEC(\"notepad\", FALSE, 10, 20, 300, 200)");
  std::cerr << "searches " << searches << " id " << testing::Describe(id) << " errors "
            << process.harness.context.errors.size()
            << (process.harness.context.errors.empty() ? ""
                                                       : Utf8(process.harness.context.errors[0]))
            << "\n";
  const platform::WindowHandle window = process.desktopServices.Ids().WindowOfId(IdOf(id));
  ASSERT_NE(window, 0U);
  EXPECT_EQ(screen.ProcessOf(window), startedId);
  EXPECT_EQ(screen.Lines("place"), std::vector<std::string>{"place " + std::to_string(window) +
                                                            " top at 10,20 size 300x200"});
  const platform::StartOptions& options = programs.started.at(0);
  EXPECT_EQ(options.commandLine, u"notepad");
  EXPECT_EQ((std::vector{options.x, options.y, options.width, options.height}),
            (std::vector{10, 20, 300, 200}));
  EXPECT_FALSE(options.throughInterpreter);
}

TEST_F(ExecTest, MissingPlaceArgumentsAreMinusOneAndMoveNothing) {
  programs.onStart = [this](std::uint32_t id) {
    FakeWindow window(u"Tool", u"ToolClass");
    window.process = id;
    screen.Add(window);
  };
  EXPECT_GT(IdOf(process.Run(u"EXEC(\"tool.exe\")")), 0);
  EXPECT_GT(IdOf(process.Run(u"EXEC(\"tool.exe\", 0, -1, 5)")), 0);
  EXPECT_GT(IdOf(process.Run(u"EXEC(\"tool.exe\", 0, -1, -1, 640, 480)")), 0);
  const platform::StartOptions& first = programs.started.at(0);
  EXPECT_EQ((std::vector{first.x, first.y, first.width, first.height}),
            (std::vector{-1, -1, -1, -1}));
  // y alone given: the window is placed but keeps its position; a size alone is applied.
  const std::vector<std::string> placed = screen.Lines("place");
  ASSERT_EQ(placed.size(), 2U);
  EXPECT_TRUE(placed[0].ends_with(" top")) << placed[0];
  EXPECT_TRUE(placed[1].ends_with(" top size 640x480")) << placed[1];
}

TEST_F(ExecTest, AProgramWithoutWindowGivesMinusOneAfterItsTries) {
  EXPECT_EQ(process.Described(u"EXEC(\"daemon.exe\")"), "3:-1");
  // 51 searches 20 ms apart, then the settling wait.
  EXPECT_GE(process.Ticks(), 50U * 20U + 400U);
  EXPECT_LT(process.Ticks(), 20000U);
}

TEST_F(ExecTest, TheProgramFolderIsTheWorkingDirectoryWhenItExists) {
  process.files.AddDirectory(u"C:\\Tools");
  process.Run(u"EXEC(\"C:\\Tools\\app.exe\")");
  process.Run(u"EXEC(\"C:\\Missing\\app.exe\")");
  process.Run(u"EXEC(\"app.exe\")");
  ASSERT_EQ(programs.started.size(), 3U);
  EXPECT_EQ(programs.started[0].workingDirectory, u"C:\\Tools");
  EXPECT_EQ(programs.started[1].workingDirectory, u"");
  EXPECT_EQ(programs.started[2].workingDirectory, u"");
}

TEST_F(ExecTest, AControlPanelCommandIsKnownByTheDialogAtTheFront) {
  int looks = 0;
  process.harness.context.stopWhen = [&] {
    if (++looks == 4)
      screen.foreground = screen.Add(FakeWindow(u"Display", u"#32770"));
    return false;
  };
  const values::ScriptValue id = process.Run(u"EXEC(\"control desk.cpl\")");
  EXPECT_EQ(process.desktopServices.Ids().WindowOfId(IdOf(id)), screen.foreground);
}

class DosCommandTest : public ExecTest {};

TEST_F(DosCommandTest, TheOutputIsReadWhileTheCommandRunsAndDecodedWithNulsAsBlanks) {
  programs.program = FakeProgram{3, 0, 0, {"a\r\n", std::string("b\0c", 3), "\r\n"}};
  EXPECT_EQ(process.Described(u"DOSCMD(\"echo hi\")"), "8:a\r\nb c\r\n");
  const platform::StartOptions& options = programs.started.at(0);
  EXPECT_EQ(options.commandLine, u"CMD /C \"echo hi\"");
  EXPECT_TRUE(options.captureOutput);
  EXPECT_TRUE(options.hidden);
}

TEST_F(DosCommandTest, KindOneGivesTheExitCode) {
  programs.program = FakeProgram{2, 7, 0, {"noise"}};
  EXPECT_EQ(process.Described(u"DOSCMD(\"exit 7\", 0, 0, 1)"), "5:7");
}

TEST_F(DosCommandTest, AWaitTimeEndsTheWaitForACommandThatNeverEnds) {
  programs.program = FakeProgram{-1, 0, 0, {"first ", "second"}};
  EXPECT_EQ(process.Described(u"DOSCMD(\"ping -t localhost\", 300)"), "8:first second");
  EXPECT_GE(process.Ticks(), 300U);
  EXPECT_LT(process.Ticks(), 400U);
  EXPECT_EQ(process.Described(u"DOSCMD(\"ping -t localhost\", 300, 0, 1)"), "5:-1");
}

TEST_F(DosCommandTest, AShownWindowOrANegativeWaitCapturesNothing) {
  programs.program = FakeProgram{1, 4, 0, {"out"}};
  EXPECT_EQ(process.Described(u"DOSCMD(\"dir\", 0, 1)"), "8:");
  EXPECT_EQ(process.Described(u"DOSCMD(\"dir\", -1)"), "8:");
  EXPECT_EQ(process.Described(u"DOSCMD(\"dir\", -1, 0, 1)"), "8:");
  EXPECT_EQ(process.Ticks(), 10U);  // only the shown command was waited for
  ASSERT_EQ(programs.started.size(), 3U);
  EXPECT_FALSE(programs.started[0].captureOutput);
  EXPECT_FALSE(programs.started[0].hidden);
  EXPECT_FALSE(programs.started[1].captureOutput);
  EXPECT_TRUE(programs.started[1].hidden);
}

TEST_F(DosCommandTest, APosixShellGetsTheCommandAsItIs) {
  programs.windows = false;
  programs.program = FakeProgram{0, 0, 0, {}};
  process.Run(u"DOSCMD(\"echo \"\"a b\"\"\")");
  EXPECT_EQ(programs.started.at(0).commandLine, u"echo \"a b\"");
  EXPECT_TRUE(programs.started.at(0).throughInterpreter);
}

TEST_F(DosCommandTest, ACommandThatCannotStartGivesEmptyTextOrMinusOne) {
  programs.program.reset();
  EXPECT_EQ(process.Described(u"DOSCMD(\"x\")"), "8:");
  EXPECT_EQ(process.Described(u"DOSCMD(\"x\", 0, 0, 1)"), "5:-1");
  EXPECT_TRUE(process.harness.context.errors.empty());
}

}  // namespace
}  // namespace vesk::desktop
