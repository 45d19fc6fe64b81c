#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/settings_file.h"
#include "tests/unit/support/fake_host.h"
#include "tests/unit/support/memory_file_system.h"
#include "tests/unit/values/test_codec.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

constexpr std::u16string_view kExecutable = u"C:\\Program Files\\Vesk\\Vesk.exe";
constexpr std::u16string_view kProgramFolder = u"C:\\Program Files\\Vesk";
constexpr std::u16string_view kAppData = u"C:\\Users\\me\\AppData\\Roaming";
constexpr std::u16string_view kProgramFile = u"C:\\Program Files\\Vesk\\VESK.INI";
constexpr std::u16string_view kUserFile = u"C:\\Users\\me\\AppData\\Roaming\\VESK\\VESK.INI";

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() {
    files_.AddDirectory(kProgramFolder);
    files_.AddDirectory(kAppData);
  }

  IniServices Services() { return IniServices{files_, *codec_, clock_, pump_}; }
  SettingsFile Start(std::u16string_view executable = kExecutable) {
    return SettingsFile(executable, kAppData, Services());
  }
  std::string Content(std::u16string_view path) { return files_.Bytes(path).value_or("<missing>"); }

  testing::MemoryFileSystem files_;
  testing::FakeClock clock_;
  testing::CountingMessagePump pump_;
  const platform::AnsiCodec* codec_ = &testing::TestCodec(932);
};

TEST_F(SettingsFileTest, FileIsNamedAfterTheExecutable) {
  struct Case {
    std::u16string_view executable;
    std::u16string_view fileName;
    std::u16string_view programFolder;
  };
  const Case cases[] = {
      {u"C:\\Tools\\vesk.exe", u"VESK.INI", u"C:\\Tools\\"},
      {u"C:/Tools/My.Tool.exe", u"MY.TOOL.INI", u"C:/Tools/"},
      {u"D:\\ｖｅｓｋ", u"ＶＥＳＫ.INI", u"D:\\"},
  };
  for (const Case& c : cases) {
    SettingsFile settings(c.executable, kAppData, Services());
    EXPECT_EQ(settings.FileName(), c.fileName);
    EXPECT_EQ(settings.ProgramFolder(), c.programFolder);
    EXPECT_EQ(settings.Path(), std::u16string(c.programFolder) + std::u16string(c.fileName));
  }
  EXPECT_EQ(Start().UserFolder(), std::u16string(kAppData) + u"\\VESK\\");
}

TEST_F(SettingsFileTest, UserModeWhenTheUserFileExists) {
  EXPECT_FALSE(Start().UserMode());
  files_.AddFile(kProgramFile, "");
  EXPECT_FALSE(Start().UserMode());
  files_.AddFile(u"c:/users/ME/appdata/roaming/vesk/vesk.ini", "");
  SettingsFile settings = Start();
  EXPECT_TRUE(settings.UserMode());
  EXPECT_EQ(settings.Path(), kUserFile);
}

TEST_F(SettingsFileTest, WriteProtectedProgramFolderMovesTheSettingsToTheUserFolder) {
  files_.SetReadOnly(kProgramFolder);
  SettingsFile settings = Start();
  EXPECT_TRUE(settings.CreateIfMissing());
  EXPECT_TRUE(settings.UserMode());
  EXPECT_EQ(Content(kUserFile), "[SET]\r\n");
  EXPECT_FALSE(files_.FileExists(kProgramFile));

  EXPECT_TRUE(settings.WriteSetting(u"SET", u"PlayHotKey", u"5,1"));
  EXPECT_EQ(Content(kUserFile), "[SET]\r\nPlayHotKey=5,1\r\n");
  EXPECT_FALSE(settings.CreateIfMissing());

  // The next start finds it there.
  SettingsFile next = Start();
  EXPECT_TRUE(next.UserMode());
  EXPECT_EQ(next.ReadSetting(u"SET", u"PlayHotKey"), u"5,1");
}

TEST_F(SettingsFileTest, MovedSettingsStartFromACopyOfTheProgramFoldersFile) {
  const std::string old = codec_->Encode(u"[SET]\r\nLogLines=500\r\n; 日本語のコメント\r\n");
  files_.AddFile(kProgramFile, old);
  files_.SetReadOnly(kProgramFile);
  SettingsFile settings = Start();
  EXPECT_EQ(settings.ReadSetting(u"SET", u"LogLines"), u"500");

  EXPECT_TRUE(settings.WriteSetting(u"SET", u"StopHotKey", u"2,2"));
  EXPECT_TRUE(settings.UserMode());
  EXPECT_EQ(Content(kProgramFile), old);
  EXPECT_EQ(Content(kUserFile), old + "StopHotKey=2,2\r\n");
  EXPECT_EQ(settings.ReadSetting(u"SET", u"LogLines"), u"500");
}

TEST_F(SettingsFileTest, FailedMoveLeavesModeAndFilesAlone) {
  files_.SetReadOnly(kProgramFolder);
  files_.SetReadOnly(kAppData);
  SettingsFile settings = Start();
  EXPECT_FALSE(settings.WriteSetting(u"SET", u"PlayHotKey", u"1,2"));
  EXPECT_FALSE(settings.UserMode());
  EXPECT_FALSE(settings.Exists());

  // Without an application-data folder there is no user location at all.
  SettingsFile homeless(kExecutable, u"", Services());
  EXPECT_FALSE(homeless.WriteSetting(u"SET", u"PlayHotKey", u"1,2"));
  EXPECT_FALSE(homeless.UserMode());
}

TEST_F(SettingsFileTest, RefusedValueDoesNotLeaveTheProgramFolder) {
  files_.AddFile(kProgramFile, "[SET]\r\n");
  SettingsFile settings = Start();
  EXPECT_FALSE(settings.WriteSetting(u"SET", u"Position", u"1\r\nPlayHotKey=9,9"));
  EXPECT_FALSE(settings.UserMode());
  EXPECT_EQ(clock_.SleepCalls(), 0);
  EXPECT_EQ(Content(kProgramFile), "[SET]\r\n");
}

TEST_F(SettingsFileTest, ReadingFallsBackToTheOtherLocationAndSwitchesMode) {
  SettingsFile settings = Start();
  EXPECT_FALSE(settings.UserMode());
  files_.AddFile(kUserFile, "[SET]\r\nLogLines=300\r\n");
  EXPECT_EQ(settings.ReadSetting(u"SET", u"LogLines"), u"300");
  EXPECT_TRUE(settings.UserMode());

  files_.RemoveFile(kUserFile);
  files_.AddFile(kProgramFile, "[SET]\r\nLogLines=400\r\n");
  EXPECT_EQ(settings.ReadSetting(u"SET", u"LogLines"), u"400");
  EXPECT_FALSE(settings.UserMode());
  EXPECT_TRUE(settings.WriteSetting(u"SET", u"LogLines", u"450"));
  EXPECT_EQ(Content(kProgramFile), "[SET]\r\nLogLines=450\r\n");

  files_.RemoveFile(kProgramFile);
  EXPECT_EQ(settings.ReadSetting(u"SET", u"LogLines"), u"");
  EXPECT_EQ(settings.FindSetting(u"SET", u"LogLines"), std::nullopt);
}

TEST_F(SettingsFileTest, DefaultsAreWrittenOnlyWhereMissing) {
  files_.AddFile(kProgramFile, "[SET]\r\nPlayHotKey=5,5\r\nLogLines=\r\n[LUNCHMENU]\r\nT1=x\r\n");
  SettingsFile settings = Start();
  settings.WriteMissingDefaults(ScreenSize{1920, 1080});
  EXPECT_EQ(Content(kProgramFile),
            "[SET]\r\nPlayHotKey=5,5\r\nLogLines=\r\n"
            "Position=1680,940\r\nStopHotKey=2,2\r\nRecHotKey=3,2\r\nTrayHotKey=14,5\r\n"
            "LunchMenuHotKey=14,0\r\nStopForm=0\r\nMouseOrg=0\r\nNotClassRec=0\r\n"
            "NotMultiplex=0\r\nNotActive=0\r\nDefaultFont=,\r\n"
            "[LUNCHMENU]\r\nT1=x\r\nPosition=0,0\r\n");

  int writes = files_.WriteCalls();
  settings.WriteMissingDefaults(ScreenSize{800, 600});
  EXPECT_EQ(files_.WriteCalls(), writes);
  EXPECT_EQ(settings.ReadSetting(u"SET", u"Position"), u"1680,940");
}

TEST_F(SettingsFileTest, EmbeddedFlagKeepsTheDefaultFileUnwrittenUnlessForced) {
  files_.AddFile(kProgramFile, "[SET]\r\n");
  files_.AddDirectory(u"C:\\work");
  files_.SetCurrentDirectory(u"C:\\work");
  SettingsFile settings = Start();
  settings.SetDefaultFileReadOnly(true);
  EXPECT_FALSE(settings.WriteSetting(u"SET", u"PlayHotKey", u"1,2"));
  settings.WriteMissingDefaults(ScreenSize{1920, 1080});
  EXPECT_EQ(Content(kProgramFile), "[SET]\r\n");
  EXPECT_FALSE(settings.UserMode());

  EXPECT_TRUE(settings.WriteSetting(u"EXTR_SECTION", u"COM_REFILE", u"1", true));
  EXPECT_TRUE(settings.WriteSetting(u"A", u"k", u"v", false, u"own.ini"));
  EXPECT_EQ(Content(kProgramFile), "[SET]\r\n[EXTR_SECTION]\r\nCOM_REFILE=1\r\n");
  EXPECT_EQ(Content(u"C:\\work\\own.ini"), "[A]\r\nk=v\r\n");
  // Clearing transient entries is never blocked.
  EXPECT_TRUE(settings.EraseSection(u"EXTR_SECTION"));
  EXPECT_EQ(Content(kProgramFile), "[SET]\r\n");
}

TEST_F(SettingsFileTest, OwnFileIsUtf8WhileExplicitFilesStayAnsi) {
  files_.AddDirectory(u"C:\\work\\sub");
  files_.SetCurrentDirectory(u"C:\\work\\sub");
  SettingsFile settings = Start();
  EXPECT_TRUE(settings.WriteSetting(u"LUNCHMENU", u"T1", u"サンプル"));
  EXPECT_TRUE(settings.WriteSetting(u"LUNCHMENU", u"T1", u"サンプル", false, u"..\\menu.ini"));
  EXPECT_EQ(Content(kProgramFile), values::Utf16ToUtf8(u"[LUNCHMENU]\r\nT1=サンプル\r\n"));
  EXPECT_EQ(Content(u"C:\\work\\menu.ini"), codec_->Encode(u"[LUNCHMENU]\r\nT1=サンプル\r\n"));
  EXPECT_EQ(settings.ReadSetting(u"lunchmenu", u"t1", u"C:/WORK/MENU.INI"), u"サンプル");

  EXPECT_TRUE(settings.DeleteSetting(u"LunchMenu", u"T1", u"../menu.ini"));
  EXPECT_TRUE(settings.DeleteSetting(u"LunchMenu", u"T1"));
  EXPECT_EQ(Content(u"C:\\work\\menu.ini"), "[LUNCHMENU]\r\n");
  EXPECT_EQ(Content(kProgramFile), "[LUNCHMENU]\r\n");
}

TEST_F(SettingsFileTest, SampleLaunchEntryPointsAtTheSampleThatExists) {
  struct Case {
    std::u16string_view sample;
    std::u16string_view entry;
  };
  const Case cases[] = {
      {u"C:\\Program Files\\Vesk\\sample\\サンプル.VSK", u".\\sample\\サンプル.VSK"},
      {u"C:\\Program Files\\Vesk\\サンプル.vsk", u".\\サンプル.VSK"},
  };
  for (const Case& c : cases) {
    files_ = testing::MemoryFileSystem();
    files_.AddFile(c.sample, "");
    SettingsFile settings = Start();
    EXPECT_TRUE(settings.WriteSampleLaunchEntry());
    EXPECT_EQ(settings.ReadSetting(u"LUNCHMENU", u"T1"), u"サンプル");
    EXPECT_EQ(settings.ReadSetting(u"LUNCHMENU", u"S1"), c.entry);
  }
  files_ = testing::MemoryFileSystem();
  files_.AddDirectory(kProgramFolder);
  EXPECT_FALSE(Start().WriteSampleLaunchEntry());
  EXPECT_FALSE(files_.FileExists(kProgramFile));
}

TEST(HotKeys, ParsesKeyAndModifierIndexes) {
  struct Case {
    std::u16string_view text;
    int keyIndex;
    int modifierIndex;
    unsigned virtualKey;
    unsigned modifiers;
  };
  const Case cases[] = {
      {u"1,2", 1, 2, 112, kModAlt},                 // F1 with ALT
      {u"14,5", 14, 5, 87, kModControl | kModAlt},  // W with CTRL+ALT
      {u"14,0", 14, 0, 87, kModControl},            // W with CTRL
      {u"0,1", 0, 1, 32, kModWin},                  // SPACE with WIN
      {u"9,3", 9, 3, 38, kModShift | kModControl},  // up arrow
      {u"45,4", 45, 4, 49, kModShift | kModAlt},    // "1"
      {u"54,2", 54, 2, 48, kModAlt},                // "0"
      {u" 21 , 2 ", 21, 2, 35, kModAlt},            // End
  };
  for (const Case& c : cases) {
    std::optional<HotKey> hotKey = ParseHotKey(c.text);
    ASSERT_TRUE(hotKey) << values::Utf16ToUtf8(c.text);
    EXPECT_EQ(hotKey->keyIndex, c.keyIndex);
    EXPECT_EQ(hotKey->modifierIndex, c.modifierIndex);
    EXPECT_EQ(hotKey->virtualKey, c.virtualKey);
    EXPECT_EQ(hotKey->modifiers, c.modifiers);
  }
  EXPECT_EQ(kHotKeyKeys[9].name, u"↑");
  EXPECT_EQ(kHotKeyModifiers[5].name, u"CTRL+ALT");
}

TEST(HotKeys, RejectsTextThatIsNotTwoNumbersInRange) {
  for (std::u16string_view text :
       {u"", u"1", u"1,", u",2", u"a,b", u"55,0", u"1,6", u"-1,0", u"1,-1", u"1,2,3", u"1.5,2",
        u"1;2", u"99999999999999999999,1", u"１,２"}) {
    EXPECT_EQ(ParseHotKey(text), std::nullopt) << values::Utf16ToUtf8(text);
  }
}

}  // namespace
}  // namespace vesk::shell
