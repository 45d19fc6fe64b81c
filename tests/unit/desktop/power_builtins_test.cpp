// POFF through the dispatcher against a system that only notes what it is asked; nothing
// here can reach the machine's power.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/constants.h"
#include "tests/unit/desktop/process_harness.h"

namespace vesk::desktop {
namespace {

using testing::Utf8;

class PowerOffTest : public ::testing::Test {
 protected:
  // POFF with the sum of the named constants ("P_REBOOT+P_FORCE", or "0") and the flag.
  std::vector<std::string> Run(std::u16string_view modeNames, int flag) {
    double mode = 0;
    for (std::size_t start = 0; start <= modeNames.size();) {
      std::size_t plus = modeNames.find(u'+', start);
      if (plus == std::u16string_view::npos)
        plus = modeNames.size();
      const std::u16string_view name = modeNames.substr(start, plus - start);
      if (name != u"0") {
        const double value = values::NumericConstant(name);
        EXPECT_NE(value, values::kNoConstant) << Utf8(name);
        mode += value;
      }
      start = plus + 1;
    }
    power.journal.clear();
    const std::string call =
        "POFF(" + std::to_string(static_cast<long long>(mode)) + ", " + std::to_string(flag) + ")";
    process.Run(values::Utf8ToUtf16(call));
    return power.journal;
  }

  testing::ProcessHarness process;
  testing::NotingSystemPower& power = process.power;
  testing::BuiltinHarness& harness = process.harness;
};

TEST_F(PowerOffTest, TheModeChoosesOneActionOrTheRestartAndTheExitFlags) {
  struct Case {
    std::u16string_view mode;
    int flag;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // ExitWindowsEx flags: shutdown 1, reboot 2, force 4, power-off 8; log-off is 0.
      {u"0", 0, {"exit windows 9"}},
      {u"P_POWEROFF", 0, {"exit windows 9"}},
      {u"P_POWEROFF+P_FORCE", 0, {"exit windows 13"}},
      {u"P_SHUTDOWN", 0, {"exit windows 1"}},
      {u"P_REBOOT+P_FORCE", 0, {"exit windows 6"}},
      {u"P_LOGOFF", 0, {"exit windows 0"}},
      {u"P_LOGOFF+P_FORCE", 0, {"exit windows 4"}},
      // The single actions, in their order of precedence, before any shutdown bit.
      {u"P_REBOOT", 0, {"exit windows 2"}},
      {u"P_SHUTDOWN+P_FORCE", 0, {"exit windows 5"}},
      {u"P_SUSPEND", 0, {"suspend hibernate"}},
      {u"P_SUSPEND+P_FORCE", 0, {"suspend hibernate forced"}},
      {u"P_SUSPEND+P_REBOOT", 0, {"suspend hibernate"}},
      {u"P_SUSPEND2+P_FORCE", 0, {"suspend stand-by forced"}},
      {u"P_SUSPEND2+P_MONIPOWER", 0, {"suspend stand-by"}},
      {u"P_MONIPOWER", 0, {"monitor 1"}},
      {u"P_MONIPOWER2+P_SCREENSAVE", 0, {"monitor 2"}},
      {u"P_MONIPOWER3", 0, {"monitor -1"}},
      {u"P_SCREENSAVE", 0, {"screen saver"}},
      // The restart: its parameter from the flag; with a shutdown bit both happen.
      {u"P_VESK_REEXEC", 0, {"restart 0"}},
      {u"P_VESK_REEXEC", 1, {"restart 1"}},
      {u"P_VESK_REEXEC", 7, {"restart 1"}},
      {u"P_VESK_REEXEC+P_REBOOT", 1, {"restart 1", "exit windows 2"}},
      {u"P_VESK_REEXEC+P_SCREENSAVE", 1, {"screen saver"}},
      // Nothing that names a way out of Windows logs the user off.
      {u"P_VESK_REEXEC+P_FORCE", 0, {"restart 0"}},
      {u"P_FORCE", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.mode, c.flag), c.expected) << Utf8(c.mode) << " " << c.flag;
  }
  EXPECT_TRUE(harness.context.errors.empty());
}

TEST_F(PowerOffTest, WithoutASystemToActOnOnlyTheRestartWorks) {
  power.available = false;
  EXPECT_EQ(Run(u"P_VESK_REEXEC", 1), std::vector<std::string>{"restart 1"});
  EXPECT_TRUE(harness.context.errors.empty());
  for (const std::u16string_view mode : {u"P_REBOOT", u"P_VESK_REEXEC+P_LOGOFF", u"P_SUSPEND"}) {
    harness.context.errors.clear();
    EXPECT_TRUE(Run(mode, 1).empty()) << Utf8(mode);
    EXPECT_EQ(harness.context.errors,
              std::vector<std::u16string>{u"POFF: not available on this platform"});
  }
}

}  // namespace
}  // namespace vesk::desktop
