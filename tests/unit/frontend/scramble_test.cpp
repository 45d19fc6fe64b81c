#include "frontend/scramble.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/unit/frontend/assembly_test_host.h"
#include "tests/unit/values/test_codec.h"
#include "values/text_file.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using Lines = std::vector<std::u16string>;
using values::U;

const platform::AnsiCodec& Codec() {
  return vesk::testing::TestCodec(932);
}

// A scrambled form as a file holds it: read back from its bytes like any script file.
Lines ReadBack(const Lines& lines) {
  return DecodeTextFile(EncodeTextFile(lines, TextEncoding::Utf16Le, false, Codec(), true), Codec())
      .lines;
}

UnscrambleOutcome Restore(Lines& lines, testing::RecordingErrors& errors,
                          std::optional<std::string_view> bytes = std::nullopt) {
  return Unscramble(lines, bytes, Codec(), errors);
}

// An encoder for each form, written from the description of the forms: (c) XOR with the
// line's mask, (b) plus the table entry of the running counter, (a) plus the position offset.
template <class CharT>
std::basic_string<CharT> StoredLine(std::basic_string_view<CharT> plain, std::size_t line, int form,
                                    std::uint64_t& counter) {
  const unsigned width = sizeof(CharT) == 1 ? 0xFFu : 0xFFFFu;
  std::basic_string<CharT> out;
  for (std::size_t position = 0; position < plain.size(); ++position) {
    unsigned code = static_cast<std::make_unsigned_t<CharT>>(plain[position]);
    if (form >= 2) {
      code ^= kScrambleLineMasks[line % 5];
    }
    if (form >= 3) {
      code += kScrambleTable[counter % 32];
    }
    code += kScramblePositionOffsets[(position + line) % 5];
    code &= width;
    ++counter;
    if (code == 0 || code == 10 || code == 13 || code == 26) {
      std::string escape = code == 0 ? "_<#00>_" : "_<#" + std::to_string(code) + ">_";
      out.append(escape.begin(), escape.end());
    } else {
      out.push_back(static_cast<CharT>(code));
    }
  }
  return out;
}

template <class CharT>
unsigned Sum(const std::vector<std::basic_string<CharT>>& lines) {
  unsigned sum = 0;
  for (const auto& line : lines) {
    for (CharT c : line) {
      sum += static_cast<unsigned>(c) & 0xFF;
    }
  }
  return sum % 65536;
}

// Forms 1 to 3: a byte file.
std::string ByteForm(int form, int digit, const std::vector<std::string>& plain) {
  std::uint64_t counter = static_cast<std::uint64_t>(digit);
  std::vector<std::string> body;
  for (std::size_t line = 0; line < plain.size(); ++line) {
    body.push_back(StoredLine<char>(plain[line], line, form, counter));
  }
  std::string file = "VSK0" + std::to_string(form) + "\r\n" + std::to_string(Sum(body));
  file += form >= 3 ? std::to_string(digit) + "\r\n" : "\r\n";
  for (const std::string& line : body) {
    file += line + "\r\n";
  }
  return file;
}

// Forms 4 and 5: UTF-16 lines.
Lines WideForm(int form, int digit, const Lines& plain) {
  std::uint64_t counter = static_cast<std::uint64_t>(digit);
  Lines body;
  for (std::size_t line = 0; line < plain.size(); ++line) {
    body.push_back(StoredLine<char16_t>(plain[line], line, form, counter));
  }
  std::string check = std::to_string(Sum(body)) + std::to_string(digit);
  Lines file = {u"VSK0" + std::u16string(1, static_cast<char16_t>(u'0' + form)),
                std::u16string(check.begin(), check.end())};
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

Lines RandomWideLines(unsigned seed, std::size_t count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> unit(1, 0xFFFF);
  Lines lines;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string line;
    for (int n = length(random); n > 0; --n) {
      char16_t c = static_cast<char16_t>(unit(random));
      // Line breaks end lines, and blanks, quotes and slashes would be tidied on the way in.
      if (c != u'\r' && c != u'\n' && c > u' ' && c != u'"' && c != u'/' && c != u'\u3000') {
        line.push_back(c);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(ScrambleToVsk05, RoundTripsForEveryStartDigit) {
  const std::vector<Lines> scripts = {
      {u"PRINT \"Hello\"", u"", u"x = 1"},
      {U("PRINT \"日本語\""), U("PRINT \"😀\""), u"DEF_DLL MessageBoxW(hwnd): int: user32"},
      {},
      RandomWideLines(7, 200),
  };
  for (const Lines& plain : scripts) {
    for (int digit = 0; digit <= 8; ++digit) {
      Lines lines = plain;
      ASSERT_TRUE(ScrambleToVsk05(lines, digit));
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[0], u"VSK05");
      EXPECT_EQ(lines[1].back(), static_cast<char16_t>(u'0' + digit));
      EXPECT_NE(lines, plain);
      lines = ReadBack(lines);
      testing::RecordingErrors errors;
      EXPECT_EQ(Restore(lines, errors), UnscrambleOutcome::Restored);
      EXPECT_EQ(lines, plain) << "digit " << digit;
      EXPECT_TRUE(errors.messages.empty());
    }
  }
}

TEST(ScrambleToVsk05, StoresLinesTidiedExceptInsideTextBlocks) {
  Lines lines = {u"x = 1 // note",    u"\ty\u3000=\u30002 ", u"textblock T",
                 u"  raw // kept\t",  u"endtextblock // e",  u"print \"a // b\t\"",
                 u"PRINT 1 _ // more"};
  ASSERT_TRUE(ScrambleToVsk05(lines, 4));
  testing::RecordingErrors errors;
  ASSERT_EQ(Restore(lines, errors), UnscrambleOutcome::Restored);
  EXPECT_EQ(lines, (Lines{u"x = 1", u"y = 2", u"textblock T", u"  raw // kept\t", u"endtextblock",
                          u"print \"a // b\t\"", u"PRINT 1 _"}));
}

TEST(ScrambleToVsk05, LeavesTaggedLinesAlone) {
  Lines lines = {u"VSK05", u"12", u"whatever"};
  const Lines before = lines;
  EXPECT_TRUE(ScrambleToVsk05(lines, 0));
  EXPECT_EQ(lines, before);
}

TEST(ScrambleToVsk05, WritesEscapesForCodesThatCannotStandInALine) {
  // The plain character whose stored code at line 0, position 0, start digit 0 is `code`.
  auto plainFor = [](unsigned code) {
    return static_cast<char16_t>(
        ((code - kScramblePositionOffsets[0] - kScrambleTable[0]) ^ kScrambleLineMasks[0]) &
        0xFFFF);
  };
  for (unsigned code : {0u, 10u, 13u, 26u}) {
    const Lines plain = {std::u16string(1, plainFor(code)) + u"x"};
    Lines lines = plain;
    ASSERT_TRUE(ScrambleToVsk05(lines, 0));
    std::string escape = code == 0 ? "_<#00>_" : "_<#" + std::to_string(code) + ">_";
    EXPECT_TRUE(lines[2].starts_with(std::u16string(escape.begin(), escape.end()))) << code;
    lines = ReadBack(lines);
    testing::RecordingErrors errors;
    EXPECT_EQ(Restore(lines, errors), UnscrambleOutcome::Restored);
    EXPECT_EQ(lines, plain) << code;
  }
}

TEST(ScrambleToVsk05, TakesAnotherStartDigitWhenTheBodyWouldSpellAnEscape) {
  // Plain text whose stored form under start digit 0 begins with the characters "_<#00>_".
  const std::u16string spelled = u"_<#00>_";
  std::u16string line;
  for (std::size_t p = 0; p < spelled.size(); ++p) {
    unsigned code = spelled[p];
    line.push_back(
        static_cast<char16_t>(((code - kScramblePositionOffsets[p % 5] - kScrambleTable[p % 32]) ^
                               kScrambleLineMasks[0]) &
                              0xFFFF));
  }
  const Lines plain = {line};
  Lines lines = plain;
  ASSERT_TRUE(ScrambleToVsk05(lines, 0));
  EXPECT_NE(lines[1].back(), u'0');
  testing::RecordingErrors errors;
  EXPECT_EQ(Restore(lines, errors), UnscrambleOutcome::Restored);
  EXPECT_EQ(lines, plain);
}

TEST(Unscramble, RefusesAModifiedFileAndLeavesItsLines) {
  Lines good = {u"PRINT \"one\"", u"PRINT \"two\""};
  ASSERT_TRUE(ScrambleToVsk05(good, 2));
  struct Case {
    const char* name;
    std::function<void(Lines&)> edit;
  };
  const Case cases[] = {
      {"body character changed", [](Lines& l) { l[3][1] = static_cast<char16_t>(l[3][1] ^ 1); }},
      {"body line dropped", [](Lines& l) { l.pop_back(); }},
      {"check value changed", [](Lines& l) { l[1] = u"1" + l[1]; }},
      {"start digit missing", [](Lines& l) { l[1].back() = u'x'; }},
      {"check line empty", [](Lines& l) { l[1].clear(); }},
      {"no check line", [](Lines& l) { l.resize(1); }},
  };
  for (const Case& c : cases) {
    Lines lines = good;
    c.edit(lines);
    const Lines edited = lines;
    testing::RecordingErrors errors;
    EXPECT_EQ(Restore(lines, errors), UnscrambleOutcome::Refused) << c.name;
    EXPECT_EQ(lines, edited) << c.name;
    EXPECT_EQ(errors.messages, Lines{u"it is modified, it can't be restored"}) << c.name;
  }
}

TEST(Unscramble, RecognisesTags) {
  struct Case {
    std::u16string firstLine;
    UnscrambleOutcome outcome;
  };
  const Case cases[] = {
      {u"VSK06", UnscrambleOutcome::Refused},       {u"VSK09", UnscrambleOutcome::Refused},
      {u"VSK00", UnscrambleOutcome::Refused},       {u"VSK0A", UnscrambleOutcome::NotScrambled},
      {u"VSK5", UnscrambleOutcome::NotScrambled},   {u"vsk05", UnscrambleOutcome::NotScrambled},
      {u"VSK055", UnscrambleOutcome::NotScrambled}, {u"PRINT 1", UnscrambleOutcome::NotScrambled},
  };
  for (const Case& c : cases) {
    Lines lines = {c.firstLine, u"0", u"x"};
    testing::RecordingErrors errors;
    EXPECT_EQ(Restore(lines, errors), c.outcome) << values::Utf16ToUtf8(c.firstLine);
    EXPECT_EQ(lines, (Lines{c.firstLine, u"0", u"x"}));
    EXPECT_EQ(errors.messages.size(), c.outcome == UnscrambleOutcome::Refused ? 1u : 0u);
    if (!errors.messages.empty()) {
      EXPECT_EQ(errors.messages[0], u"Please make version of VESK into the newest");
    }
  }
  Lines empty;
  testing::RecordingErrors errors;
  EXPECT_EQ(Restore(empty, errors), UnscrambleOutcome::NotScrambled);
}

TEST(Unscramble, ReadsTheOlderForms) {
  const std::vector<std::string> plainBytes = {"PRINT \"abc\"", "", "x = 1 // kept",
                                               "PRINT \"\x82\xA0\x82\xA2\"", "\t_<#00>_"};
  Lines plainText;
  for (const std::string& line : plainBytes) {
    plainText.push_back(Codec().Decode(line));
  }
  for (int form = 1; form <= 3; ++form) {
    for (int digit : {0, 8}) {
      std::string file = ByteForm(form, digit, plainBytes);
      Lines lines = DecodeTextFile(file, Codec()).lines;
      testing::RecordingErrors errors;
      EXPECT_EQ(Restore(lines, errors, file), UnscrambleOutcome::Restored) << form;
      EXPECT_EQ(lines, plainText) << "form " << form << " digit " << digit;
    }
  }
  for (int form : {4, 5}) {
    const Lines plain = RandomWideLines(11, 50);
    Lines lines = ReadBack(WideForm(form, 6, plain));
    testing::RecordingErrors errors;
    EXPECT_EQ(Restore(lines, errors), UnscrambleOutcome::Restored) << form;
    EXPECT_EQ(lines, plain) << "form " << form;
  }
}

TEST(Unscramble, ByteFormsCheckTheBytesOfTheFile) {
  std::string file = ByteForm(3, 1, {"PRINT 1", "PRINT 2"});
  file[file.size() - 3] = static_cast<char>(file[file.size() - 3] + 1);
  Lines lines = DecodeTextFile(file, Codec()).lines;
  testing::RecordingErrors errors;
  EXPECT_EQ(Restore(lines, errors, file), UnscrambleOutcome::Refused);
}

// A file written by an earlier build: the table, offsets and masks must never change.
TEST(Unscramble, ReadsAFileOfAnEarlierBuild) {
  Lines lines = {
      u"VSK05",
      u"23557",
      u"\u0375\u03F8\u0369\u03A9\u0391\u036F\u02C5\u0404\u0318\u0413\u0340\u0346\u02FB",
      u"\u020B\u01CA\u01C7\u0254\u0169\u6549\u6732\u016B",
      u"",
  };
  testing::RecordingErrors errors;
  ASSERT_EQ(Restore(lines, errors), UnscrambleOutcome::Restored);
  EXPECT_EQ(lines, (Lines{u"PRINT \"Hello\"", U("x = \"日本\""), u""}));
}

}  // namespace
}  // namespace vesk
