#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/constants.h"
#include "tests/unit/builtins/file_test_support.h"

namespace vesk::builtins {
namespace {

using testing::Utf8;

struct Step {
  std::u16string_view call;
  std::string result;
};

class IniBuiltinsTest : public testing::FileBuiltinsFixture {
 protected:
  void RunSteps(std::span<const Step> steps) {
    for (const Step& step : steps)
      EXPECT_EQ(Result(step.call), step.result) << Utf8(step.call);
    EXPECT_TRUE(Errors().empty()) << Utf8(Errors().front());
  }
};

TEST_F(IniBuiltinsTest, WriteReadAndDeleteKeys) {
  const Step steps[] = {
      {u"WRITEINI(\"Set\", \"Name\", \"abc\", \"C:\\work\\my.ini\")", "17:1"},
      {u"READINI(\"set\", \"NAME\", \"C:\\work\\my.ini\")", "8:abc"},
      {u"WRITEINI(\"Set\", \"Count\", 42, \"C:\\work\\my.ini\")", "17:1"},
      {u"READINI(\"Set\", \"Count\", \"C:\\work\\my.ini\")", "256:42"},  // numeric
      {u"WRITEINI(\"Set\", \"Hex\", \"$FF\", \"C:\\work\\my.ini\")", "17:1"},
      {u"READINI(\"Set\", \"Hex\", \"C:\\work\\my.ini\")", "256:$FF"},
      {u"WRITEINI(\"Set\", \"Exp\", \"1E5\", \"C:\\work\\my.ini\")", "17:1"},
      {u"READINI(\"Set\", \"Exp\", \"C:\\work\\my.ini\")", "256:1E5"},
      {u"WRITEINI(\"Set\", \"Name\", \"abc def\", \"C:\\work\\my.ini\")", "17:1"},
      {u"READINI(\"Set\", \"Name\", \"C:\\work\\my.ini\")", "8:abc def"},
      {u"READINI(\"Set\", \"Missing\", \"C:\\work\\my.ini\")", "8:"},
      {u"READINI(\"Other\", \"Name\", \"C:\\work\\my.ini\")", "8:"},
      {u"READINI(\"Set\", \"Name\", \"C:\\work\\missing.ini\")", "8:"},
      {u"DELETEINI(\"Set\", \"Name\", \"C:\\work\\my.ini\")", "17:1"},
      {u"READINI(\"Set\", \"Name\", \"C:\\work\\my.ini\")", "8:"},
      {u"DELETEINI(\"Set\", \"Name\", \"C:\\work\\my.ini\")", "17:1"},  // already gone
      {u"DELETEINI(\"Set\", \"Name\", \"C:\\work\\missing.ini\")", "17:1"},
  };
  RunSteps(steps);
  EXPECT_EQ(Bytes(u"C:\\work\\my.ini"), "[Set]\r\nCount=42\r\nHex=$FF\r\nExp=1E5\r\n");
  EXPECT_EQ(Bytes(u"C:\\work\\missing.ini"), "<missing>");
}

TEST_F(IniBuiltinsTest, FileNamesDefaultToTheScriptsOwnIniFile) {
  files_.AddDirectory(u"C:\\my.dir");
  files_.AddDirectory(u"C:\\work\\sub");
  struct Case {
    std::u16string scriptName;
    std::u16string_view call;
    std::u16string_view path;  // where the value goes
  };
  const Case cases[] = {
      {u"TOOL.VSK", u"WRITEINI(\"s\", \"k\", \"1\")", u"C:\\work\\TOOL.INI"},
      {u"TOOL.VSK", u"WRITEINI(\"s\", \"k\", \"2\", \"\")", u"C:\\work\\TOOL.INI"},
      {u"RUN.ME.VSK", u"WRITEINI(\"s\", \"k\", \"3\")", u"C:\\work\\RUN.ME.INI"},
      {u"NOEXT", u"WRITEINI(\"s\", \"k\", \"4\")", u"C:\\work\\NOEXT.INI"},
      {u"TOOL.VSK", u"WRITEINI(\"s\", \"k\", \"5\", \"conf\")", u"C:\\work\\conf.INI"},
      {u"TOOL.VSK", u"WRITEINI(\"s\", \"k\", \"6\", \"C:\\my.dir\\conf\")",
       u"C:\\my.dir\\conf.INI"},
      {u"TOOL.VSK", u"WRITEINI(\"s\", \"k\", \"7\", \"sub\\x.cfg\")", u"C:\\work\\sub\\x.cfg"},
  };
  for (const Case& c : cases) {
    scriptName_ = c.scriptName;
    EXPECT_EQ(Result(c.call), "17:1") << Utf8(c.call);
    const std::u16string_view value = c.call.substr(c.call.find(u"\"k\", \"") + 6, 1);
    EXPECT_EQ(Bytes(c.path), "[s]\r\nk=" + Utf8(value) + "\r\n") << Utf8(c.call);
  }
  scriptName_ = u"TOOL.VSK";
  EXPECT_EQ(Result(u"READINI(\"s\", \"k\")"), "256:2");
  EXPECT_EQ(Result(u"DELETEINI(\"s\", \"k\")"), "17:1");
  EXPECT_EQ(Bytes(u"C:\\work\\TOOL.INI"), "[s]\r\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(IniBuiltinsTest, AnExecutableBuiltFromAScriptHasNoOwnIniFile) {
  scriptName_.clear();
  const Step steps[] = {
      {u"WRITEINI(\"s\", \"k\", \"v\")", "17:0"},
      {u"READINI(\"s\", \"k\")", "8:"},
      {u"DELETEINI(\"s\", \"k\")", "17:0"},
      {u"WRITEINI(\"s\", \"k\", \"v\", \"named\")", "17:1"},
  };
  RunSteps(steps);
  EXPECT_EQ(files_.WriteCalls(), 1);
  EXPECT_EQ(Bytes(u"C:\\work\\named.INI"), "[s]\r\nk=v\r\n");
}

// Without a script name of its own the family asks the process's constant sources.
class TitleSources final : public values::ConstantSources {
 public:
  bool builtExecutable = false;
  int ScreenWidth() override { return 0; }
  int ScreenHeight() override { return 0; }
  int ColorDepth() override { return 0; }
  int CursorX() override { return 0; }
  int CursorY() override { return 0; }
  bool ComErrorFlag() override { return false; }
  std::u16string WindowsDirectory() override { return {}; }
  std::u16string SystemDirectory() override { return {}; }
  std::u16string CurrentDirectory() override { return {}; }
  std::u16string ProgramDirectory() override { return {}; }
  std::u16string AppDataDirectory() override { return {}; }
  std::u16string MainWindowTitle() override { return u"Title.vsk"; }
  bool IsBuiltExecutable() override { return builtExecutable; }
};

TEST_F(IniBuiltinsTest, TheMainWindowTitleNamesTheOwnIniFileByDefault) {
  TitleSources sources;
  values::SetConstantSources(&sources);
  FileTable table(FileBuiltinServices{files_, codec_, clock_, pump_, listing_, {}});
  RegisterFileBuiltins(harness_.registry, table);
  EXPECT_EQ(Result(u"WRITEINI(\"s\", \"k\", \"v\")"), "17:1");
  EXPECT_EQ(Bytes(u"C:\\work\\Title.INI"), "[s]\r\nk=v\r\n");
  sources.builtExecutable = true;
  EXPECT_EQ(Result(u"READINI(\"s\", \"k\")"), "8:");
  EXPECT_EQ(Result(u"WRITEINI(\"s\", \"k\", \"w\")"), "17:0");
  values::SetConstantSources(nullptr);
  EXPECT_EQ(Bytes(u"C:\\work\\Title.INI"), "[s]\r\nk=v\r\n");
}

TEST_F(IniBuiltinsTest, TextOutsideTheCodePageTurnsAnAnsiFileIntoUtf8) {
  files_.AddFile(u"C:\\work\\enc.ini", "[s]\r\nold=\xE9\r\n");  // ANSI "é"
  const Step steps[] = {
      {u"WRITEINI(\"s\", \"ansi\", \"ü\", \"C:\\work\\enc.ini\")", "17:1"},
      {u"WRITEINI(\"s\", \"new\", \"Ωμ\", \"C:\\work\\enc.ini\")", "17:1"},
      {u"READINI(\"s\", \"old\", \"C:\\work\\enc.ini\")", "8:é"},
      {u"READINI(\"s\", \"ansi\", \"C:\\work\\enc.ini\")", "8:ü"},
      {u"READINI(\"s\", \"new\", \"C:\\work\\enc.ini\")", "8:Ωμ"},
  };
  RunSteps(steps);
  EXPECT_EQ(Bytes(u"C:\\work\\enc.ini"),
            "[s]\r\nold=\xC3\xA9\r\nansi=\xC3\xBC\r\nnew=\xCE\xA9\xCE\xBC\r\n");
}

TEST_F(IniBuiltinsTest, FailuresShowInTheResultAndKeepTheOldFile) {
  files_.AddFile(u"C:\\ro\\a.ini", "[s]\r\nk=old\r\n");
  files_.AddFile(u"C:\\work\\flaky.ini", "[s]\r\nk=old\r\n");
  files_.SetReadOnly(u"C:\\ro");
  files_.FailNextWrites(u"C:\\work\\flaky.ini", 9);
  const Step steps[] = {
      {u"WRITEINI(\"s\", \"k\", \"new\", \"C:\\ro\\a.ini\")", "17:0"},
      {u"DELETEINI(\"s\", \"k\", \"C:\\ro\\a.ini\")", "17:0"},
      {u"READINI(\"s\", \"k\", \"C:\\ro\\a.ini\")", "8:old"},
      {u"WRITEINI(\"s\", \"k\", \"v\", \"C:\\nowhere\\a.ini\")", "17:0"},
      {u"WRITEINI(\"s\", \"\", \"v\", \"C:\\work\\b.ini\")", "17:0"},         // no key
      {u"WRITEINI(\"\", \"k\", \"v\", \"C:\\work\\b.ini\")", "17:0"},         // no section
      {u"WRITEINI(\"s\", \"k\", \"new\", \"C:\\work\\flaky.ini\")", "17:1"},  // retried
  };
  RunSteps(steps);
  EXPECT_EQ(Bytes(u"C:\\ro\\a.ini"), "[s]\r\nk=old\r\n");
  EXPECT_EQ(Bytes(u"C:\\work\\b.ini"), "<missing>");
  EXPECT_EQ(Bytes(u"C:\\work\\flaky.ini"), "[s]\r\nk=new\r\n");
}

}  // namespace
}  // namespace vesk::builtins
