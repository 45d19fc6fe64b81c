// The running script's name comes from the run driver, whatever windows exist: GET_VESK_NAME,
// the script's own INI file, and the application title that the log window takes as its
// caption when it first shows; and the program's folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/run_driver.h"
#include "shell/run_program.h"
#include "tests/unit/frontend/assembly_test_host.h"

namespace vesk::shell {
namespace {

TEST(ScriptName, OwnIniFileNameConstantAndLogCaptionFollowTheScript) {
  testing::AssemblyTestHost env;
  env.files.AddDirectory(u"C:\\PROG\\");
  env.files.AddDirectory(u"C:\\TOOLS\\");
  env.AddText(u"C:\\TOOLS\\Tool.vsk",
              "PRINT WRITEINI(\"S\", \"k\", \"v\")\n"
              "PRINT READINI(\"S\", \"k\")\n"
              "PRINT GET_VESK_NAME\n");
  for (const bool console : {true, false}) {
    env.logWindow = testing::LinesLogWindow{};
    RunDriver driver(env.host, ProgramOptions{.console = console});
    EXPECT_EQ(driver.Run({u"C:\\TOOLS\\Tool.vsk"}), 0);
    EXPECT_EQ(env.logWindow.lines, (std::vector<std::u16string>{u"1", u"v", u"TOOL.VSK"}));
    EXPECT_EQ(env.logWindow.caption, u"VESK - Tool.vsk");
    EXPECT_TRUE(env.dialogs.messages.empty());
  }
  // Beside the script, named after it.
  const std::optional<std::string> ini = env.files.Bytes(u"C:\\TOOLS\\Tool.INI");
  ASSERT_TRUE(ini);
  EXPECT_NE(ini->find("k=v"), std::string::npos);
}

// GET_VESK_DIR is the executable's folder, not the folder the run started in.
TEST(ScriptName, ProgramFolderConstantIsTheExecutablesFolder) {
  testing::AssemblyTestHost env;
  env.files.AddDirectory(u"C:\\PROG\\");
  env.files.AddDirectory(u"C:\\WORK\\");
  env.files.SetCurrentDirectory(u"C:\\WORK");
  env.AddText(u"C:\\WORK\\where.vsk", "PRINT GET_VESK_DIR\n");
  RunDriver driver(env.host, ProgramOptions{.console = true});
  EXPECT_EQ(driver.Run({u"where.vsk"}), 0);
  EXPECT_EQ(env.logWindow.lines, (std::vector<std::u16string>{u"C:\\PROG"}));
}

}  // namespace
}  // namespace vesk::shell
