// The instance limit ("NotMultiplex") over marks other instances hold, and "/k" and "/l":
// the whole program hands its script to another instance's main window, or carries on alone.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/main_window.h"
#include "shell/instance_limit.h"
#include "shell/run_driver.h"
#include "shell/run_program.h"
#include "shell/settings_file.h"
#include "tests/unit/frontend/assembly_test_host.h"

namespace vesk::shell {
namespace {

using Lines = std::vector<std::u16string>;

// Marks held by other instances, and the ones this instance claimed and still holds.
class FakeInstances final : public platform::Instances {
 public:
  struct State {
    std::set<std::u16string> heldElsewhere;
    std::multiset<std::u16string> heldHere;
    std::vector<std::u16string> tried;
    platform::WindowHandle otherWindow = 0;
    bool postSucceeds = true;
    std::vector<std::pair<platform::WindowHandle, int>> posts;
    // What the settings file said when the message went.
    std::optional<std::u16string> setFileAtPost;
    std::function<std::optional<std::u16string>()> readSetFile;
  };
  class Mark final : public platform::InstanceMark {
   public:
    Mark(State& state, std::u16string name) : state_(state), name_(std::move(name)) {
      state_.heldHere.insert(name_);
    }
    ~Mark() override { state_.heldHere.erase(state_.heldHere.find(name_)); }

   private:
    State& state_;
    std::u16string name_;
  };

  explicit FakeInstances(State& state) : state_(state) {}
  std::unique_ptr<platform::InstanceMark> Claim(std::u16string_view name) override {
    state_.tried.emplace_back(name);
    if (state_.heldElsewhere.count(std::u16string(name)) > 0) {
      return nullptr;
    }
    return std::make_unique<Mark>(state_, std::u16string(name));
  }
  platform::WindowHandle OtherMainWindow(platform::WindowHandle own) override {
    return state_.otherWindow != own ? state_.otherWindow : 0;
  }
  bool PostHandOver(platform::WindowHandle window, int mode) override {
    state_.posts.emplace_back(window, mode);
    if (state_.readSetFile) {
      state_.setFileAtPost = state_.readSetFile();
    }
    return state_.postSucceeds;
  }

 private:
  State& state_;
};

TEST(InstanceLimit, TheSettingsFirstNumberCounts) {
  const std::pair<std::u16string_view, int> cases[] = {
      {u"", 0},    {u"0", 0}, {u"1", 1},  {u"-1", -1}, {u" 2 ", 2}, {u"-2", -2},
      {u"2,1", 2}, {u"x", 0}, {u"1x", 0}, {u"7", 3},   {u"-9", -3}, {u"99999999999999999999", 3}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(NotMultiplexValue(text), value) << values::Utf16ToUtf8(text);
  }
}

// Every mode and value against the marks other instances hold: refused or not, told or not,
// and the mark this instance then holds.
TEST(InstanceLimit, ModesValuesAndMarksHeldElsewhere) {
  const std::u16string first(kFirstInstanceMark);
  const std::u16string second(kSecondInstanceMark);
  struct Case {
    LaunchMode mode;
    int value;
    std::set<std::u16string> elsewhere;
    bool refused;
    bool told;
    std::u16string held;  // empty: none
  };
  const Case cases[] = {
      // The main window: one at a time whatever the value; a negative value keeps quiet.
      {LaunchMode::Normal, 0, {}, false, false, first},
      {LaunchMode::Normal, 0, {first}, true, true, u""},
      {LaunchMode::Normal, 3, {first}, true, true, u""},
      {LaunchMode::Normal, -1, {first}, true, false, u""},
      {LaunchMode::Normal, 2, {second}, false, false, first},
      // A run: 1 and -1 allow one instance.
      {LaunchMode::Run, 1, {}, false, false, first},
      {LaunchMode::Run, 1, {first}, true, true, u""},
      {LaunchMode::Run, -1, {first}, true, false, u""},
      // 2 and -2 allow two: the second takes the second mark, a third is refused.
      {LaunchMode::Run, 2, {}, false, false, first},
      {LaunchMode::Run, 2, {first}, false, false, second},
      {LaunchMode::Run, -2, {first}, false, false, second},
      {LaunchMode::Run, 2, {first, second}, true, true, u""},
      {LaunchMode::Run, -2, {first, second}, true, false, u""},
      // Anything else: any number, and no mark.
      {LaunchMode::Run, 0, {first, second}, false, false, u""},
      {LaunchMode::Run, 3, {first}, false, false, u""},
      {LaunchMode::Run, -3, {first}, false, false, u""},
      // The other modes have no limit of their own.
      {LaunchMode::Encode, 1, {first}, false, false, u""},
      {LaunchMode::BuildPreparation, 1, {first}, false, false, u""},
  };
  for (const Case& c : cases) {
    FakeInstances::State state;
    state.heldElsewhere = c.elsewhere;
    FakeInstances instances(state);
    const InstanceClaim claim = ClaimInstance(instances, InstanceLimitFor(c.mode, c.value));
    const std::string what =
        "mode " + std::to_string(static_cast<int>(c.mode)) + " value " + std::to_string(c.value);
    EXPECT_EQ(claim.refused, c.refused) << what;
    EXPECT_EQ(claim.tellRefusal, c.told) << what;
    EXPECT_EQ(claim.held != nullptr, !c.held.empty()) << what;
    EXPECT_EQ(state.heldHere.size(), c.held.empty() ? 0u : 1u) << what;
    if (!c.held.empty()) {
      EXPECT_EQ(state.heldHere.count(c.held), 1u) << what;
    }
  }
}

class HandOverTest : public ::testing::Test {
 protected:
  HandOverTest() {
    env_.files.AddDirectory(u"C:\\PROG\\");
    env_.AddText(u"C:\\WORK\\S.VSK", "PRINT \"played:\" + PARAM_STR[0]\nEXITEXIT 7\n");
    state_.readSetFile = [this] { return Settings().FindSetting(u"SET", u"SetFile"); };
  }

  int Run(const Lines& arguments) {
    env_.logWindow = testing::LinesLogWindow{};
    env_.dialogs.messages.clear();
    RunDriver driver(env_.host, ProgramOptions{.console = true});
    driver.SetInstances(std::make_unique<FakeInstances>(state_));
    const int code = driver.Run(arguments);
    // Held until the program closes, never after.
    EXPECT_TRUE(state_.heldHere.empty());
    return code;
  }
  SettingsFile Settings() {
    return SettingsFile(env_.system.ExecutablePath(), env_.system.AppDataFolder(),
                        IniServices::Of(env_.host));
  }

  testing::AssemblyTestHost env_;
  FakeInstances::State state_;
};

TEST_F(HandOverTest, AnotherInstancesMainWindowGetsTheScriptAndThisOneCloses) {
  state_.otherWindow = 4242;
  for (const auto& [option, mode] : {std::pair{u"/k", 1}, std::pair{u"/L", 3}}) {
    state_.posts.clear();
    // A relative name with a parameter and a run count, from the command line.
    EXPECT_EQ(Run({option, u"S", u"a b", u"-R2"}), 0);
    EXPECT_TRUE(env_.logWindow.lines.empty()) << "not played here";
    ASSERT_EQ(state_.posts.size(), 1u);
    EXPECT_EQ(state_.posts[0], (std::pair<platform::WindowHandle, int>{4242, mode}));
    // The resolved path, in the form the other instance's SetScript reads.
    EXPECT_EQ(state_.setFileAtPost, u"C:\\WORK\\S.VSK \"a b\" -R2");
    EXPECT_TRUE(state_.tried.empty()) << "the instance limit is not asked";
    Settings().DeleteSetting(u"SET", u"SetFile");
  }
}

TEST_F(HandOverTest, AMissingScriptClosesWithItsExitCodeAndHandsNothingOver) {
  state_.otherWindow = 4242;
  EXPECT_EQ(Run({u"/k", u"C:\\WORK\\NONE.VSK"}), 102);
  EXPECT_EQ(env_.dialogs.messages, Lines{u"FILE Not Found :C:\\WORK\\NONE.VSK"});
  EXPECT_TRUE(state_.posts.empty());
  EXPECT_EQ(Settings().FindSetting(u"SET", u"SetFile"), std::nullopt);
}

TEST_F(HandOverTest, WithoutAnotherInstanceItCarriesOnAsANormalStart) {
  if (platform::CreatePlatformMainWindow() != nullptr) {
    GTEST_SKIP() << "the main window takes the script here (the Wine cases show it)";
  }
  // No main window on this platform: "/k" plays the script here, "/l" only loads it.
  EXPECT_EQ(Run({u"/K", u"C:\\WORK\\S.VSK", u"x"}), 7);
  EXPECT_EQ(env_.logWindow.lines, Lines{u"played:x"});
  EXPECT_EQ(state_.tried, Lines{std::u16string(kFirstInstanceMark)});
  EXPECT_EQ(Run({u"/l", u"C:\\WORK\\S.VSK"}), 0);
  EXPECT_TRUE(env_.logWindow.lines.empty());
  // A window that cannot be told: the script is not left waiting in the settings.
  state_.otherWindow = 4242;
  state_.postSucceeds = false;
  EXPECT_EQ(Run({u"/k", u"C:\\WORK\\S.VSK", u"y"}), 7);
  EXPECT_EQ(state_.posts.size(), 1u);
  EXPECT_EQ(env_.logWindow.lines, Lines{u"played:y"});
  EXPECT_EQ(Settings().FindSetting(u"SET", u"SetFile"), std::nullopt);
}

TEST_F(HandOverTest, ARefusedStartRunsNothingAndSaysSoUnlessTheValueIsNegative) {
  state_.heldElsewhere = {std::u16string(kFirstInstanceMark)};
  struct Case {
    std::u16string_view value;
    int exit;
    Lines messages;
    Lines printed;
  };
  const Case cases[] = {
      {u"1", 105, {u"Multiplex start of VESK is prohibition"}, {}},
      {u"-1", 105, {}, {}},
      {u"2", 7, {}, {u"played:"}},
      {u"0", 7, {}, {u"played:"}},
  };
  for (const Case& c : cases) {
    Settings().WriteSetting(u"SET", u"NotMultiplex", c.value);
    EXPECT_EQ(Run({u"C:\\WORK\\S.VSK"}), c.exit) << values::Utf16ToUtf8(c.value);
    EXPECT_EQ(env_.dialogs.messages, c.messages) << values::Utf16ToUtf8(c.value);
    EXPECT_EQ(env_.logWindow.lines, c.printed) << values::Utf16ToUtf8(c.value);
  }
  // A refused "/k" that found no window to hand to (the holder is a run).
  Settings().WriteSetting(u"SET", u"NotMultiplex", u"0");
  EXPECT_EQ(Run({u"/k", u"C:\\WORK\\S.VSK"}), 105);
  EXPECT_EQ(env_.dialogs.messages, Lines{u"Multiplex start of VESK is prohibition"});
  EXPECT_TRUE(env_.logWindow.lines.empty());
}

}  // namespace
}  // namespace vesk::shell
