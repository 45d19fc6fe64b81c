#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/assembler.h"
#include "frontend/build_preparation.h"
#include "frontend/create_form_collection.h"
#include "frontend/scramble.h"
#include "frontend/script_encoding.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "values/text_file.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using Lines = std::vector<std::u16string>;
using values::U;

class BuildModesTest : public ::testing::Test {
 protected:
  Lines TextOf(std::u16string_view path) {
    std::optional<std::string> bytes = env_.files.Bytes(path);
    return bytes ? DecodeTextFile(*bytes, env_.ansi).lines : Lines{u"<missing>"};
  }
  Lines Restored(std::u16string_view path) {
    Lines lines = TextOf(path);
    EXPECT_EQ(Unscramble(lines, std::nullopt, env_.ansi, errors_), UnscrambleOutcome::Restored);
    return lines;
  }

  testing::AssemblyTestHost env_;
  testing::RecordingErrors errors_;
  LiteralPathEvaluator evaluator_{errors_};
};

TEST_F(BuildModesTest, CollectsEachLocalFormFileOnce) {
  env_.AddText(u"C:\\WORK\\FORMS\\A.HTM", "<html>\n<body>a</body>");
  env_.files.AddFile(u"C:\\WORK\\B.HTM", "\xEF\xBB\xBF<p>b</p>");
  env_.files.AddDirectory(u"C:\\OUT");
  Lines lines = {
      u"F = CREATEFORM(\"forms/a.htm\", \"title\")",
      u"G = CREATEFORM(\"C:\\WORK\\FORMS\\A.HTM\")+CREATEFORM(\"b.htm\", 1)",
      u"H = CREATEFORM(\"http://example.com/x.htm\")",
      u"I = CREATEFORM(\"about:blank\")",
      u"PRINT \"CREATEFORM(\" + XCREATEFORM(\"nope.htm\")",
  };
  ASSERT_TRUE(CollectCreateForms(env_.host, lines, u"C:\\OUT\\", evaluator_, errors_));
  EXPECT_EQ(lines, (Lines{
                       u"F = CREATEFORM(\"a.htm\", \"title\")",
                       u"G = CREATEFORM(\"A.HTM\")+CREATEFORM(\"b.htm\", 1)",
                       u"H = CREATEFORM(\"http://example.com/x.htm\")",
                       u"I = CREATEFORM(\"about:blank\")",
                       u"PRINT \"CREATEFORM(\" + XCREATEFORM(\"nope.htm\")",
                   }));
  EXPECT_EQ(TextOf(u"C:\\OUT\\$VSK_TEMP$.HTM"),
            (Lines{u"//a.htm", u"//4", u"<html>", u"<body>a</body>", u"//CREATEFORM_END",
                   u"//b.htm", u"//32", u"<p>b</p>", u"//CREATEFORM_END"}));
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(BuildModesTest, NothingToCollectWritesNoFile) {
  Lines lines = {u"F = CREATEFORM(\"https://x\")", u"PRINT 1"};
  ASSERT_TRUE(CollectCreateForms(env_.host, lines, u"C:\\OUT\\", evaluator_, errors_));
  EXPECT_FALSE(env_.files.FileExists(u"C:\\OUT\\$VSK_TEMP$.HTM"));
}

TEST_F(BuildModesTest, CollectionFailures) {
  struct Case {
    std::u16string line;
    std::u16string message;
  };
  const Case cases[] = {
      {u"F = CREATEFORM(\"missing.htm\")", u"Not Found: missing.htm"},
      {u"F = CREATEFORM(\"0\", 1)", u"File cannot be taken by CREATEFORM: \"0\", 1) \"0\""},
      {u"F = CREATEFORM(NAME$)", u"Expression cannot be evaluated: NAME$"},
  };
  for (const Case& c : cases) {
    errors_.messages.clear();
    Lines lines = {c.line};
    EXPECT_FALSE(CollectCreateForms(env_.host, lines, u"C:\\OUT\\", evaluator_, errors_));
    EXPECT_EQ(errors_.messages, Lines{c.message});
  }
}

TEST(EncodeModePaths, GiveBothPathsTheScriptExtension) {
  struct Case {
    std::u16string specification, output, input, written;
  };
  const Case cases[] = {
      {u"a", u"", u"a.VSK", u"a.VSK"},
      {u"C:\\w\\a.txt", u"", u"C:\\w\\a.VSK", u"C:\\w\\a.VSK"},
      {u"a.vsk", u"C:\\out\\b", u"a.VSK", u"C:\\out\\b.VSK"},
      {u"C:\\d.x\\a", u"b.bin", u"C:\\d.x\\a.VSK", u"b.VSK"},
  };
  for (const Case& c : cases) {
    EncodePaths paths = EncodeModePaths(c.specification, c.output);
    EXPECT_EQ(paths.input, c.input);
    EXPECT_EQ(paths.output, c.written);
  }
}

TEST_F(BuildModesTest, EncodingInPlaceKeepsThePlainOriginal) {
  const std::string plain = "print \"x\" // hello\r\n";
  env_.files.AddFile(u"C:\\WORK\\S.VSK", plain);
  ASSERT_TRUE(EncodeScriptFile(env_.host, {u"C:\\WORK\\S.VSK", u"c:\\work\\s.vsk"}, errors_, 1));
  EXPECT_EQ(env_.files.Bytes(u"C:\\WORK\\S.ORG"), plain);
  EXPECT_TRUE(env_.files.Bytes(u"C:\\WORK\\S.VSK")->starts_with("\xFF\xFE"));
  EXPECT_EQ(Restored(u"C:\\WORK\\S.VSK"), Lines{u"print \"x\""});

  // Encoding the scrambled file again changes nothing and keeps the plain original.
  const std::optional<std::string> scrambled = env_.files.Bytes(u"C:\\WORK\\S.VSK");
  ASSERT_TRUE(EncodeScriptFile(env_.host, {u"C:\\WORK\\S.VSK", u"C:\\WORK\\S.VSK"}, errors_, 2));
  EXPECT_EQ(env_.files.Bytes(u"C:\\WORK\\S.VSK"), scrambled);
  EXPECT_EQ(env_.files.Bytes(u"C:\\WORK\\S.ORG"), plain);
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(BuildModesTest, EncodingToAnotherFileLeavesTheInput) {
  env_.files.AddFile(u"C:\\WORK\\S.VSK", "print 1");
  ASSERT_TRUE(EncodeScriptFile(env_.host, {u"C:\\WORK\\S.VSK", u"C:\\OUT\\T.VSK"}, errors_, 0) ==
              false);
  EXPECT_EQ(errors_.messages, Lines{u"Cannot write the file: C:\\OUT\\T.VSK"});
  env_.files.AddDirectory(u"C:\\OUT");
  errors_.messages.clear();
  ASSERT_TRUE(EncodeScriptFile(env_.host, {u"C:\\WORK\\S.VSK", u"C:\\OUT\\T.VSK"}, errors_, 0));
  EXPECT_EQ(env_.files.Bytes(u"C:\\WORK\\S.VSK"), "print 1");
  EXPECT_FALSE(env_.files.FileExists(u"C:\\WORK\\S.ORG"));
  EXPECT_EQ(Restored(u"C:\\OUT\\T.VSK"), Lines{u"print 1"});
}

TEST_F(BuildModesTest, EncodingStopsWhenTheOriginalCannotBeKept) {
  env_.files.AddFile(u"C:\\WORK\\S.VSK", "print 1");
  env_.files.SetReadOnly(u"C:\\WORK\\S.ORG");
  EXPECT_FALSE(EncodeScriptFile(env_.host, {u"C:\\WORK\\S.VSK", u"C:\\WORK\\S.VSK"}, errors_, 0));
  EXPECT_EQ(env_.files.Bytes(u"C:\\WORK\\S.VSK"), "print 1");
  EXPECT_EQ(errors_.messages, Lines{u"Cannot write the file: C:\\WORK\\S.ORG"});
}

TEST_F(BuildModesTest, EncodingAMissingScriptIsReported) {
  EXPECT_FALSE(EncodeScriptFile(env_.host, {u"C:\\WORK\\NO.VSK", u"C:\\WORK\\NO.VSK"}, errors_, 0));
  EXPECT_EQ(errors_.messages, Lines{u"FILE Not Found :C:\\WORK\\NO.VSK"});
}

TEST_F(BuildModesTest, BuildPreparationWritesTheAssembledSourceScrambled) {
  env_.AddText(u"C:\\SRC\\MAIN.VSK", "call sub\nf = createform(\"page.htm\")");
  env_.AddText(u"C:\\SRC\\SUB.VSK", "print 2");
  env_.AddText(u"C:\\SRC\\PAGE.HTM", "<p>");
  env_.AddText(u"C:\\OUT\\$VSK_TEMP$.ERR", "old error");
  ASSERT_TRUE(PrepareBuild(env_.host, u"C:\\SRC\\MAIN.VSK", BuildOutputFolder(u"C:\\OUT"),
                           evaluator_, errors_, 6));
  EXPECT_EQ(
      Restored(u"C:\\OUT\\$VSK_TEMP$.VSK"),
      (Lines{u"PROCEDURE __MAIN__()", u"CALL C:\\SRC\\SUB.VSK", u"F = CREATEFORM(\"page.htm\")",
             u"FEND", u"PROCEDURE C:\\SRC\\SUB.VSK()", u"PRINT 2", u"FEND"}));
  EXPECT_EQ(TextOf(u"C:\\OUT\\$VSK_TEMP$.HTM"),
            (Lines{u"//page.htm", u"//4", u"<p>", u"//CREATEFORM_END"}));
  EXPECT_FALSE(env_.files.FileExists(u"C:\\OUT\\$VSK_TEMP$.ERR"));
}

TEST_F(BuildModesTest, BuildPreparationErrorsGoToTheErrorFile) {
  env_.AddText(u"C:\\SRC\\MAIN.VSK", "call nope");
  env_.AddText(u"C:\\OUT\\$VSK_TEMP$.HTM", "//stale");
  BuildErrorFile errorFile(env_.host, BuildOutputFolder(u"C:\\OUT\\"));
  EXPECT_FALSE(
      PrepareBuild(env_.host, u"C:\\SRC\\MAIN.VSK", u"C:\\OUT\\", evaluator_, errorFile, 0));
  EXPECT_EQ(TextOf(u"C:\\OUT\\$VSK_TEMP$.ERR"), Lines{u"FILE Not Found :C:\\SRC\\NOPE.VSK"});
  EXPECT_FALSE(env_.files.FileExists(u"C:\\OUT\\$VSK_TEMP$.VSK"));
  EXPECT_FALSE(env_.files.FileExists(u"C:\\OUT\\$VSK_TEMP$.HTM"));
  EXPECT_EQ(env_.dialogs.beeps, 1);
  EXPECT_TRUE(env_.dialogs.messages.empty());
}

}  // namespace
}  // namespace vesk
