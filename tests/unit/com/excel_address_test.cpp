// Column letters, A1 addresses, widened ranges, file paths and the titles GETACTIVEOLEOBJ
// searches by.
#include "com/excel_address.h"

#include <gtest/gtest.h>

#include "com/office_builtins.h"
#include "values/unicode.h"

namespace vesk::com {
namespace {

std::string Utf8(std::u16string_view text) {
  return values::Utf16ToUtf8(text);
}

TEST(ExcelAddressTest, ColumnsAreBijectiveBaseTwentySixOfAtMostThreeLetters) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, "A"},    {26, "Z"},    {27, "AA"},     {52, "AZ"}, {53, "BA"},
      {702, "ZZ"}, {703, "AAA"}, {18278, "ZZZ"}, {0, ""},    {18279, ""},
  };
  for (const auto& [column, letters] : cases)
    EXPECT_EQ(Utf8(ColumnLetters(column)), letters) << column;
  EXPECT_EQ(Utf8(CellAddress(3, 2)), "B3");
  EXPECT_EQ(Utf8(CellAddress(10, 28)), "AB10");
  EXPECT_EQ(Utf8(CellAddress(0, 2)), "");
}

TEST(ExcelAddressTest, ASingleCellIsWidenedOverTheTableItTakes) {
  const struct {
    const char16_t* address;
    std::int64_t rows;
    std::int64_t columns;
    const char* widened;
  } cases[] = {
      {u"c5", 2, 3, "C5:E6"},     {u"A1", 1, 4, "A1:D1"},    {u"Z1", 1, 2, "Z1:AA1"},
      {u"$B$2", 2, 2, "$B$2:C3"}, {u"A1:B2", 5, 5, "A1:B2"}, {u"Total", 2, 2, "TOTAL"},
      {u"a1", 1, 1, "A1:A1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(ExtendAddress(c.address, c.rows, c.columns)), c.widened) << Utf8(c.address);
  EXPECT_FALSE(ParseCellAddress(u"A0"));
  EXPECT_FALSE(ParseCellAddress(u"AAAA1"));
  EXPECT_FALSE(ParseCellAddress(u"B3x"));
  ASSERT_TRUE(ParseCellAddress(u"ab12"));
  EXPECT_EQ(ParseCellAddress(u"ab12")->column, 28);
  EXPECT_EQ(ParseCellAddress(u"ab12")->row, 12);
}

TEST(ExcelAddressTest, FileArgumentsAreTakenInTheUpperCasedCurrentDirectory) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"book.txt", "C:\\WORK\\DATA\\book.txt"},   {u".\\book.txt", "C:\\WORK\\DATA\\book.txt"},
      {u"./book.txt", "C:\\WORK\\DATA\\book.txt"}, {u"..\\book.txt", "C:\\WORK\\book.txt"},
      {u"../x/book.txt", "C:\\WORK\\x/book.txt"},  {u"D:\\other\\book.txt", "D:\\other\\book.txt"},
      {u"sub\\book.txt", "sub\\book.txt"},
  };
  for (const auto& [file, path] : cases)
    EXPECT_EQ(Utf8(AbsoluteFilePath(file, u"C:\\Work\\Data")), path) << Utf8(file);
  EXPECT_EQ(Utf8(AbsoluteFilePath(u"b.txt", u"C:\\")), "C:\\b.txt");
}

TEST(ExcelAddressTest, TitlesLoseTheApplicationsDecorations) {
  EXPECT_EQ(Utf8(ActiveObjectTitle(u" Report.xls - Microsoft Excel ")), "REPORT.XLS");
  EXPECT_EQ(Utf8(ActiveObjectTitle(u"Inbox - Windows Internet Explorer")), "INBOX");
  EXPECT_EQ(Utf8(ActiveObjectTitle(u"plain")), "PLAIN");
  EXPECT_EQ(Utf8(DocumentTitle(u"MICROSOFT EXCEL - BOOK1.XLS")), "BOOK1.XLS");
  EXPECT_EQ(Utf8(DocumentTitle(u"MEMO.DOC - MICROSOFT WORD")), "MEMO.DOC");
  EXPECT_TRUE(RecentFileMatches(u"Sales Report.xls.lnk", u"REPORT.XLS"));
  EXPECT_FALSE(RecentFileMatches(u"Sales.lnk", u"SALES.LNK"));
  EXPECT_TRUE(RecentFileMatches(u"notes.txt", u"NOTES"));
}

}  // namespace
}  // namespace vesk::com
