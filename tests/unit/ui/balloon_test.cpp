// The balloon and the stop form above the platform: FUKIDASI's defaults, colours and
// see-through, the outline with its tail, the per-thread balloons against a window platform
// that keeps a journal, and the stop form's modes, captions and place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/builtins/fake_builtin_context.h"
#include "ui/balloon_builtins.h"
#include "ui/balloon_layout.h"
#include "ui/balloons.h"
#include "ui/stop_form.h"
#include "values/bilingual.h"

namespace vesk::ui {
namespace {

using platform::BalloonLook;
using platform::BalloonPoint;
using platform::BalloonSeeThrough;
using platform::FontChoice;
using platform::WindowBounds;

const FontChoice kDefaultFont{u"Times New Roman", 13};

bool HasPoint(const BalloonLook& look, BalloonPoint point) {
  return std::find(look.outlinePoints.begin(), look.outlinePoints.end(), point) !=
         look.outlinePoints.end();
}

TEST(BalloonLayout, TheTailAddsTenPixelsOnItsEdgeAndTheTextMovesAwayFromIt) {
  struct Case {
    int direction;
    int width, height;
    BalloonPoint textAt;
    BalloonPoint apex;  // the tail's tip
    std::vector<BalloonPoint> cutCorners;
  };
  // A text of 100 x 30: the body is 120 x 50; a third of the window's height places the tail.
  const Case cases[] = {
      {0, 120, 50, {10, 10}, {0, 0}, {}},
      {1, 120, 60, {10, 20}, {20, 0}, {{0, 0}, {120, 0}}},
      {2, 120, 60, {10, 10}, {20, 60}, {{0, 60}, {120, 60}}},
      {3, 130, 50, {20, 10}, {0, 16}, {{0, 0}, {0, 50}}},
      {4, 130, 50, {10, 10}, {130, 16}, {{130, 0}, {130, 50}}},
      {7, 120, 50, {10, 10}, {0, 0}, {}},  // no such direction: no tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    const BalloonLook look = BalloonLookOf(BalloonRequest{.text = u"t", .direction = c.direction},
                                           kDefaultFont, BalloonPoint{100, 30});
    EXPECT_EQ(look.width, c.width);
    EXPECT_EQ(look.height, c.height);
    EXPECT_EQ(look.textAt, c.textAt);
    EXPECT_TRUE(HasPoint(look, c.apex));
    for (const BalloonPoint& corner : c.cutCorners) {
      EXPECT_FALSE(HasPoint(look, corner)) << corner.x << "," << corner.y;
    }
    for (const BalloonPoint& point : look.outlinePoints) {
      EXPECT_TRUE(point.x >= 0 && point.x <= look.width && point.y >= 0 && point.y <= look.height);
    }
  }
}

TEST(BalloonLayout, ATailStaysOnTheBodyOfATinyBalloon) {
  const BalloonLook look = BalloonLookOf(BalloonRequest{.text = u".", .direction = 1}, kDefaultFont,
                                         BalloonPoint{0, 90});
  // The body is 20 wide: the tail's base (10 wide) must end on it.
  for (const BalloonPoint& point : look.outlinePoints) {
    EXPECT_LE(point.x, 20);
  }
}

TEST(BalloonLayout, ColoursAndSeeThroughFollowTheTransparency) {
  constexpr std::uint32_t kRed = 0x0000FF;
  struct Case {
    std::int64_t transparency, textColour, background;
    BalloonSeeThrough seeThrough;
    int opacity;
    std::uint32_t fill;
    bool outline;
    std::uint32_t outlineColour;
  };
  const Case cases[] = {
      {0, 0, 0, BalloonSeeThrough::kNone, 255, kBalloonYellow, true, kBalloonBlack},
      {0, 0, kRed, BalloonSeeThrough::kNone, 255, kRed, true, kBalloonBlack},
      {128, 0, 0, BalloonSeeThrough::kAlpha, 127, kBalloonYellow, true, kBalloonBlack},
      {247, 0, 0, BalloonSeeThrough::kAlpha, 8, kBalloonYellow, true, kBalloonBlack},
      {248, 0, 0, BalloonSeeThrough::kAlpha, 8, kBalloonYellow, true, kBalloonBlack},
      {5000, 0, 0, BalloonSeeThrough::kAlpha, 8, kBalloonYellow, true, kBalloonBlack},
      // The fill is left out: yellow, or black behind yellow text; the outline stays visible.
      {-1, 0, 0, BalloonSeeThrough::kColourKey, 255, kBalloonYellow, true, kBalloonBlack},
      {-1, 0, kRed, BalloonSeeThrough::kColourKey, 255, kBalloonYellow, true, kRed},
      {-1, kBalloonYellow, 0, BalloonSeeThrough::kColourKey, 255, kBalloonBlack, true,
       kBalloonYellow},
      {-2, 0, kRed, BalloonSeeThrough::kColourKey, 255, kBalloonYellow, false, kRed},
      // Other negative values: fully opaque, the outline in the background colour.
      {-5, 0, kRed, BalloonSeeThrough::kAlpha, 255, kRed, true, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.transparency) + " " + std::to_string(c.background));
    const BalloonLook look = BalloonLookOf(BalloonRequest{.text = u"t",
                                                          .textColour = c.textColour,
                                                          .background = c.background,
                                                          .transparency = c.transparency},
                                           kDefaultFont, BalloonPoint{10, 10});
    EXPECT_EQ(look.seeThrough, c.seeThrough);
    if (c.seeThrough == BalloonSeeThrough::kAlpha) {
      EXPECT_EQ(look.opacity, c.opacity);
    }
    EXPECT_EQ(look.fillColour, c.fill);
    EXPECT_EQ(look.outline, c.outline);
    if (c.outline) {
      EXPECT_EQ(look.outlineColour, c.outlineColour);
    }
    EXPECT_EQ(look.textColour, static_cast<std::uint32_t>(c.textColour));
  }
}

TEST(BalloonLayout, FontNameAndSizeFallBackToTheDefaultAndAreNeverTiny) {
  EXPECT_EQ(BalloonFont(BalloonRequest{}, kDefaultFont), kDefaultFont);
  EXPECT_EQ(BalloonFont(BalloonRequest{.fontSize = 20, .fontName = u"Arial"}, kDefaultFont),
            (FontChoice{u"Arial", 20}));
  EXPECT_EQ(BalloonFont(BalloonRequest{.fontSize = 3}, kDefaultFont).size, kSmallestBalloonFont);
  EXPECT_EQ(BalloonFont(BalloonRequest{.fontSize = -4}, kDefaultFont).size, 13);
}

// Balloon windows that write what happens to them into a journal.
class JournalBalloons final : public platform::Balloons {
 public:
  bool Available() const override { return true; }
  BalloonPoint MeasureText(std::u16string_view text, const FontChoice&) override {
    ++measured;
    return BalloonPoint{static_cast<int>(text.size()) * 7, 15};
  }
  platform::BalloonHandle Create() override {
    journal.push_back("create " + std::to_string(next));
    return next++;
  }
  void Show(platform::BalloonHandle balloon, const BalloonLook& look, BalloonPoint at) override {
    journal.push_back("show " + std::to_string(balloon) + " " + testing::Utf8(look.text) + " at " +
                      std::to_string(at.x) + "," + std::to_string(at.y));
    looks[balloon] = look;
  }
  void Hide(platform::BalloonHandle balloon) override {
    journal.push_back("hide " + std::to_string(balloon));
  }
  void Destroy(platform::BalloonHandle balloon) override {
    journal.push_back("destroy " + std::to_string(balloon));
  }

  std::vector<std::string> journal;
  std::map<platform::BalloonHandle, BalloonLook> looks;
  int measured = 0;
  platform::BalloonHandle next = 100;
};

TEST(Balloons, EachOwnerHasItsOwnMadeOnItsFirstTextAndGoneWithIt) {
  JournalBalloons windows;
  Balloons balloons(windows);
  // An empty text before any balloon makes none.
  balloons.Show(Balloons::kMainScript, BalloonRequest{}, kDefaultFont);
  EXPECT_TRUE(windows.journal.empty());
  EXPECT_EQ(balloons.WindowFor(Balloons::kMainScript), 0u);

  balloons.Show(Balloons::kMainScript, BalloonRequest{.text = u"main", .x = 5, .y = 6},
                kDefaultFont);
  balloons.Show(3, BalloonRequest{.text = u"thread", .x = 7, .y = 8}, kDefaultFont);
  // A thread sees its own balloon, one without a balloon the main script's.
  EXPECT_EQ(balloons.WindowFor(3), 101u);
  EXPECT_EQ(balloons.WindowFor(4), 100u);
  EXPECT_EQ(balloons.WindowFor(Balloons::kMainScript), 100u);

  balloons.Show(3, BalloonRequest{}, kDefaultFont);
  balloons.EndOfOwner(3);
  EXPECT_EQ(balloons.WindowFor(3), 100u);
  balloons.EndOfRun();
  EXPECT_EQ(balloons.WindowFor(Balloons::kMainScript), 0u);
  EXPECT_EQ(windows.journal,
            (std::vector<std::string>{"create 100", "show 100 main at 5,6", "create 101",
                                      "show 101 thread at 7,8", "hide 101", "hide 101",
                                      "destroy 101", "hide 100", "destroy 100"}));
}

TEST(Balloons, TheSameArgumentsOnlyShowAndMoveAgain) {
  JournalBalloons windows;
  Balloons balloons(windows);
  const BalloonRequest first{.text = u"hello", .x = 1, .y = 2, .direction = 1};
  balloons.Show(Balloons::kMainScript, first, kDefaultFont);
  balloons.Show(Balloons::kMainScript, first, kDefaultFont);
  EXPECT_EQ(windows.measured, 1);
  // A new text (or position, font, colour ...) shapes the balloon again.
  BalloonRequest wider = first;
  wider.text = u"hello, world";
  balloons.Show(Balloons::kMainScript, wider, kDefaultFont);
  EXPECT_EQ(windows.measured, 2);
  EXPECT_EQ(windows.looks[100].width, 12 * 7 + 2 * kBalloonMargin);
  // The run's default font (OPTION DEFAULTFONT) counts as an argument.
  balloons.Show(Balloons::kMainScript, wider, FontChoice{u"Arial", 20});
  EXPECT_EQ(windows.measured, 3);
  EXPECT_EQ(windows.looks[100].font, (FontChoice{u"Arial", 20}));
}

// A stop form that keeps its state like a window would.
class FakeStopForm final : public platform::StopFormWindow {
 public:
  bool Available() const override { return true; }
  void SetStopAction(std::function<void()> stop) override { stop_ = std::move(stop); }
  void Show(std::u16string_view text) override {
    visible = true;
    caption = text;
  }
  void Hide() override { visible = false; }
  bool IsVisible() override { return visible; }
  WindowBounds Bounds() override { return bounds; }
  void MoveTo(int left, int top) override {
    bounds.left = left;
    bounds.top = top;
  }
  WindowBounds WorkArea() override { return WindowBounds{0, 0, 1280, 1000}; }

  bool visible = false;
  std::u16string caption;
  WindowBounds bounds{0, 0, 130, 50};
  std::function<void()> stop_;
};

TEST(StopForm, ThePlayShowsItUnlessTheSettingHidesItAndPausingSaysSo) {
  FakeStopForm window;
  StopForm form(window, false);
  form.SetCaptionSource([] { return std::u16string(u"VESK - A.VSK"); });
  form.ShowStopForm(StopFormMode::kPlaying);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.caption, u"VESK - A.VSK");
  // Without a main window it goes to the desktop's top right corner.
  EXPECT_EQ(window.bounds.left, 1280 - 130);
  EXPECT_EQ(window.bounds.top, 0);
  form.ShowStopForm(StopFormMode::kPaused);
  EXPECT_EQ(window.caption, u"Pause...VESK - A.VSK");
  {
    const testing::ScopedLanguage japanese(Language::Japanese);
    form.ShowStopForm(StopFormMode::kPaused);
    EXPECT_EQ(window.caption, u"\u4E00\u6642\u505C\u6B62...VESK - A.VSK");
  }
  // A capture hides it for a moment; it comes back as it was.
  form.HideWhileCapturing(true);
  EXPECT_FALSE(window.visible);
  form.HideWhileCapturing(false);
  EXPECT_TRUE(window.visible);
  form.HideStopForm();
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(form.Mode(), StopFormMode::kHidden);
  form.HideWhileCapturing(true);
  form.HideWhileCapturing(false);
  EXPECT_FALSE(window.visible);
}

TEST(StopForm, HiddenBySettingItStillShowsForStopformTrueAndAtTheMainWindow) {
  FakeStopForm window;
  StopForm form(window, true);
  form.SetCaptionSource([] { return std::u16string(u"VESK - B.VSK"); });
  form.SetMainWindowLocator([] { return std::optional<WindowBounds>({300, 400, 200, 60}); });
  form.ShowStopForm(StopFormMode::kPlaying);
  EXPECT_FALSE(window.visible);
  form.ShowByScript(true);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.caption, u"VESK - B.VSK");
  EXPECT_EQ(window.bounds.left, 300);
  EXPECT_EQ(window.bounds.top, 400);
  form.ShowByScript(false);
  EXPECT_FALSE(window.visible);
}

TEST(StopForm, TheSettingHidesItWhenItsFirstTokenIsOne) {
  const std::pair<std::u16string_view, bool> cases[] = {
      {u"1", true},   {u"1;x", true}, {u"1 0", true},  {u"1/2", true}, {u"0", false},
      {u"10", false}, {u"", false},   {u"0;1", false}, {u"x", false},
  };
  for (const auto& [setting, hidden] : cases) {
    EXPECT_EQ(StopFormHiddenBySetting(setting), hidden) << testing::Utf8(setting);
  }
}

TEST(BalloonBuiltins, FukidasiGivesTheCallersBalloonItsArgumentsAndStopformShowsTheForm) {
  JournalBalloons windows;
  Balloons balloons(windows);
  FakeStopForm window;
  StopForm form(window, true);
  int caller = Balloons::kMainScript;
  const BalloonServices services{.balloons = balloons,
                                 .stopForm = form,
                                 .caller = [&] { return caller; },
                                 .fontOption =
                                     [] {
                                       return std::optional<FontChoice>(FontChoice{u"Arial", 0});
                                     }};
  testing::BuiltinHarness harness;
  RegisterBalloonBuiltins(harness.registry, services);
  harness.Run(u"FUKIDASI(\"hi\", 10, 20, 2, 0, \"\", 255, 0, 128)");
  caller = 5;
  harness.Run(u"FUKIDASI(\"there\", 30, 40)");
  EXPECT_EQ(windows.journal, (std::vector<std::string>{"create 100", "show 100 hi at 10,20",
                                                       "create 101", "show 101 there at 30,40"}));
  const BalloonLook& look = windows.looks[100];
  EXPECT_EQ(look.textColour, 255u);
  EXPECT_EQ(look.opacity, 127);
  EXPECT_EQ(look.height, 15 + 2 * kBalloonMargin + kBalloonTail);
  // OPTION DEFAULTFONT names the font; the size stays the default one.
  EXPECT_EQ(look.font, (FontChoice{u"Arial", 13}));
  harness.Run(u"STOPFORM(TRUE)");
  EXPECT_TRUE(window.visible);
  harness.Run(u"STOPFORM(FALSE)");
  EXPECT_FALSE(window.visible);
}

}  // namespace
}  // namespace vesk::ui
