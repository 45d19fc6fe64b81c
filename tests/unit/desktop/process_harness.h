// The process and system built-ins against fakes: programs that run for a number of looks
// and then end, a system of set numbers, sound files as time stamps, a fake desktop, and a
// dispatcher with a fake context whose clock moves only when the built-ins wait.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/process_builtins.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/unit/desktop/fake_desktop.h"
#include "tests/unit/support/memory_file_system.h"

namespace vesk::testing {

// How a started program behaves; each look (WaitForExit) counts.
struct FakeProgram {
  int runsFor = 0;  // looks before it ends; -1 never
  std::int64_t exitCode = 0;
  int busyFor = 0;  // looks at its input-idle state before it waits for input
  // Written one piece per look while it runs.
  std::deque<std::string> output;
};

class FakeProcess final : public platform::Process {
 public:
  FakeProcess(FakeProgram program, std::uint32_t id) : program_(std::move(program)), id_(id) {}
  std::uint32_t Id() override { return id_; }
  bool WaitForExit(int) override {
    ++looks;
    if (!Ended() && !program_.output.empty()) {
      pipe_ += program_.output.front();
      program_.output.pop_front();
    }
    return Ended();
  }
  std::optional<std::int64_t> ExitCode() override {
    return Ended() ? std::optional(program_.exitCode) : std::nullopt;
  }
  platform::IdleState WaitForInputIdle(int) override {
    return idleLooks++ < program_.busyFor ? platform::IdleState::kBusy : platform::IdleState::kIdle;
  }
  std::string ReadOutput() override { return std::exchange(pipe_, {}); }

  int looks = 0;
  int idleLooks = 0;

 private:
  bool Ended() const { return program_.runsFor >= 0 && looks > program_.runsFor; }

  FakeProgram program_;
  std::uint32_t id_;
  std::string pipe_;
};

class FakeProcesses final : public platform::Processes {
 public:
  std::unique_ptr<platform::Process> DoStart(const platform::StartOptions& options) override {
    started.push_back(options);
    if (!program)
      return nullptr;
    const std::uint32_t id = 500 + static_cast<std::uint32_t>(started.size());
    if (onStart)
      onStart(id);
    return std::make_unique<FakeProcess>(*program, id);
  }
  bool WindowsInterpreter() override { return windows; }

  std::optional<FakeProgram> program = FakeProgram{};
  std::function<void(std::uint32_t)> onStart;
  bool windows = true;
  std::vector<platform::StartOptions> started;
};

class FakeSystemInfo final : public platform::SystemInfo {
 public:
  platform::OsVersion Version() override { return version; }
  std::optional<platform::CpuTimes> ReadCpuTimes() override {
    if (cpu.empty())
      return std::nullopt;
    const platform::CpuTimes times = cpu.front();
    if (cpu.size() > 1)
      cpu.pop_front();
    return times;
  }
  bool CursorsAvailable() override { return cursors; }
  std::uint64_t CurrentCursor() override { return cursor; }
  std::vector<std::uint64_t> StandardCursors() override {
    std::vector<std::uint64_t> standard;
    for (std::uint64_t i = 1; i <= 16; ++i)
      standard.push_back(0x10000 + i);
    return standard;
  }
  platform::AsyncKey ReadAsyncKey(int key) override {
    platform::AsyncKey state = async[key];
    async[key].pressedSinceLastRead = false;
    return state;
  }
  void ClearThreadKey(int key) override { cleared.push_back(key); }
  bool InputMethodOpen() override { return inputMethod; }

  platform::OsVersion version{6, 1, 7601, 2};
  std::deque<platform::CpuTimes> cpu;
  bool cursors = true;
  std::uint64_t cursor = 0;
  std::map<int, platform::AsyncKey> async;
  std::vector<int> cleared;
  bool inputMethod = false;
};

class FakeSound final : public platform::Sound {
 public:
  bool Available() override { return available; }
  std::vector<platform::SchemeSound> SchemeSounds() override { return scheme; }
  std::u16string WindowsFolder() override { return u"C:\\WINDOWS"; }
  bool Play(std::u16string_view file) override {
    journal.push_back("play " + Utf8(file));
    if (!playable)
      return false;
    playingLooks = playFor;
    return true;
  }
  bool Playing() override { return playingLooks-- > 0; }
  void Stop() override { journal.push_back("stop"); }
  void Beep() override { journal.push_back("beep"); }
  std::optional<platform::SoundFileTimes> ReadTimes(std::u16string_view file) override {
    const auto found = times.find(std::u16string(file));
    if (found == times.end() || locked.contains(std::u16string(file)))
      return std::nullopt;
    return found->second;
  }
  bool SetTimes(std::u16string_view file, std::optional<std::int64_t> access,
                std::optional<std::int64_t> write) override {
    platform::SoundFileTimes& entry = times[std::u16string(file)];
    if (access)
      entry.access = *access;
    if (write)
      entry.write = *write;
    return true;
  }
  std::int64_t Now() override { return now; }

  bool available = true;
  bool playable = true;
  int playFor = 0;
  int playingLooks = 0;
  std::vector<platform::SchemeSound> scheme;
  std::map<std::u16string, platform::SoundFileTimes> times;
  std::set<std::u16string> locked;
  std::int64_t now = 1000 * 864000000000LL;
  std::vector<std::string> journal;
};

class FakeFileDrop final : public platform::FileDrop {
 public:
  bool Available() override { return available; }
  bool Drop(std::u16string_view folder, const std::vector<std::u16string>& names,
            platform::ScreenPoint point) override {
    std::string line = "drop " + Utf8(folder);
    for (const std::u16string& name : names)
      line += " " + Utf8(name);
    line += " at " + std::to_string(point.x) + "," + std::to_string(point.y);
    journal.push_back(line);
    return true;
  }
  bool available = true;
  std::vector<std::string> journal;
};

class NotingSystemPower final : public platform::SystemPower {
 public:
  bool Available() override { return available; }
  bool Suspend(bool standBy, bool force) override {
    journal.push_back(std::string("suspend ") + (standBy ? "stand-by" : "hibernate") +
                      (force ? " forced" : ""));
    return true;
  }
  void SetMonitorPower(platform::MonitorPower state) override {
    journal.push_back("monitor " + std::to_string(static_cast<int>(state)));
  }
  void StartScreenSaver() override { journal.push_back("screen saver"); }
  bool EndSession(unsigned flags) override {
    journal.push_back("exit windows " + std::to_string(flags));
    return true;
  }

  bool available = true;
  std::vector<std::string> journal;
};

class ProcessHarness {
 public:
  ProcessHarness() { desktop::RegisterProcessBuiltins(harness.registry, services); }

  values::ScriptValue Run(std::u16string_view call) { return harness.Run(call); }
  std::string Described(std::u16string_view call) { return Describe(Run(call)); }
  std::uint64_t Ticks() { return harness.context.clock.TickMilliseconds(); }

  FakeDesktop screen;
  desktop::DesktopServices desktopServices{screen};
  MemoryFileSystem files;
  NotingSystemPower power;
  FakeProcesses processes;
  FakeSystemInfo system;
  FakeSound sound;
  FakeFileDrop drop;
  std::vector<std::string> events;
  std::map<std::u16string, std::u16string> settings;
  desktop::ProcessServices services{
      .desktop = desktopServices,
      .files = files,
      .power = power,
      .processes = processes,
      .system = system,
      .sound = sound,
      .drop = drop,
      .postRestart =
          [this](int parameter) {
            power.journal.push_back("restart " + std::to_string(parameter));
          },
      .allowKeepOnTop = [this](bool allow) { events.push_back(allow ? "on top" : "not on top"); },
      .readSetting =
          [this](std::u16string_view section, std::u16string_view key) {
            return settings[std::u16string(section) + u"." + std::u16string(key)];
          },
      .state = {}};
  BuiltinHarness harness;
};

}  // namespace vesk::testing
