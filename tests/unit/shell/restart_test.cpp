// The program's restart: the record it leaves in the settings file, and two instances of the
// whole program on one set of in-memory files, the second started as the first asked.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/restart_record.h"
#include "shell/run_driver.h"
#include "shell/run_program.h"
#include "shell/settings_file.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "values/text_file.h"

namespace vesk::shell {
namespace {

using Lines = std::vector<std::u16string>;
using platform::WindowBounds;

constexpr std::u16string_view kSettingsFolder = u"C:\\PROG\\";
constexpr std::u16string_view kSavedLog = u"C:\\PROG\\SV_COM_H.TMP";
constexpr std::u16string_view kSavedSeen = u"C:\\PROG\\SV_WIN_ARI.TMP";

TEST(RestartRecordText, FieldsInOrderWithTheSpecificationLast) {
  struct Case {
    RestartRecord record;
    std::u16string_view text;
  };
  const Case cases[] = {
      {{1, WindowBounds{300, 200, 420, 160}, u"VScript", u"C:\\WORK\\S.VSK"},
       u"1,300,200,420,160,VScript,C:\\WORK\\S.VSK"},
      {{0, WindowBounds{-8, 0, 231, 125}, u"", u""}, u"0,-8,0,231,125,,"},
      // A comma of the caption cannot be told from a separator; the script's can.
      {{1, WindowBounds{1, 2, 3, 4}, u"VESK - A,B.VSK", u"C:\\A,B.VSK \"x,y\""},
       u"1,1,2,3,4,VESK - A\uFF0CB.VSK,C:\\A,B.VSK \"x,y\""},
      {{1, WindowBounds{1, 2, 3, 4}, u"two\r\nlines", u"C:\\S.VSK"},
       u"1,1,2,3,4,two  lines,C:\\S.VSK"},
  };
  for (const Case& c : cases) {
    const std::u16string text = FormatRestartRecord(c.record);
    EXPECT_EQ(text, c.text);
    const std::optional<RestartRecord> back = ParseRestartRecord(text);
    ASSERT_TRUE(back) << values::Utf16ToUtf8(text);
    EXPECT_EQ(back->playFlag, c.record.playFlag);
    EXPECT_EQ(back->logWindow, c.record.logWindow);
  }
}

TEST(RestartRecordText, ReadingTakesWhatItCanAndRefusesTheRest) {
  struct Case {
    std::u16string_view text;
    bool read;
    long long playFlag = 0;
    std::optional<WindowBounds> place = std::nullopt;
    std::u16string_view caption = u"";
    std::u16string_view specification = u"";
  };
  const Case cases[] = {
      {u"1,10,20,300,100,VScript,C:\\S.VSK", true, 1, WindowBounds{10, 20, 300, 100}, u"VScript",
       u"C:\\S.VSK"},
      {u" 0 , 10,20,300,100,,C:\\A,B.VSK p,q", true, 0, WindowBounds{10, 20, 300, 100}, u"",
       u"C:\\A,B.VSK p,q"},
      // Numbers that make no window place: the rest still counts.
      {u"1,a,b,c,d,cap,C:\\S.VSK", true, 1, std::nullopt, u"cap", u"C:\\S.VSK"},
      {u"1,0,0,0,100,cap,", true, 1, std::nullopt, u"cap", u""},
      {u"1,0,0,99999999999999999999,100,cap,x", true, 1, std::nullopt, u"cap", u"x"},
      {u"1,0,0,40000,100,cap,x", true, 1, std::nullopt, u"cap", u"x"},
      // Too short, or no play flag: nothing is taken.
      {u"", false},
      {u"1", false},
      {u"1,10,20,300,100,VScript", false},
      {u"yes,10,20,300,100,VScript,C:\\S.VSK", false},
      {u",10,20,300,100,VScript,C:\\S.VSK", false},
      {u"99999999999999999999,0,0,1,1,c,s", false},
  };
  for (const Case& c : cases) {
    const std::optional<RestartRecord> record = ParseRestartRecord(c.text);
    ASSERT_EQ(record.has_value(), c.read) << values::Utf16ToUtf8(c.text);
    if (record) {
      EXPECT_EQ(record->playFlag, c.playFlag);
      EXPECT_EQ(record->logWindow, c.place);
      EXPECT_EQ(record->logCaption, c.caption);
      EXPECT_EQ(record->scriptSpecification, c.specification);
    }
  }
}

TEST(RestartRecordText, TheSpecificationGivesTheSameScriptBack) {
  testing::MemoryFileSystem files(u"C:\\ELSEWHERE");
  files.AddFile(u"C:\\MY SCRIPTS\\RUN.VSK", "PRINT 1");
  struct Case {
    Lines parameters;
    int runCount;
    std::u16string_view text;
    Lines readBack;
  };
  const Case cases[] = {
      {{}, 0, u"C:\\MY SCRIPTS\\RUN.VSK", {}},
      {{u"a b", u"-R5", u""},
       3,
       u"C:\\MY SCRIPTS\\RUN.VSK \"a b\" \"-R5\" \"\" -R3",
       {u"a b", u"-R5", u""}},
      {{u"say \"hi\"", u"two\rlines"},
       0,
       u"C:\\MY SCRIPTS\\RUN.VSK \"say hi\" \"two lines\"",
       {u"say hi", u"two lines"}},
  };
  for (const Case& c : cases) {
    const ScriptSelection script{u"C:\\MY SCRIPTS\\RUN.VSK", u"C:\\MY SCRIPTS", c.parameters,
                                 c.runCount};
    const std::u16string text = RestartSpecification(script);
    EXPECT_EQ(text, c.text);
    const std::optional<ScriptSelection> back =
        ResolveScript(ScriptSpecification{text, false}, u"C:\\PROG\\", files, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, script.path);
    EXPECT_EQ(back->parameters, c.readBack);
    EXPECT_EQ(back->runCount, c.runCount);
  }
}

// The state of the windows the program does not have yet, as a test sets it.
class NotedCarryOver final : public RestartCarryOver {
 public:
  Lines PendingScheduleEntries() override { return pending; }
  std::optional<Lines> WindowSeenListToSave() override { return seen; }
  void HideWindows() override { hidden = true; }
  void RestorePendingScheduleEntries(Lines entries) override { pending = std::move(entries); }
  void RestoreWindowSeenList(Lines list) override { seen = std::move(list); }

  Lines pending;
  std::optional<Lines> seen;
  bool hidden = false;
};

class RestartTest : public ::testing::Test {
 protected:
  RestartTest() {
    env_.files.AddDirectory(kSettingsFolder);
    env_.AddText(u"C:\\WORK\\S.VSK",
                 "IFB FOPEN(\"C:\\WORK\\COUNT.TXT\", F_EXISTS)\n"
                 "  PRINT \"second run\"\n"
                 "  PRINT \"parameter \" + PARAM_STR[0]\n"
                 "ELSE\n"
                 "  f = FOPEN(\"C:\\WORK\\COUNT.TXT\", F_WRITE)\n"
                 "  FPUT(f, \"1\")\n"
                 "  FCLOSE(f)\n"
                 "  PRINT \"first run\"\n"
                 "  POFF(P_VESK_REEXEC, 1)\n"
                 "  SLEEP(30)\n"
                 "  PRINT \"not reached\"\n"
                 "ENDIF\n");
  }

  // One instance of the program: it starts with the log window of a new process.
  int Run(const Lines& arguments, RestartCarryOver* carryOver = nullptr) {
    env_.logWindow = testing::LinesLogWindow{};
    env_.dialogs.messages.clear();
    RunDriver driver(env_.host, ProgramOptions{});
    driver.SetRestartCarryOver(carryOver);
    return driver.Run(arguments);
  }

  SettingsFile Settings() {
    return SettingsFile(env_.system.ExecutablePath(), env_.system.AppDataFolder(),
                        IniServices::Of(env_.host));
  }
  std::optional<std::u16string> Record() {
    return Settings().FindSetting(kRestartSection, kRestartRecordKey);
  }
  std::optional<Lines> FileLines(std::u16string_view path) {
    std::optional<std::string> bytes = env_.files.Bytes(path);
    if (!bytes) {
      return std::nullopt;
    }
    return DecodeTextFile(*bytes, env_.ansi).lines;
  }
  // Log file lines that end with the text.
  int LoggedTimes(std::u16string_view text) {
    int count = 0;
    for (const std::u16string& line : FileLines(u"C:\\PROG\\VESK.LOG").value_or(Lines{})) {
      count += line.ends_with(text) ? 1 : 0;
    }
    return count;
  }

  testing::AssemblyTestHost env_;
};

TEST_F(RestartTest, TheNewInstanceGetsTheLogWindowAndPlaysTheScriptAgain) {
  // The first instance: its log window where the user put it.
  env_.logWindow.bounds = {300, 200, 420, 160};
  // Its caption is the application title it took when it first showed.
  RunDriver first(env_.host, ProgramOptions{.console = true, .restartSwitches = {u"/console"}});
  EXPECT_EQ(first.Run({u"C:\\WORK\\S.VSK", u"p 1"}), 0);
  EXPECT_EQ(env_.logWindow.lines, (Lines{u"first run"}));
  EXPECT_FALSE(env_.logWindow.IsVisible());
  EXPECT_EQ(env_.system.starts, (std::vector<Lines>{{u"/console", u"VESK_REBOOT_$2"}}));
  EXPECT_EQ(Record(), u"1,300,200,420,160,VESK - S.VSK,C:\\WORK\\S.VSK \"p 1\"");
  EXPECT_EQ(FileLines(kSavedLog), (Lines{u"first run"}));

  // The second instance, as the first started it.
  env_.system.starts.clear();
  EXPECT_EQ(Run({u"VESK_REBOOT_$2"}), 0);
  EXPECT_EQ(env_.logWindow.lines, (Lines{u"first run", u"second run", u"parameter p 1"}));
  EXPECT_EQ(env_.logWindow.bounds, (WindowBounds{300, 200, 420, 160}));
  EXPECT_EQ(env_.logWindow.caption, u"VESK - S.VSK");
  EXPECT_TRUE(env_.dialogs.messages.empty());
  EXPECT_TRUE(env_.system.starts.empty());
  EXPECT_EQ(Record(), std::nullopt);
  EXPECT_EQ(Settings().FindSetting(kRestartSection, kScheduledEntriesKey), std::nullopt);
  EXPECT_FALSE(env_.files.FileExists(kSavedLog));
  // The log file had the first run's line already; the window's copy does not add it again.
  EXPECT_EQ(LoggedTimes(u"first run"), 1);
  EXPECT_EQ(LoggedTimes(u"second run"), 1);
  EXPECT_EQ(LoggedTimes(u"not reached"), 0);
}

TEST_F(RestartTest, InRunModeTheRestartWithoutPlayingJustEndsTheProgram) {
  env_.AddText(u"C:\\WORK\\T.VSK", "PRINT \"once\"\nPOFF(P_VESK_REEXEC, 0)\nEXITEXIT 4\n");
  EXPECT_EQ(Run({u"C:\\WORK\\T.VSK"}), 0);
  EXPECT_EQ(env_.logWindow.lines, Lines{u"once"});
  EXPECT_TRUE(env_.system.starts.empty());
  EXPECT_EQ(Record(), std::nullopt);
  EXPECT_FALSE(env_.files.FileExists(kSavedLog));
}

TEST_F(RestartTest, AScriptThreadAsksAndTheMainThreadCarriesItOut) {
  env_.AddText(u"C:\\WORK\\T.VSK",
               "THREAD restarter()\n"
               "SLEEP(30)\n"
               "PRINT \"not reached\"\n"
               "PROCEDURE restarter()\n"
               "  POFF(P_VESK_REEXEC, 1)\n"
               "FEND\n");
  EXPECT_EQ(Run({u"C:\\WORK\\T.VSK"}), 0);
  EXPECT_TRUE(env_.logWindow.lines.empty());
  EXPECT_EQ(env_.system.starts, (std::vector<Lines>{{u"VESK_REBOOT_$2"}}));
  EXPECT_EQ(Record(), u"1,0,0,231,125,VScript,C:\\WORK\\T.VSK");
}

TEST_F(RestartTest, TheSavedTextGoesWhereTheSettingsGo) {
  // The program folder cannot be written: the settings move to the user's folder.
  env_.files.AddDirectory(u"C:\\APPDATA");
  env_.files.SetReadOnly(kSettingsFolder);
  EXPECT_EQ(Run({u"C:\\WORK\\S.VSK"}), 0);
  EXPECT_TRUE(env_.files.FileExists(u"C:\\APPDATA\\VESK\\SV_COM_H.TMP"));
  EXPECT_EQ(Run({u"VESK_REBOOT_$2"}), 0);
  EXPECT_EQ(env_.logWindow.lines, (Lines{u"first run", u"second run", u"parameter "}));
  EXPECT_FALSE(env_.files.FileExists(u"C:\\APPDATA\\VESK\\SV_COM_H.TMP"));
  EXPECT_EQ(Record(), std::nullopt);
}

TEST_F(RestartTest, WhenTheNewInstanceCannotBeStartedNothingIsLeftBehind) {
  env_.AddText(u"C:\\WORK\\U.VSK", "PRINT \"u\"\nPOFF(P_VESK_REEXEC, 1)\n");
  struct Case {
    bool startSucceeds;
    bool settingsWritable;
    std::size_t starts;
  };
  const Case cases[] = {{false, true, 1}, {true, false, 0}};
  for (const Case& c : cases) {
    env_.system.starts.clear();
    env_.system.startSucceeds = c.startSucceeds;
    env_.files.SetReadOnly(kSettingsFolder, !c.settingsWritable);
    EXPECT_EQ(Run({u"C:\\WORK\\U.VSK"}), 0);
    EXPECT_EQ(env_.system.starts.size(), c.starts);
    EXPECT_EQ(env_.dialogs.messages, Lines{u"VESK could not be started again"});
    EXPECT_EQ(Record(), std::nullopt);
    EXPECT_FALSE(env_.files.FileExists(kSavedLog));
  }
}

TEST_F(RestartTest, ABadRecordIsDroppedWithoutHarm) {
  env_.AddText(u"C:\\WORK\\R.VSK", "PRINT \"ran\"");
  struct Case {
    std::u16string_view record;
    Lines printed;
    std::u16string_view message = u"";
  };
  const Case cases[] = {
      {u"", {}},
      {u"1,2,3", {}},
      {u"x,0,0,100,100,cap,C:\\WORK\\R.VSK", {}},
      {u"0,10,10,100,100,cap,C:\\WORK\\R.VSK", {u"saved"}},
      {u"1,a,b,-5,99999999999999999999,cap,C:\\WORK\\R.VSK", {u"saved", u"ran"}},
      {u"1,0,0,100,100,cap,C:\\WORK\\MISSING.VSK",
       {u"saved"},
       u"FILE Not Found :C:\\WORK\\MISSING.VSK"},
      {u"1,0,0,100,100,cap,", {u"saved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(values::Utf16ToUtf8(c.record));
    ASSERT_TRUE(Settings().WriteSetting(kRestartSection, kRestartRecordKey, c.record));
    ASSERT_TRUE(WriteTextFile(env_.host, kSavedLog, {u"saved"}, TextEncoding::Utf16Le, false));
    EXPECT_EQ(Run({u"VESK_REBOOT_$2"}), 0);
    EXPECT_EQ(env_.logWindow.lines, c.printed);
    if (c.record.starts_with(u"1,a")) {
      EXPECT_EQ(env_.logWindow.bounds, testing::LinesLogWindow{}.bounds);
    }
    EXPECT_EQ(env_.dialogs.messages,
              c.message.empty() ? Lines{} : Lines{std::u16string(c.message)});
    EXPECT_EQ(Record(), std::nullopt);
    EXPECT_FALSE(env_.files.FileExists(kSavedLog));
    EXPECT_TRUE(env_.system.starts.empty());
  }
}

TEST_F(RestartTest, TheOtherWindowsStateGoesAlongWhenThereIsAny) {
  NotedCarryOver before;
  before.pending = {u"T1", u"T2"};
  before.seen = Lines{u"window a"};
  EXPECT_EQ(Run({u"C:\\WORK\\S.VSK"}, &before), 0);
  EXPECT_TRUE(before.hidden);
  EXPECT_EQ(Settings().FindSetting(kRestartSection, kScheduledEntriesKey), u",T1,T2");
  EXPECT_EQ(FileLines(kSavedSeen), Lines{u"window a"});

  NotedCarryOver after;
  EXPECT_EQ(Run({u"VESK_REBOOT_$2"}, &after), 0);
  EXPECT_EQ(after.pending, (Lines{u"T1", u"T2"}));
  EXPECT_EQ(after.seen, Lines{u"window a"});
  EXPECT_FALSE(env_.files.FileExists(kSavedSeen));
  EXPECT_EQ(Settings().FindSetting(kRestartSection, kScheduledEntriesKey), std::nullopt);
}

}  // namespace
}  // namespace vesk::shell
