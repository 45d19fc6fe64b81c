#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "builtins/ini_file.h"
#include "tests/unit/support/fake_host.h"
#include "tests/unit/support/memory_file_system.h"
#include "tests/unit/values/test_codec.h"
#include "values/unicode.h"

namespace vesk {
namespace {

constexpr std::u16string_view kPath = u"C:\\data\\test.ini";

class IniFileTest : public ::testing::Test {
 protected:
  void UseCodePage(int codePage) { codec_ = &testing::TestCodec(codePage); }

  IniFile Ini(IniTextEncoding encoding = IniTextEncoding::AnsiWhenSafe) {
    return IniFile(IniServices{files_, *codec_, clock_, pump_}, std::u16string(kPath), encoding);
  }
  void Given(std::string_view bytes) { files_.AddFile(kPath, bytes); }
  std::string Content() { return files_.Bytes(kPath).value_or("<missing>"); }
  std::string Ansi(std::u16string_view text) { return codec_->Encode(text); }
  static std::string Utf8(std::u16string_view text) { return values::Utf16ToUtf8(text); }

  testing::MemoryFileSystem files_;
  testing::FakeClock clock_;
  testing::CountingMessagePump pump_;
  const platform::AnsiCodec* codec_ = &testing::TestCodec(932);
};

TEST_F(IniFileTest, ReadsLikeWindowsProfileFunctions) {
  const std::string file =
      "top=outside\r\n"
      "[Set]\r\n"
      "  PlayHotKey = 1,2  \r\n"
      "playhotkey=second\r\n"
      "; Hidden=comment\r\n"
      "Quoted=\"  padded  \"\r\n"
      "Single='x'\r\n"
      "Half=\"x\r\n"
      "Formula=a=b\r\n"
      "Empty=\r\n"
      "[ Other ]\n"
      "Only=here\n"
      "[SET]\r"
      "Late=duplicate section\r";
  struct Case {
    std::u16string_view section;
    std::u16string_view key;
    std::optional<std::u16string> value;
  };
  const Case cases[] = {
      {u"SET", u"PLAYHOTKEY", u"1,2"},  // names without case, value trimmed, first key wins
      {u" set ", u"PlayHotKey ", u"1,2"},
      {u"SET", u"Hidden", std::nullopt},  // comment lines hold no keys
      {u"SET", u"; Hidden", std::nullopt},
      {u"SET", u"Quoted", u"  padded  "},
      {u"SET", u"Single", u"x"},
      {u"SET", u"Half", u"\"x"},
      {u"SET", u"Formula", u"a=b"},
      {u"SET", u"Empty", u""},
      {u"other", u"only", u"here"},
      {u"SET", u"Only", std::nullopt},
      {u"SET", u"Late", std::nullopt},  // only the first section of a name counts
      {u"SET", u"top", std::nullopt},
      {u"Missing", u"PlayHotKey", std::nullopt},
  };
  Given(file);
  for (const Case& c : cases) {
    EXPECT_EQ(Ini().Read(c.section, c.key), c.value)
        << values::Utf16ToUtf8(c.section) << "/" << values::Utf16ToUtf8(c.key);
  }
  EXPECT_EQ(Content(), file);
}

TEST_F(IniFileTest, EditsLikeWindowsProfileFunctions) {
  enum class Op { Write, Delete, Erase };
  struct Case {
    const char* name;
    std::string before;
    Op op;
    std::u16string_view section;
    std::u16string_view key;
    std::u16string_view value;
    std::string after;
  };
  const Case cases[] = {
      {"new file", "<missing>", Op::Write, u"SET", u"Key", u"v", "[SET]\r\nKey=v\r\n"},
      {"existing key keeps its spelling", "[Set]\r\n  playhotkey = 1,2\r\n", Op::Write, u"SET",
       u"PlayHotKey", u"3,4", "[Set]\r\n  playhotkey =3,4\r\n"},
      {"missing key ends its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", Op::Write, u"a", u"z",
       u"3", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
      {"missing key in a section without keys", "[A]\r\n[B]\r\n", Op::Write, u"A", u"k", u"v",
       "[A]\r\nk=v\r\n[B]\r\n"},
      {"missing section goes last", "; note\n[A]\nx=1", Op::Write, u"B", u"k", u"v",
       "; note\r\n[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"first of duplicate sections", "[A]\r\nx=1\r\n[a]\r\nx=2\r\n", Op::Write, u"A", u"X", u"9",
       "[A]\r\nx=9\r\n[a]\r\nx=2\r\n"},
      {"comment is not the key", "[A]\r\n;k=1\r\n", Op::Write, u"A", u"k", u"2",
       "[A]\r\n;k=1\r\nk=2\r\n"},
      {"delete key", "[A]\r\nx=1\r\n; c\r\ny=2\r\n", Op::Delete, u"a", u"Y", u"",
       "[A]\r\nx=1\r\n; c\r\n"},
      {"delete first of duplicate keys", "[A]\r\nx=1\r\nX=2\r\n", Op::Delete, u"A", u"x", u"",
       "[A]\r\nX=2\r\n"},
      {"erase section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n; about C\r\n[C]\r\nz=3\r\n", Op::Erase, u"b",
       u"", u"", "[A]\r\nx=1\r\n[C]\r\nz=3\r\n"},
      {"erase last section", "[A]\r\nx=1\r\n[B]\r\ny=2", Op::Erase, u"B", u"", u"",
       "[A]\r\nx=1\r\n"},
  };
  for (const Case& c : cases) {
    files_ = testing::MemoryFileSystem();
    files_.AddDirectory(u"C:\\data");
    if (c.before != "<missing>") {
      Given(c.before);
    }
    IniFile ini = Ini();
    bool done = c.op == Op::Write    ? ini.Write(c.section, c.key, c.value)
                : c.op == Op::Delete ? ini.DeleteKey(c.section, c.key)
                                     : ini.EraseSection(c.section);
    EXPECT_TRUE(done) << c.name;
    EXPECT_EQ(Content(), c.after) << c.name;
  }
}

TEST_F(IniFileTest, NothingToDeleteLeavesTheFileUntouched) {
  files_.AddDirectory(u"C:\\data");
  EXPECT_TRUE(Ini().DeleteKey(u"A", u"x"));
  EXPECT_TRUE(Ini().EraseSection(u"A"));
  EXPECT_FALSE(files_.FileExists(kPath));

  Given("[A]\nx=1\n");
  EXPECT_TRUE(Ini().DeleteKey(u"A", u"y"));
  EXPECT_TRUE(Ini().DeleteKey(u"B", u"x"));
  EXPECT_TRUE(Ini().EraseSection(u"B"));
  EXPECT_TRUE(Ini().Write(u"A", u"x", u"1"));
  EXPECT_EQ(files_.WriteCalls(), 0);
  EXPECT_EQ(Content(), "[A]\nx=1\n");
}

TEST_F(IniFileTest, RefusesWhatCannotBeOneLine) {
  struct Case {
    std::u16string_view section;
    std::u16string_view key;
    std::u16string_view value;
  };
  const Case cases[] = {
      {u"A", u"x", u"1\r\n[SET]\r\nPlayHotKey=9,9"},
      {u"A", u"x", u"1\n2"},
      {u"A", u"x",
       std::u16string_view(u"1\0"
                           u"2",
                           3)},
      {u"A", u"x=y", u"1"},
      {u"A", u"[x", u"1"},
      {u"A", u";x", u"1"},
      {u"A", u" ", u"1"},
      {u"A]", u"x", u"1"},
      {u"A\r\nB", u"x", u"1"},
      {u"", u"x", u"1"},
  };
  Given("[A]\r\nx=0\r\n");
  for (const Case& c : cases) {
    EXPECT_FALSE(IniFile::IsStorable(c.section, c.key, c.value));
    EXPECT_FALSE(Ini().Write(c.section, c.key, c.value));
  }
  EXPECT_EQ(files_.WriteCalls(), 0);
  EXPECT_EQ(Ini().Read(u"SET", u"PlayHotKey"), std::nullopt);
}

TEST_F(IniFileTest, AnsiFileWithJapaneseReadsBack) {
  Given(Ansi(u"[設定]\r\n名前=日本語のテキスト\r\n[ゾ]\r\nソ=表\r\n"));
  EXPECT_EQ(Ini().Read(u"設定", u"名前"), u"日本語のテキスト");
  // Second bytes equal to "]" (ゾ 83 5D) and "\" (ソ 83 5C, 表 95 5C) are no delimiters.
  EXPECT_EQ(Ini().Read(u"ゾ", u"ソ"), u"表");
  EXPECT_EQ(Ini().Read(u"設定", u"ソ"), std::nullopt);
}

TEST_F(IniFileTest, JapaneseInAnAnsiFileStaysAnsiForScriptFiles) {
  Given(Ansi(u"[設定]\r\n名前=日本語\r\n"));
  EXPECT_TRUE(Ini().Write(u"設定", u"追加", u"カタカナ"));
  EXPECT_EQ(Content(), Ansi(u"[設定]\r\n名前=日本語\r\n追加=カタカナ\r\n"));
  EXPECT_EQ(Ini().Read(u"設定", u"追加"), u"カタカナ");
}

TEST_F(IniFileTest, TextOutsideTheCodePageTurnsAnAnsiFileIntoUtf8) {
  const std::u16string before =
      u"; 日本語のコメント\r\n[設定]\r\n名前=日本語\r\n[other]\r\nx=1\r\n";
  Given(Ansi(before));
  EXPECT_TRUE(Ini().Write(u"設定", u"韓国", u"한국어 😀"));
  EXPECT_EQ(Content(), Utf8(u"; 日本語のコメント\r\n[設定]\r\n名前=日本語\r\n韓国=한국어 😀\r\n"
                            u"[other]\r\nx=1\r\n"));
  EXPECT_EQ(Ini().Read(u"設定", u"韓国"), u"한국어 😀");
  EXPECT_EQ(Ini().Read(u"設定", u"名前"), u"日本語");
  EXPECT_EQ(Ini().Read(u"OTHER", u"X"), u"1");
}

TEST_F(IniFileTest, OwnFileIsWrittenUtf8AndOldAnsiLinesKeepTheirMeaning) {
  Given(Ansi(u"[設定]\r\n名前=日本語\r\n"));
  EXPECT_TRUE(Ini(IniTextEncoding::Utf8).Write(u"設定", u"追加", u"カタカナ"));
  EXPECT_EQ(Content(), Utf8(u"[設定]\r\n名前=日本語\r\n追加=カタカナ\r\n"));
  EXPECT_TRUE(Ini(IniTextEncoding::Utf8).Write(u"設定", u"名前", u"変更"));
  EXPECT_EQ(Ini().Read(u"設定", u"名前"), u"変更");
  EXPECT_EQ(Content(), Utf8(u"[設定]\r\n名前=変更\r\n追加=カタカナ\r\n"));
}

TEST_F(IniFileTest, Utf8ScriptFileStaysUtf8) {
  Given(Utf8(u"[設定]\r\n名前=日本語\r\n"));
  EXPECT_TRUE(Ini().Write(u"設定", u"追加", u"カタカナ"));
  EXPECT_EQ(Content(), Utf8(u"[設定]\r\n名前=日本語\r\n追加=カタカナ\r\n"));
}

TEST_F(IniFileTest, AnsiTextThatWouldReadBackAsUtf8IsWrittenUtf8) {
  // In code page 1252 "Ã©" is C3 A9, which is also "é" in UTF-8.
  UseCodePage(1252);
  Given("[A]\r\nx=caf\xE9\r\n");
  EXPECT_TRUE(Ini().Write(u"A", u"y", u"Ã©"));
  EXPECT_EQ(Ini().Read(u"A", u"y"), u"Ã©");
  EXPECT_EQ(Ini().Read(u"A", u"x"), u"café");
  EXPECT_TRUE(values::IsStrictUtf8(Content()));
}

TEST_F(IniFileTest, FileWithUtf8MarkIsRewrittenWithoutIt) {
  Given("\xEF\xBB\xBF[SET]\r\nName=" + Utf8(u"値") + "\r\n");
  EXPECT_EQ(Ini().Read(u"set", u"name"), u"値");
  EXPECT_EQ(Content(), "[SET]\r\nName=" + Utf8(u"値") + "\r\n");

  // Also when nothing else changes.
  Given("\xEF\xBB\xBF[SET]\r\nName=x\r\n");
  EXPECT_TRUE(Ini().DeleteKey(u"SET", u"Other"));
  EXPECT_EQ(Content(), "[SET]\r\nName=x\r\n");
}

TEST_F(IniFileTest, ReadsAreRetriedWhileTheFileIsBusy) {
  Given("[A]\r\nx=1\r\n");
  files_.FailNextReads(u"c:/DATA/Test.INI", 3);
  EXPECT_EQ(Ini().Read(u"A", u"x"), u"1");
  EXPECT_EQ(files_.ReadCalls(), 4);
  EXPECT_EQ(clock_.SleepCalls(), 3);
  EXPECT_EQ(clock_.SleptMilliseconds(), 240);
  EXPECT_EQ(pump_.Calls(), 60);

  files_.FailNextReads(kPath, 100);
  EXPECT_EQ(Ini().Read(u"A", u"x"), std::nullopt);
  EXPECT_EQ(files_.ReadCalls(), 4 + 10);
  EXPECT_EQ(clock_.SleepCalls(), 3 + 9);
}

TEST_F(IniFileTest, WritesAreRetriedAndAFailedWriteKeepsTheFile) {
  Given("[A]\r\nx=1\r\n");
  files_.FailNextWrites(kPath, 2);
  EXPECT_TRUE(Ini().Write(u"A", u"x", u"2"));
  EXPECT_EQ(Content(), "[A]\r\nx=2\r\n");
  EXPECT_EQ(clock_.SleepCalls(), 2);
  EXPECT_EQ(pump_.Calls(), 40);

  files_.SetReadOnly(u"C:\\data");
  EXPECT_FALSE(Ini().Write(u"A", u"x", u"3"));
  EXPECT_FALSE(Ini().DeleteKey(u"A", u"x"));
  EXPECT_FALSE(Ini().EraseSection(u"A"));
  EXPECT_EQ(Content(), "[A]\r\nx=2\r\n");
  EXPECT_EQ(clock_.SleepCalls(), 2 + 3 * 9);
}

}  // namespace
}  // namespace vesk
