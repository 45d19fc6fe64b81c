#include "ui/log.h"

#include <gtest/gtest.h>

#include "tests/unit/support/fake_host.h"
#include "tests/unit/support/memory_file_system.h"
#include "tests/unit/values/test_codec.h"
#include "values/text_file.h"

namespace vesk::ui {
namespace {

class CapturingSystem : public platform::System {
 public:
  int SystemDefaultLanguageId() override { return 0x409; }
  std::u16string ExecutablePath() override { return u"C:\\PROG\\VESK.EXE"; }
  std::u16string AppDataFolder() override { return u"C:\\APPDATA"; }
  bool WriteStdout(std::string_view text) override {
    out += text;
    return true;
  }
  bool WriteStderr(std::string_view) override { return true; }
  bool StartOwnExecutable(const std::vector<std::u16string>&) override { return false; }
  std::string out;
};

class SilentDialogs : public platform::Dialogs {
 public:
  void ShowMessage(std::u16string_view, std::u16string_view) override {}
  void Beep() override {}
};

class LogTest : public ::testing::Test {
 protected:
  LogTest() : files_(u"C:\\PROG") { clock_.now = platform::LocalTime{2026, 12, 3, 9, 5, 7, 0}; }
  Log MakeLog(int lineLimit = 200, bool echo = false) {
    return Log(host_, Log::Config{u"C:\\PROG\\VESK.LOG", lineLimit, false, echo});
  }
  std::vector<std::u16string> FileLines() {
    std::optional<std::string> bytes = files_.Bytes(u"C:\\PROG\\VESK.LOG");
    if (!bytes) {
      return {};
    }
    EXPECT_TRUE(bytes->starts_with("\xFF\xFE"));  // UTF-16 with its mark
    return DecodeTextFile(*bytes, codec_).lines;
  }

  CapturingSystem system_;
  testing::MemoryFileSystem files_;
  const platform::AnsiCodec& codec_ = vesk::testing::TestCodec(1252);
  testing::FakeClock clock_;
  testing::CountingMessagePump pump_;
  SilentDialogs dialogs_;
  testing::LinesLogWindow window_;
  platform::Host host_{system_, files_, codec_, clock_, pump_, dialogs_, window_};
};

TEST_F(LogTest, WindowGrowsToATenthOverTheLimitThenDropsBackWhileTheFileKeepsTheLimit) {
  Log log = MakeLog(200);
  for (int i = 1; i <= 220; ++i) {
    log.AddLogLine(u"line");
  }
  EXPECT_EQ(window_.lines.size(), 220u);
  log.AddLogLine(u"last");
  EXPECT_EQ(window_.lines.size(), 200u);
  EXPECT_EQ(window_.lines.back(), u"last");
  log.FlushLogFile();
  EXPECT_EQ(FileLines().size(), 200u);
  EXPECT_TRUE(window_.IsVisible());
}

TEST_F(LogTest, FileLinesFollowTheMode) {
  struct Case {
    std::optional<int> mode;
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {std::nullopt, {u"26/12/03 09:05  hello"}},
      {1, {}},
      {2, {u"hello"}},
      {3, {u"26/12/03 09:05:07  hello"}},
      {7, {u"26/12/03 09:05  hello"}},
  };
  for (const Case& c : cases) {
    files_.RemoveFile(u"C:\\PROG\\VESK.LOG");
    Log log = MakeLog();
    log.StartRun(c.mode, std::nullopt, std::nullopt, false);
    log.AddLogLine(u"hello");
    log.FlushLogFile();
    EXPECT_EQ(FileLines(), c.expected);
    EXPECT_EQ(window_.lines, std::vector<std::u16string>{u"hello"});
  }
}

TEST_F(LogTest, LongLinesAreCutInTheFileOnly) {
  Log log = MakeLog();
  log.StartRun(2, std::nullopt, std::nullopt, false);
  std::u16string longText(70000, u'x');
  log.AddLogLine(longText);
  log.FlushLogFile();
  EXPECT_EQ(window_.lines.back(), longText);
  EXPECT_EQ(FileLines().at(0), std::u16string(64000, u'x') + u"...");
}

TEST_F(LogTest, KeepsOlderFileLinesAndAFailedSaveLosesNothing) {
  Log first = MakeLog();
  first.StartRun(2, std::nullopt, std::nullopt, false);
  first.AddLogLine(u"one");
  first.FlushLogFile();

  Log second = MakeLog();
  second.StartRun(2, std::nullopt, std::nullopt, false);
  files_.FailNextWrites(u"C:\\PROG\\VESK.LOG", 1);
  second.AddLogLine(u"two");
  second.FlushLogFile();
  EXPECT_EQ(FileLines(), std::vector<std::u16string>{u"one"});
  second.FlushLogFile();
  EXPECT_EQ(FileLines(), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(LogTest, EchoesToStandardOutputWhenAsked) {
  Log log = MakeLog(200, true);
  log.AddLogLine(u"caf\u00E9");
  EXPECT_EQ(system_.out, "caf\xC3\xA9\n");
}

TEST(LogLines, SettingRule) {
  const std::pair<std::u16string, int> cases[] = {
      {u"200", 200},
      {u"50", 50},
      {u"0", 200},
      {u"abc", 200},
      {u"", 200},
      {u"50000", 32000},
      {u"30, 5", 30},
      {u"-5", 200},
      {u" 7 ", 7},
      {u"12x", 200},
      {u"99999999999999999999", 32000},
  };
  for (const auto& [setting, expected] : cases) {
    EXPECT_EQ(LogLinesFromSetting(setting), expected);
  }
}

}  // namespace
}  // namespace vesk::ui
