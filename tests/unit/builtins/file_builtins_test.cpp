#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "builtins/csv.h"
#include "tests/unit/builtins/file_test_support.h"

namespace vesk::builtins {
namespace {

using testing::Describe;
using testing::Utf8;
using Lines = std::vector<std::u16string>;

constexpr std::u16string_view kFile = u"C:\\work\\a.txt";

// The file a.txt in a test is opened as FOPEN("C:\work\a.txt", mode).
std::u16string OpenCall(std::u16string_view mode) {
  return u"FOPEN(\"C:\\work\\a.txt\", " + std::u16string(mode) + u")";
}

class FileBuiltinsTest : public testing::FileBuiltinsFixture {
 protected:
  void ExpectNoErrors(std::u16string_view what) {
    EXPECT_TRUE(Errors().empty()) << Utf8(what) << ": " << Utf8(Errors().front());
  }
};

// ---------------------------------------------------------------------------------------
// FOPEN

TEST_F(FileBuiltinsTest, OpenModesChooseHowTheFileIsWrittenBack) {
  struct Case {
    std::optional<std::string> content;  // nullopt: no file
    std::u16string_view mode;
    std::string result;
    int writeMode;  // of slot 1 when opened
    Lines lines;
  };
  const Case cases[] = {
      {std::nullopt, u"F_READ", "3:-1", 0, {}},
      {std::nullopt, u"0", "3:-1", 0, {}},  // 0 means F_READ
      {std::nullopt, u"6", "3:1", 4, {}},   // F_READ + F_WRITE: an empty file
      {std::nullopt, u"F_WRITE", "3:1", 4, {}},
      {std::nullopt, u"F_WRITE16", "3:1", 64, {}},
      {"abc\r\ndef", u"F_READ", "3:1", 0, {u"abc", u"def"}},
      {"abc\r\ndef\r\n", u"6", "3:1", 4, {u"abc", u"def"}},
      {"a\xC3\xA9\nb\rc", u"6", "3:1", 16, {u"aé", u"b", u"c"}},  // UTF-8 without mark
      {"a\xE9", u"6", "3:1", 4, {u"aé"}},                         // not UTF-8: ANSI
      {"\xEF\xBB\xBF"
       "a\xC3\xA9",
       u"6",
       "3:1",
       32,
       {u"aé"}},
      {"\xEF\xBB\xBF", u"6", "3:1", 32, {}},  // the mark alone is kept
      {std::string("\xFF\xFE"
                   "a\0\r\0\n\0\xA9\x03",
                   10),
       u"6",
       "3:1",
       64,
       {u"a", u"Ω"}},
      {"x", u"F_WRITE", "3:1", 4, {}},  // not read: written from scratch
      {"x", u"10", "3:1", 8, {u"x"}},   // F_READ + F_WRITE1
      {"x", u"12", "3:1", 8, {}},       // F_WRITE + F_WRITE1: the explicit code wins
      {"x", u"124", "3:1", 64, {}},     // every write code: the last one wins
      {"x", u"50", "3:1", 32, {u"x"}},  // F_READ + F_WRITE8 + F_WRITE8B
      {"x", u"F_NOCR", "3:-1", 0, {}},  // no read and no write bit
      {"x", u"F_TAB", "3:-1", 0, {}},
  };
  for (const Case& c : cases) {
    table_.CloseAll();
    Errors().clear();
    files_.RemoveFile(kFile);
    if (c.content)
      files_.AddFile(kFile, *c.content);
    const std::u16string call = OpenCall(c.mode);
    EXPECT_EQ(Result(call), c.result) << Utf8(call);
    EXPECT_EQ(Slot(1).writeMode, c.writeMode) << Utf8(call);
    EXPECT_EQ(Slot(1).lines, c.lines) << Utf8(call);
    EXPECT_EQ(Slot(1).Open(), c.result == "3:1") << Utf8(call);
    // Only a mode without read and write bits is an error; a missing file is not.
    const bool modeError = c.mode == u"F_NOCR" || c.mode == u"F_TAB";
    EXPECT_EQ(Errors(), modeError ? Lines{u"Error of the file open mode"} : Lines{}) << Utf8(call);
  }
}

TEST_F(FileBuiltinsTest, OpenModeErrorInJapanese) {
  const testing::ScopedLanguage japanese(Language::Japanese);
  EXPECT_EQ(Result(OpenCall(u"F_NOCR")), "3:-1");
  EXPECT_EQ(Errors(), Lines{u"ファイルオープンモードの間違い"});
  EXPECT_FALSE(Slot(1).Open());
}

TEST_F(FileBuiltinsTest, OpenSetsColumnAndLineBreakFlagsAndStripsQuotes) {
  files_.AddFile(kFile, "x");
  EXPECT_EQ(Result(u"FOPEN(\"\"\"C:\\work\\a.txt\"\"\", 390)"), "3:1");  // 2 + 4 + 128 + 256
  EXPECT_EQ(Utf8(Slot(1).path), "C:\\work\\a.txt");
  EXPECT_TRUE(Slot(1).noFinalLineBreak);
  EXPECT_TRUE(Slot(1).tabSeparated);
  EXPECT_EQ(Result(OpenCall(u"F_READ")), "3:2");
  EXPECT_FALSE(Slot(2).noFinalLineBreak);
  EXPECT_FALSE(Slot(2).tabSeparated);
  // An empty path cannot be opened (it would leave a used slot looking free).
  EXPECT_EQ(Result(u"FOPEN(\"\", 6)"), "3:-1");
  EXPECT_EQ(Result(OpenCall(u"F_READ")), "3:3");
  ExpectNoErrors(u"open");
}

TEST_F(FileBuiltinsTest, ExistsTestsFilesAndFoldersByTheFinalSeparator) {
  files_.AddFile(kFile, "x");
  files_.AddDirectory(u"C:\\work\\sub");
  const std::pair<std::u16string_view, std::string> cases[] = {
      {u"FOPEN(\"C:\\work\\a.txt\", F_EXISTS)", "17:1"},
      {u"FOPEN(\"\"\"C:\\work\\a.txt\"\"\", 1)", "17:1"},
      {u"FOPEN(\"a.txt\", F_EXISTS)", "17:1"},  // relative to the current folder
      {u"FOPEN(\"C:\\work\\b.txt\", F_EXISTS)", "17:0"},
      {u"FOPEN(\"C:\\work\\sub\\\", F_EXISTS)", "17:1"},
      {u"FOPEN(\"C:/work/sub/\", F_EXISTS)", "17:1"},
      {u"FOPEN(\"C:\\work\\sub\", F_EXISTS)", "17:0"},  // a folder is not a file
      {u"FOPEN(\"C:\\work\\a.txt\\\", F_EXISTS)", "17:0"},
  };
  for (const auto& [call, expected] : cases)
    EXPECT_EQ(Result(call), expected) << Utf8(call);
  ExpectNoErrors(u"exists");
  EXPECT_FALSE(Slot(1).Open());
}

TEST_F(FileBuiltinsTest, TheThirtyThirdFileIsRefused) {
  for (int id = 1; id <= 32; ++id)
    ASSERT_EQ(Result(OpenCall(u"F_WRITE")), "3:" + std::to_string(id));
  EXPECT_EQ(Result(OpenCall(u"F_WRITE")), "3:0");
  EXPECT_EQ(Errors(), Lines{u"Error: It exceeded maximum FILE_OEPN number =32"});
  Errors().clear();
  {
    const testing::ScopedLanguage japanese(Language::Japanese);
    EXPECT_EQ(Result(OpenCall(u"F_READ")), "3:0");
    EXPECT_EQ(Errors(), Lines{u"Error: 最大FILE_OEPN数=32 を超えました"});
  }
  // A closed slot is used again, the lowest first.
  EXPECT_EQ(Result(u"FCLOSE(7)"), "17:1");
  EXPECT_EQ(Result(OpenCall(u"F_WRITE")), "3:7");
}

TEST_F(FileBuiltinsTest, ReadingRetriesAndGivesUpAfterTenAttempts) {
  files_.AddFile(kFile, "x");
  files_.FailNextReads(kFile, 3);
  EXPECT_EQ(Result(OpenCall(u"F_READ")), "3:1");
  EXPECT_EQ(Slot(1).lines, Lines{u"x"});
  EXPECT_EQ(clock_.SleepCalls(), 3);
  EXPECT_EQ(clock_.SleptMilliseconds(), 240);

  files_.FailNextReads(kFile, 10);
  const int readsBefore = files_.ReadCalls();
  // Unreadable: -1 even with write bits, so the file is not overwritten.
  EXPECT_EQ(Result(OpenCall(u"6")), "3:-1");
  EXPECT_EQ(files_.ReadCalls() - readsBefore, 10);
  EXPECT_FALSE(Slot(2).Open());
  EXPECT_EQ(Bytes(kFile), "x");
  ExpectNoErrors(u"retries");
}

TEST_F(FileBuiltinsTest, AFileTooLargeForMemoryCannotBeOpened) {
  files_.AddFile(kFile, "small\r\n");
  files_.ReportSize(kFile, std::uint64_t{1} << 62);
  for (std::u16string_view mode : {u"F_READ", u"6"})
    EXPECT_EQ(Result(OpenCall(mode)), "3:-1") << Utf8(mode);
  EXPECT_EQ(files_.ReadCalls(), 0);
  EXPECT_FALSE(Slot(1).Open());
  EXPECT_EQ(clock_.SleepCalls(), 0);
  ExpectNoErrors(u"too large");
}

// A file system whose reads run out of memory, as a file larger than memory makes them.
class OutOfMemoryFileSystem : public testing::MemoryFileSystem {
 public:
  using MemoryFileSystem::MemoryFileSystem;

 protected:
  std::optional<std::string> DoReadAll(std::u16string_view) override { throw std::bad_alloc(); }
};

TEST_F(FileBuiltinsTest, MemoryRunningOutWhileReadingIsAFileThatCannotBeOpened) {
  OutOfMemoryFileSystem files(u"C:\\work");
  files.AddFile(kFile, "text\r\n");
  FileTable table(FileBuiltinServices{files, codec_, clock_, pump_, listing_, {}});
  testing::BuiltinHarness harness;
  RegisterFileBuiltins(harness.registry, table);
  EXPECT_EQ(Describe(harness.Run(OpenCall(u"6"))), "3:-1");
  EXPECT_FALSE(table.Slot(1).Open());
  EXPECT_TRUE(harness.context.errors.empty());
  EXPECT_EQ(clock_.SleepCalls(), 0);
  // A limit below the file's size refuses it before it is read.
  FileTable limited(FileBuiltinServices{files_, codec_, clock_, pump_, listing_, {}, 5});
  testing::BuiltinHarness limitedHarness;
  RegisterFileBuiltins(limitedHarness.registry, limited);
  files_.AddFile(kFile, "123456");
  EXPECT_EQ(Describe(limitedHarness.Run(OpenCall(u"F_READ"))), "3:-1");
  files_.AddFile(kFile, "12345");
  EXPECT_EQ(Describe(limitedHarness.Run(OpenCall(u"F_READ"))), "3:1");
}

// A NUL would cut the name short at the system's interface: such a name is refused before
// anything is read, written or listed.
TEST_F(FileBuiltinsTest, NamesHoldingANulNameNoFile) {
  files_.AddFile(kFile, "old\r\n");
  files_.AddFile(u"C:\\work\\a.ini", "[s]\r\nk=v\r\n");
  const std::u16string nul(1, u'\0');
  const std::u16string text = u"\"C:\\work\\a.txt" + nul + u"x\"";
  const std::u16string ini = u"\"C:\\work\\a.ini" + nul + u"x\"";
  const std::u16string folder = u"\"C:\\work\\" + nul + u"\\\"";
  struct Case {
    std::u16string call;
    std::string result;
  };
  const Case cases[] = {
      {u"FOPEN(" + text + u", F_READ)", "3:-1"},
      {u"FOPEN(" + text + u", F_WRITE)", "3:-1"},
      {u"FOPEN(" + text + u", 6)", "3:-1"},
      {u"FOPEN(" + text + u", F_WRITE16)", "3:-1"},
      {u"FOPEN(" + text + u", F_EXISTS)", "17:0"},
      {u"FOPEN(" + folder + u", F_EXISTS)", "17:0"},
      {u"READINI(\"s\", \"k\", " + ini + u")", "8:"},
      {u"WRITEINI(\"s\", \"k\", \"new\", " + ini + u")", "17:0"},
      {u"DELETEINI(\"s\", \"k\", " + ini + u")", "17:0"},
      {u"GETDIR(\"C:\\work" + nul + u"x\")", "3:0"},
      {u"GETDIR(\"C:\\work\", \"*" + nul + u".txt\")", "3:0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Result(c.call), c.result) << Utf8(c.call);
  ExpectNoErrors(u"NUL names");
  EXPECT_FALSE(Slot(1).Open());
  EXPECT_EQ(files_.ReadCalls(), 0);
  EXPECT_EQ(files_.WriteCalls(), 0);
  EXPECT_EQ(listing_.asked, Lines{u"C:\\work\\"});
  EXPECT_EQ(Bytes(kFile), "old\r\n");
  EXPECT_EQ(Bytes(u"C:\\work\\a.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(FileBuiltinsTest, FileCallsWithThreeArgumentsDoNothing) {
  files_.AddFile(kFile, "a\r\nb\r\n");
  ASSERT_EQ(Result(OpenCall(u"6")), "3:1");
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"FOPEN(\"C:\\work\\a.txt\", 2, 0)", u"Too many argument"},
      {u"FCLOSE(1, 0, 0)", u"Too many argument"},
      {u"FDELLINE(1, 1, 0)", u"Too many argument"},
  };
  for (const auto& [call, error] : cases) {
    Errors().clear();
    EXPECT_EQ(Result(call), "256:") << Utf8(call);
    EXPECT_EQ(Errors(), Lines{std::u16string(error)}) << Utf8(call);
  }
  EXPECT_TRUE(Slot(1).Open());
  EXPECT_FALSE(Slot(2).Open());
  EXPECT_EQ(Slot(1).lines, (Lines{u"a", u"b"}));
  const testing::ScopedLanguage japanese(Language::Japanese);
  Errors().clear();
  Run(u"FCLOSE(1, 0, 0)");
  EXPECT_EQ(Errors(), Lines{u"引数の数が多すぎます"});
}

// ---------------------------------------------------------------------------------------
// FCLOSE: writing back

TEST_F(FileBuiltinsTest, CloseWritesInTheSlotsEncoding) {
  struct Case {
    std::optional<std::string> content;
    std::u16string_view mode;
    std::vector<std::u16string_view> puts;  // FPUT(1, text) calls, appended lines
    std::string written;
  };
  const Case cases[] = {
      // An ASCII file stays ANSI unless text outside the code page is added.
      {"abc\r\n", u"6", {u"\"é\""}, "abc\r\n\xE9\r\n"},
      {"abc\r\n", u"6", {u"\"Ω\""}, "abc\r\n\xCE\xA9\r\n"},
      // A UTF-8 file without mark is written back so.
      {"a\xC3\xA9\r\n", u"6", {u"\"b\""}, "a\xC3\xA9\r\nb\r\n"},
      {"\xEF\xBB\xBF"
       "a\r\n",
       u"6",
       {},
       "\xEF\xBB\xBF"
       "a\r\n"},
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       u"6",
       {u"\"Ω\""},
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0\xA9\x03\r\0\n\0",
                   14)},
      {std::nullopt, u"F_WRITE1", {u"\"é\""}, "\xE9\r\n"},
      {std::nullopt, u"F_WRITE1", {u"\"Ω\""}, "?\r\n"},  // forced ANSI, as asked
      {std::nullopt, u"F_WRITE8", {u"\"é\""}, "\xC3\xA9\r\n"},
      {std::nullopt, u"F_WRITE8B", {u"\"é\""}, "\xEF\xBB\xBF\xC3\xA9\r\n"},
      {std::nullopt, u"F_WRITE16", {u"\"é\""}, std::string("\xFF\xFE\xE9\0\r\0\n\0", 8)},
      // F_NOCR drops only the final line break.
      {std::nullopt, u"132", {u"\"a\"", u"\"b\""}, "a\r\nb"},
      {std::nullopt, u"132", {}, ""},
      {"a\nb\n", u"6", {}, "a\r\nb\r\n"},       // line breaks become CR LF
      {"keep", u"F_READ", {u"\"x\""}, "keep"},  // not opened for writing: never written
  };
  for (const Case& c : cases) {
    table_.CloseAll();
    files_.RemoveFile(kFile);
    if (c.content)
      files_.AddFile(kFile, *c.content);
    const std::u16string open = OpenCall(c.mode);
    ASSERT_EQ(Result(open), "3:1") << Utf8(open);
    Errors().clear();
    for (std::u16string_view text : c.puts)
      Run(u"FPUT(1, " + std::u16string(text) + u")");
    const bool readOnly = c.mode == u"F_READ";
    EXPECT_EQ(Errors().size(), readOnly ? c.puts.size() : 0U) << Utf8(open);
    const int writesBefore = files_.WriteCalls();
    EXPECT_EQ(Result(u"FCLOSE(1)"), "17:1") << Utf8(open);
    EXPECT_EQ(files_.WriteCalls() - writesBefore, readOnly ? 0 : 1) << Utf8(open);
    EXPECT_EQ(Bytes(kFile), c.written) << Utf8(open);
    EXPECT_FALSE(Slot(1).Open());
  }
}

TEST_F(FileBuiltinsTest, FailedCloseKeepsTheOldFileFreesTheSlotAndSaysSo) {
  files_.AddFile(kFile, "old\r\n");
  ASSERT_EQ(Result(OpenCall(u"6")), "3:1");
  Run(u"FPUT(1, \"new\")");
  files_.SetReadOnly(kFile);
  EXPECT_EQ(Result(u"FCLOSE(1)"), "17:0");
  EXPECT_EQ(Errors(), Lines{u"C:\\work\\a.txt：Can't be written in"});
  EXPECT_EQ(files_.WriteCalls(), 10);
  EXPECT_EQ(clock_.SleepCalls(), 9);
  EXPECT_EQ(Bytes(kFile), "old\r\n");
  EXPECT_FALSE(Slot(1).Open());
  // Nothing is left for the end of the run to write again or report.
  EXPECT_TRUE(table_.CloseAll().empty());
  EXPECT_EQ(files_.WriteCalls(), 10);
}

TEST_F(FileBuiltinsTest, QuietFailedClosesLeaveNoSlotTaken) {
  // The folder does not exist, so every close fails to write.
  for (int pair = 1; pair <= FileTable::kSlots + 8; ++pair) {
    ASSERT_EQ(Result(u"FOPEN(\"C:\\work\\no_such_dir\\out.txt\", F_WRITE)"), "3:1") << pair;
    ASSERT_EQ(Result(u"FCLOSE(1, 1)"), "17:0") << pair;
  }
  ExpectNoErrors(u"quiet closes");
  const int writes = files_.WriteCalls();
  EXPECT_TRUE(table_.CloseAll().empty());
  EXPECT_EQ(files_.WriteCalls(), writes);
}

TEST_F(FileBuiltinsTest, CloseSucceedsAfterPassingFaultsAndIgnoresUnknownIds) {
  ASSERT_EQ(Result(OpenCall(u"F_WRITE")), "3:1");
  Run(u"FPUT(1, \"x\")");
  files_.FailNextWrites(kFile, 9);
  EXPECT_EQ(Result(u"FCLOSE(1)"), "17:1");
  EXPECT_EQ(Bytes(kFile), "x\r\n");
  for (std::u16string_view call : {u"FCLOSE(0)", u"FCLOSE(33)", u"FCLOSE(-1)", u"FCLOSE(5)"})
    EXPECT_EQ(Result(call), "17:1") << Utf8(call);
  ExpectNoErrors(u"close");
}

TEST_F(FileBuiltinsTest, CloseAllWritesWhatIsStillOpenAndReportsWhatFailed) {
  files_.AddFile(u"C:\\work\\keep.txt", "keep\r\n");
  files_.AddFile(u"C:\\locked\\b.txt", "old b\r\n");
  ASSERT_EQ(Result(OpenCall(u"F_WRITE")), "3:1");
  ASSERT_EQ(Result(u"FOPEN(\"C:\\work\\keep.txt\", F_READ)"), "3:2");
  ASSERT_EQ(Result(u"FOPEN(\"C:\\locked\\b.txt\", 6)"), "3:3");
  Run(u"FPUT(1, \"a\")");
  Run(u"FPUT(3, \"b\")");
  files_.SetReadOnly(u"C:\\locked");
  const int writesBefore = files_.WriteCalls();
  EXPECT_EQ(table_.CloseAll(), Lines{u"C:\\locked\\b.txt"});
  EXPECT_EQ(files_.WriteCalls() - writesBefore, 1 + 10);
  EXPECT_EQ(Bytes(kFile), "a\r\n");
  EXPECT_EQ(Bytes(u"C:\\work\\keep.txt"), "keep\r\n");
  EXPECT_EQ(Bytes(u"C:\\locked\\b.txt"), "old b\r\n");
  for (int id = 1; id <= FileTable::kSlots; ++id)
    EXPECT_FALSE(Slot(id).Open()) << id;
  EXPECT_TRUE(table_.CloseAll().empty());
  ExpectNoErrors(u"close all");
}

// ---------------------------------------------------------------------------------------
// FGET

class FileGetTest : public FileBuiltinsTest {
 protected:
  void SetUp() override {
    files_.AddFile(kFile,
                   "a,\"b,c\",d\r\n"
                   " 12 , 30 ,x\r\n"
                   "\"He said \"\"hi\"\"\",2\r\n"
                   "\"x\"y\"\r\n"
                   "\tz\t, $1F ,1E5,-2.5e+3\r\n");
    ASSERT_EQ(Result(OpenCall(u"F_READ")), "3:1");
    files_.AddFile(u"C:\\work\\t.txt", "p\t q q \t\"r\tr\"\r\n");
    ASSERT_EQ(Result(u"FOPEN(\"C:\\work\\t.txt\", 258)"), "3:2");  // F_READ + F_TAB
  }
};

TEST_F(FileGetTest, RowsColumnsQuotesAndNumbers) {
  const std::pair<std::u16string_view, std::string> cases[] = {
      {u"FGET(1, F_LINECOUNT)", "3:5"},
      {u"FGET(1, F_ALLTEXT)",
       "8:a,\"b,c\",d\r\n 12 , 30 ,x\r\n\"He said \"\"hi\"\"\",2\r\n\"x\"y\"\r\n\tz\t, $1F "
       ",1E5,-2.5e+3\r\n"},
      {u"FGET(2, -7)", "8:p\t q q \t\"r\tr\"\r\n"},
      {u"FGET(1, 6)", "256:"},  // past the last line
      {u"FGET(1, 0)", "256:"},
      {u"FGET(33, 1)", "256:"},
      {u"FGET(33, -1)", "2:-1"},
      {u"FGET(0, -2)", "2:-1"},
      {u"FGET(9, -1)", "3:0"},  // a free slot has no lines
      {u"FGET(1, 1)", "8:a,\"b,c\",d"},
      // Parser 0: quote-aware columns, enclosing quotes removed unless kept.
      {u"FGET(1, 1, 1)", "8:a"},
      {u"FGET(1, 1, 2)", "8:b,c"},
      {u"FGET(1, 1, 2, 1)", "8:\"b,c\""},
      {u"FGET(1, 1, 3)", "8:d"},
      {u"FGET(1, 1, 4)", "8:"},
      {u"FGET(1, 1, 0)", "8:a,\"b,c\",d"},
      // Parser 2: not quote-aware.
      {u"FGET(1, 1, 2, 0, 2)", "8:\"b"},
      {u"FGET(1, 1, 3, 0, 2)", "8:c\""},
      // Parser 1: a record with doubled quotes.
      {u"FGET(1, 1, 2, 0, 1)", "8:b,c"},
      {u"FGET(1, 3, 1, 0, 1)", "8:He said \"hi\""},
      {u"FGET(1, 3, 1)", "8:\"He said \"\"hi\"\"\""},  // its second quote is not its last
      {u"FGET(1, 3, 2, 0, 1)", "256:2"},
      {u"FGET(1, 3, 3, 0, 1)", "8:"},
      {u"FGET(1, 4)", "8:\"x\"y\""},
      // Numeric columns are byte strings; blanks go, tabs stay.
      {u"FGET(1, 2, 1)", "256:12"},
      {u"FGET(1, 2, 2)", "256:30"},
      {u"FGET(1, 2, 3)", "8:x"},
      {u"FGET(1, 2)", "8:12 , 30 ,x"},  // a whole line is trimmed too
      {u"FGET(1, 5, 1)", "8:\tz\t"},
      {u"FGET(1, 5, 2)", "256:$1F"},
      {u"FGET(1, 5, 3)", "256:1E5"},  // no exponent-sign rule
      {u"FGET(1, 5, 4)", "256:-2.5e+3"},
      // F_TAB: columns at tabs.
      {u"FGET(2, 1, 1)", "8:p"},
      {u"FGET(2, 1, 2)", "8:q q"},
      {u"FGET(2, 1, 3)", "8:r\tr"},
      {u"FGET(2, 1, 3, 0, 1)", "8:r\tr"},
      {u"FGET(2, 1, 2, 0, 1)", "8:q q"},
      {u"FGET(2, 1, 3, 0, 2)", "8:\"r"},
  };
  for (const auto& [call, expected] : cases)
    EXPECT_EQ(Result(call), expected) << Utf8(call);
  ExpectNoErrors(u"fget");
}

// ---------------------------------------------------------------------------------------
// FPUT and FDELLINE

TEST_F(FileBuiltinsTest, PutAppendsInsertsAndReplacesLinesAndColumns) {
  struct Case {
    std::string content;
    std::u16string_view mode;
    std::u16string_view put;  // the arguments after the ID
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb", u"6", u"\"t\"", {u"a", u"b", u"t"}},
      {"a\r\nb", u"6", u"\"t\", 0", {u"a", u"b", u"t"}},
      {"a\r\nb", u"6", u"\"t\", 0, 3", {u"a", u"b", u",,t"}},
      {"a\r\nb", u"6", u"\"t\", 0, -1", {u"a", u"b", u"t"}},
      {"a\r\nb", u"6", u"\"t\", 5", {u"a", u"b", u"", u"", u"t"}},
      {"a\r\nb", u"6", u"\"t\", 1, F_INSERT", {u"t", u"a", u"b"}},
      {"a\r\nb", u"6", u"\"t\", 2, -1", {u"a", u"t", u"b"}},
      {"a", u"6", u"\"t\", 3, -1", {u"a", u"", u"t", u""}},
      {"a\r\nb", u"6", u"\"t\", 2, 0", {u"a", u"t"}},
      {"a,b,c", u"6", u"\"X\", 1, 2", {u"a,X,c"}},
      {"a,b,c", u"6", u"\"X\", 1, 1", {u"X,b,c"}},
      {"a,b,c", u"6", u"\"X\", 1, 3", {u"a,b,X"}},
      {"a,b", u"6", u"\"X\", 1, 4", {u"a,b,,X"}},
      {"a", u"6", u"\"X\", 3, 2", {u"a", u"", u",X"}},
      {"\"p,q\",b,c", u"6", u"\"X\", 1, 2", {u"\"p,q\",X,c"}},   // quote-aware
      {"\"p,q\",b,c", u"6", u"\"X\", 1, 2, 2", {u"\"p,X,b,c"}},  // parser 2 is not
      // Parser 1: a record, quoted where needed.
      {"\"p,q\",b", u"6", u"\"X\", 1, 2, 1", {u"\"p,q\",X"}},
      {"a,b", u"6", u"\"x,y\", 1, 1, 1", {u"\"x,y\",b"}},
      {"a,b", u"6", u"\"say \"\"hi\"\"\", 1, 2, 1", {u"a,\"say \"\"hi\"\"\""}},
      {"a", u"6", u"\"X\", 1, 3, 1", {u"a,,X"}},
      // F_TAB: 2 + 4 + 256.
      {"a\tb\tc", u"262", u"\"X\", 1, 2", {u"a\tX\tc"}},
      {"a", u"262", u"\"t\", 0, 2", {u"a", u"\tt"}},
      {"a\tb", u"262", u"\"x\ty\", 1, 1, 1", {u"\"x\ty\"\tb"}},
      // A negative row or a column below -1 changes nothing.
      {"a", u"6", u"\"t\", -1", {u"a"}},
      {"a", u"6", u"\"t\", 1, -2", {u"a"}},
  };
  for (const Case& c : cases) {
    table_.CloseAll();
    files_.AddFile(kFile, c.content);
    ASSERT_EQ(Result(OpenCall(c.mode)), "3:1");
    const std::u16string call = u"FPUT(1, " + std::u16string(c.put) + u")";
    EXPECT_EQ(Result(call), "256:") << Utf8(call);
    EXPECT_EQ(Slot(1).lines, c.lines) << Utf8(call);
    // What FGET reads back from a replaced column is what was put.
    if (c.lines.size() == 1 && call.ends_with(u", 1, 2)")) {
      EXPECT_EQ(Result(u"FGET(1, 1, 2)"), "8:X") << Utf8(call);
    }
  }
  ExpectNoErrors(u"fput");
}

TEST_F(FileBuiltinsTest, PutReportsClosedAndReadOnlyFiles) {
  files_.AddFile(kFile, "a");
  ASSERT_EQ(Result(OpenCall(u"F_READ")), "3:1");
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"FPUT(40, \"x\")", u"File can't open or File ID is wrong"},
      {u"FPUT(0, \"x\")", u"File can't open or File ID is wrong"},
      {u"FPUT(2, \"x\")", u"File can't open or File ID is wrong"},  // a free slot
      {u"FPUT(1, \"x\")", u"It can't be written= C:\\work\\a.txt"},
  };
  for (const auto& [call, error] : cases) {
    Errors().clear();
    Run(call);
    EXPECT_EQ(Errors(), Lines{std::u16string(error)}) << Utf8(call);
  }
  EXPECT_EQ(Slot(1).lines, Lines{u"a"});
  const testing::ScopedLanguage japanese(Language::Japanese);
  Errors().clear();
  Run(u"FPUT(1, \"x\")");
  Run(u"FPUT(40, \"x\")");
  EXPECT_EQ(Errors(), (Lines{u"書き込む事は出来ません= C:\\work\\a.txt",
                             u"ファイルがオープン出来てない、もしくはファイルIDが違う"}));
}

TEST_F(FileBuiltinsTest, PutRefusesRowsAndColumnsNoListCanHold) {
  files_.AddFile(kFile, "a,b");
  ASSERT_EQ(Result(OpenCall(u"6")), "3:1");
  for (std::u16string_view call : {u"FPUT(1, \"x\", 4294967297)", u"FPUT(1, \"x\", 1, 4294967297)",
                                   u"FPUT(1, \"x\", 0, 2147483648)"}) {
    Errors().clear();
    Run(call);
    EXPECT_EQ(Errors(), Lines{u"It can't be written= C:\\work\\a.txt"}) << Utf8(call);
    EXPECT_EQ(Slot(1).lines, Lines{u"a,b"}) << Utf8(call);
  }
}

TEST_F(FileBuiltinsTest, DeleteLineIgnoresInvalidIdsAndRows) {
  struct Case {
    std::u16string_view call;
    Lines lines;
  };
  const Case cases[] = {
      {u"FDELLINE(1, 2)", {u"a", u"c"}},       {u"FDELLINE(1, 1)", {u"b", u"c"}},
      {u"FDELLINE(1, 3)", {u"a", u"b"}},       {u"FDELLINE(1, 4)", {u"a", u"b", u"c"}},
      {u"FDELLINE(1, 0)", {u"a", u"b", u"c"}}, {u"FDELLINE(1, -1)", {u"a", u"b", u"c"}},
      {u"FDELLINE(2, 1)", {u"a", u"b", u"c"}}, {u"FDELLINE(33, 1)", {u"a", u"b", u"c"}},
  };
  for (const Case& c : cases) {
    table_.CloseAll();
    files_.AddFile(kFile, "a\r\nb\r\nc\r\n");
    ASSERT_EQ(Result(OpenCall(u"6")), "3:1");
    EXPECT_EQ(Result(c.call), "256:") << Utf8(c.call);
    EXPECT_EQ(Slot(1).lines, c.lines) << Utf8(c.call);
  }
  ExpectNoErrors(u"fdelline");
}

// ---------------------------------------------------------------------------------------
// GETDIR

class GetDirTest : public FileBuiltinsTest {
 protected:
  void SetUp() override {
    using E = platform::DirectoryEntry;
    // name, directory, hidden, size, created, written, accessed
    listing_.folders[u"C:\\DATA\\"] = {
        E{u"b.txt", false, false, 30, 3, 1, 2},  E{u"A.TXT", false, false, 20, 1, 3, 3},
        E{u"c.log", false, false, 10, 2, 2, 1},  E{u"README", false, false, 5, 4, 4, 4},
        E{u".hid.txt", false, true, 1, 5, 5, 5}, E{u"sub", true, false, 0, 1, 1, 1},
        E{u"Src", true, false, 0, 1, 1, 1},      E{u"secret", true, true, 0, 1, 1, 1},
    };
  }

  std::string Names() {
    const auto found = harness_.context.variables.find(u"GETDIR_FILES");
    if (found == harness_.context.variables.end() || !found->second.IsArray())
      return "<none>";
    const values::ScriptArray& array = found->second.ArrayRef();
    std::string names;
    for (const values::ScriptValue& name : array.Elements())
      names += (names.empty() ? "" : "|") + Utf8(name.Text());
    return names;
  }
};

TEST_F(GetDirTest, PatternsHiddenEntriesAndOrders) {
  struct Case {
    std::u16string_view call;
    std::string result;
    std::string names;
  };
  const Case cases[] = {
      {u"GETDIR(\"C:\\data\")", "3:4", "A.TXT|b.txt|c.log|README"},
      {u"GETDIR(\"c:/DATA/\", \"\")", "3:4", "A.TXT|b.txt|c.log|README"},
      {u"GETDIR(\"C:\\data\", \"*.txt\")", "3:2", "A.TXT|b.txt"},
      {u"GETDIR(\"C:\\data\", \"*.TXT\", 1)", "3:3", ".hid.txt|A.TXT|b.txt"},
      {u"GETDIR(\"C:\\data\", \"?.*\")", "3:3", "A.TXT|b.txt|c.log"},
      {u"GETDIR(\"C:\\data\", \"*.*\")", "3:4", "A.TXT|b.txt|c.log|README"},
      {u"GETDIR(\"C:\\data\", \"*.\")", "3:1", "README"},
      {u"GETDIR(\"C:\\data\", \"read*\")", "3:1", "README"},
      {u"GETDIR(\"C:\\data\", \"\\\")", "3:2", "Src|sub"},
      {u"GETDIR(\"C:\\data\", \"/\")", "3:2", "Src|sub"},
      {u"GETDIR(\"C:\\data\", \"\\\", 1)", "3:3", "secret|Src|sub"},
      {u"GETDIR(\"C:\\data\", \"\\s?b\")", "3:1", "sub"},
      {u"GETDIR(\"C:\\data\", \"*.txt\", 0, 1)", "3:2", "A.TXT|b.txt"},
      {u"GETDIR(\"C:\\data\", \"\", 0, 1)", "3:4", "README|c.log|A.TXT|b.txt"},
      {u"GETDIR(\"C:\\data\", \"\", 0, 2)", "3:4", "A.TXT|c.log|b.txt|README"},
      {u"GETDIR(\"C:\\data\", \"\", 0, 3)", "3:4", "b.txt|c.log|A.TXT|README"},
      {u"GETDIR(\"C:\\data\", \"\", 0, 4)", "3:4", "c.log|b.txt|A.TXT|README"},
      {u"GETDIR(\"C:\\data\", \"\", 0, 5)", "3:4", "A.TXT|b.txt|c.log|README"},
      {u"GETDIR(\"C:\\missing\")", "3:0", ""},
      {u"GETDIR(\"\")", "3:0", ""},
  };
  for (const Case& c : cases) {
    harness_.context.variables[u"GETDIR_FILES"] = values::ScriptValue::String(u"stale");
    EXPECT_EQ(Result(c.call), c.result) << Utf8(c.call);
    EXPECT_EQ(Names(), c.names) << Utf8(c.call);
  }
  EXPECT_EQ(Utf8(listing_.asked.front()), "C:\\data\\");
  EXPECT_EQ(Utf8(listing_.asked[1]), "c:\\DATA\\");
  ExpectNoErrors(u"getdir");
}

// ---------------------------------------------------------------------------------------
// Columns and records

TEST(CsvTest, RecordsRoundTrip) {
  const std::vector<Lines> records = {
      {u"a", u"b"},         {u""},
      {u"", u""},           {u"x,y", u"z"},
      {u"say \"hi\"", u""}, {u" lead", u"t "},
      {u"line\r\nbreak"},   {u"tab\tin"},
  };
  for (const Lines& fields : records) {
    for (const char16_t separator : {csv::kComma, csv::kTab}) {
      const std::u16string line = csv::FormatRecord(fields, separator);
      EXPECT_EQ(csv::ParseRecord(line, separator), fields) << Utf8(line);
    }
  }
  EXPECT_EQ(csv::ParseRecord(u" \"a,b\" ,c", csv::kComma), (Lines{u"a,b ", u"c"}));
  EXPECT_EQ(csv::ParseRecord(u"\"open", csv::kComma), Lines{u"open"});
}

}  // namespace
}  // namespace vesk::builtins
