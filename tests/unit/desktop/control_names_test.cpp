// How control built-ins name controls and items, and the records they lay out for the
// target process.
#include "desktop/control_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/remote_structures.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

std::string Utf8(std::u16string_view text) {
  return values::Utf16ToUtf8(text);
}

TEST(ControlFamilies, ClassesFallIntoTheirFamilies) {
  struct Row {
    std::u16string upperClass;
    std::uint32_t family;  // FamilyOf
  };
  const std::vector<Row> rows = {
      {u"BUTTON", kind::kButton},
      {u"TBUTTON", kind::kButton},
      {u"TCHECKBOX", kind::kButton},
      {u"COMBOBOX", kind::kList},
      {u"COMBOBOXEX32", kind::kList},
      {u"LISTBOX", kind::kList},
      {u"TCOLORBOX", kind::kList},
      {u"SYSTABCONTROL32", kind::kTab},
      {u"TPAGECONTROL", kind::kTab},
      {u"SYSTREEVIEW32", kind::kTree},
      {u"SYSLISTVIEW32", kind::kListView},
      {u"TOOLBARWINDOW32", kind::kToolbar},
      {u"EDIT", kind::kEdit},
      {u"RICHEDIT20W", kind::kEdit},
      {u"SYSDATETIMEPICK32", kind::kEdit},
      {u"_WWG", kind::kEdit},
      {u"_WWGX", 0},
      {u"MSCTLS_STATUSBAR32", kind::kStatusBar},
      {u"STATIC", kind::kStatic},
      {u"MSCTLS_TRACKBAR32", kind::kSlider},
      {u"SCROLLBAR", kind::kSlider},
      {u"SYSHEADER32", 0},
      {u"", 0},
  };
  for (const Row& row : rows) {
    const ControlFacts facts{row.upperClass, false, true};
    EXPECT_EQ(FamilyOf(facts), row.family) << Utf8(row.upperClass);
  }
}

TEST(ControlFamilies, MasksSelectWhatTheySay) {
  const ControlFacts treeView{u"SYSTREEVIEW32", false, true};
  EXPECT_TRUE(FamilySelected(kind::kTree, treeView));
  EXPECT_TRUE(FamilySelected(kind::kCheckTree, treeView));
  EXPECT_FALSE(FamilySelected(kind::kListView | kind::kButton, treeView));
  EXPECT_TRUE(FamilySelected(kind::kEvery, treeView));
  // The status bar is a static too.
  const ControlFacts status{u"MSCTLS_STATUSBAR32", false, true};
  EXPECT_TRUE(FamilySelected(kind::kStatic, status));
  // The combo box inside an extended combo box is not listed; the outer one is.
  EXPECT_FALSE(FamilySelected(kind::kList, {u"COMBOBOX", true, true}));
  EXPECT_TRUE(FamilySelected(kind::kList, {u"COMBOBOXEX32", false, true}));
  // Accessibility hosts: controls without children, and some hosts by name; ActiveX
  // hosts only when asked for alone.
  EXPECT_TRUE(FamilySelected(kind::kAccessible, {u"MYCONTROL", false, false}));
  EXPECT_FALSE(FamilySelected(kind::kAccessible, {u"MYCONTROL", false, true}));
  EXPECT_TRUE(FamilySelected(kind::kAccessible, {u"SHELLDLL_DEFVIEW", false, true}));
  EXPECT_FALSE(
      FamilySelected(kind::kAccessible | kind::kButton, {u"ATLACTIVEXHOST", false, false}));
  EXPECT_TRUE(FamilySelected(kind::kAccessible | kind::kOfThis, {u"ATLACTIVEXHOST", false, false}));
}

TEST(ControlFamilies, ClickKindDefaults) {
  EXPECT_EQ(kind::ClickKind(0), kind::kAllClickable);
  EXPECT_EQ(kind::ClickKind(-5), kind::kAllClickable);
  // Behaviour bits alone search every family.
  EXPECT_EQ(kind::ClickKind(kind::kShort | kind::kBack), kind::kShort | kind::kBack | 255u);
  EXPECT_EQ(kind::ClickKind(kind::kButton | kind::kShort), kind::kButton | kind::kShort);
  EXPECT_EQ(kind::ClickKind(kind::kCheckButton), kind::kCheckButton);
}

TEST(ItemNames, CaptionsEntriesAndPartialNames) {
  struct Row {
    std::u16string name;
    bool partial;
    bool caption;
    std::u16string candidate;
    bool matches;
  };
  const std::vector<Row> rows = {
      // Captions are normalised on both sides: accelerators, ellipses, "&".
      {u"Open", false, true, u"&Open(&O)...", true},
      {u"&Open(&O)...", false, true, u"Open", true},
      {u"ok", false, true, u"OK", true},
      {u" OK ", false, true, u"OK", true},
      {u"Op", false, true, u"&Open", false},
      {u"Op", true, true, u"&Open", true},
      // An empty partial name matches every candidate.
      {u"", true, true, u"Anything", true},
      {u"", false, true, u"Anything", false},
      // Entries are only upper-cased: "&" and dots stay.
      {u"a&b", false, false, u"A&B", true},
      {u"ab", false, false, u"A&B", false},
      {u"Item 3", false, false, u"  item 3  ", true},
      {u"em 3", true, false, u"Item 30", true},
      // Full-width forms name the same text.
      {u"ＡＢＣ", false, false, u"abc", true},
      {u"ＢＣ", true, false, u"abcd", true},
  };
  for (const Row& row : rows) {
    const ItemName name(row.name, row.partial, row.caption);
    EXPECT_EQ(name.Matches(row.candidate), row.matches)
        << Utf8(row.name) << " / " << Utf8(row.candidate);
  }
}

TEST(ItemNames, PathsSplitAtBackslashes) {
  using Parts = std::vector<std::u16string>;
  EXPECT_EQ(SplitItemPath(u"HKEY_CURRENT_USER\\Software"),
            (Parts{u"HKEY_CURRENT_USER", u"Software"}));
  // Blanks before a part go, blanks a "\" closes stay, empty parts are skipped.
  EXPECT_EQ(SplitItemPath(u"File \\  Open\\\\x"), (Parts{u"File ", u"Open", u"x"}));
  EXPECT_EQ(SplitItemPath(u"\\"), Parts{});
  EXPECT_EQ(SplitItemPath(u"one"), Parts{u"one"});
  std::u16string many;
  for (int i = 0; i < 40; ++i)
    many += u"p\\";
  EXPECT_EQ(SplitItemPath(many).size(), 32u);
}

TEST(ItemNames, OccurrenceTakesTheNthOrEvery) {
  Occurrence second(2);
  EXPECT_FALSE(second.Take());
  EXPECT_TRUE(second.Take());
  EXPECT_FALSE(second.Take());
  Occurrence every(0);
  EXPECT_TRUE(every.Take());
  EXPECT_TRUE(every.Take());
  Occurrence huge(9223372036854775807);
  for (int i = 0; i < 1000; ++i)
    EXPECT_FALSE(huge.Take());
}

TEST(RemoteStructures, RecordsAreLaidOutForTheTargetsBitness) {
  const RemoteLayout narrow{false};
  const RemoteLayout wide{true};
  // The text pointer of each record, and the record sizes, as the common controls read them.
  EXPECT_EQ(narrow.TabTextPointer(), 12u);
  EXPECT_EQ(wide.TabTextPointer(), 16u);
  EXPECT_EQ(narrow.ListTextPointer(), 20u);
  EXPECT_EQ(wide.ListTextPointer(), 24u);
  EXPECT_EQ(narrow.TreeHandle(), 4u);
  EXPECT_EQ(wide.TreeHandle(), 8u);
  EXPECT_EQ(narrow.TreeChildren(), 32u);
  EXPECT_EQ(wide.TreeChildren(), 44u);
  EXPECT_EQ(narrow.ToolbarButtonSize(), 20u);
  EXPECT_EQ(wide.ToolbarButtonSize(), 32u);
  EXPECT_EQ(narrow.NotifyCode(), 8u);
  EXPECT_EQ(wide.NotifyCode(), 16u);

  RecordBytes record(wide.TreeItemSize());
  record.PutPointer(wide.TreeHandle(), 0x1122334455667788ULL, wide);
  record.Put32(0, 0x51);
  EXPECT_EQ(record.GetPointer(wide.TreeHandle(), wide), 0x1122334455667788ULL);
  EXPECT_EQ(record.Get32(0), 0x51u);
  EXPECT_EQ(record.Bytes()[8], 0x88);
  // A 32-bit pointer writes four bytes and leaves the next field alone.
  RecordBytes small(narrow.TreeItemSize());
  small.Put32(8, 0xAABBCCDD);
  small.PutPointer(4, 0x1122334455667788ULL, narrow);
  EXPECT_EQ(small.GetPointer(4, narrow), 0x55667788ULL);
  EXPECT_EQ(small.Get32(8), 0xAABBCCDDu);
}

TEST(RemoteStructures, TextsEndAtTheirFirstNul) {
  const std::vector<std::uint8_t> bytes = {'O', 0, 'K', 0, 0, 0, 'x', 0};
  EXPECT_EQ(TextOfBytes(bytes), u"OK");
  const std::vector<std::uint8_t> odd = {'A', 0, 'B'};
  EXPECT_EQ(TextOfBytes(odd), u"A");
  EXPECT_EQ(TextOfBytes({}), u"");
}

}  // namespace
}  // namespace vesk::desktop
