// The accessibility search: which elements qualify, the walk's order, occurrences, the
// continued and backward searches, and what CLKITEM, CHKBTN, GETSTR, SENDSTR, GETITEM and
// POSACC do with the elements of a fake tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/accessible_search.h"
#include "desktop/accessible_tree.h"
#include "desktop/control_builtins.h"
#include "platform/java_roles.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/unit/desktop/fake_accessibility.h"
#include "tests/unit/desktop/fake_controls.h"
#include "tests/unit/desktop/fake_desktop.h"

namespace vesk::desktop {
namespace {

using namespace accessible;
using testing::BuiltinHarness;
using testing::Describe;
using testing::FakeAccessibility;
using testing::FakeDesktop;
using testing::FakeElement;
using testing::Node;
using testing::NodePtr;
using values::ScriptValue;

platform::ScreenRect Place(int left, int top) {
  return {left, top, left + 50, top + 20};
}

// A dialog: a group holding OK and Cancel, a second group holding another OK, the first OK
// exposed a second time (same place, same name), texts, edits and a link.
NodePtr Dialog() {
  return Node(u"Dialog", kRoleClient, 0, std::nullopt,
              {Node(u"Group", 20, 0, Place(0, 0),
                    {Node(u"OK", kRolePushButton, 0, Place(10, 10)),
                     Node(u"Cancel", kRolePushButton, 0, Place(70, 10))}),
               Node(u"Group", 20, 0, Place(0, 100),
                    {Node(u"OK", kRolePushButton, 0, Place(10, 110)),
                     Node(u"OK", kRolePushButton, 0, Place(10, 10)),
                     Node(u"Agree", kRoleCheckButton, kStateChecked, Place(10, 140))}),
               Node(u"Name:", kRoleStaticText, 0, Place(10, 200)),
               Node(u"-|-", kRoleStaticText, 0, Place(10, 220)),
               Node(u"Help page", kRoleText, kStateLinked | kStateReadOnly, Place(10, 240)),
               Node(u"Address:", kRoleStaticText, 0, Place(10, 260))});
}

AccessibleRoots Roots(std::initializer_list<NodePtr> nodes, std::vector<std::string>& journal) {
  AccessibleRoots roots;
  for (const NodePtr& node : nodes)
    roots.push_back(node ? std::make_unique<FakeElement>(node, journal) : nullptr);
  return roots;
}

std::optional<FoundElement> Find(const NodePtr& root, AccessibleQuery query,
                                 std::vector<std::string>& journal) {
  return FindAccessible(Roots({root}, journal), query, {});
}

TEST(AccessibleTree, ElementsQualifyByRoleAndState) {
  struct Row {
    AccessiblePurpose purpose;
    std::uint32_t role;
    std::uint32_t state;
    bool qualifies;
  };
  const std::vector<Row> rows = {
      {AccessiblePurpose::kClick, kRolePushButton, 0, true},
      {AccessiblePurpose::kClick, kRoleListItem, 0, true},
      {AccessiblePurpose::kClick, kRoleSplitButton, 0, true},
      {AccessiblePurpose::kClick, kRoleStaticText, 0, false},
      {AccessiblePurpose::kClick, kRoleText, 0, false},
      {AccessiblePurpose::kClick, kRoleText, kStateLinked, true},
      {AccessiblePurpose::kClick, kRoleGraphic, kStateLinked, true},
      {AccessiblePurpose::kClick, kRoleClient, kStateSelectable, false},
      {AccessiblePurpose::kClick, kRoleClient, kStateSelectable | kStateFocusable, true},
      {AccessiblePurpose::kText, kRoleStaticText, 0, true},
      {AccessiblePurpose::kText, kRoleText, 0, false},
      {AccessiblePurpose::kEdit, kRoleText, 0, true},
      {AccessiblePurpose::kEdit, kRoleText, kStateReadOnly, false},
      {AccessiblePurpose::kEdit, kRoleStaticText, 0, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Qualifies(row.purpose, row.role, row.state), row.qualifies)
        << static_cast<int>(row.purpose) << " " << row.role << " " << row.state;
  }
}

TEST(AccessibleTree, NamesOccurrencesDirectionAndContinuationChooseTheElement) {
  const NodePtr dialog = Dialog();
  struct Row {
    std::u16string name;
    bool partial;
    std::int64_t occurrence;
    bool fromLast;
    std::optional<AccessiblePath> after;
    std::optional<AccessiblePath> found;
  };
  const std::vector<Row> rows = {
      {u"OK", false, 1, false, std::nullopt, AccessiblePath{1, 1, 1}},
      {u"ok ", false, 0, false, std::nullopt, AccessiblePath{1, 1, 1}},
      {u"OK", false, 2, false, std::nullopt, AccessiblePath{1, 2, 1}},
      // The OK exposed twice counts once.
      {u"OK", false, 3, false, std::nullopt, std::nullopt},
      {u"OK", false, 99999999, false, std::nullopt, std::nullopt},
      {u"OK", false, 1, true, std::nullopt, AccessiblePath{1, 2, 2}},
      {u"OK", false, 1, false, AccessiblePath{1, 1, 1}, AccessiblePath{1, 2, 1}},
      {u"OK", false, 1, false, AccessiblePath{1, 2, 1}, std::nullopt},
      {u"Canc", false, 1, false, std::nullopt, std::nullopt},
      {u"Canc", true, 1, false, std::nullopt, AccessiblePath{1, 1, 2}},
      {u"", true, 3, false, std::nullopt, AccessiblePath{1, 2, 1}},
      {u"Help page", false, 1, false, std::nullopt, AccessiblePath{1, 5}},
      {u"Name:", false, 1, false, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    std::vector<std::string> journal;
    AccessibleQuery query;
    query.name = row.name;
    query.partial = row.partial;
    query.occurrence = row.occurrence;
    query.fromLast = row.fromLast;
    query.after = row.after;
    const std::optional<FoundElement> found = Find(dialog, query, journal);
    const std::string label = testing::Utf8(row.name) + " n=" + std::to_string(row.occurrence);
    ASSERT_EQ(found.has_value(), row.found.has_value()) << label;
    if (found) {
      EXPECT_EQ(found->path, *row.found) << label;
    }
  }
}

TEST(AccessibleTree, TextsAndEditsAreReadByOccurrenceAndFocus) {
  NodePtr first = Node(u"First", kRoleText, 0, Place(0, 0));
  first->value = u"one";
  NodePtr locked = Node(u"Locked", kRoleText, kStateReadOnly, Place(0, 30));
  locked->value = u"read only";
  NodePtr focused = Node(u"Second", kRoleText, kStateFocused, Place(0, 60));
  focused->value = u"two";
  const NodePtr form = Node(u"Form", kRoleClient, 0, std::nullopt,
                            {Node(u"Label", kRoleStaticText, 0, Place(0, 90)), first, locked,
                             focused, Node(u"-", kRoleStaticText, 0, Place(0, 120))});
  struct Row {
    AccessiblePurpose purpose;
    std::int64_t occurrence;
    std::optional<std::u16string> text;
  };
  const std::vector<Row> rows = {
      {AccessiblePurpose::kEdit, 0, u"two"},
      {AccessiblePurpose::kEdit, 1, u"one"},
      {AccessiblePurpose::kEdit, 2, u"two"},
      {AccessiblePurpose::kEdit, 3, std::nullopt},
      {AccessiblePurpose::kText, 1, u"Label"},
      // A name of separators only reads as empty, but the element still counts.
      {AccessiblePurpose::kText, 2, u""},
  };
  for (const Row& row : rows) {
    std::vector<std::string> journal;
    AccessibleQuery query;
    query.purpose = row.purpose;
    query.occurrence = row.occurrence;
    const std::optional<FoundElement> found = Find(form, query, journal);
    ASSERT_EQ(found.has_value(), row.text.has_value()) << row.occurrence;
    if (found) {
      EXPECT_EQ(testing::Utf8(found->text), testing::Utf8(*row.text)) << row.occurrence;
    }
  }
}

TEST(AccessibleTree, ListingsCountEachElementOnceAndEndOnBrokenTreesAndStops) {
  std::vector<std::string> journal;
  EXPECT_EQ(ListAccessible(Roots({Dialog()}, journal), AccessiblePurpose::kClick, {}),
            (std::vector<std::u16string>{u"OK", u"Cancel", u"OK", u"Agree", u"Help page"}));
  EXPECT_EQ(ListAccessible(Roots({Dialog()}, journal), AccessiblePurpose::kText, {}),
            (std::vector<std::u16string>{u"Name:", u"", u"Address:"}));
  // A second tree that holds what the first led to adds only its own elements; a missing
  // tree is passed over.
  NodePtr group = Dialog()->children[0];
  group->children.push_back(Node(u"Extra", kRoleLink, 0, Place(300, 300)));
  EXPECT_EQ(
      ListAccessible(Roots({Dialog(), nullptr, group}, journal), AccessiblePurpose::kClick, {}),
      (std::vector<std::u16string>{u"OK", u"Cancel", u"OK", u"Agree", u"Help page", u"Extra"}));

  // A provider that lists an element as its own child ends at the depth limit.
  NodePtr endless = Node(u"Loop", kRolePushButton);
  endless->endless = true;
  EXPECT_EQ(ListAccessible(Roots({endless}, journal), AccessiblePurpose::kClick, {}).size(), 65u);
  int asked = 0;
  AccessibleQuery query;
  query.name = u"Nothing";
  EXPECT_FALSE(FindAccessible(Roots({endless}, journal), query, [&asked] { return ++asked > 5; }));
  EXPECT_EQ(asked, 6);
}

TEST(JavaRoles, RolesAndStatesReadAsAccessibility) {
  struct Row {
    std::u16string role;
    std::u16string states;
    std::uint32_t mappedRole;
    std::uint32_t mappedState;
  };
  constexpr std::uint32_t kInvisible = 0x8000;
  const std::vector<Row> rows = {
      {u"push button", u"enabled,visible", kRolePushButton, 0},
      {u"check box", u"visible,checked,focusable", kRoleCheckButton,
       kStateChecked | kStateFocusable},
      {u"label", u"visible", kRoleStaticText, 0},
      {u"text", u"editable,visible,focused", kRoleText, kStateFocused},
      {u"text", u"visible", kRoleText, kStateReadOnly},
      // "unchecked" is no "checked"; a context that is not shown is invisible.
      {u"check box", u"unchecked,showing", kRoleCheckButton, kInvisible},
      {u"canvas", u"visible", 0, 0},
  };
  for (const Row& row : rows) {
    const platform::JavaRoleAndState mapped = platform::JavaRole(row.role, row.states);
    EXPECT_EQ(mapped.role, row.mappedRole) << testing::Utf8(row.role);
    EXPECT_EQ(mapped.state, row.mappedState) << testing::Utf8(row.states);
  }
}

// ---------------------------------------------------------------------------------------
// The built-ins

// Controls that answer nothing but record the messages sent (the Space key of a click
// whose default action failed).
class RecordingControls final : public testing::QuietControls {
 public:
  std::vector<std::string> sent;
  Answer Send(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t,
              int) override {
    sent.push_back(std::to_string(window) + " " + std::to_string(message) + " " +
                   std::to_string(wParam));
    return {0, false};
  }
  platform::ScreenPoint ClientToScreen(WindowHandle, platform::ScreenPoint point) override {
    return {point.x + 1000, point.y + 2000};
  }
};

class RecordingDrawnText final : public platform::DrawnText {
 public:
  std::vector<std::string> captures;
  bool Available() override { return true; }
  std::u16string Capture(WindowHandle control, platform::ScreenPoint point,
                         std::u16string_view ignored, const std::function<bool()>&) override {
    captures.push_back(std::to_string(control) + " " + std::to_string(point.x) + "," +
                       std::to_string(point.y) + " " + testing::Utf8(ignored));
    return u"drawn";
  }
};

class AccessibilityBuiltins : public ::testing::Test {
 protected:
  AccessibilityBuiltins() {
    RegisterControlBuiltins(harness.registry, controlServices);
    services.StartOfRun();
    window = desktop.Add({u"Zoo", u"ZooWindow", {1000, 2000, 1400, 2400}});
    control = desktop.Add({u"Area", u"OwnerArea", {1100, 2100, 1300, 2300}, window}, true);
    desktop.foreground = window;
    accessibility.trees.emplace_back(window, Dialog());
    id = std::to_string(services.Ids().IdOfWindow(window));
  }

  std::string Run(const std::string& call) {
    return Describe(harness.Run(values::Utf8ToUtf16(call)));
  }
  std::vector<std::string> Actions() {
    std::vector<std::string> lines;
    for (std::string& line : accessibility.journal) {
      if (line.starts_with("do ") || line.starts_with("focus ") || line.starts_with("value "))
        lines.push_back(std::move(line));
    }
    accessibility.journal.clear();
    return lines;
  }
  std::vector<std::string> ItemList() {
    std::vector<std::string> texts;
    for (const ScriptValue& v : harness.context.variables[u"ALL_ITEM_LIST"].ArrayRef().Elements())
      texts.push_back(Describe(v));
    return texts;
  }

  FakeDesktop desktop;
  DesktopServices services{desktop};
  RecordingControls controls;
  FakeAccessibility accessibility;
  AccessibleMemory memory;
  RecordingDrawnText drawn;
  ControlServices controlServices{services, controls, accessibility, memory, drawn};
  BuiltinHarness harness;
  WindowHandle window = 0;
  WindowHandle control = 0;
  std::string id;
};

TEST_F(AccessibilityBuiltins, ClickItemActsOnTheElementAndGoesOnFromTheLastHit) {
  const std::string acc = std::to_string(kind::kAccessible);
  const std::string next = std::to_string(kind::kAccessible | kind::kContinue);
  const std::string last = std::to_string(kind::kAccessible | kind::kFromLast);
  struct Step {
    std::string call;
    std::string result;
    std::vector<std::string> actions;
  };
  const std::vector<Step> steps = {
      {"CLKITEM(" + id + ", \"OK\", " + acc + ")", "2:1", {"do OK"}},
      {"CLKITEM(" + id + ", \"OK\", " + next + ")", "2:1", {"do OK"}},
      {"CLKITEM(" + id + ", \"OK\", " + next + ")", "2:0", {}},
      {"CLKITEM(" + id + ", \"OK\", " + last + ")", "2:1", {"do OK"}},
      // A push button reads as unchecked: FALSE leaves it alone, but it is found.
      {"CLKITEM(" + id + ", \"Cancel\", " + acc + ", FALSE)", "2:1", {}},
      // A checked box is left as it is with TRUE and cleared with FALSE.
      {"CLKITEM(" + id + ", \"Agree\", " + acc + ")", "2:1", {}},
      {"CLKITEM(" + id + ", \"Agree\", " + acc + ", FALSE)", "2:1", {"do Agree"}},
      {"CLKITEM(" + id + ", \"Nothing\", " + acc + ")", "2:0", {}},
      // Without CLK_ACC the tree is not asked.
      {"CLKITEM(" + id + ", \"OK\")", "2:0", {}},
      {"CHKBTN(" + id + ", \"Agree\", 1, TRUE)", "3:1", {}},
      {"CHKBTN(" + id + ", \"OK\", 2, TRUE)", "3:0", {}},
      {"CHKBTN(" + id + ", \"OK\", 3, TRUE)", "3:-1", {}},
      {"CHKBTN(" + id + ", \"Agree\")", "3:-1", {}},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Run(step.call), step.result) << step.call;
    EXPECT_EQ(Actions(), step.actions) << step.call;
  }
}

TEST_F(AccessibilityBuiltins, AFailedDefaultActionPressesSpaceInTheHost) {
  NodePtr stubborn = Node(u"Stubborn", kRolePushButton, 0, Place(0, 0));
  stubborn->actionFails = true;
  accessibility.trees[0].second->children.push_back(stubborn);
  EXPECT_EQ(Run("CLKITEM(" + id + ", \"Stubborn\", " + std::to_string(kind::kAccessible) + ")"),
            "2:1");
  const std::string space = std::to_string(window) + " 256 32";
  EXPECT_NE(std::find(controls.sent.begin(), controls.sent.end(), space), controls.sent.end());
}

TEST_F(AccessibilityBuiltins, TextsAreReadWrittenAndListed) {
  NodePtr edit = Node(u"Name", kRoleText, kStateFocused, Place(100, 0));
  edit->value = u"old";
  accessibility.trees[0].second->children.push_back(edit);
  EXPECT_EQ(Run("GETSTR(" + id + ", 0, 4)"), "8:Name:");
  EXPECT_EQ(Run("GETSTR(" + id + ", 3, 4)"), "8:Address:");
  EXPECT_EQ(Run("GETSTR(" + id + ", 4, 4)"), "8:");
  EXPECT_EQ(Run("GETSTR(" + id + ", 0, 3)"), "8:old");
  Run("SENDSTR(" + id + ", \"new\", 1, 1, TRUE)");
  Run("SENDSTR(" + id + ", \"er\", 0, 0, TRUE)");
  EXPECT_EQ(Actions(), (std::vector<std::string>{"focus Name", "value Name=new", "focus Name",
                                                 "value Name=newer"}));
  EXPECT_EQ(Run("GETITEM(" + id + ", " + std::to_string(0x8000000 | kind::kAccessibleText) + ")"),
            "3:8");
  EXPECT_EQ(ItemList(), (std::vector<std::string>{"8:OK", "8:Cancel", "8:OK", "8:Agree",
                                                  "8:Help page", "8:Name:", "8:", "8:Address:"}));
}

TEST_F(AccessibilityBuiltins, PointReadsTheElementElseTheDrawnText) {
  accessibility.atPoint = Node(u"Save", kRolePushButton, kStateFocused | kStatePressed);
  accessibility.atPoint->description = u"Saves the file";
  struct Row {
    int mode;
    std::string result;
  };
  const std::vector<Row> rows = {
      {0, "8:Save"},   {1, "8:Save"},          {3, "8:Save"},
      {5, "8:role43"}, {6, "8:state4,state8"}, {7, "8:Saves the file"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Run("POSACC(" + id + ", 150, 160, " + std::to_string(row.mode) + ")"), row.result)
        << row.mode;
  }
  EXPECT_EQ(accessibility.journal.back(), "point 1150,2160");
  EXPECT_TRUE(drawn.captures.empty());

  // An element with nothing to say ends the search: no capture.
  accessibility.atPoint = Node(u"", kRoleClient);
  EXPECT_EQ(Run("POSACC(" + id + ", 150, 160)"), "8:");
  EXPECT_TRUE(drawn.captures.empty());

  // Drawn text only for ACC_ACCAPI and ACC_API; in the control's client coordinates.
  accessibility.atPoint = nullptr;
  EXPECT_EQ(Run("POSACC(" + id + ", 150, 160, 1)"), "8:");
  EXPECT_EQ(Run("POSACC(" + id + ", 150, 160)"), "8:drawn");
  const std::size_t asked = accessibility.journal.size();
  EXPECT_EQ(Run("POSACC(" + id + ", 150, 160, 2)"), "8:drawn");
  EXPECT_EQ(accessibility.journal.size(), asked);
  const std::string capture = std::to_string(control) + " 46,36 Area";
  EXPECT_EQ(drawn.captures, (std::vector<std::string>{capture, capture}));
  EXPECT_EQ(Run("POSACC(" + std::to_string(window + 1000) + ", 150, 160)"), "8:");
}

TEST_F(AccessibilityBuiltins, JavaWindowsAreReadThroughTheirContexts) {
  accessibility.javaTrees.emplace_back(
      window, Node(u"Frame", 9, 0, std::nullopt,
                   {Node(u"Press me", kRolePushButton, 0, Place(0, 0)),
                    Node(u"Java label", kRoleStaticText, 0, Place(0, 30))}));
  accessibility.atPoint = Node(u"Not Java", kRolePushButton);
  accessibility.javaAtPoint = Node(u"Press me", kRolePushButton);
  const std::string acc = std::to_string(kind::kAccessible);
  EXPECT_EQ(Run("CLKITEM(" + id + ", \"Press me\", " + acc + ")"), "2:1");
  // The Java tree stands for the window: its other tree is not searched.
  EXPECT_EQ(Run("CLKITEM(" + id + ", \"OK\", " + acc + ")"), "2:0");
  EXPECT_EQ(Actions(), (std::vector<std::string>{"do Press me"}));
  EXPECT_EQ(Run("GETSTR(" + id + ", 1, 4)"), "8:Java label");
  EXPECT_EQ(Run("POSACC(" + id + ", 150, 160, 3)"), "8:Press me");
}

}  // namespace
}  // namespace vesk::desktop
