// The encode ("/a") and build-preparation ("/_exe_bild") launch modes through the whole
// program, on in-memory files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/scramble.h"
#include "shell/exit_codes.h"
#include "shell/run_program.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "values/text_file.h"

namespace vesk {
namespace {

using Lines = std::vector<std::u16string>;

class LaunchModesTest : public ::testing::Test {
 protected:
  int Run(const Lines& arguments) {
    env_.logWindow.lines.clear();
    env_.dialogs.messages.clear();
    return shell::RunProgram(env_.host, arguments, shell::ProgramOptions{});
  }

  testing::AssemblyTestHost env_;
};

TEST_F(LaunchModesTest, AnEncodedScriptRunsLikeItsPlainForm) {
  env_.AddText(u"C:\\WORK\\S.VSK", "// greeting\nprint \"one\"\nPRINT 2 // two\nEXITEXIT 4");
  EXPECT_EQ(Run({u"C:\\WORK\\S.VSK"}), 4);
  const Lines plainOutput = env_.logWindow.lines;
  ASSERT_EQ(plainOutput, (Lines{u"one", u"2"}));

  EXPECT_EQ(Run({u"/a", u"C:\\WORK\\S"}), 0);
  EXPECT_TRUE(env_.files.FileExists(u"C:\\WORK\\S.ORG"));
  EXPECT_TRUE(env_.files.Bytes(u"C:\\WORK\\S.VSK")->starts_with("\xFF\xFE"));
  EXPECT_EQ(Run({u"C:\\WORK\\S.VSK"}), 4);
  EXPECT_EQ(env_.logWindow.lines, plainOutput);
  EXPECT_TRUE(env_.dialogs.messages.empty());
}

TEST_F(LaunchModesTest, AHandEditedScrambledScriptIsRefused) {
  env_.AddText(u"C:\\WORK\\S.VSK", "print \"one\"");
  ASSERT_EQ(Run({u"/a", u"C:\\WORK\\S.VSK", u"C:\\WORK\\T"}), 0);
  Lines lines = DecodeTextFile(*env_.files.Bytes(u"C:\\WORK\\T.VSK"), env_.ansi).lines;
  ASSERT_EQ(lines.size(), 3u);
  lines[2][0] = static_cast<char16_t>(lines[2][0] + 1);
  env_.files.AddFile(u"C:\\WORK\\T.VSK",
                     EncodeTextFile(lines, TextEncoding::Utf16Le, false, env_.ansi, false));
  EXPECT_EQ(Run({u"C:\\WORK\\T.VSK"}), shell::ExitValue(shell::ExitCode::kSourceError));
  EXPECT_TRUE(env_.logWindow.lines.empty());
  EXPECT_EQ(env_.dialogs.messages, Lines{u"it is modified, it can't be restored"});
}

TEST_F(LaunchModesTest, BuildPreparationWritesItsFilesAndNoMessage) {
  env_.AddText(u"C:\\SRC\\MAIN.VSK", "call sub");
  env_.AddText(u"C:\\SRC\\SUB.VSK", "print 2");
  env_.files.AddDirectory(u"C:\\OUT");
  EXPECT_EQ(Run({u"/_exe_bild", u"C:\\SRC\\MAIN.VSK", u"C:\\OUT"}), 0);
  EXPECT_TRUE(env_.files.FileExists(u"C:\\OUT\\$VSK_TEMP$.VSK"));
  EXPECT_FALSE(env_.files.FileExists(u"C:\\OUT\\$VSK_TEMP$.ERR"));

  env_.AddText(u"C:\\SRC\\MAIN.VSK", "fend");
  EXPECT_EQ(Run({u"/_exe_bild", u"C:\\SRC\\MAIN.VSK", u"C:\\OUT"}), 0);
  EXPECT_TRUE(env_.dialogs.messages.empty());
  EXPECT_FALSE(env_.files.FileExists(u"C:\\OUT\\$VSK_TEMP$.VSK"));
  std::optional<TextFileContent> error = ReadTextFile(env_.host, u"C:\\OUT\\$VSK_TEMP$.ERR");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->lines, Lines{u"Position of the FEND sentence is strange"});
}

}  // namespace
}  // namespace vesk
