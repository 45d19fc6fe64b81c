#include <gtest/gtest.h>

#include "shell/command_line.h"
#include "shell/set_script.h"
#include "tests/unit/support/memory_file_system.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

TEST(CommandLine, PicksModeScriptAndOutput) {
  struct Case {
    std::vector<std::u16string> arguments;
    LaunchMode mode;
    std::u16string script;
    std::u16string output;
    bool checkOnly = false;
    bool restarted = false;
  };
  const Case cases[] = {
      {{}, LaunchMode::Normal, u"", u""},
      {{u"a.vsk"}, LaunchMode::Run, u"a.vsk", u""},
      {{u"a.vsk", u"x", u"y z"}, LaunchMode::Run, u"a.vsk\rx\ry z", u""},
      {{u"/k", u"a.vsk"}, LaunchMode::Keep, u"a.vsk", u""},
      {{u"/K", u"a.vsk"}, LaunchMode::Keep, u"a.vsk", u""},
      {{u"/L", u"a.vsk"}, LaunchMode::Load, u"a.vsk", u""},
      {{u"/rec"}, LaunchMode::Record, u"", u""},
      {{u"/REC"}, LaunchMode::Run, u"/REC", u""},  // options are case-sensitive
      {{u"/a", u"in.vsk", u"o1", u"o2"}, LaunchMode::Encode, u"in.vsk", u"o2"},
      {{u"/_exe_bild", u"in.vsk", u"C:\\out"}, LaunchMode::BuildPreparation, u"in.vsk", u"C:\\out"},
      {{u"a.vsk", u"/k"}, LaunchMode::Run, u"a.vsk\r/k", u""},  // only the first is an option
      {{u"a.vsk", u"p", u"VESK_REBOOT_$2", u"q"}, LaunchMode::Run, u"a.vsk\rp", u""},
      // The program's own restart: run mode, the script comes from the restart record.
      {{u"VESK_REBOOT_$2", u"a.vsk"}, LaunchMode::Run, u"", u"", false, true},
      {{u"--check", u"a.vsk", u"p"}, LaunchMode::Run, u"a.vsk\rp", u"", true},
  };
  for (const Case& c : cases) {
    LaunchCommand command = ParseCommandLine(c.arguments);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.scriptSpecification, c.script);
    EXPECT_EQ(command.outputPath, c.output);
    EXPECT_EQ(command.checkOnly, c.checkOnly);
    EXPECT_EQ(command.restarted, c.restarted);
    EXPECT_FALSE(command.startupSkipped);
  }
  EXPECT_TRUE(ParseCommandLine({u"/kumikomi", u"a.vsk"}).startupSkipped);
}

class ResolveScriptTest : public ::testing::Test {
 protected:
  ResolveScriptTest() : files_(u"C:\\WORK") {
    for (const char16_t* path : {u"C:\\WORK\\A.VSK", u"C:\\WORK\\B.VSK", u"C:\\A.VSK",
                                 u"C:\\PROG\\TOOL.VSK", u"C:\\TOOL.VSK", u"C:\\WORK\\SUB\\C.VSK"}) {
      files_.AddFile(path, "PRINT 1");
    }
  }
  std::optional<ScriptSelection> Resolve(std::u16string_view text, bool fromCommandLine) {
    missing_.clear();
    return ResolveScript(ScriptSpecification{text, fromCommandLine}, u"C:\\PROG\\", files_,
                         &missing_);
  }

  bool SamePath(std::u16string_view a, std::u16string_view b) {
    return values::ToUpperText(files_.FullPath(a)) == values::ToUpperText(files_.FullPath(b));
  }

  testing::MemoryFileSystem files_;
  std::u16string missing_;
};

TEST_F(ResolveScriptTest, ResolvesPathsLikeTheCommandLineDoes) {
  struct Case {
    std::u16string text;
    bool fromCommandLine;
    std::u16string path;
  };
  const Case cases[] = {
      {u"a", true, u"C:\\WORK\\A.VSK"},      // extension added, current folder
      {u"a.txt", true, u"C:\\WORK\\A.VSK"},  // extension replaced
      {u"A.vsk", true, u"C:\\WORK\\A.VSK"},
      {u".\\sub\\c.vsk", true, u"C:\\WORK\\SUB\\C.VSK"},
      {u"sub/c.vsk", true, u"C:\\WORK\\SUB\\C.VSK"},  // absolute before the folder changes
      {u"../a.vsk", true, u"C:\\A.VSK"},
      {u"C:\\WORK\\B.VSK", true, u"C:\\WORK\\B.VSK"},
      {u".\\tool.vsk", false, u"C:\\PROG\\TOOL.VSK"},  // relative to the program folder
      {u"..\\tool.vsk", false, u"C:\\TOOL.VSK"},
      {u"a\rx\ry", true, u"C:\\WORK\\A.VSK"},  // the extension goes on the path, not the params
  };
  for (const Case& c : cases) {
    std::optional<ScriptSelection> selection = Resolve(c.text, c.fromCommandLine);
    ASSERT_TRUE(selection.has_value()) << std::string(c.text.begin(), c.text.end());
    EXPECT_TRUE(SamePath(selection->path, c.path)) << std::string(c.text.begin(), c.text.end());
  }
}

TEST_F(ResolveScriptTest, SplitsParametersAndRunCount) {
  struct Case {
    std::u16string text;
    bool fromCommandLine;
    std::vector<std::u16string> parameters;
    int runCount;
  };
  const Case cases[] = {
      {u"a.vsk\ra\rb", true, {u"a", u"b"}, 0},
      {u"a.vsk\r-R3", true, {}, 3},
      {u"a.vsk\r-rx\rp", true, {u"p"}, 0},  // a bad count is no parameter either
      {u"a.vsk\r\rone two\r", true, {u"one two"}, 0},
      {u"a.vsk one \"two three\"  -r2", false, {u"one", u"two three"}, 2},
  };
  for (const Case& c : cases) {
    std::optional<ScriptSelection> selection = Resolve(c.text, c.fromCommandLine);
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->parameters, c.parameters);
    EXPECT_EQ(selection->runCount, c.runCount);
  }
}

TEST_F(ResolveScriptTest, AMissingScriptNamesThePathTried) {
  EXPECT_FALSE(Resolve(u"nothere\rp", true).has_value());
  EXPECT_EQ(files_.FullPath(missing_), u"C:\\WORK\\nothere.VSK");
}

}  // namespace
}  // namespace vesk::shell
