// The main window's behaviour over a fake window: buttons, keys, hotkeys, tray, launch menu,
// drops, the options it writes and what it saves at closing; and the launch menu's rules.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/launch_menu.h"
#include "shell/main_window_control.h"
#include "tests/unit/desktop/fake_desktop.h"
#include "tests/unit/support/fake_host.h"
#include "tests/unit/support/memory_file_system.h"
#include "tests/unit/values/test_codec.h"
#include "values/bilingual.h"

namespace vesk::shell {
namespace {

using platform::MainButton;
using platform::MenuEntry;
using platform::ScreenPoint;
using Lines = std::vector<std::u16string>;

// ---------------------------------------------------------------------------------------
// The launch menu's rules

TEST(LaunchMenuTest, ItemsHaveNumberedCaptionsAndSubItemsUpToTheLastTitledOne) {
  const std::map<std::u16string, std::u16string> settings{
      {u"T1", u"Notes"},  {u"S1", u"notepad.exe"}, {u"T3", u">>"},
      {u"T3-C1", u"One"}, {u"T3-C4", u"Four"},     {u"T3-C9", u""}};
  const std::vector<LaunchMenuEntry> menu = BuildLaunchMenu([&](std::u16string_view key) {
    const auto found = settings.find(std::u16string(key));
    return found == settings.end() ? std::u16string() : found->second;
  });
  ASSERT_EQ(menu.size(), 10u);
  EXPECT_EQ(menu[0].caption, u"&0. Notes");
  EXPECT_EQ(menu[1].caption, u"&1. ");
  EXPECT_EQ(menu[9].tag, 9);
  EXPECT_TRUE(menu[0].subItems.empty());
  ASSERT_EQ(menu[2].subItems.size(), 4u);
  EXPECT_EQ(menu[2].subItems[0].caption, u"&0. One");
  EXPECT_EQ(menu[2].subItems[1].caption, u"");  // no title: an empty slot
  EXPECT_EQ(menu[2].subItems[3].caption, u"&3. Four");
  EXPECT_EQ(menu[2].subItems[3].tag, 33);
}

TEST(LaunchMenuTest, TagsNameTheirCommandKeys) {
  const std::pair<int, std::u16string_view> cases[] = {
      {0, u"S1"}, {9, u"S10"}, {10, u"S1-C1"}, {33, u"S3-C4"}, {109, u"S10-C10"}};
  for (const auto& [tag, key] : cases) {
    EXPECT_EQ(LaunchCommandKeyOfTag(tag), key) << tag;
  }
}

TEST(LaunchMenuTest, CommandsAreScriptsOrProgramsWhoseExeMustExist) {
  const std::u16string folder = u"C:\\Vesk\\";
  const auto exists = [](std::u16string_view path) {
    return path == u"C:\\Vesk\\tool.exe" || path == u"C:\\Windows\\notepad.exe";
  };
  using Kind = LaunchAction::Kind;
  struct Case {
    std::u16string_view command;
    Kind kind;
    std::u16string_view result;
  };
  const Case cases[] = {
      {u"   ", Kind::kNothing, u""},
      {u" work\\a.vsk -R2 x ", Kind::kScript, u"work\\a.vsk -R2 x"},
      {u"C:\\Windows\\notepad.exe a.txt", Kind::kProgram, u"C:\\Windows\\notepad.exe a.txt"},
      {u".\\tool.exe /x", Kind::kProgram, u"C:\\Vesk\\tool.exe /x"},
      {u"\"C:\\Vesk\\tool.exe\" a", Kind::kProgram, u"\"C:\\Vesk\\tool.exe\" a"},
      {u"..\\other.EXE", Kind::kMissingExe, u"..\\other.EXE"},
      {u"nothere.exe", Kind::kMissingExe, u"nothere.exe"},
      {u"cmd /c dir", Kind::kProgram, u"cmd /c dir"},
  };
  for (const Case& c : cases) {
    const LaunchAction action = ClassifyLaunchCommand(c.command, folder, exists);
    EXPECT_EQ(action.kind, c.kind) << values::Utf16ToUtf8(c.command);
    EXPECT_EQ(action.command, c.result) << values::Utf16ToUtf8(c.command);
  }
}

TEST(LaunchMenuTest, PopupPlaceFollowsThePositionSetting) {
  using Kind = PopupPlace::Kind;
  struct Case {
    std::u16string_view position;
    Kind kind;
    int x, y;
  };
  const Case cases[] = {{u"-1,-5", Kind::kPointer, 0, 0},      {u"0,0", Kind::kScreenCentre, 0, 0},
                        {u"", Kind::kScreenCentre, 0, 0},      {u"x,y", Kind::kScreenCentre, 0, 0},
                        {u"100, 200", Kind::kPoint, 100, 200}, {u"-10,20", Kind::kPoint, -10, 20}};
  for (const Case& c : cases) {
    const PopupPlace place = LaunchPopupPlace(c.position);
    EXPECT_EQ(place.kind, c.kind) << values::Utf16ToUtf8(c.position);
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.y, c.y);
  }
}

TEST(LaunchMenuTest, ItemChoiceDeletesTheOldSubItemsFirstAndKeepsRowPlaces) {
  LaunchItemChoice submenu{LaunchItemChoice::Kind::kSubMenu, u">>", u"", {}};
  submenu.rows = {{u"A", u"a.vsk"}, {u"", u""}, {u"C", u"c.exe"}};
  const auto writes = LaunchItemWrites(4, submenu);
  ASSERT_EQ(writes.size(), 20u + 2u + 4u);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_FALSE(writes[i].second.has_value()) << values::Utf16ToUtf8(writes[i].first);
  }
  EXPECT_EQ(writes[0].first, u"T4-C1");
  const std::vector<std::pair<std::u16string, std::u16string>> rest{
      {u"T4", u">>"},       {u"S4", u""},     {u"T4-C1", u"A"},
      {u"S4-C1", u"a.vsk"}, {u"T4-C3", u"C"}, {u"S4-C3", u"c.exe"}};
  for (std::size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(writes[20 + i].first, rest[i].first);
    EXPECT_EQ(writes[20 + i].second, rest[i].second);
  }
  const auto none = LaunchItemWrites(2, LaunchItemChoice{});
  ASSERT_EQ(none.size(), 22u);
  EXPECT_EQ(none[20].first, u"T2");
  EXPECT_FALSE(none[20].second.has_value());
  EXPECT_FALSE(none[21].second.has_value());
}

// ---------------------------------------------------------------------------------------
// The controller over fakes

class FakeMainWindow final : public platform::MainWindow {
 public:
  bool Create(const platform::MainWindowLook& look, platform::MainWindowEvents&) override {
    created = true;
    caption = look.caption;
    bounds.left = look.place.left;
    bounds.top = look.place.top;
    return true;
  }
  platform::WindowHandle Handle() override { return created ? 77 : 0; }
  void SetCaption(std::u16string_view text) override { caption = text; }
  void SetButtonEnabled(MainButton button, bool on) override { enabled[button] = on; }
  bool ButtonEnabled(MainButton button) override { return enabled[button]; }
  void SetVisible(bool on) override { visible = on; }
  bool IsVisible() override { return visible; }
  platform::WindowBounds Bounds() override { return bounds; }
  void MoveTo(int left, int top) override {
    bounds.left = left;
    bounds.top = top;
  }
  void BringToFront() override {
    visible = true;
    ++broughtToFront;
  }
  void SetTopMost(bool on) override { topMost = on; }
  bool TopMostAllowed() override { return true; }
  bool ForegroundIsOwn(platform::WindowHandle) override { return false; }
  int ShowMenu(const std::vector<MenuEntry>& entries, ScreenPoint point) override {
    menus.push_back(entries);
    menuPoints.push_back(point);
    if (whileMenuOpen) {
      whileMenuOpen();
    }
    if (menuChoices.empty()) {
      return 0;
    }
    const int command = menuChoices.front();
    menuChoices.pop_front();
    return command;
  }
  void AddTrayIcon(std::u16string_view tip) override { trayTip = std::u16string(tip); }
  void RemoveTrayIcon() override { trayTip.reset(); }
  std::optional<std::pair<std::u16string, int>> ChooseScript(std::u16string_view) override {
    return chosenScript;
  }
  std::optional<std::u16string> ChooseSavePath() override { return savePath; }
  bool AskYesNo(std::u16string_view text, std::u16string_view) override {
    questions.emplace_back(text);
    return answerYes;
  }
  std::optional<platform::OptionsDialogState> ShowOptions(
      const platform::OptionsDialogState& current, const platform::HotKeyNames& names) override {
    shownOptions = current;
    keyNames = names.keys.size();
    return chosenOptions;
  }
  std::optional<platform::HotKeyChoice> ShowLaunchSetup(
      const platform::HotKeyChoice&, const platform::HotKeyNames&,
      const std::function<platform::LaunchSetupItem(int)>& item,
      const std::function<void(int, const platform::LaunchSetupItem&)>& store) override {
    if (setupItem) {
      setupBefore = item(setupItem->first);
      store(setupItem->first, setupItem->second);
    }
    return setupHotKey;
  }
  void OpenDocument(std::u16string_view path) override { opened = path; }
  void PostGoToTray() override { goToTrayPosted = true; }
  void PostPlayAtStart() override { playAtStartPosted = true; }
  void RunUntilClosed() override {}
  void Close() override { closed = true; }

  bool created = false;
  bool closed = false;
  bool visible = false;
  bool topMost = false;
  bool goToTrayPosted = false;
  bool playAtStartPosted = false;
  bool answerYes = true;
  int broughtToFront = 0;
  std::u16string caption;
  std::u16string opened;
  platform::WindowBounds bounds{0, 0, 220, 50};
  std::map<MainButton, bool> enabled;
  std::vector<std::vector<MenuEntry>> menus;
  std::vector<ScreenPoint> menuPoints;
  std::deque<int> menuChoices;
  std::function<void()> whileMenuOpen;
  std::optional<std::u16string> trayTip;
  std::optional<std::pair<std::u16string, int>> chosenScript;
  std::optional<std::u16string> savePath;
  std::vector<std::u16string> questions;
  std::optional<platform::OptionsDialogState> shownOptions;
  std::optional<platform::OptionsDialogState> chosenOptions;
  std::size_t keyNames = 0;
  std::optional<std::pair<int, platform::LaunchSetupItem>> setupItem;
  platform::LaunchSetupItem setupBefore;
  std::optional<platform::HotKeyChoice> setupHotKey;
};

class FakePlayer final : public MainWindowPlayer {
 public:
  bool LoadScript(std::u16string_view specification) override {
    loaded.emplace_back(specification);
    if (!loadSucceeds) {
      return false;
    }
    const std::u16string text(specification);
    path = text.substr(0, text.find(u' '));
    return true;
  }
  void PlayScript() override {
    ++plays;
    if (duringPlay) {
      duringPlay();
    }
  }
  void SetPaused(bool on) override { paused.push_back(on); }
  void StopPlay() override { ++stops; }
  bool CloseAfterPlay() override { return false; }
  void ReportError(std::u16string_view message) override { errors.emplace_back(message); }
  bool StartProgram(std::u16string_view commandLine) override {
    started.emplace_back(commandLine);
    return true;
  }
  bool FileExists(std::u16string_view file) override {
    return existing.count(std::u16string(file)) > 0;
  }
  std::u16string CurrentScriptPath() override { return path; }
  std::vector<std::u16string> InMemoryScript() override { return inMemory; }
  bool SaveInMemoryScript(std::u16string_view file) override {
    saved.emplace_back(file);
    return true;
  }
  void ForgetSourceTimes() override { ++forgets; }
  platform::WindowHandle LogWindow() override { return 0; }
  bool CanRecord() override { return false; }
  void StartRecording() override {}
  void StopRecording() override {}
  void ScheduleTick() override { ++ticks; }

  bool loadSucceeds = true;
  std::u16string path;
  std::vector<std::u16string> loaded, errors, started, saved, inMemory;
  std::set<std::u16string> existing;
  std::vector<bool> paused;
  std::function<void()> duringPlay;
  int plays = 0, stops = 0, forgets = 0, ticks = 0;
};

class HotKeyPump final : public testing::CountingMessagePump {
 public:
  struct Registered {
    unsigned virtualKey;
    unsigned modifiers;
    std::function<void()> pressed;
  };
  bool RegisterHotKey(int id, unsigned virtualKey, unsigned modifiers,
                      std::function<void()> pressed) override {
    hotKeys[id] = Registered{virtualKey, modifiers, std::move(pressed)};
    return true;
  }
  void UnregisterHotKey(int id) override { hotKeys.erase(id); }
  void Press(int id) {
    ASSERT_TRUE(hotKeys.count(id)) << id;
    const std::function<void()> pressed = hotKeys[id].pressed;
    pressed();
  }
  std::map<int, Registered> hotKeys;
};

class RecordingDialogs final : public platform::Dialogs {
 public:
  void ShowMessage(std::u16string_view text, std::u16string_view) override {
    shown.emplace_back(text);
  }
  void Beep() override {}
  std::vector<std::u16string> shown;
};

constexpr std::u16string_view kExecutable = u"C:\\Vesk\\vesk.exe";

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    SetLanguage(Language::English);
    files_.AddDirectory(u"C:\\Vesk");
    settings_.WriteMissingDefaults(ScreenSize{1280, 1024});
    desktop_.cursor = {300, 400};
  }

  MainWindowControl& Started() {
    control_.emplace(MainWindowParts{window_, pump_, clock_, desktop_, dialogs_, settings_, player_,
                                     u"C:\\Vesk\\"});
    EXPECT_TRUE(control_->Start(false));
    return *control_;
  }
  std::u16string Setting(std::u16string_view section, std::u16string_view key) {
    return settings_.ReadSetting(section, key);
  }
  static std::vector<std::u16string> Captions(const std::vector<MenuEntry>& entries) {
    std::vector<std::u16string> captions;
    for (const MenuEntry& entry : entries) {
      captions.push_back(entry.text);
    }
    return captions;
  }

  testing::MemoryFileSystem files_;
  testing::FakeClock clock_;
  HotKeyPump pump_;
  const platform::AnsiCodec* codec_ = &testing::TestCodec(1252);
  SettingsFile settings_{kExecutable, u"", IniServices{files_, *codec_, clock_, pump_}};
  testing::FakeDesktop desktop_;
  RecordingDialogs dialogs_;
  FakeMainWindow window_;
  FakePlayer player_;
  std::optional<MainWindowControl> control_;
};

TEST_F(MainWindowTest, StartRegistersTheHotKeysOfTheSettingsAndShowsTheButtons) {
  settings_.WriteSetting(u"SET", u"TrayHotKey", u"14,5");
  settings_.WriteSetting(u"SET", u"RecHotKey", u"broken");
  Started();
  EXPECT_TRUE(window_.visible);
  EXPECT_TRUE(window_.topMost);
  EXPECT_EQ(window_.caption, u"V.E.SK");
  EXPECT_FALSE(window_.enabled[MainButton::kSave]);
  EXPECT_FALSE(window_.enabled[MainButton::kPlay]);  // nothing loaded yet
  EXPECT_FALSE(window_.enabled[MainButton::kRec]);   // no recorder
  ASSERT_EQ(pump_.hotKeys.count(kPlayHotKeyId), 1u);
  EXPECT_EQ(pump_.hotKeys[kPlayHotKeyId].virtualKey, 112u);  // F1 with ALT
  EXPECT_EQ(pump_.hotKeys[kPlayHotKeyId].modifiers, kModAlt);
  EXPECT_EQ(pump_.hotKeys[kTrayHotKeyId].virtualKey, 87u);  // W with CTRL+ALT
  EXPECT_EQ(pump_.hotKeys[kTrayHotKeyId].modifiers, kModControl | kModAlt);
  EXPECT_EQ(pump_.hotKeys[kLaunchHotKeyId].modifiers, kModControl);
  EXPECT_EQ(pump_.hotKeys.count(kRecordHotKeyId), 0u);  // unreadable: not registered
  EXPECT_FALSE(window_.goToTrayPosted);
}

TEST_F(MainWindowTest, StartInTheTrayWhenTheSettingsSaySo) {
  settings_.WriteSetting(u"SET", u"TaskTrayStart", u"1");
  settings_.WriteSetting(u"SET", u"Position", u"40,50");
  Started();
  EXPECT_TRUE(window_.goToTrayPosted);
  EXPECT_EQ(window_.bounds.left, 40);
  EXPECT_EQ(window_.bounds.top, 50);
  control_->OnGoToTray();
  EXPECT_FALSE(window_.visible);
  EXPECT_EQ(window_.trayTip, u"V.E.SK");
}

TEST_F(MainWindowTest, LoadTakesTheChosenScriptWithItsRunCount) {
  Started();
  window_.chosenScript = std::make_pair(u"c:\\work\\a.vsk", 3);
  control_->OnButton(MainButton::kLoad);
  ASSERT_EQ(player_.loaded.size(), 1u);
  EXPECT_EQ(player_.loaded[0], u"C:\\WORK\\A.VSK -R3");
  EXPECT_TRUE(window_.enabled[MainButton::kPlay]);
  EXPECT_FALSE(window_.enabled[MainButton::kSave]);
  EXPECT_EQ(player_.forgets, 1);
  EXPECT_EQ(window_.caption, u"A.VSK");
  window_.chosenScript = std::make_pair(u"c:\\b.vsk", 1);
  control_->OnKey(u'L');
  EXPECT_EQ(player_.loaded.back(), u"C:\\B.VSK");
}

TEST_F(MainWindowTest, PlayHidesTheWindowAndThePlayHotKeyPausesAndResumes) {
  player_.path = u"C:\\A.VSK";
  Started();
  window_.enabled[MainButton::kPlay] = true;
  std::vector<bool> visibleDuringPlay;
  std::vector<RunState> states;
  player_.duringPlay = [&] {
    visibleDuringPlay.push_back(window_.visible);
    pump_.Press(kPlayHotKeyId);
    states.push_back(control_->State());
    pump_.Press(kPlayHotKeyId);
    states.push_back(control_->State());
    // Play again while playing: nothing.
    control_->OnButton(MainButton::kPlay);
  };
  pump_.Press(kPlayHotKeyId);
  EXPECT_EQ(player_.plays, 1);
  EXPECT_EQ(visibleDuringPlay, std::vector<bool>{false});
  EXPECT_EQ(states, (std::vector<RunState>{RunState::kPaused, RunState::kPlaying}));
  EXPECT_EQ(player_.paused, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(control_->State(), RunState::kIdle);
  EXPECT_TRUE(window_.visible);
  // The idle press waited for the keys to be released: one first pause.
  EXPECT_GE(clock_.SleptMilliseconds(), 50);
}

TEST_F(MainWindowTest, ThePlayHotKeyWaitsForItsKeysToBeReleasedAtMostAboutThreeSeconds) {
  player_.path = u"C:\\A.VSK";
  Started();
  window_.enabled[MainButton::kPlay] = true;
  desktop_.keysDown[0x12] = true;  // ALT held for ever
  pump_.Press(kPlayHotKeyId);
  EXPECT_EQ(player_.plays, 1);
  EXPECT_EQ(clock_.SleptMilliseconds(), 50 + 61 * 50);
}

TEST_F(MainWindowTest, TrayHotKeyTogglesTheTrayAndTheToolsMenuFollows) {
  Started();
  pump_.Press(kTrayHotKeyId);
  EXPECT_TRUE(control_->InTray());
  EXPECT_FALSE(window_.visible);
  EXPECT_FALSE(window_.topMost);
  EXPECT_TRUE(window_.trayTip.has_value());
  control_->OnTray(platform::TrayEvent::kRightDown);
  ASSERT_EQ(window_.menus.size(), 1u);
  const std::vector<std::u16string> inTray = Captions(window_.menus[0]);
  EXPECT_EQ(inTray.front(), u"Out of TaskTray");
  EXPECT_EQ(std::count(inTray.begin(), inTray.end(), u"LunchMenu"), 0);
  EXPECT_EQ(window_.menuPoints[0], (ScreenPoint{300, 400}));
  control_->OnTray(platform::TrayEvent::kLeftDoubleClick);
  EXPECT_FALSE(control_->InTray());
  EXPECT_TRUE(window_.visible);
  EXPECT_TRUE(window_.topMost);
  EXPECT_FALSE(window_.trayTip.has_value());
  control_->OnContextMenu(ScreenPoint{10, 10});
  const std::vector<std::u16string> shown = Captions(window_.menus[1]);
  EXPECT_EQ(shown.front(), u"Into TaskTray");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), u"LunchMenu"), 1);
}

TEST_F(MainWindowTest, LaunchHotKeyOpensThePopupWhereThePositionSays) {
  settings_.WriteSetting(u"LUNCHMENU", u"T1", u"Notes");
  Started();
  const std::pair<std::u16string_view, ScreenPoint> cases[] = {
      {u"-1,-1", {300, 400}}, {u"0,0", {640, 512}}, {u"25,35", {25, 35}}};
  for (const auto& [position, point] : cases) {
    settings_.WriteSetting(u"LUNCHMENU", u"Position", position);
    pump_.Press(kLaunchHotKeyId);
    EXPECT_EQ(window_.menuPoints.back(), point) << values::Utf16ToUtf8(position);
  }
  const std::vector<MenuEntry>& popup = window_.menus.back();
  ASSERT_EQ(popup.size(), 12u);  // ten items, a separator, the set-up
  EXPECT_EQ(popup[0].text, u"&0. Notes");
  EXPECT_EQ(popup[0].result, kLaunchCommandBase);
  EXPECT_EQ(popup[10].text, u"");  // a separator
  EXPECT_EQ(popup[11].result, kCommandLaunchSetup);
}

TEST_F(MainWindowTest, LaunchEntriesStartProgramsAndPlayScripts) {
  settings_.WriteSetting(u"LUNCHMENU", u"S1", u"missing.exe /a");
  settings_.WriteSetting(u"LUNCHMENU", u"S2", u".\\tool.exe x");
  settings_.WriteSetting(u"LUNCHMENU", u"T3", u">>");
  settings_.WriteSetting(u"LUNCHMENU", u"T3-C2", u"Job");
  settings_.WriteSetting(u"LUNCHMENU", u"S3-C2", u"C:\\jobs\\job.vsk p1");
  player_.existing.insert(u"C:\\Vesk\\tool.exe");
  Started();
  window_.menuChoices = {kLaunchCommandBase + 0, kLaunchCommandBase + 1, kLaunchCommandBase + 31};
  for (int i = 0; i < 3; ++i) {
    pump_.Press(kLaunchHotKeyId);
  }
  EXPECT_EQ(player_.errors, std::vector<std::u16string>{u"EXE Not Found :missing.exe /a"});
  EXPECT_EQ(player_.started, std::vector<std::u16string>{u"C:\\Vesk\\tool.exe x"});
  EXPECT_EQ(player_.loaded, std::vector<std::u16string>{u"C:\\jobs\\job.vsk p1"});
  EXPECT_EQ(player_.plays, 1);
}

TEST_F(MainWindowTest, DropPlaysAScriptAndRefusesOtherFiles) {
  Started();
  control_->OnDrop({u"C:\\notes.txt"});
  EXPECT_EQ(player_.errors, std::vector<std::u16string>{u"It is not VESK file"});
  EXPECT_EQ(player_.plays, 0);
  control_->OnDrop({u"C:\\Work Files\\job.Vsk", u"C:\\other.vsk"});
  EXPECT_EQ(player_.loaded, std::vector<std::u16string>{u"C:\\Work Files\\job.Vsk"});
  EXPECT_EQ(player_.plays, 1);
}

TEST_F(MainWindowTest, SaveWritesTheScriptInMemoryAfterAskingToReplace) {
  Started();
  control_->OnKey(u'S');  // disabled: nothing
  EXPECT_TRUE(player_.errors.empty());
  window_.enabled[MainButton::kSave] = true;
  control_->OnButton(MainButton::kSave);
  EXPECT_EQ(player_.errors, std::vector<std::u16string>{u"There are no valid data"});
  player_.inMemory = {u"PRINT 1"};
  player_.existing.insert(u"C:\\rec.VSK");
  window_.savePath = u"C:\\rec.txt";
  window_.answerYes = false;
  control_->OnButton(MainButton::kSave);
  EXPECT_EQ(window_.questions, std::vector<std::u16string>{u"May I replace it?"});
  EXPECT_TRUE(player_.saved.empty());
  window_.answerYes = true;
  control_->OnButton(MainButton::kSave);
  EXPECT_EQ(player_.saved, std::vector<std::u16string>{u"C:\\rec.VSK"});
  EXPECT_EQ(window_.caption, u"rec.VSK");
}

TEST_F(MainWindowTest, OptionsWriteTheSettingsAndRegisterTheHotKeysAgain) {
  settings_.WriteSetting(u"SET", u"MouseOrg", u"1");
  Started();
  platform::OptionsDialogState chosen;
  chosen.notExtraMoveRecording = true;
  chosen.play = {5, 3};    // F9, SHIFT+CTRL
  chosen.stop = {0, 0};    // SPACE, CTRL
  chosen.record = {3, 2};  // F3, ALT
  chosen.tray = {54, 1};   // 0, WIN
  window_.chosenOptions = chosen;
  control_->RunCommand(kCommandOptions);
  ASSERT_TRUE(window_.shownOptions.has_value());
  EXPECT_TRUE(window_.shownOptions->mouseRelative);
  EXPECT_EQ(window_.shownOptions->play.key, 1);
  EXPECT_EQ(window_.shownOptions->play.modifier, 2);
  EXPECT_EQ(window_.keyNames, 55u);
  EXPECT_EQ(Setting(u"SET", u"NotExtraMovRec"), u"1");
  EXPECT_EQ(Setting(u"SET", u"MouseOrg"), u"0");
  EXPECT_EQ(Setting(u"SET", u"PlayHotKey"), u"5,3");
  EXPECT_EQ(Setting(u"SET", u"StopHotKey"), u"0,0");
  EXPECT_EQ(Setting(u"SET", u"TrayHotKey"), u"54,1");
  EXPECT_EQ(pump_.hotKeys[kPlayHotKeyId].virtualKey, 120u);
  EXPECT_EQ(pump_.hotKeys[kPlayHotKeyId].modifiers, kModShift | kModControl);
  EXPECT_EQ(pump_.hotKeys[kRecordHotKeyId].virtualKey, 114u);
  EXPECT_EQ(pump_.hotKeys[kTrayHotKeyId].modifiers, kModWin);
}

TEST_F(MainWindowTest, LaunchSetupWritesTheItemAndTheLaunchHotKey) {
  settings_.WriteSetting(u"LUNCHMENU", u"T2", u"Old");
  settings_.WriteSetting(u"LUNCHMENU", u"S2", u"old.vsk");
  settings_.WriteSetting(u"LUNCHMENU", u"T2-C1", u"left over");
  Started();
  platform::LaunchSetupItem script;
  script.kind = platform::LaunchSetupItem::Kind::kScript;
  script.title = u"New";
  script.command = u"C:\\new.vsk -R2";
  window_.setupItem = std::make_pair(2, script);
  window_.setupHotKey = platform::HotKeyChoice{13, 4};  // Q, SHIFT+ALT
  control_->RunCommand(kCommandLaunchSetup);
  EXPECT_EQ(window_.setupBefore.kind, platform::LaunchSetupItem::Kind::kScript);
  EXPECT_EQ(window_.setupBefore.title, u"Old");
  EXPECT_EQ(Setting(u"LUNCHMENU", u"T2"), u"New");
  EXPECT_EQ(Setting(u"LUNCHMENU", u"S2"), u"C:\\new.vsk -R2");
  EXPECT_EQ(settings_.FindSetting(u"LUNCHMENU", u"T2-C1"), std::nullopt);
  EXPECT_EQ(Setting(u"SET", u"LunchMenuHotKey"), u"13,4");
  EXPECT_EQ(pump_.hotKeys[kLaunchHotKeyId].virtualKey, 81u);
  EXPECT_EQ(pump_.hotKeys[kLaunchHotKeyId].modifiers, kModShift | kModAlt);
}

TEST_F(MainWindowTest, ClosingSavesThePlaceAndTrayStateAndFreesTheHotKeys) {
  Started();
  window_.bounds.left = 123;
  window_.bounds.top = 45;
  pump_.Press(kTrayHotKeyId);
  control_->OnCloseRequest();
  EXPECT_TRUE(window_.closed);
  EXPECT_EQ(Setting(u"SET", u"Position"), u"123,45");
  EXPECT_EQ(Setting(u"SET", u"TaskTrayStart"), u"1");
  EXPECT_FALSE(window_.trayTip.has_value());
  EXPECT_TRUE(pump_.hotKeys.empty());
}

TEST_F(MainWindowTest, ClosingDuringAPlayStopsItAndClosesWhenItIsOver) {
  player_.path = u"C:\\A.VSK";
  Started();
  window_.enabled[MainButton::kPlay] = true;
  player_.duringPlay = [&] {
    control_->RunCommand(kCommandExit);
    EXPECT_FALSE(window_.closed);
  };
  control_->OnButton(MainButton::kPlay);
  EXPECT_EQ(player_.stops, 1);
  EXPECT_TRUE(window_.closed);
}

TEST_F(MainWindowTest, TheTimerKeepsTheWindowOnTheDesktopAndTicksTheScheduler) {
  settings_.WriteSetting(u"SET", u"Position", u"1250,1000");
  Started();
  EXPECT_EQ(window_.bounds.left, 1280 - 220);
  EXPECT_EQ(window_.bounds.top, 1024 - 50);
  desktop_.screen = {0, 0, 800, 600};
  window_.topMost = false;
  control_->OnTimer();
  EXPECT_EQ(window_.bounds.left, 800 - 220);
  EXPECT_EQ(window_.bounds.top, 600 - 50);
  EXPECT_TRUE(window_.topMost);
  EXPECT_EQ(player_.ticks, 1);
}

TEST_F(MainWindowTest, AHandedOverScriptIsTakenWhenTheWindowIsIdle) {
  Started();
  window_.enabled[MainButton::kSave] = true;
  const auto handOver = [&](std::u16string_view file, int mode) {
    settings_.WriteSetting(u"SET", u"SetFile", file);
    control_->OnScriptHandedOver(mode);
  };
  // "/l": loaded, not played; the setting is gone.
  handOver(u"C:\\H.VSK \"p\"", 3);
  EXPECT_EQ(player_.loaded, Lines{u"C:\\H.VSK \"p\""});
  EXPECT_EQ(player_.plays, 0);
  EXPECT_TRUE(window_.enabled[MainButton::kPlay]);
  EXPECT_FALSE(window_.enabled[MainButton::kSave]);
  EXPECT_EQ(window_.caption, u"H.VSK");
  EXPECT_EQ(player_.forgets, 1);
  EXPECT_EQ(settings_.FindSetting(u"SET", u"SetFile"), std::nullopt);
  // "/k": played at once.
  handOver(u"C:\\K.VSK", 1);
  EXPECT_EQ(player_.plays, 1);
  // No script waiting, or one that cannot be loaded: nothing.
  control_->OnScriptHandedOver(1);
  player_.loadSucceeds = false;
  handOver(u"C:\\GONE.VSK", 1);
  EXPECT_EQ(player_.loaded.size(), 3u);
  EXPECT_EQ(player_.plays, 1);
  player_.loadSucceeds = true;

  // During a play the script waits for the play to end, then plays.
  std::size_t loadedDuringPlay = 0;
  bool first = true;
  player_.duringPlay = [&] {
    if (!std::exchange(first, false)) {
      return;
    }
    handOver(u"C:\\L.VSK", 1);
    loadedDuringPlay = player_.loaded.size();
    EXPECT_EQ(settings_.FindSetting(u"SET", u"SetFile"), std::nullopt);
  };
  control_->OnButton(MainButton::kPlay);
  EXPECT_EQ(loadedDuringPlay, 3u);
  EXPECT_EQ(player_.loaded.back(), u"C:\\L.VSK");
  EXPECT_EQ(player_.plays, 3);

  // While a menu is open it waits for the next tick of the timer.
  window_.whileMenuOpen = [&] { handOver(u"C:\\M.VSK", 1); };
  control_->OnContextMenu(ScreenPoint{10, 10});
  window_.whileMenuOpen = nullptr;
  EXPECT_EQ(player_.loaded.size(), 4u);
  EXPECT_EQ(player_.plays, 3);
  control_->OnTimer();
  EXPECT_EQ(player_.loaded.back(), u"C:\\M.VSK");
  EXPECT_EQ(player_.plays, 4);
}

}  // namespace
}  // namespace vesk::shell
