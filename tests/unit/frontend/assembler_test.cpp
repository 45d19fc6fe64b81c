#include "frontend/assembler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontend/scramble.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "values/text_file.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using Lines = std::vector<std::u16string>;
using values::U;

// Evaluates string literals and counts its calls.
class CountingEvaluator : public IncludePathEvaluator {
 public:
  explicit CountingEvaluator(ShellErrorSink& errors) : literals_(errors) {}
  std::optional<std::u16string> EvaluateToText(std::u16string_view expression) override {
    expressions.emplace_back(expression);
    return literals_.EvaluateToText(expression);
  }
  Lines expressions;

 private:
  LiteralPathEvaluator literals_;
};

class AssemblerTest : public ::testing::Test {
 protected:
  AssemblyResult Assemble(std::u16string_view mainFile = u"C:\\WORK\\MAIN.VSK") {
    return AssembleSource(env_.host, AssemblyInput{std::u16string(mainFile), {}, false}, slots_,
                          errors_, evaluator_);
  }
  void File(std::u16string_view path, std::string_view utf8) { env_.AddText(path, utf8); }

  testing::AssemblyTestHost env_;
  testing::RecordingErrors errors_;
  CountingEvaluator evaluator_{errors_};
  SourceSlots slots_;
};

TEST_F(AssemblerTest, WrapsTheMainFileAndEndsItsBodyBeforeTheFirstOwnBody) {
  struct Case {
    const char* name;
    std::string file;
    Lines assembled;
  };
  const Case cases[] = {
      {"no function",
       "print 1\nprint 2",
       {u"PROCEDURE __MAIN__()", u"PRINT 1", u"PRINT 2", u"FEND"}},
      {"empty file", "", {u"PROCEDURE __MAIN__()", u"FEND"}},
      {"function",
       "print 1\nfunction f()\nfend",
       {u"PROCEDURE __MAIN__()", u"PRINT 1", u"FEND", u"FUNCTION F()", u"FEND"}},
      {"procedure after a comment line",
       "// c\nprocedure p()\nfend",
       {u"PROCEDURE __MAIN__()", u"", u"FEND", u"PROCEDURE P()", u"FEND"}},
      {"module",
       "module m\nendmodule",
       {u"PROCEDURE __MAIN__()", u"FEND", u"MODULE M 0", u"ENDMODULE"}},
      {"class after a continued line",
       "x = _\n1\nclass c\nendclass",
       {u"PROCEDURE __MAIN__()", u"", u"X = 1", u"FEND", u"CLASS C 0", u"ENDCLASS"}},
      {"a textblock that holds FUNCTION",
       "textblock t\nfunction f()\nendtextblock\nprint t",
       {u"PROCEDURE __MAIN__()", u"TEXTBLOCK T", u"function f()", u"ENDTEXTBLOCK", u"PRINT T",
        u"FEND"}},
  };
  for (const Case& c : cases) {
    File(u"C:\\WORK\\MAIN.VSK", c.file);
    AssemblyResult result = Assemble();
    EXPECT_FALSE(result.Failed()) << c.name;
    EXPECT_EQ(result.lines, c.assembled) << c.name;
  }
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(AssemblerTest, FendBeforeAnyOwnBodyFails) {
  for (const char* file : {"FEND", "print 1\nfend\nfunction f()\nfend", "x = 1 _\n\nfend;"}) {
    errors_.messages.clear();
    File(u"C:\\WORK\\MAIN.VSK", file);
    EXPECT_TRUE(Assemble().Failed()) << file;
    EXPECT_EQ(errors_.messages, Lines{u"Position of the FEND sentence is strange"}) << file;
  }
}

TEST_F(AssemblerTest, ReadsEveryEncoding) {
  const std::string japanese = "PRINT \"\xE3\x81\x82\xE3\x81\x84\"";  // UTF-8
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"utf-16",
       std::string("\xFF\xFE", 2) + std::string("P\0R\0I\0N\0T\0 \0\"\0\x42\x30\x44\x30\"\0", 20)},
      {"utf-8 with mark", "\xEF\xBB\xBF" + japanese},
      {"utf-8", japanese},
      {"shift-jis", "PRINT \"\x82\xA0\x82\xA2\""},
  };
  for (const Case& c : cases) {
    env_.files.AddFile(u"C:\\WORK\\MAIN.VSK", c.bytes);
    AssemblyResult result = Assemble();
    EXPECT_EQ(result.lines, (Lines{u"PROCEDURE __MAIN__()", u"PRINT \"\u3042\u3044\"", u"FEND"}))
        << c.name;
  }
}

TEST_F(AssemblerTest, AppendsEachIncludedFileOnceAsItsOwnProcedure) {
  File(u"C:\\WORK\\MAIN.VSK", "call sub\nCALL A\nCall Sub.vsk");
  File(u"C:\\WORK\\A.VSK", "call sub\nfunction f()\nfend");
  File(u"C:\\WORK\\SUB.VSK", "print \"sub\"");
  AssemblyResult result = Assemble();
  ASSERT_FALSE(result.Failed());
  const Lines expected = {
      u"PROCEDURE __MAIN__()",
      u"CALL C:\\WORK\\SUB.VSK",
      u"CALL C:\\WORK\\A.VSK",
      u"CALL C:\\WORK\\SUB.VSK",
      u"FEND",
      u"PROCEDURE C:\\WORK\\SUB.VSK()",
      u"PRINT \"sub\"",
      u"FEND",
      u"PROCEDURE C:\\WORK\\A.VSK()",
      u"CALL C:\\WORK\\SUB.VSK",
      u"FEND",
      u"FUNCTION F()",
      u"FEND",
  };
  EXPECT_EQ(result.lines, expected);
}

TEST_F(AssemblerTest, RewritesCallLinesToCallTheFileProcedure) {
  struct Case {
    std::string line;
    std::string rewritten;
    std::string included;  // the file that gets appended
  };
  const Case cases[] = {
      {"CALL SUB(1, 2)", "CALL C:\\WORK\\SUB.VSK(1, 2)", "C:\\WORK\\SUB.VSK"},
      {"call sub (a / 2, f(3))", "CALL C:\\WORK\\SUB.VSK(A / 2, F(3))", "C:\\WORK\\SUB.VSK"},
      {"call .\\lib\\x", "CALL C:\\WORK\\LIB\\X.VSK", "C:\\WORK\\LIB\\X.VSK"},
      {"call ./lib/x.vsk", "CALL C:\\WORK\\LIB\\X.VSK", "C:\\WORK\\LIB\\X.VSK"},
      {"call lib\\x", "CALL C:\\WORK\\LIB\\X.VSK", "C:\\WORK\\LIB\\X.VSK"},
      {"call ..\\up", "CALL C:\\UP.VSK", "C:\\UP.VSK"},
      {"call c:\\p (x86)\\tool(1)", "CALL C:\\P \uFF08X86\uFF09\\TOOL.VSK(1)",
       "C:\\P (X86)\\TOOL.VSK"},
      {"if a then call sub", "IF A THEN CALL C:\\WORK\\SUB.VSK", "C:\\WORK\\SUB.VSK"},
      {"call sub; print 1", "CALL C:\\WORK\\SUB.VSK; PRINT 1", "C:\\WORK\\SUB.VSK"},
      {"call \"s\" + \"ub\"", "CALL C:\\WORK\\SUB.VSK", "C:\\WORK\\SUB.VSK"},
      {"call \"lib/\" + \"x.vsk\"", "CALL C:\\WORK\\LIB\\X.VSK", "C:\\WORK\\LIB\\X.VSK"},
  };
  for (const Case& c : cases) {
    env_.files = testing::MemoryFileSystem(u"C:\\WORK");
    File(u"C:\\WORK\\MAIN.VSK", c.line);
    File(U(c.included), "print 9");
    AssemblyResult result = Assemble();
    ASSERT_FALSE(result.Failed()) << c.line;
    ASSERT_EQ(result.lines.size(), 6u) << c.line;
    EXPECT_EQ(result.lines[1], U(c.rewritten)) << c.line;
    std::u16string procedure = result.lines[1].substr(result.lines[1].find(u"CALL ") + 5);
    procedure = procedure.substr(0, procedure.find_first_of(u"(;"));
    EXPECT_EQ(result.lines[3], u"PROCEDURE " + procedure + u"()") << c.line;
  }
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(AssemblerTest, EveryCallOfALineIsIncluded) {
  File(u"C:\\WORK\\MAIN.VSK", "call a; call b;print \"; call c\"");
  File(u"C:\\WORK\\A.VSK", "");
  File(u"C:\\WORK\\B.VSK", "");
  AssemblyResult result = Assemble();
  ASSERT_FALSE(result.Failed());
  EXPECT_EQ(result.lines[1], u"CALL C:\\WORK\\A.VSK; CALL C:\\WORK\\B.VSK;PRINT \"; call c\"");
  EXPECT_EQ(result.lines.size(), 7u);
}

TEST_F(AssemblerTest, NotAnIncludeWhenCallIsNoStatement) {
  for (const char* line :
       {"print \"call x\"", "x = recall y", "textblock t\ncall x\nendtextblock", "obj.call x"}) {
    File(u"C:\\WORK\\MAIN.VSK", line);
    AssemblyResult result = Assemble();
    EXPECT_FALSE(result.Failed()) << line;
    EXPECT_EQ(result.lines.back(), u"FEND") << line;
  }
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(AssemblerTest, CallInTheFolderOfAnIncludeHeaderIsNoInclude) {
  File(u"C:\\WORK\\MAIN.VSK", "call c:\\a call b\\sub");
  File(u"C:\\A CALL B\\SUB.VSK", "");
  AssemblyResult result = Assemble();
  ASSERT_FALSE(result.Failed());
  EXPECT_EQ(result.lines, (Lines{u"PROCEDURE __MAIN__()", u"CALL C:\\A CALL B\\SUB.VSK", u"FEND",
                                 u"PROCEDURE C:\\A CALL B\\SUB.VSK()", u"FEND"}));
}

TEST_F(AssemblerTest, IncludeFailures) {
  struct Case {
    const char* name;
    std::string main;
    std::string sub;  // C:\WORK\SUB.VSK, not written when empty
    std::u16string message;
  };
  const Case cases[] = {
      {"missing file", "print 1\ncall nope", "", u"FILE Not Found :C:\\WORK\\NOPE.VSK"},
      {"missing file of an included file", "call sub", "call deeper\\nope",
       u"FILE Not Found :C:\\WORK\\DEEPER\\NOPE.VSK"},
      {"misplaced FEND in an included file", "call sub", "fend",
       u"Position of the FEND sentence is strange"},
      {"expression that cannot be evaluated", "call \"lib\\\" + name", "",
       u"Expression cannot be evaluated: \"lib\\\" + NAME"},
  };
  for (const Case& c : cases) {
    env_.files = testing::MemoryFileSystem(u"C:\\WORK");
    errors_.messages.clear();
    File(u"C:\\WORK\\MAIN.VSK", c.main);
    if (!c.sub.empty()) {
      File(u"C:\\WORK\\SUB.VSK", c.sub);
    }
    EXPECT_TRUE(Assemble().Failed()) << c.name;
    EXPECT_EQ(errors_.messages, Lines{c.message}) << c.name;
  }
}

TEST_F(AssemblerTest, ModuleOrdinalsCountOverAllFiles) {
  File(u"C:\\WORK\\MAIN.VSK", "call sub\nmodule m\nendmodule\nclass c\nendclass");
  File(u"C:\\WORK\\SUB.VSK", "module n\nendmodule\nmodule m\nendmodule");
  AssemblyResult result = Assemble();
  ASSERT_FALSE(result.Failed());
  Lines modules;
  for (const std::u16string& line : result.lines) {
    if (line.starts_with(u"MODULE") || line.starts_with(u"CLASS")) {
      modules.push_back(line);
    }
  }
  EXPECT_EQ(modules, (Lines{u"MODULE M 0", u"CLASS C 1", u"MODULE N 2", u"MODULE M 0"}));
}

TEST_F(AssemblerTest, ScrambledFilesAssembleLikeTheirPlainForm) {
  const Lines plainMain = {u"print \"main\" // said", u"call sub"};
  const Lines plainSub = {u"Print 2"};
  File(u"C:\\WORK\\MAIN.VSK", "print \"main\"\ncall sub");
  File(u"C:\\WORK\\SUB.VSK", "Print 2");
  AssemblyResult plain = Assemble();

  for (auto [path, lines] :
       {std::pair{u"C:\\WORK\\MAIN.VSK", plainMain}, std::pair{u"C:\\WORK\\SUB.VSK", plainSub}}) {
    ASSERT_TRUE(ScrambleToVsk05(lines, 3));
    env_.files.AddFile(path, EncodeTextFile(lines, TextEncoding::Utf16Le, false, env_.ansi, true));
  }
  AssemblyResult scrambled = Assemble();
  EXPECT_FALSE(scrambled.Failed());
  EXPECT_EQ(scrambled.lines, plain.lines);
}

TEST_F(AssemblerTest, AScrambledFileThatCannotBeRestoredStopsTheAssembly) {
  Lines lines = {u"print 1"};
  ASSERT_TRUE(ScrambleToVsk05(lines, 0));
  lines[2][0] = static_cast<char16_t>(lines[2][0] + 1);
  env_.files.AddFile(u"C:\\WORK\\MAIN.VSK",
                     EncodeTextFile(lines, TextEncoding::Utf16Le, false, env_.ansi, true));
  EXPECT_TRUE(Assemble().Failed());
  EXPECT_EQ(errors_.messages, Lines{u"it is modified, it can't be restored"});
}

TEST_F(AssemblerTest, LinesHeldInMemory) {
  AssemblyInput recording{u"", Lines{u"print 1", u"call sub"}, false};
  File(u"C:\\WORK\\SUB.VSK", "print 2");
  AssemblyResult result = AssembleSource(env_.host, recording, slots_, errors_, evaluator_);
  EXPECT_FALSE(result.Failed());
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.lines, (Lines{u"PROCEDURE __MAIN__()", u"PRINT 1", u"CALL C:\\WORK\\SUB.VSK",
                                 u"FEND", u"PROCEDURE C:\\WORK\\SUB.VSK()", u"PRINT 2", u"FEND"}));
}

TEST_F(AssemblerTest, AnEmbeddedScriptIsOnlyUnscrambled) {
  const Lines assembled = {u"PROCEDURE __MAIN__()",
                           u"CALL C:\\GONE\\SUB.VSK",
                           u"print \"x\"",
                           u"FEND",
                           u"PROCEDURE C:\\GONE\\SUB.VSK()",
                           u"FEND"};
  Lines resource = assembled;
  ASSERT_TRUE(ScrambleToVsk05(resource, 5));
  AssemblyResult result =
      AssembleSource(env_.host, AssemblyInput{u"", resource, true}, slots_, errors_, evaluator_);
  EXPECT_FALSE(result.Failed());
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.lines, assembled);
  EXPECT_TRUE(slots_.times.empty());
}

// Modification times set by the test, to have files go back in time.
class TimedFileSystem : public testing::MemoryFileSystem {
 public:
  using MemoryFileSystem::MemoryFileSystem;
  std::optional<std::int64_t> DoModificationTime(std::u16string_view path) override {
    auto found = times.find(values::ToUpperText(path));
    return found != times.end() ? std::optional(found->second)
                                : MemoryFileSystem::DoModificationTime(path);
  }
  std::map<std::u16string, std::int64_t> times;
};

TEST(AssemblerSlots, ReportChangedFilesAcrossPlays) {
  testing::AssemblyTestHost env;
  TimedFileSystem files(u"C:\\WORK");
  platform::Host host{env.system, files, env.ansi, env.clock, env.pump, env.dialogs, env.logWindow};
  testing::RecordingErrors errors;
  LiteralPathEvaluator evaluator(errors);
  SourceSlots slots;
  files.AddFile(u"C:\\WORK\\MAIN.VSK", "call sub");
  files.AddFile(u"C:\\WORK\\SUB.VSK", "print 1");
  files.AddFile(u"C:\\WORK\\OTHER.VSK", "print 1");
  files.times = {
      {u"C:\\WORK\\MAIN.VSK", 100}, {u"C:\\WORK\\SUB.VSK", 200}, {u"C:\\WORK\\OTHER.VSK", 150}};

  struct Step {
    const char* name;
    std::function<void()> change;
    bool changed;
  };
  const Step steps[] = {
      {"first play", [] {}, true},
      {"nothing changed", [] {}, false},
      {"included file edited", [&] { files.times[u"C:\\WORK\\SUB.VSK"] = 300; }, true},
      {"nothing changed again", [] {}, false},
      {"an older copy put back", [&] { files.times[u"C:\\WORK\\SUB.VSK"] = 250; }, true},
      {"another file in the slot of the include",
       [&] {
         files.AddFile(u"C:\\WORK\\MAIN.VSK", "call other");
         files.times[u"C:\\WORK\\MAIN.VSK"] = 100;
       },
       true},
      {"include dropped",
       [&] {
         files.AddFile(u"C:\\WORK\\MAIN.VSK", "print 0");
         files.times[u"C:\\WORK\\MAIN.VSK"] = 100;
       },
       false},
      {"include back",
       [&] {
         files.AddFile(u"C:\\WORK\\MAIN.VSK", "call other");
         files.times[u"C:\\WORK\\MAIN.VSK"] = 100;
       },
       true},
  };
  for (const Step& step : steps) {
    step.change();
    AssemblyResult result = AssembleSource(host, AssemblyInput{u"C:\\WORK\\MAIN.VSK", {}, false},
                                           slots, errors, evaluator);
    ASSERT_FALSE(result.Failed()) << step.name;
    EXPECT_EQ(result.changed, step.changed) << step.name;
  }
}

TEST(AssemblerSlots, AFailedAssemblyLeavesTheSlots) {
  testing::AssemblyTestHost env;
  testing::RecordingErrors errors;
  LiteralPathEvaluator evaluator(errors);
  SourceSlots slots{{1, 2}};
  env.AddText(u"C:\\WORK\\MAIN.VSK", "call nope");
  AssemblyInput input{u"C:\\WORK\\MAIN.VSK", {}, false};
  EXPECT_TRUE(AssembleSource(env.host, input, slots, errors, evaluator).Failed());
  EXPECT_EQ(slots.times, (std::vector<std::int64_t>{1, 2}));
}

}  // namespace
}  // namespace vesk
