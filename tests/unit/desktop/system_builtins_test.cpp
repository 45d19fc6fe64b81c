// KINDOFOS, CPUUSERATE, MUSCUR, GETKEYSTATE, DROPFILE, SOUND and CHKSND against a system of
// set numbers, key states and sound files that are only time stamps.
#include <gtest/gtest.h>

#include "desktop/sound_checks.h"
#include "tests/unit/desktop/process_harness.h"

namespace vesk::desktop {
namespace {

using testing::FakeWindow;

class SystemTest : public ::testing::Test {
 protected:
  testing::ProcessHarness process;
  testing::FakeSystemInfo& system = process.system;
};

TEST_F(SystemTest, KindOfOsGivesTheVersionNumbersOrTheSystemCode) {
  struct Case {
    platform::OsVersion version;
    int code;
  };
  const Case cases[] = {
      {{4, 0, 950, 1}, 1},   {{4, 10, 1998, 1}, 2},   {{4, 90, 3000, 1}, 3},
      {{3, 0, 0, 1}, 0},     {{4, 0, 1381, 2}, 11},   {{5, 0, 2195, 2}, 12},
      {{5, 1, 2600, 2}, 13}, {{5, 2, 3790, 2}, 14},   {{6, 0, 6002, 2}, 20},
      {{6, 1, 7601, 2}, 21}, {{10, 0, 19045, 2}, 60}, {{6, 1, 0, 0}, 0},  // not Windows
  };
  for (const Case& c : cases) {
    system.version = c.version;
    EXPECT_EQ(process.Described(u"KINDOFOS()"), "3:" + std::to_string(c.code))
        << c.version.major << "." << c.version.minor;
  }
  system.version = {6, 1, 7601, 2};
  EXPECT_EQ(process.Described(u"KINDOFOS(1)"), "3:6");
  EXPECT_EQ(process.Described(u"KINDOFOS(2)"), "3:1");
  EXPECT_EQ(process.Described(u"KINDOFOS(3)"), "3:7601");
  EXPECT_EQ(process.Described(u"KINDOFOS(4)"), "3:2");
}

TEST_F(SystemTest, CpuUseRateMeasuresBetweenReadingsAndKeepsItsValueForTheInterval) {
  // Idle 30 of 100, then 90 of 100 units.
  system.cpu = {{0, 0}, {30, 100}, {120, 200}};
  EXPECT_EQ(process.Described(u"CPUUSERATE()"), "3:70");
  EXPECT_EQ(process.Described(u"CPUUSERATE(500)"), "3:70");  // younger than the interval
  process.harness.context.clock.SleepMilliseconds(600);
  EXPECT_EQ(process.Described(u"CPUUSERATE(500)"), "3:10");
  // Readings that never move give -1 after 21 tries, 100 ms apart.
  process.harness.context.clock.SleepMilliseconds(2000);
  const std::uint64_t before = process.Ticks();
  EXPECT_EQ(process.Described(u"CPUUSERATE()"), "3:-1");
  EXPECT_EQ(process.Ticks() - before, 2000U);
  system.cpu.clear();
  process.harness.context.clock.SleepMilliseconds(2000);
  EXPECT_EQ(process.Described(u"CPUUSERATE()"), "3:-1");
}

TEST_F(SystemTest, MouseCursorNamesTheSystemCursorsAndNegatesOthers) {
  EXPECT_EQ(process.Described(u"MUSCUR()"), "5:0");
  system.cursor = 0x10002;  // the second standard cursor, the arrow
  EXPECT_EQ(process.Described(u"MUSCUR()"), "5:2");
  system.cursor = 0x4242;
  EXPECT_EQ(process.Described(u"MUSCUR()"), "5:-16962");
  system.cursors = false;
  process.Run(u"MUSCUR()");
  EXPECT_EQ(process.harness.context.errors,
            std::vector<std::u16string>{u"MUSCUR: not available on this platform"});
}

TEST_F(SystemTest, GetKeyStateReadsKeysButtonsAndLocks) {
  testing::FakeDesktop& screen = process.screen;
  screen.keysToggled[0x14] = true;  // Caps Lock on, not held
  system.async[0x41] = {true, false};
  system.async[0x0D] = {false, true};  // Enter pressed since the last look
  system.async[0x02] = {true, false};  // the right button
  system.inputMethod = true;
  EXPECT_EQ(process.Described(u"GETKEYSTATE(TGL_CAPSLOCK)"), "2:1");
  EXPECT_EQ(process.Described(u"GETKEYSTATE(TGL_NUMLOCK)"), "2:0");
  EXPECT_EQ(process.Described(u"GETKEYSTATE(TGL_IME)"), "2:1");
  EXPECT_EQ(process.Described(u"GETKEYSTATE(20)"), "2:0");  // Caps Lock as a key: not held
  EXPECT_EQ(process.Described(u"GETKEYSTATE(65)"), "2:1");
  EXPECT_EQ(process.Described(u"GETKEYSTATE(901)"), "2:1");
  EXPECT_EQ(process.Described(u"GETKEYSTATE(901)"), "2:0");  // the note was read
  EXPECT_EQ(process.Described(u"GETKEYSTATE(1)"), "2:0");
  screen.swapped = true;
  EXPECT_EQ(process.Described(u"GETKEYSTATE(1)"), "2:1");
  EXPECT_EQ(process.Described(u"GETKEYSTATE(-5)"), "2:0");
  EXPECT_EQ(process.Described(u"GETKEYSTATE(99999)"), "2:0");
  // Keys the thread's own state missed are cleared there; buttons are left alone.
  EXPECT_EQ(system.cleared, (std::vector<int>{0x41, 0x0D}));
}

TEST_F(SystemTest, DropFileDropsInsideTheClientAreaOfALiveWindow) {
  testing::FakeDesktop& screen = process.screen;
  const platform::WindowHandle target =
      screen.Add(FakeWindow(u"Target", u"T", {100, 50, 400, 300}));
  const int id = process.desktopServices.Ids().IdOfWindow(target);
  process.harness.context.variables[u"NAMES"] = [] {
    values::ScriptArray array({values::ArrayBounds{0, 1}});
    array.Elements() = {values::ScriptValue::String(u"b.txt"),
                        values::ScriptValue::String(u"c.txt")};
    return values::ScriptValue::Array(std::move(array));
  }();
  process.Run(u"DROPFILE(" + values::Utf8ToUtf16(std::to_string(id)) +
              u", \"C:\\Data\", \"a.txt\", NAMES)");
  EXPECT_EQ(process.drop.journal,
            std::vector<std::string>{"drop C:\\Data a.txt b.txt c.txt at 106,76"});
  EXPECT_EQ(screen.foreground, target);
  screen.Close(target);
  process.Run(u"DROPFILE(" + values::Utf8ToUtf16(std::to_string(id)) +
              u", \"C:\\Data\", \"a.txt\")");
  EXPECT_EQ(process.drop.journal.size(), 1U);
  EXPECT_TRUE(process.harness.context.errors.empty());
}

class SoundTest : public SystemTest {
 protected:
  static constexpr std::int64_t kDay = kFileTimeDay;
  SoundTest() {
    process.files.AddFile(u"C:\\WINDOWS\\MEDIA\\chimes.wav", "RIFF");
    process.files.AddFile(u"C:\\snd\\ding.wav", "RIFF");
    process.sound.scheme = {{u".Default", u"SystemAsterisk", u"C:\\snd\\ding.wav"},
                            {u"Explorer", u"Navigating", u""}};
  }
};

TEST_F(SoundTest, SoundPlaysFilesAndEventsAndBeepsForWhatItCannotPlay) {
  testing::FakeSound& sound = process.sound;
  process.Run(u"SOUND(\"chimes.wav\")");
  process.Run(u"SOUND(\"%SystemRoot%\\media\\chimes.wav\")");
  process.Run(u"SOUND(\"systemasterisk\")");
  process.Run(u"SOUND(\"Explorer\\Navigating\")");  // an event without a file
  process.Run(u"SOUND(\"no such sound\")");
  sound.playable = false;
  process.Run(u"SOUND(\"C:\\snd\\ding.wav\")");
  process.Run(u"SOUND(\"\")");
  EXPECT_EQ(sound.journal, (std::vector<std::string>{"play C:\\WINDOWS\\MEDIA\\chimes.wav",
                                                     "play C:\\WINDOWS\\MEDIA\\CHIMES.WAV",
                                                     "play C:\\snd\\ding.wav", "beep", "beep",
                                                     "play C:\\snd\\ding.wav", "beep", "stop"}));
  EXPECT_TRUE(process.harness.context.errors.empty());
}

TEST_F(SoundTest, TheWaitFlagWaitsWhileTheSoundPlays) {
  process.sound.playFor = 5;
  process.Run(u"SOUND(\"chimes.wav\", TRUE)");
  EXPECT_EQ(process.Ticks(), 5U * 40U);
}

TEST_F(SoundTest, BeepRingsThroughAHiddenCommandUnlessTheSettingAsksForThePlainBeep) {
  process.Run(u"SOUND(\"beep\")");
  ASSERT_EQ(process.processes.started.size(), 2U);
  EXPECT_TRUE(process.processes.started[0].hidden);
  process.settings[u"SET.Beep"] = u"1";
  process.Run(u"SOUND(\"BEEP\")");
  EXPECT_EQ(process.sound.journal, std::vector<std::string>{"beep"});
}

TEST_F(SoundTest, SoundWithoutAPlayerIsAScriptError) {
  process.sound.available = false;
  process.Run(u"SOUND(\"chimes.wav\")");
  EXPECT_EQ(process.harness.context.errors,
            std::vector<std::u16string>{u"SOUND: not available on this platform"});
}

TEST_F(SoundTest, CheckSoundSeesAReadOfTheFileSinceTheLastCheck) {
  testing::FakeSound& sound = process.sound;
  const std::u16string file = u"C:\\snd\\ding.wav";
  const std::int64_t now = sound.now;
  sound.times[file] = {now - 100 * kDay, now - 100 * kDay};
  NoteScriptCompiled(process.services);
  // Not read since the script was compiled.
  EXPECT_EQ(process.Described(u"CHKSND(\"C:\\snd\\ding.wav\")"), "3:0");
  EXPECT_EQ(sound.times[file].access, now - 100 * kDay + 1);
  // Read (played) now: true once, and its times go back 20 days.
  sound.times[file].access = now;
  EXPECT_EQ(process.Described(u"CHKSND(\"C:\\snd\\ding.wav\")"), "3:1");
  EXPECT_EQ(process.Described(u"CHKSND(\"C:\\snd\\ding.wav\")"), "3:0");
  // The event of that file (checked for the first time: against the compile time) reports
  // a read too; without a name its name comes back.
  sound.times[file].access = now + 1;
  EXPECT_EQ(process.Described(u"CHKSND()"), "8:SYSTEMASTERISK");
  EXPECT_EQ(process.Described(u"CHKSND()"), "8:");
  sound.times[file].access = now;
  EXPECT_EQ(process.Described(u"CHKSND(\"SystemAsterisk\")"), "3:1");
  // A file that cannot be opened is in use: true, and it is tried again later.
  sound.locked.insert(file);
  EXPECT_EQ(process.Described(u"CHKSND(\"C:\\snd\\ding.wav\")"), "3:1");
  sound.locked.clear();
  EXPECT_EQ(process.Described(u"CHKSND(\"C:\\snd\\ding.wav\")"), "3:0");
  // Names that are neither files nor events are never played.
  EXPECT_EQ(process.Described(u"CHKSND(\"nothing\")"), "3:0");
  EXPECT_TRUE(process.harness.context.errors.empty());
}

TEST_F(SoundTest, AFileReadAfterTheCompileIsPlayedAtItsFirstCheck) {
  testing::FakeSound& sound = process.sound;
  const std::u16string file = u"C:\\snd\\ding.wav";
  NoteScriptCompiled(process.services);
  sound.times[file] = {sound.now + 5, sound.now - 30 * kDay};
  EXPECT_EQ(process.Described(u"CHKSND(\"C:\\snd\\ding.wav\")"), "3:1");
  EXPECT_EQ(sound.times[file].access, sound.now - 30 * kDay + 1);
  EXPECT_EQ(sound.times[file].write, sound.now - 30 * kDay + 1);
}

}  // namespace
}  // namespace vesk::desktop
