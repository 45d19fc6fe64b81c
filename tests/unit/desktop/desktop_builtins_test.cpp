// The desktop built-ins through the dispatcher, against a desktop of plain records.
#include "desktop/desktop_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/control_builtins.h"
#include "desktop/desktop_constant_sources.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/unit/desktop/fake_accessibility.h"
#include "tests/unit/desktop/fake_controls.h"
#include "tests/unit/desktop/fake_desktop.h"

namespace vesk::desktop {
namespace {

using testing::BuiltinHarness;
using testing::Describe;
using testing::FakeDesktop;
using testing::FakeWindow;
using values::ScriptValue;

std::string Number(std::int64_t n) {
  return "3:" + std::to_string(n);
}

std::string Handle(WindowHandle h) {
  return "5:" + std::to_string(h);
}

// Controls of a desktop that has none to offer.
class NoControls final : public testing::QuietControls {
 public:
  bool Available() const override { return false; }
};

class DesktopBuiltins : public ::testing::Test {
 protected:
  DesktopBuiltins() {
    RegisterDesktopBuiltins(harness.registry, services);
    RegisterControlBuiltins(harness.registry, controlServices);
    services.StartOfRun();
    notepad = desktop.Add({u"Untitled - Notepad", u"Notepad", {100, 50, 740, 530}});
    edit = desktop.Add({u"", u"Edit", {104, 90, 736, 500}, notepad}, true);
    desktop.foreground = notepad;
  }

  std::string Run(std::u16string_view call) { return Describe(harness.Run(call)); }
  std::int64_t Ticks() {
    return static_cast<std::int64_t>(harness.context.clock.TickMilliseconds());
  }
  std::vector<std::string> Journal() {
    std::vector<std::string> lines;
    lines.swap(desktop.journal);
    return lines;
  }
  // The journal without the activation steps.
  std::vector<std::string> Actions() {
    std::vector<std::string> lines;
    for (std::string& line : Journal()) {
      if (!line.starts_with("activate") && !line.starts_with("lock timeout"))
        lines.push_back(std::move(line));
    }
    return lines;
  }

  FakeDesktop desktop;
  DesktopServices services{desktop};
  NoControls controls;
  testing::NoAccessibility accessibility;
  AccessibleMemory memory;
  testing::NoDrawnText drawnText;
  ControlServices controlServices{services, controls, accessibility, memory, drawnText};
  BuiltinHarness harness;
  WindowHandle notepad = 0;
  WindowHandle edit = 0;
};

// ---------------------------------------------------------------------------------------
// GETID

TEST_F(DesktopBuiltins, GetIdFindsWindowsByTitleAndClass) {
  const WindowHandle other = desktop.AddBehind({u"Notes", u"Other"});
  const WindowHandle hidden = desktop.AddBehind({u"Notepad", u"Hidden"});
  desktop.At(hidden).visible = false;
  struct Row {
    std::u16string call;
    WindowHandle window;  // 0: none
  };
  const std::vector<Row> rows = {
      {u"GETID(\"Untitled - Notepad\")", notepad},
      {u"GETID(\"notepad\")", notepad},
      {u"GETID(\"Notepad\", \"Notepad\")", notepad},
      {u"GETID(\"Notepad\", \"note\")", notepad},
      {u"GETID(\"Notepad\", \"Edit\")", 0},
      {u"GETID(\"Notes\")", other},
      {u"GETID(\"Note\", \"Other\")", other},
      // A partial match on a visible window wins over an exact one on a hidden window.
      {u"GETID(\"Notepad\")", notepad},
      {u"GETID(\"Notepad\", \"Hidden\")", hidden},
      {u"GETID(\"Calculator\")", 0},
  };
  for (const Row& row : rows) {
    const ScriptValue id = harness.Run(row.call);
    const std::string expected =
        row.window == 0 ? Number(-1) : Number(services.Ids().IdOfWindow(row.window));
    EXPECT_EQ(Describe(id), expected) << testing::Utf8(row.call);
  }
  EXPECT_TRUE(harness.context.errors.empty());
}

TEST_F(DesktopBuiltins, IdsStayFixedWhileTheRunLasts) {
  EXPECT_EQ(Run(u"GETID(\"Notepad\")"), Number(1));
  EXPECT_EQ(Run(u"GETID(\"Untitled\")"), Number(1));
  EXPECT_EQ(Run(u"HNDTOID(" + values::Utf8ToUtf16(std::to_string(notepad)) + u")"), Number(1));
  EXPECT_EQ(Run(u"IDTOHND(1)"), Handle(notepad));
  const WindowHandle calc = desktop.Add({u"Calculator", u"Calc"});
  EXPECT_EQ(Run(u"GETID(\"Calculator\")"), Number(2));
  desktop.Close(calc);
  EXPECT_EQ(Run(u"IDTOHND(2)"), Handle(0));
  desktop.Add({u"Calculator", u"Calc"});
  EXPECT_EQ(Run(u"GETID(\"Calculator\")"), Number(3));
  EXPECT_EQ(Run(u"IDTOHND(2)"), Handle(0));
  EXPECT_EQ(Run(u"IDTOHND(0)"), Handle(notepad));
  EXPECT_EQ(Run(u"IDTOHND(-1)"), Handle(0));
  EXPECT_EQ(Run(u"IDTOHND(99)"), Handle(0));
  EXPECT_EQ(Run(u"HNDTOID(12345)"), Number(-1));
  services.StartOfRun();
  EXPECT_EQ(Run(u"IDTOHND(1)"), Handle(0));
}

TEST_F(DesktopBuiltins, ARepointedIdKeepsItsNumberForTheNewWindow) {
  EXPECT_EQ(Run(u"GETID(\"Notepad\")"), Number(1));
  const WindowHandle page = desktop.Add({u"Next page", u"Page"});
  services.Ids().Repoint(1, page);
  EXPECT_EQ(Run(u"IDTOHND(1)"), Handle(page));
  EXPECT_EQ(Run(u"GETID(\"Next page\")"), Number(1));
  // The old window is a stranger now and gets a new number.
  EXPECT_EQ(Run(u"GETID(\"Notepad\")"), Number(2));
  // IDs that name nothing stay so.
  services.Ids().Repoint(0, page);
  services.Ids().Repoint(99, page);
  EXPECT_EQ(Run(u"IDTOHND(99)"), Handle(0));
}

TEST_F(DesktopBuiltins, HandleToIdAddsUnknownWindows) {
  EXPECT_EQ(Run(u"HNDTOID(" + values::Utf8ToUtf16(std::to_string(edit)) + u")"), Number(1));
  EXPECT_EQ(Run(u"IDTOHND(1)"), Handle(edit));
}

TEST_F(DesktopBuiltins, GetIdWaitsAsTheWaitArgumentSays) {
  struct Row {
    std::u16string call;
    std::int64_t minimum;  // milliseconds the search went on at least
    std::int64_t maximum;
  };
  const std::vector<Row> rows = {
      // A new title with the default wait: at least 20 tries and 800 ms.
      {u"GETID(\"Missing\")", 800, 900},
      // The same title again: 10 tries and 100 ms.
      {u"GETID(\"Missing\")", 200, 260},
      {u"GETID(\"Missing\", \"\", 1)", 1000, 1040},
      // A wait of at most 10 ms tries once.
      {u"GETID(\"Missing\", \"\", 0.005)", 0, 0},
      {u"GETID(\"Missing\", \"\", 0.0001)", 0, 0},
  };
  for (const Row& row : rows) {
    const std::int64_t start = Ticks();
    EXPECT_EQ(Run(row.call), Number(-1)) << testing::Utf8(row.call);
    const std::int64_t took = Ticks() - start;
    EXPECT_GE(took, row.minimum) << testing::Utf8(row.call);
    EXPECT_LE(took, row.maximum) << testing::Utf8(row.call);
  }
}

TEST_F(DesktopBuiltins, GetIdWaitsLongerForANewTitleAfterARecentAction) {
  services.NoteRecentAction();
  const std::int64_t start = Ticks();
  EXPECT_EQ(Run(u"GETID(\"Missing\")"), Number(-1));
  EXPECT_GE(Ticks() - start, 8000);
  EXPECT_FALSE(services.RecentAction());
}

TEST_F(DesktopBuiltins, GetIdFindsAWindowThatAppearsWhileItWaits) {
  WindowHandle late = 0;
  harness.context.stopWhen = [&] {
    if (late == 0 && Ticks() >= 300)
      late = desktop.Add({u"Save As", u"#32770"});
    return false;
  };
  const std::int64_t start = Ticks();
  const ScriptValue id = harness.Run(u"GETID(\"Save As\", \"#32770\", 5)");
  ASSERT_NE(late, 0U);
  EXPECT_EQ(Describe(id), Number(services.Ids().IdOfWindow(late)));
  EXPECT_LT(Ticks() - start, 1000);
}

TEST_F(DesktopBuiltins, GetIdWithANegativeWaitEndsOnlyWithTheStop) {
  harness.context.stopWhen = [&] { return Ticks() >= 5000; };
  EXPECT_EQ(Run(u"GETID(\"Missing\", \"\", -1)"), Number(-1));
  EXPECT_GE(Ticks(), 5000);
}

TEST_F(DesktopBuiltins, GetIdSpecialTitles) {
  const WindowHandle main = desktop.Add({u"VESK", u"VeskMain"});
  services.SetOwnWindowHooks({[&] { return std::vector<WindowHandle>{main}; },
                              [&](OwnWindow which, bool) -> WindowHandle {
                                return which == OwnWindow::kMainWindow ? main : 0;
                              }});
  desktop.foreground = notepad;
  desktop.cursor = {200, 200};  // over the edit control inside notepad
  struct Row {
    std::u16string call;
    WindowHandle window;
  };
  const std::vector<Row> rows = {
      {u"GETID(GET_ACTIVE_WIN)", notepad},
      {u"GETID(\"get_active_win\")", notepad},
      {u"GETID(GET_FROMPOINT_WIN)", notepad},
      {u"GETID(GET_FROMPOINT_OBJ)", edit},
      {u"GETID(GET_THISVESK_WIN)", main},
      {u"GETID(GET_FORM_WIN)", 0},
      {u"GETID(GET_LOGPRINT_WIN)", 0},
      // The program's own windows are never found by title.
      {u"GETID(\"VESK\", \"\", 0.001)", 0},
  };
  for (const Row& row : rows) {
    const std::string expected =
        row.window == 0 ? Number(-1) : Number(services.Ids().IdOfWindow(row.window));
    EXPECT_EQ(Run(row.call), expected) << testing::Utf8(row.call);
  }
  EXPECT_EQ(Ticks(), 0) << "special titles are served at once";
}

TEST_F(DesktopBuiltins, TheLogWindowIsFoundByItsClassAndNeverListed) {
  const WindowHandle log = desktop.Add({u"VScript", u"VESK.LogWindow"});
  desktop.At(log).process = desktop.currentProcess;
  const WindowHandle stranger = desktop.Add({u"VScript", u"VESK.LogWindow"});
  desktop.At(stranger).process = 555;  // another program's window of that class
  EXPECT_EQ(Run(u"GETID(GET_LOGPRINT_WIN)"), Number(services.Ids().IdOfWindow(log)));
  EXPECT_EQ(Run(u"GETID(\"VScript\", \"\", 0.001)"), Number(services.Ids().IdOfWindow(stranger)));
  desktop.Close(stranger);
  EXPECT_EQ(Run(u"GETID(\"VScript\", \"\", 0.001)"), Number(-1));
}

TEST_F(DesktopBuiltins, GetIdByClassAloneAndByChildTitle) {
  const WindowHandle untitled = desktop.AddBehind({u"", u"EditorFrame", {0, 0, 50, 50}});
  const WindowHandle status =
      desktop.Add({u"Ln 1, Col 1", u"msctls_statusbar32", {0, 0, 10, 10}, notepad}, true);
  EXPECT_EQ(Run(u"GETID(\"\", \"EditorFrame\")"), Number(services.Ids().IdOfWindow(untitled)));
  EXPECT_EQ(Run(u"GETID(\"\", \"\", 0.001)"), Number(-1));
  EXPECT_EQ(Run(u"GETID(\"Notepad\", \"\", 0, \"Ln 1\")"),
            Number(services.Ids().IdOfWindow(status)));
  EXPECT_EQ(Run(u"GETID(\"Notepad\", \"\", 0.001, \"Col 9\")"), Number(-1));
}

TEST_F(DesktopBuiltins, GetIdFallsBackToTheFileNameOfAnEditorTitle) {
  const WindowHandle editor = desktop.Add({u"NOTE.TXT - 秀丸", u"Hidemaru32Class"});
  EXPECT_EQ(Run(u"GETID(\"D:\\OLD\\NOTE.TXT - 秀丸\", \"\", 0.001)"),
            Number(services.Ids().IdOfWindow(editor)));
}

TEST_F(DesktopBuiltins, GetIdSkipsHiddenSystemWindowsAndTooltips) {
  const WindowHandle fader = desktop.Add({u"SysFader", u"SysFader", {0, 0, 10, 10}});
  desktop.At(fader).visible = false;
  desktop.Add({u"Tip", u"tooltips_class32"});
  desktop.Add({u"", u"Shadow", {0, 0, 0, 10}});
  const WindowHandle owned = desktop.Add({u"Owned Tool", u"Tool", {0, 0, 10, 10}});
  desktop.At(owned).visible = false;
  desktop.At(owned).owner = notepad;
  EXPECT_EQ(Run(u"GETID(\"SysFader\", \"\", 0.001)"), Number(-1));
  EXPECT_EQ(Run(u"GETID(\"Tip\", \"\", 0.001)"), Number(-1));
  EXPECT_EQ(Run(u"GETID(\"\", \"Shadow\", 0.001)"), Number(-1));
  EXPECT_EQ(Run(u"GETID(\"Owned Tool\", \"\", 0.001)"), Number(-1));
}

TEST_F(DesktopBuiltins, GetIdReadsOnlyTheTitlesOfWindowsThatCannotMatch) {
  for (int i = 0; i < 50; ++i)
    desktop.Add({u"Window " + values::Utf8ToUtf16(std::to_string(i)), u"Filler"});
  desktop.classReads = 0;
  EXPECT_EQ(Run(u"GETID(\"Notepad\", \"\", 0.001)"), Number(1));
  EXPECT_EQ(desktop.classReads, 1);
}

TEST_F(DesktopBuiltins, GetIdReadsTitlesOnlyUpToTheWindowItFinds) {
  std::vector<WindowHandle> fillers;
  for (int i = 0; i < 50; ++i)
    fillers.push_back(
        desktop.AddBehind({u"Window " + values::Utf8ToUtf16(std::to_string(i)), u"Filler"}));
  const WindowHandle last = desktop.AddBehind({u"Last Window", u"Filler"});
  const WindowHandle hidden = desktop.Add({u"Last", u"Filler"});
  desktop.At(hidden).visible = false;
  const auto id = [&](WindowHandle window) { return Number(services.Ids().IdOfWindow(window)); };
  // The foreground window matches: its title is the only one read.
  desktop.titleReads = 0;
  EXPECT_EQ(Run(u"GETID(\"Untitled - Notepad\", \"\", 0.001)"), id(notepad));
  EXPECT_EQ(desktop.titleReads, 1);
  // Without a foreground window, the titles from the front up to the first visible exact
  // match.
  desktop.foreground = 0;
  desktop.titleReads = 0;
  EXPECT_EQ(Run(u"GETID(\"Untitled - Notepad\", \"\", 0.001)"), id(notepad));
  EXPECT_EQ(desktop.titleReads, 2);
  desktop.titleReads = 0;
  EXPECT_EQ(Run(u"GETID(\"Window 7\", \"\", 0.001)"), id(fillers[7]));
  EXPECT_EQ(desktop.titleReads, 10);
  // A visible partial match at the back comes before a hidden exact match in front: every
  // title is read, each once.
  desktop.titleReads = 0;
  EXPECT_EQ(Run(u"GETID(\"Last\", \"\", 0.001)"), id(last));
  EXPECT_EQ(desktop.titleReads, 53);
  desktop.titleReads = 0;
  EXPECT_EQ(Run(u"GETID(\"Last Window\", \"\", 0.001)"), id(last));
  EXPECT_EQ(desktop.titleReads, 53);
}

TEST_F(DesktopBuiltins, GetAllWinListsTheWindowsInZOrder) {
  const WindowHandle front = desktop.Add({u"Front", u"A"});
  desktop.Add({u"Tip", u"tooltips_class32"});
  EXPECT_EQ(Run(u"GETALLWIN()"), Number(2));
  const ScriptValue& list = harness.context.variables.at(u"ALL_WIN_ID");
  ASSERT_TRUE(list.IsArray());
  ASSERT_EQ(list.ArrayRef().Size(), 2U);
  EXPECT_EQ(Describe(list.ArrayRef().Elements()[0]), Number(services.Ids().IdOfWindow(front)));
  EXPECT_EQ(Describe(list.ArrayRef().Elements()[1]), Number(services.Ids().IdOfWindow(notepad)));
}

TEST_F(DesktopBuiltins, GetCtlHndByCaptionClassAndOccurrence) {
  const auto child = [&](std::u16string title, std::u16string cls, int top, bool enabled = true) {
    FakeWindow w(std::move(title), std::move(cls), {110, top, 200, top + 20}, notepad);
    w.enabled = enabled;
    return desktop.Add(w, true);
  };
  const WindowHandle cancel = child(u"Cancel", u"Button", 300);
  const WindowHandle ok = child(u"&OK", u"Button", 200);
  const WindowHandle ok2 = child(u"OK", u"Button", 250, false);
  const WindowHandle edit2 = child(u"", u"Edit", 400);
  child(u"", u"Edit", 450, false);
  FakeWindow themedButton(u"Apply", u"ThemedButton", {110, 500, 200, 520}, notepad);
  themedButton.realClassName = u"Button";
  const WindowHandle themed = desktop.Add(themedButton, true);
  EXPECT_EQ(Run(u"GETID(\"Notepad\")"), Number(1));
  struct Row {
    std::u16string call;
    WindowHandle handle;
  };
  const std::vector<Row> rows = {
      {u"GETCTLHND(1, \"OK\")", ok},
      {u"GETCTLHND(1, \"ok\", 2)", ok2},  // disabled buttons count for captions
      {u"GETCTLHND(1, \"OK\", 3)", 0},
      {u"GETCTLHND(1, \"Cancel\", 0)", cancel},
      {u"GETCTLHND(1, \"Apply\")", themed},
      {u"GETCTLHND(1, \"EDIT\")", edit},
      {u"GETCTLHND(1, \"Edit\", 2)", edit2},
      {u"GETCTLHND(1, \"Edit\", 3)", 0},  // the disabled edit does not count
      {u"GETCTLHND(1, \"BUTTON\", 3)", themed},
      {u"GETCTLHND(1, \"Nothing\")", 0},
      {u"GETCTLHND(1, GET_MENU_HND)", 0x7000},
      {u"GETCTLHND(1, GET_SYSMENU_HND)", 0x7100},
      {u"GETCTLHND(" + values::Utf8ToUtf16(std::to_string(notepad)) + u", \"OK\")", ok},
      {u"GETCTLHND(-1, \"OK\")", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Run(row.call), Handle(row.handle)) << testing::Utf8(row.call);
}

// ---------------------------------------------------------------------------------------
// ACW, CTRLWIN, STATUS

TEST_F(DesktopBuiltins, AcwMovesSizesAndActivates) {
  const std::string n = std::to_string(notepad);
  struct Row {
    std::u16string call;
    std::vector<std::string> actions;
  };
  const std::vector<Row> rows = {
      {u"ACW(1, 10, 20)", {"show " + n + " normal", "place " + n + " top at 10,20"}},
      {u"ACW(1, \"\", \"\", 600, 400)",
       {"show " + n + " normal", "place " + n + " top size 600x400"}},
      {u"ACW(1, 30, 40, 640, 480)",
       {"show " + n + " normal", "place " + n + " top at 30,40 size 640x480"}},
      // Where it is already, at the size it has: only the Z-order changes.
      {u"ACW(1, 30, 40, 640, 480)", {"place " + n + " top"}},
      {u"ACW(1)", {"place " + n + " top"}},
      // One size given: the other keeps its value.
      {u"ACW(1, 10, 20, 300, 0)",
       {"show " + n + " normal", "place " + n + " top at 10,20 size 300x480"}},
      {u"ACW(-1, 5, 5)", {}},
      {u"ACW(7, 5, 5)", {}},
  };
  EXPECT_EQ(Run(u"GETID(\"Notepad\")"), Number(1));
  Journal();
  for (const Row& row : rows) {
    Run(row.call);
    EXPECT_EQ(Actions(), row.actions) << testing::Utf8(row.call);
  }
}

TEST_F(DesktopBuiltins, AcwLeavesAMinimisedWindowMinimisedWithoutArguments) {
  desktop.At(notepad).minimized = true;
  Run(u"GETID(\"Notepad\")");
  Journal();
  Run(u"ACW(1)");
  EXPECT_TRUE(desktop.At(notepad).minimized);
  EXPECT_EQ(Actions(), std::vector<std::string>{"place " + std::to_string(notepad) + " top"});
}

TEST_F(DesktopBuiltins, AcwWithIdZeroFindsTheMainScriptsLastTitle) {
  const WindowHandle other = desktop.Add({u"Other", u"Other"});
  desktop.foreground = other;
  Run(u"GETID(\"Untitled - Notepad\")");
  Journal();
  Run(u"ACW(0, 5, 6)");
  EXPECT_EQ(desktop.At(notepad).rect.left, 5);
  EXPECT_EQ(desktop.At(other).rect.left, 0);
}

TEST_F(DesktopBuiltins, AcwWaitsForADialogToShow) {
  const WindowHandle dialog = desktop.Add({u"Save As", u"#32770"});
  desktop.At(dialog).visible = false;
  harness.context.stopWhen = [&] {
    if (Ticks() >= 500)
      desktop.At(dialog).visible = true;
    return false;
  };
  EXPECT_EQ(Run(u"HNDTOID(" + values::Utf8ToUtf16(std::to_string(dialog)) + u")"), Number(1));
  const std::int64_t start = Ticks();
  Run(u"ACW(1)");
  EXPECT_GE(Ticks() - start, 500);
  EXPECT_LT(Ticks() - start, 1000);
}

TEST_F(DesktopBuiltins, ActivationLiftsTheForegroundLockAndPutsItBack) {
  const WindowHandle other = desktop.Add({u"Other", u"Other"});
  desktop.foreground = other;
  desktop.activationRefusals = 1;
  Run(u"GETID(\"Untitled - Notepad\")");
  Journal();
  Run(u"CTRLWIN(1, ACTIVATE)");
  const std::string n = std::to_string(notepad);
  EXPECT_EQ(desktop.Lines("activate"),
            (std::vector<std::string>{"activate " + n, "activate " + n}));
  EXPECT_EQ(desktop.Lines("lock timeout"),
            (std::vector<std::string>{"lock timeout 0", "lock timeout 200000"}));
  EXPECT_EQ(desktop.foreground, notepad);
}

TEST_F(DesktopBuiltins, CtrlwinCommands) {
  const std::string n = std::to_string(notepad);
  struct Row {
    std::u16string call;
    std::vector<std::string> actions;
    bool recentAction;
  };
  const std::vector<Row> rows = {
      {u"CTRLWIN(1, CLOSE)", {"post " + n + " 274 61536 0"}, true},
      {u"CTRLWIN(1, CLOSE2)", {"post " + n + " 18 0 0"}, true},
      {u"CTRLWIN(1, HIDE)", {"show " + n + " hide"}, false},
      {u"CTRLWIN(1, SHOW)", {"show " + n + " show"}, false},
      {u"CTRLWIN(1, MIN)", {"show " + n + " min"}, false},
      {u"CTRLWIN(1, MAX)", {"show " + n + " max"}, false},
      {u"CTRLWIN(1, NORMAL)", {"show " + n + " show", "show " + n + " normal"}, false},
      {u"CTRLWIN(1, TOPMOST)", {"place " + n + " topmost"}, false},
      {u"CTRLWIN(1, NOTOPMOST)", {"place " + n + " notopmost"}, false},
      // Any other number is posted as a message.
      {u"CTRLWIN(1, 16, 0, 0)", {"post " + n + " 16 0 0"}, false},
      {u"CTRLWIN(1, 1024, 4294967295, -1)", {"post " + n + " 1024 4294967295 -1"}, false},
      {u"CTRLWIN(5, MIN)", {}, false},
  };
  Run(u"GETID(\"Notepad\")");
  for (const Row& row : rows) {
    services.ClearRecentAction();
    Journal();
    Run(row.call);
    EXPECT_EQ(Actions(), row.actions) << testing::Utf8(row.call);
    EXPECT_EQ(services.RecentAction(), row.recentAction) << testing::Utf8(row.call);
  }
  EXPECT_TRUE(harness.context.errors.empty());
}

TEST_F(DesktopBuiltins, CtrlwinNumbersBeyond32BitsAreARangeError) {
  Run(u"GETID(\"Notepad\")");
  Journal();
  for (const std::u16string call : {u"CTRLWIN(1, 4294967296)", u"CTRLWIN(1, 16, -2147483649)",
                                    u"CTRLWIN(1, 16, 0, 4294967296)"}) {
    harness.context.errors.clear();
    Run(call);
    EXPECT_EQ(harness.context.errors, std::vector<std::u16string>{u"Range check error"})
        << testing::Utf8(call);
  }
  EXPECT_TRUE(Actions().empty());
}

TEST_F(DesktopBuiltins, StatusItems) {
  desktop.At(notepad).title = u"  Untitled - Notepad ";
  desktop.At(notepad).client = platform::ScreenRect{108, 80, 732, 520};
  desktop.paths[100] = u"C:\\windows\\notepad.exe";
  const WindowHandle dialog = desktop.Add({u"Find", u"#32770"});
  desktop.At(dialog).parent = notepad;
  Run(u"GETID(\"Notepad\")");
  EXPECT_EQ(Run(u"HNDTOID(" + values::Utf8ToUtf16(std::to_string(dialog)) + u")"), Number(2));
  struct Row {
    std::u16string call;
    std::string value;
  };
  const std::vector<Row> rows = {
      {u"STATUS(1, ST_X)", Number(100)},
      {u"STATUS(1, ST_Y)", Number(50)},
      {u"STATUS(1, ST_WIDTH)", Number(640)},
      {u"STATUS(1, ST_HEIGHT)", Number(480)},
      {u"STATUS(1, ST_CLX)", Number(108)},
      {u"STATUS(1, ST_CLY)", Number(80)},
      {u"STATUS(1, ST_CLWIDTH)", Number(624)},
      {u"STATUS(1, ST_CLHEIGHT)", Number(440)},
      {u"STATUS(1, ST_TITLE)", "8:Untitled - Notepad"},
      {u"STATUS(1, ST_ICON)", Number(0)},
      {u"STATUS(1, ST_VISIBLE)", Number(1)},
      {u"STATUS(1, ST_ACTIVE)", Number(1)},
      {u"STATUS(2, ST_ACTIVE)", Number(0)},
      {u"STATUS(1, ST_CLASS)", "8:Notepad"},
      {u"STATUS(1, ST_BUSY)", Number(0)},
      {u"STATUS(1, ST_PARENT)", Number(-1)},
      {u"STATUS(2, ST_PARENT)", Number(1)},
      {u"STATUS(1, ST_PATH)", "8:C:\\windows\\notepad.exe"},
      {u"STATUS(1, ST_PROCESS)", "5:100"},
      {u"STATUS(1, 18)", Number(0)},
      {u"STATUS(9, ST_X)", Number(0)},
      {u"STATUS(9, ST_TITLE)", "8:"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Run(row.call), row.value) << testing::Utf8(row.call);

  desktop.At(notepad).idle = platform::IdleState::kBusy;
  desktop.At(notepad).minimized = true;
  EXPECT_EQ(Run(u"STATUS(1, ST_BUSY)"), Number(1));
  EXPECT_EQ(Run(u"STATUS(1, ST_ICON)"), Number(1));
  desktop.Close(notepad);
  EXPECT_EQ(Run(u"STATUS(1, ST_WIDTH)"), Number(0));
  EXPECT_EQ(Run(u"STATUS(1, ST_CLASS)"), "8:");
}

// ---------------------------------------------------------------------------------------
// MMV, BTN, KBD, MOUSEORG

TEST_F(DesktopBuiltins, MmvClampsToTheDesktopAndFollowsTheOrigin) {
  Run(u"GETID(\"Notepad\")");
  struct Row {
    std::u16string call;
    std::string cursor;
  };
  const std::vector<Row> rows = {
      {u"MMV(-50, 20)", "cursor 0,20"},
      {u"MMV(5000, 5000)", "cursor 1279,1023"},
      {u"MMV(1280, 1023)", "cursor 1279,1023"},
      {u"MOUSEORG(1)", ""},
      {u"MMV(10, 10)", "cursor 110,60"},
      {u"MOUSEORG(1, 1)", ""},
      {u"MMV(10, 10)", "cursor 114,84"},
      {u"MOUSEORG(-1)", ""},  // changes nothing
      {u"MMV(0, 0)", "cursor 104,74"},
      {u"MOUSEORG(0)", ""},
      {u"MMV(7, 8)", "cursor 7,8"},
  };
  for (const Row& row : rows) {
    Journal();
    Run(row.call);
    const std::vector<std::string> lines = desktop.Lines("cursor");
    EXPECT_EQ(lines.empty() ? "" : lines.back(), row.cursor) << testing::Utf8(row.call);
  }
}

TEST_F(DesktopBuiltins, MouseOriginKeepsItsLastPointWhileTheWindowIsMinimised) {
  Run(u"GETID(\"Notepad\")");
  Run(u"MOUSEORG(1)");
  Run(u"MMV(0, 0)");
  desktop.At(notepad).minimized = true;
  desktop.At(notepad).rect = {-32000, -32000, -31840, -31970};
  Journal();
  Run(u"MMV(1, 1)");
  EXPECT_EQ(desktop.Lines("cursor"), std::vector<std::string>{"cursor 101,51"});
}

TEST_F(DesktopBuiltins, BtnClicksPressesReleasesAndTurnsTheWheel) {
  struct Row {
    std::u16string call;
    std::vector<std::string> journal;
  };
  const std::vector<Row> rows = {
      {u"BTN(LEFT, CLICK, 10, 20)", {"cursor 10,20", "mouse 2", "mouse 4"}},
      {u"BTN(RIGHT, CLICK)", {"mouse 8", "mouse 16"}},
      {u"BTN(MIDDLE, DOWN, 5, 5)", {"cursor 5,5", "mouse 32"}},
      {u"BTN(MIDDLE, UP)", {"mouse 64"}},
      {u"BTN(WHEEL, -3)", {"mouse 2048 wheel -360"}},
      // Exactly at the right edge: one pixel inside. Beyond it: nothing at all.
      {u"BTN(LEFT, CLICK, 1280, 1024)", {"cursor 1279,1023", "mouse 2", "mouse 4"}},
      {u"BTN(LEFT, CLICK, 1281, 10)", {}},
      {u"BTN(LEFT, CLICK, -1, 10)", {}},
      {u"BTN(5, CLICK)", {}},
  };
  for (const Row& row : rows) {
    Journal();
    Run(row.call);
    EXPECT_EQ(Journal(), row.journal) << testing::Utf8(row.call);
  }
  EXPECT_TRUE(services.HeldInputs().empty());
}

TEST_F(DesktopBuiltins, BtnWithSwappedButtonsSendsTheOtherButton) {
  desktop.swapped = true;
  Run(u"BTN(LEFT, CLICK)");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"mouse 8", "mouse 16"}));
}

TEST_F(DesktopBuiltins, BtnReleasesChangeTheRecentActionFlag) {
  Run(u"BTN(LEFT, CLICK)");
  EXPECT_TRUE(services.RecentAction());
  Run(u"BTN(MIDDLE, CLICK)");
  EXPECT_TRUE(services.RecentAction());
  Run(u"BTN(RIGHT, CLICK)");
  EXPECT_FALSE(services.RecentAction());
}

TEST_F(DesktopBuiltins, RecordedDelayTakesOffTheTimeSinceThePreviousCall) {
  struct Row {
    std::int64_t idle;
    std::int64_t delay;
    std::int64_t waited;
  };
  // The dispatcher measures the idle time; a call with delay d after i ms waits d - i,
  // 1 ms when that is between -9 and 0, nothing below.
  const std::vector<Row> rows = {{250, 300, 50}, {295, 300, 5}, {300, 300, 1}, {305, 300, 1},
                                 {309, 300, 1},  {310, 300, 0}, {400, 300, 0}};
  for (const Row& row : rows) {
    builtins::BuiltinArguments args;
    args.count = 3;
    args.SetNumber(3, static_cast<double>(row.delay));
    builtins::BuiltinCall call{18, builtins::BuiltinSpecOf(18), args, harness.context, row.idle};
    const std::int64_t start = Ticks();
    const builtins::BuiltinRoutine* mmv = harness.registry.RoutineOf(18);
    ASSERT_NE(mmv, nullptr);
    (*mmv)(call);
    EXPECT_EQ(Ticks() - start, row.waited) << row.idle << " " << row.delay;
  }
}

TEST_F(DesktopBuiltins, KbdKeysNumLockAndExtendedKeys) {
  struct Row {
    std::u16string call;
    std::vector<std::string> journal;
  };
  const std::vector<Row> rows = {
      {u"KBD(VK_A)", {"key 65 down", "key 65 up"}},
      {u"KBD(VK_A, DOWN)", {"key 65 down"}},
      {u"KBD(VK_A, UP)", {"key 65 up"}},
      {u"KBD(VK_RRETURN)", {"key 13 down ext scan 0", "key 13 up ext scan 0"}},
      {u"KBD(VK_RSHIFT)", {"key 16 down ext scan 1161", "key 16 up ext scan 1161"}},
      {u"KBD(VK_DELETE)", {"key 46 down ext", "key 46 up ext"}},
      {u"KBD(VK_HOME)", {"key 36 down ext", "key 36 up ext"}},
  };
  for (const Row& row : rows) {
    Journal();
    Run(row.call);
    EXPECT_EQ(Journal(), row.journal) << testing::Utf8(row.call);
  }
}

TEST_F(DesktopBuiltins, KbdNavigationKeyWithNumLockOnLeavesNumLockOn) {
  desktop.keysToggled[0x90] = true;
  Run(u"KBD(VK_HOME)");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"key 144 down", "key 144 up", "key 36 down ext",
                                                 "key 144 down", "key 144 up", "key 36 up ext"}));
  EXPECT_TRUE(desktop.keysToggled[0x90]);
}

TEST_F(DesktopBuiltins, KbdWaitsItsDelayAndAtLeast2Ms) {
  std::int64_t start = Ticks();
  Run(u"KBD(VK_A)");
  EXPECT_EQ(Ticks() - start, 2);
  start = Ticks();
  Run(u"KBD(VK_A, CLICK, 120)");
  EXPECT_EQ(Ticks() - start, 120);
}

TEST_F(DesktopBuiltins, EnterReleaseSetsTheRecentActionFlag) {
  Run(u"KBD(VK_A)");
  EXPECT_FALSE(services.RecentAction());
  Run(u"KBD(VK_RETURN)");
  EXPECT_TRUE(services.RecentAction());
}

TEST_F(DesktopBuiltins, HeldInputIsReleasedAtTheEndOfTheRun) {
  Run(u"KBD(VK_SHIFT, DOWN)");
  Run(u"BTN(LEFT, DOWN)");
  Run(u"KBD(VK_SHIFT, DOWN)");
  std::vector<std::u16string> texts;
  for (const HeldInput& input : services.HeldInputs())
    texts.push_back(input.Text());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"KBD16", u"LEFTDOWN"}));
  Journal();
  services.EndOfRun();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"key 16 up", "mouse 4"}));
  services.EndOfRun();
  EXPECT_TRUE(Journal().empty()) << "nothing is released twice";
}

TEST_F(DesktopBuiltins, DirectModePostsMessagesToTheTarget) {
  Run(u"GETID(\"Notepad\")");
  Run(u"MOUSEORG(1, 2)");
  Journal();
  const std::string n = std::to_string(notepad);
  const auto point = [](int x, int y) { return std::to_string((y << 16) | x); };
  Run(u"BTN(LEFT, CLICK, 10, 20)");
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "post " + n + " 512 0 " + point(11, 21),
                           "post " + n + " 512 0 " + point(9, 19),
                           "post " + n + " 512 0 " + point(10, 20),
                           "post " + n + " 513 1 " + point(10, 20),
                           "post " + n + " 512 1 " + point(11, 21),
                           "post " + n + " 512 1 " + point(9, 19),
                           "post " + n + " 512 1 " + point(10, 20),
                           "post " + n + " 514 0 " + point(10, 20),
                       }));
  EXPECT_EQ(desktop.cursor, (platform::ScreenPoint{0, 0})) << "the real cursor stays";

  // A logical Shift shows in the key messages and in the mouse state.
  Run(u"KBD(VK_SHIFT, DOWN)");
  Run(u"KBD(VK_A)");
  Run(u"MMV(3, 4)");
  const std::vector<std::string> posts = desktop.Lines("post");
  EXPECT_EQ(posts, (std::vector<std::string>{
                       "post " + n + " 256 16 " + std::to_string((1016 << 16) + 1),
                       "post " + n + " 256 65 " + std::to_string((1065 << 16) + 1),
                       "post " + n + " 257 65 " + std::to_string((1065 << 16) + 1 + 0xC0000000LL),
                       "post " + n + " 512 4 " + point(3, 4),
                   }));
  // The physical Shift was pressed only around each key message.
  EXPECT_FALSE(desktop.keysDown[16]);
  Journal();
  services.EndOfRun();
  EXPECT_EQ(Journal(), std::vector<std::string>{"post " + n + " 257 16 " +
                                                std::to_string((1016 << 16) + 1 + 0xC0000000LL)});
}

TEST_F(DesktopBuiltins, DirectModeCoordinatesMustFit16Bits) {
  Run(u"GETID(\"Notepad\")");
  Run(u"MOUSEORG(1, 2)");
  Journal();
  Run(u"MMV(70000, 0)");
  Run(u"BTN(LEFT, CLICK, -1, 0)");
  EXPECT_EQ(harness.context.errors,
            (std::vector<std::u16string>{u"Range check error", u"Range check error"}));
  EXPECT_TRUE(Journal().empty());
}

TEST_F(DesktopBuiltins, DirectModeWithAClosedTargetDoesNothing) {
  Run(u"GETID(\"Notepad\")");
  Run(u"MOUSEORG(1, 2)");
  desktop.Close(notepad);
  Journal();
  Run(u"BTN(LEFT, CLICK, 1, 1)");
  Run(u"KBD(VK_A)");
  Run(u"MMV(1, 1)");
  EXPECT_TRUE(desktop.Lines("post").empty());
  EXPECT_TRUE(desktop.Lines("cursor").empty());
  EXPECT_TRUE(desktop.Lines("mouse").empty());
}

// ---------------------------------------------------------------------------------------
// SCKEY, LOCKHARD

TEST_F(DesktopBuiltins, SckeyHoldsModifiersAroundTheKeys) {
  Run(u"GETID(\"Notepad\")");
  Journal();
  Run(u"SCKEY(1, VK_CTRL, VK_SHIFT, S)");
  EXPECT_EQ(Actions(), (std::vector<std::string>{"key 17 down", "key 16 down", "key 83 down",
                                                 "key 83 up", "key 16 up", "key 17 up"}));
  EXPECT_TRUE(services.RecentAction());
  EXPECT_TRUE(harness.context.errors.empty());
}

TEST_F(DesktopBuiltins, SckeyStopsAtTheFirstEmptyArgument) {
  Run(u"GETID(\"Notepad\")");
  Journal();
  Run(u"SCKEY(1, VK_A, \"\", VK_B)");
  EXPECT_EQ(Actions(), (std::vector<std::string>{"key 65 down", "key 65 up"}));
  Run(u"SCKEY(1, \"\")");
  Run(u"SCKEY(9, VK_A)");
  EXPECT_TRUE(Actions().empty());
}

TEST_F(DesktopBuiltins, SckeyTypesTextWithTheLayoutOrAsCharacters) {
  Run(u"GETID(\"Notepad\")");
  Journal();
  Run(u"SCKEY(1, \"Hi (x)\")");
  EXPECT_EQ(Actions(), (std::vector<std::string>{
                           "key 16 down", "key 72 down", "key 72 up", "key 16 up",  // H
                           "key 73 down", "key 73 up",                              // i
                           "key 32 down", "key 32 up",                              // blank
                           "char 40 down", "char 40 up",                            // (
                           "key 88 down", "key 88 up",                              // x
                           "char 41 down", "char 41 up",                            // )
                       }));
}

TEST_F(DesktopBuiltins, SckeyReadsOneLetterAsItsKey) {
  Run(u"GETID(\"Notepad\")");
  Journal();
  struct Row {
    std::u16string call;
    std::vector<std::string> actions;
  };
  const std::vector<Row> rows = {
      // Ctrl+S, not Ctrl+Shift+S.
      {u"SCKEY(1, VK_CTRL, \"S\")", {"key 17 down", "key 83 down", "key 83 up", "key 17 up"}},
      {u"SCKEY(1, VK_CTRL, \"s\")", {"key 17 down", "key 83 down", "key 83 up", "key 17 up"}},
      // The key R unshifted, from either case.
      {u"SCKEY(1, \"R\")", {"key 82 down", "key 82 up"}},
      {u"SCKEY(1, \"r\")", {"key 82 down", "key 82 up"}},
      // Other single characters and longer texts stay typed as text.
      {u"SCKEY(1, \"(\")", {"char 40 down", "char 40 up"}},
      {u"SCKEY(1, \"Rr\")",
       {"key 16 down", "key 82 down", "key 82 up", "key 16 up", "key 82 down", "key 82 up"}},
  };
  for (const Row& row : rows) {
    Run(row.call);
    EXPECT_EQ(Actions(), row.actions) << testing::Utf8(row.call);
  }
  EXPECT_TRUE(harness.context.errors.empty());
}

TEST_F(DesktopBuiltins, SckeyToAMinimisedWindowRestoresItOffScreenAndPutsItBack) {
  const WindowHandle other = desktop.Add({u"Other", u"Other"});
  desktop.foreground = other;
  desktop.At(notepad).minimized = true;
  Run(u"GETID(\"Untitled - Notepad\")");
  Journal();
  Run(u"SCKEY(1, VK_A)");
  const std::string n = std::to_string(notepad);
  EXPECT_EQ(Actions(), (std::vector<std::string>{
                           "block", "show " + n + " restore",
                           "place " + n + " top at 999999,999999", "key 65 down", "key 65 up",
                           "place " + n + " top at 100,50", "show " + n + " min", "unblock"}));
  EXPECT_TRUE(desktop.At(notepad).minimized);
  EXPECT_EQ(desktop.foreground, other);
  EXPECT_FALSE(services.InputLocked());
}

TEST_F(DesktopBuiltins, LockhardBlocksUntilUnlockedOrTheRunEnds) {
  Run(u"LOCKHARD(TRUE)");
  EXPECT_TRUE(services.InputLocked());
  EXPECT_EQ(desktop.Lines("block"), std::vector<std::string>{"block"});
  Run(u"LOCKHARD(FALSE)");
  EXPECT_FALSE(services.InputLocked());
  EXPECT_EQ(desktop.Lines("unblock"), std::vector<std::string>{"unblock"});
  Run(u"LOCKHARD(TRUE)");
  Journal();
  services.EndOfRun();
  EXPECT_EQ(Journal(), std::vector<std::string>{"unblock"});
}

TEST_F(DesktopBuiltins, LockReleasesKeysTheUserHolds) {
  desktop.keysDown[65] = true;
  Run(u"LOCKHARD(TRUE)");
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"block", "unblock", "key 65 down", "key 65 up", "block"}));
  services.EndOfRun();
}

TEST_F(DesktopBuiltins, SckeyWithAltLiftsTheLockForTheKeys) {
  Run(u"GETID(\"Notepad\")");
  Run(u"LOCKHARD(TRUE)");
  Journal();
  Run(u"SCKEY(1, VK_ALT, F)");
  EXPECT_EQ(Actions(), (std::vector<std::string>{"unblock", "key 18 down", "key 70 down",
                                                 "key 70 up", "key 18 up", "block"}));
  services.EndOfRun();
}

// ---------------------------------------------------------------------------------------
// Platforms without a desktop, and the computed constants

TEST_F(DesktopBuiltins, ControlBuiltinsWithoutControlsAreAScriptError) {
  for (const std::u16string name : {u"CLKITEM", u"GETSTR", u"GETITEM"}) {
    harness.context.errors.clear();
    Run(name + u"(1, 2)");
    EXPECT_EQ(harness.context.errors,
              std::vector<std::u16string>{name + u": not available on this platform"})
        << testing::Utf8(name);
  }
}

TEST_F(DesktopBuiltins, WithoutADesktopEveryBuiltinIsAScriptError) {
  desktop.available = false;
  for (const std::u16string name :
       {u"GETID",    u"GETALLWIN", u"GETCTLHND", u"IDTOHND", u"HNDTOID",   u"ACW",
        u"CTRLWIN",  u"STATUS",    u"MMV",       u"BTN",     u"KBD",       u"SCKEY",
        u"MOUSEORG", u"LOCKHARD",  u"CLKITEM",   u"CHKBTN",  u"SETSLIDER", u"GETSTR",
        u"SENDSTR",  u"GETITEM",   u"GETSLCTLST"}) {
    harness.context.errors.clear();
    Run(name + u"(1, 2)");
    EXPECT_EQ(harness.context.errors,
              std::vector<std::u16string>{name + u": not available on this platform"})
        << testing::Utf8(name);
  }
  EXPECT_TRUE(desktop.journal.empty());
}

TEST_F(DesktopBuiltins, ScreenAndMouseConstantsComeFromTheDesktop) {
  class Rest final : public values::ConstantSources {
   public:
    int ScreenWidth() override { return 1; }
    int ScreenHeight() override { return 2; }
    int ColorDepth() override { return 3; }
    int CursorX() override { return 4; }
    int CursorY() override { return 5; }
    bool ComErrorFlag() override { return true; }
    std::u16string WindowsDirectory() override { return u"W"; }
    std::u16string SystemDirectory() override { return u"S"; }
    std::u16string CurrentDirectory() override { return u"C"; }
    std::u16string ProgramDirectory() override { return u"P"; }
    std::u16string AppDataDirectory() override { return u"A"; }
    std::u16string MainWindowTitle() override { return u"M"; }
    bool IsBuiltExecutable() override { return true; }
  } rest;
  DesktopConstantSources sources(desktop, rest);
  values::SetConstantSources(&sources);
  Run(u"MMV(321, 123)");
  EXPECT_EQ(values::NumericConstant(u"G_MOUSE_X"), 321);
  EXPECT_EQ(values::NumericConstant(u"G_MOUSE_Y"), 123);
  EXPECT_EQ(values::NumericConstant(u"G_SCREEN_W"), 1280);
  EXPECT_EQ(values::NumericConstant(u"G_SCREEN_H"), 1024);
  EXPECT_EQ(values::NumericConstant(u"G_SCREEN_C"), 24);
  EXPECT_EQ(values::NumericConstant(u"COM_ERR_FLG"), 1);
  desktop.available = false;
  EXPECT_EQ(values::NumericConstant(u"G_MOUSE_X"), 4);
  values::SetConstantSources(nullptr);
}

}  // namespace
}  // namespace vesk::desktop
