// The script's dialogs above the platform: message text and links, buttons in both
// languages, the selection box's arguments and results, the popup menu's tree, the layout
// rules, and the built-ins through the dispatcher against a dialog platform that records the
// requests and answers as a test says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/bilingual.h"
#include "platform/dialog_layout.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "ui/dialog_builtins.h"
#include "ui/dialog_requests.h"
#include "ui/log_window_place.h"
#include "ui/window_fonts.h"

namespace vesk::ui {
namespace {

using platform::MenuEntry;
using platform::SelectionOutcome;
using platform::TextLink;
using platform::WindowBounds;
using testing::Describe;
using values::ScriptValue;

std::vector<std::u16string> LinkTexts(const MessageText& message) {
  std::vector<std::u16string> texts;
  for (const TextLink& link : message.links) {
    texts.push_back(message.lines[link.line].substr(link.column, link.length));
  }
  return texts;
}

TEST(MessageText, LinesTabsAndLinksEndWhereTheAddressEnds) {
  const MessageText message = PrepareMessageText(
      u"see (http://a.example/x) and\r\nmail\tmailto:me@b.example, then http://c.example/\nend");
  EXPECT_EQ(message.lines, (std::vector<std::u16string>{
                               u"see (http://a.example/x) and",
                               u"mail    mailto:me@b.example, then http://c.example/", u"end"}));
  // All http addresses first, then the mail addresses, as the box lays them out.
  EXPECT_EQ(LinkTexts(message),
            (std::vector<std::u16string>{u"http://a.example/x", u"http://c.example/",
                                         u"mailto:me@b.example"}));
  EXPECT_EQ(message.links[0].line, 0u);
  EXPECT_EQ(message.links[0].column, 5u);
  EXPECT_EQ(message.links[2].line, 1u);
}

TEST(MessageText, LongTextsAreCutAndLargeOnesGetNoLinks) {
  const std::u16string address = u"http://x.example ";
  const MessageText large = PrepareMessageText(address + std::u16string(12000, u'a'));
  EXPECT_TRUE(large.links.empty());
  const MessageText small = PrepareMessageText(address + std::u16string(9000, u'a'));
  EXPECT_EQ(small.links.size(), 1u);
  const MessageText cut = PrepareMessageText(std::u16string(70000, u'b'));
  ASSERT_EQ(cut.lines.size(), 1u);
  EXPECT_EQ(cut.lines[0].size(), kMaxMessageLength + 3);
  EXPECT_TRUE(cut.lines[0].ends_with(u"b..."));
}

TEST(MessageButtonsTest, OrderAndCaptionsInBothLanguages) {
  struct Case {
    std::int64_t buttons;
    bool japanese;
    std::vector<int> results;
    std::u16string firstCaption;
  };
  const Case cases[] = {
      {kBtnYes + kBtnNo, false, {4, 8}, u"Yes"},
      {kBtnIgnore + kBtnOk + kBtnNo, false, {8, 1, 64}, u"No"},
      {0, false, {1}, u"OK"},
      {-5, true, {1}, u"OK"},
      {kBtnCancel + kBtnRetry + kBtnAbort, true, {2, 16, 32}, u"\u30AD\u30E3\u30F3\u30BB\u30EB"},
      {kBtnYes, true, {4}, u"\u306F\u3044(&Y)"},
      {128, false, {1}, u"OK"},
  };
  for (const Case& c : cases) {
    const std::vector<platform::DialogButton> buttons = MessageButtons(c.buttons, c.japanese);
    std::vector<int> results;
    for (const platform::DialogButton& button : buttons) {
      results.push_back(button.result);
    }
    EXPECT_EQ(results, c.results) << c.buttons;
    EXPECT_EQ(buttons.front().caption, c.firstCaption) << c.buttons;
  }
}

TEST(SelectionArgumentsTest, PlacePromptAndItems) {
  const SelectionArguments placed =
      SplitSelectionArguments(1, {ScriptValue::Real(100), ScriptValue::String(u"200"),
                                  ScriptValue::String(u"Pick"), ScriptValue::String(u"a")});
  ASSERT_TRUE(placed.place);
  EXPECT_EQ(placed.place->x, 100);
  EXPECT_EQ(placed.place->y, 200);
  EXPECT_EQ(placed.prompt, u"Pick");
  EXPECT_EQ(placed.items, (std::vector<std::u16string>{u"a"}));

  const SelectionArguments centred = SplitSelectionArguments(
      1, {ScriptValue::Real(5), ScriptValue::String(u"Pick"), ScriptValue::String(u"a")});
  EXPECT_FALSE(centred.place);
  EXPECT_EQ(centred.prompt, u"5");

  std::vector<ScriptValue> many{ScriptValue::String(u"p")};
  for (int i = 0; i < 40; ++i) {
    many.push_back(ScriptValue::Real(i));
  }
  // Bits allow 31 items; texts and indexes any number.
  EXPECT_EQ(SplitSelectionArguments(1, many).items.size(), 31u);
  EXPECT_EQ(SplitSelectionArguments(1 + kSlctStr, many).items.size(), 40u);
}

TEST(SelectionResultTest, BitsTextsIndexesAndTheEndsWithoutChoice) {
  using End = SelectionOutcome::End;
  const std::vector<std::u16string> items{u"a", u"b", u"c"};
  struct Case {
    std::int64_t kind;
    End end;
    std::vector<std::size_t> chosen;
    std::string expected;
  };
  const std::vector<Case> cases{
      {kSlctChk + kSlctStr, End::kChosen, {1, 2}, "8:b\tc"},
      {kSlctChk + kSlctNum, End::kChosen, {1, 2}, "8:1\t2"},
      {kSlctChk, End::kChosen, {1, 2}, "5:6"},
      {1, End::kChosen, {0}, "5:1"},
      {kSlctLst, End::kChosen, {}, "5:0"},
      {1, End::kDismissed, {}, "3:-1"},
      {kSlctStr, End::kTimedOut, {}, "3:0"},
  };
  for (const Case& c : cases) {
    SelectionOutcome outcome;
    outcome.end = c.end;
    outcome.chosen = c.chosen;
    EXPECT_EQ(Describe(SelectionResult(c.kind, outcome, items)), c.expected) << c.kind;
  }
}

std::string Tree(const std::vector<MenuEntry>& entries) {
  std::string text;
  for (const MenuEntry& entry : entries) {
    text += values::Utf16ToUtf8(entry.text) + "=" + std::to_string(entry.result);
    if (!entry.children.empty()) {
      text += "{" + Tree(entry.children) + "}";
    }
    text += " ";
  }
  return text;
}

TEST(MenuEntriesTest, BracesMakeSubmenusUnderTheItemBefore) {
  struct Case {
    std::vector<std::u16string> items;
    std::string tree;
  };
  const Case cases[] = {
      {{u"File", u"{Open", u"Close}", u"Exit"}, "File=-1{Open=1 Close=2 } Exit=3 "},
      {{u"A", u"{B", u"{C", u"D}}", u"E"}, "A=-1{B=-1{C=2 D=3 } } E=4 "},
      // Nothing before the brace: the item stays at the top; extra closings are ignored.
      {{u"{X}}", u"Y"}, "X=0 Y=1 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tree(MenuEntries(c.items)), c.tree);
  }
}

TEST(DialogLayout, ButtonRowCentresOrWidensTheBox) {
  EXPECT_EQ(platform::layout::MessageButtonRow(400, 2).firstLeft, (400 + 20 - 176) / 2);
  EXPECT_EQ(platform::layout::MessageButtonRow(400, 2).clientWidth, 400);
  const platform::layout::ButtonRow wide = platform::layout::MessageButtonRow(100, 7);
  EXPECT_EQ(wide.clientWidth, 16 + 560 + 10);
  EXPECT_EQ(wide.firstLeft, 16);
  EXPECT_EQ(platform::layout::SelectionClientWidth(50, 10), 180);
  EXPECT_EQ(platform::layout::SelectionClientWidth(300, 400), 416);
  EXPECT_EQ(platform::layout::SelectionListHeight(13, 3, 1024), 100);
  EXPECT_EQ(platform::layout::SelectionListHeight(13, 100, 1024), 512);
}

TEST(LogWindowPlace, BelowOrAboveTheMainWindowAndOnTheDesktop) {
  const WindowBounds desktop{0, 0, 1280, 1000};
  const WindowBounds log{500, 500, 231, 125};
  struct Case {
    std::optional<WindowBounds> mainWindow;
    WindowBounds expected;
  };
  const Case cases[] = {
      {WindowBounds{100, 50, 230, 60}, {100, 110, 231, 125}},     // too high: below
      {WindowBounds{100, 600, 230, 60}, {100, 475, 231, 125}},    // above
      {WindowBounds{1200, 600, 230, 60}, {1029, 475, 231, 125}},  // pulled inside on the right
      {WindowBounds{-50, 990, 230, 60}, {0, 865, 231, 125}},     {std::nullopt, {0, 0, 231, 125}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstShowPlace(log, c.mainWindow, desktop), c.expected);
  }
  EXPECT_EQ(FirstShowPlace(log, std::nullopt, WindowBounds{}), log);
}

TEST(WindowFonts, DefaultFontReplacesWhatItNames) {
  EXPECT_EQ(DialogFont(std::nullopt, true), (platform::FontChoice{u"Times New Roman", 13}));
  EXPECT_EQ(DialogFont(std::nullopt, false).name, kJapaneseUiFont);
  EXPECT_EQ(LogWindowFont(std::nullopt).name, kJapaneseUiFont);
  EXPECT_EQ(DialogFont(platform::FontChoice{u"Arial", -1}, true),
            (platform::FontChoice{u"Arial", 13}));
  EXPECT_EQ(LogWindowFont(platform::FontChoice{u"", 20}),
            (platform::FontChoice{std::u16string(kJapaneseUiFont), 20}));
}

// Records each request and answers with what the test put in.
class ScriptedDialogs final : public platform::ScriptDialogs {
 public:
  bool Available() const override { return true; }
  int ShowMessageBox(const platform::MessageBoxRequest& request) override {
    message = request;
    return messageAnswer;
  }
  std::optional<std::u16string> ShowInputBox(const platform::InputBoxRequest& request) override {
    input = request;
    return inputAnswer;
  }
  SelectionOutcome ShowSelectionBox(const platform::SelectionBoxRequest& request) override {
    selection = request;
    return selectionAnswer;
  }
  int ShowPopupMenu(const platform::PopupMenuRequest& request) override {
    menu = request;
    return menuAnswer;
  }

  std::optional<platform::MessageBoxRequest> message;
  std::optional<platform::InputBoxRequest> input;
  std::optional<platform::SelectionBoxRequest> selection;
  std::optional<platform::PopupMenuRequest> menu;
  int messageAnswer = 0;
  std::optional<std::u16string> inputAnswer;
  SelectionOutcome selectionAnswer;
  int menuAnswer = -1;
};

class DialogBuiltins : public ::testing::Test {
 protected:
  DialogBuiltins() { RegisterDialogBuiltins(harness.registry, services); }
  std::string Run(std::u16string_view call) { return Describe(harness.Run(call)); }

  testing::BuiltinHarness harness;
  ScriptedDialogs dialogs;
  DialogServices services{dialogs, [] { return std::u16string(u"VESK - T.VSK"); },
                          [] {
                            return std::optional<platform::FontChoice>{{u"Arial", 20}};
                          }};
};

TEST_F(DialogBuiltins, MessageBoxTakesButtonsPlaceAndFocusAndGivesTheButton) {
  dialogs.messageAnswer = 8;
  EXPECT_EQ(Run(u"MSGBOX(\"Go?\", 12, 10, 20, 8)"), "5:8");
  ASSERT_TRUE(dialogs.message);
  EXPECT_EQ(dialogs.message->frame.caption, u"VESK - T.VSK");
  EXPECT_EQ(dialogs.message->frame.font, (platform::FontChoice{u"Arial", 20}));
  ASSERT_TRUE(dialogs.message->frame.place);
  EXPECT_EQ(dialogs.message->frame.place->y, 20);
  EXPECT_EQ(dialogs.message->buttons.size(), 2u);
  EXPECT_EQ(dialogs.message->focusButton, 8);
  EXPECT_EQ(dialogs.message->cancelResult, 2);

  dialogs.messageAnswer = 0;
  EXPECT_EQ(Run(u"MSGBOX(\"Hi\", 0, -1, -1)"), "5:0");
  EXPECT_FALSE(dialogs.message->frame.place);
  EXPECT_EQ(dialogs.message->focusButton, 0);
  // The stop request reaches the box through the caller's context.
  bool stop = false;
  harness.context.stopWhen = [&] { return stop; };
  EXPECT_FALSE(dialogs.message->frame.stopping());
  stop = true;
  EXPECT_TRUE(dialogs.message->frame.stopping());
}

TEST_F(DialogBuiltins, InputGivesTextNumbersAsByteStringsAndEmptyWhenCancelled) {
  dialogs.inputAnswer = u"typed";
  EXPECT_EQ(Run(u"INPUT(\"Name?\", \"def\", TRUE)"), "8:typed");
  EXPECT_TRUE(dialogs.input->masked);
  EXPECT_EQ(dialogs.input->defaultText, u"def");
  EXPECT_FALSE(dialogs.input->frame.place);
  dialogs.inputAnswer = u"42";
  EXPECT_EQ(Run(u"INPUT(\"n\", \"\", FALSE, 5, 6)"), "256:42");
  EXPECT_FALSE(dialogs.input->masked);
  ASSERT_TRUE(dialogs.input->frame.place);
  EXPECT_EQ(dialogs.input->frame.place->x, 5);
  dialogs.inputAnswer.reset();
  EXPECT_EQ(Run(u"INPUT(\"n\", \"def\")"), "8:");
}

TEST_F(DialogBuiltins, SelectionBoxExpandsArraysAndHashTables) {
  values::ScriptArray array({values::ArrayBounds{0, 2}});
  array.Elements() = {ScriptValue::String(u"a"), ScriptValue::String(u""),
                      ScriptValue::String(u"b")};
  harness.context.variables[u"ITEMS"] = ScriptValue::Array(std::move(array));
  harness.context.hashTables[u"H"] = 1;
  harness.context.variables[u"H[0, HASH_VAL]"] = ScriptValue::String(u"h");
  dialogs.selectionAnswer = {SelectionOutcome::End::kChosen, {1, 3}};
  EXPECT_EQ(Run(u"SLCTBOX(66, 3, 100, 200, \"Pick\", ITEMS, H, \"c\")"), "8:b\tc");
  ASSERT_TRUE(dialogs.selection);
  EXPECT_EQ(dialogs.selection->kind, platform::SelectionKind::kCheckBoxes);
  EXPECT_EQ(dialogs.selection->timeoutSeconds, 3);
  EXPECT_EQ(dialogs.selection->prompt, u"Pick");
  EXPECT_EQ(dialogs.selection->items, (std::vector<std::u16string>{u"a", u"b", u"h", u"c"}));
  ASSERT_TRUE(dialogs.selection->frame.place);
  EXPECT_EQ(dialogs.selection->frame.place->x, 100);
  dialogs.selectionAnswer = {SelectionOutcome::End::kTimedOut, {}};
  EXPECT_EQ(Run(u"SLCTBOX(1, 1, \"Pick\", \"x\")"), "3:0");
}

TEST_F(DialogBuiltins, PopupMenuSplitsItemsAtLineBreaksAndGivesTheNumber) {
  values::ScriptArray array({values::ArrayBounds{0, 2}});
  array.Elements() = {ScriptValue::String(u"File\r{Open"), ScriptValue::String(u"Close}"),
                      ScriptValue::String(u"Exit")};
  harness.context.variables[u"M"] = ScriptValue::Array(std::move(array));
  dialogs.menuAnswer = 3;
  EXPECT_EQ(Run(u"POPUPMENU(M, 10, 20)"), "5:3");
  ASSERT_TRUE(dialogs.menu);
  EXPECT_EQ(Tree(dialogs.menu->entries), "File=-1{Open=1 Close=2 } Exit=3 ");
  ASSERT_TRUE(dialogs.menu->place);
  EXPECT_EQ(dialogs.menu->place->x, 10);
  EXPECT_EQ(Run(u"POPUPMENU(M)"), "5:3");
  EXPECT_FALSE(dialogs.menu->place);
}

TEST(DialogBuiltinsHeadless, APlatformWithoutDialogsRegistersNone) {
  class NoDialogs final : public platform::ScriptDialogs {
   public:
    bool Available() const override { return false; }
    int ShowMessageBox(const platform::MessageBoxRequest&) override { return 0; }
    std::optional<std::u16string> ShowInputBox(const platform::InputBoxRequest&) override {
      return std::nullopt;
    }
    SelectionOutcome ShowSelectionBox(const platform::SelectionBoxRequest&) override { return {}; }
    int ShowPopupMenu(const platform::PopupMenuRequest&) override { return -1; }
  } none;
  testing::BuiltinHarness harness;
  DialogServices services{none, {}, {}};
  RegisterDialogBuiltins(harness.registry, services);
  harness.Run(u"MSGBOX(\"x\")");
  EXPECT_EQ(harness.context.errors,
            (std::vector<std::u16string>{u"MSGBOX: not available on this platform"}));
}

}  // namespace
}  // namespace vesk::ui
