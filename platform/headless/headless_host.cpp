// The native host: clock, message pump, log window, dialogs and system without a window system.
#include "platform/headless/headless_host.h"

#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/headless/headless_file_system.h"
#include "platform/headless/iconv_ansi_codec.h"
#include "platform/posted_messages.h"
#include "values/unicode.h"

extern char** environ;

namespace vesk::platform {
namespace {

class RealClock : public Clock {
 public:
  LocalTime Now() override {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,           parts.tm_hour,
                     parts.tm_min,         parts.tm_sec,     static_cast<int>(millis)};
  }
  // A coarse tick, as the Windows program's tick count is: it is read after every built-in
  // call, and the coarse clock costs a fraction of the precise one.
  std::uint64_t TickMilliseconds() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000U +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
  }
  void SleepMilliseconds(int ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

// Without a window system the only messages are the program's own.
class IdlePump : public MessagePump {
 public:
  void ProcessPending() override { posted_.Dispatch(); }
  void Settle(Clock&) override { posted_.Dispatch(); }
  void PostEngineMessage(EngineMessage message, std::intptr_t parameter) override {
    posted_.Post(message, parameter);
  }
  void SetEngineMessageHandler(std::function<void(EngineMessage, std::intptr_t)> handler) override {
    posted_.SetHandler(std::move(handler));
  }

 private:
  PostedMessages posted_;
};

// Nobody looks at a headless log window; the lines reach standard output through the log.
// Its place and caption are kept, so that a restart carries them over as on Windows.
class InvisibleLogWindow : public LogWindow {
 public:
  void AppendLine(std::u16string_view) override {}
  void ReplaceLines(const std::u16string*, std::size_t) override {}
  void Clear() override {}
  void SetVisible(bool visible) override { visible_ = visible; }
  bool IsVisible() override { return visible_; }
  WindowBounds Bounds() override { return bounds_; }
  void SetBounds(const WindowBounds& bounds) override { bounds_ = bounds; }
  std::u16string Caption() override { return caption_; }
  void SetCaption(std::u16string_view caption) override { caption_ = caption; }

 private:
  bool visible_ = false;
  WindowBounds bounds_{0, 0, 215, 86};
  std::u16string caption_ = u"VScript";
};

class StderrDialogs : public Dialogs {
 public:
  void ShowMessage(std::u16string_view text, std::u16string_view) override {
    std::string line = values::Utf16ToUtf8(text);
    for (char& c : line) {
      if (c == '\r') {
        c = '\n';
      }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  void Beep() override {}
};

class PosixSystem : public System {
 public:
  int SystemDefaultLanguageId() override { return LanguageIdFromEnvironment(); }
  std::u16string ExecutablePath() override {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? values::Utf8ToUtf16(std::string_view(buffer.data(), length)) : u"vesk";
  }
  std::u16string AppDataFolder() override {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
      return values::Utf8ToUtf16(config);
    }
    const char* home = std::getenv("HOME");
    return values::Utf8ToUtf16(std::string(home ? home : "/tmp") + "/.config");
  }
  bool WriteStdout(std::string_view utf8) override { return Write(stdout, utf8); }
  bool WriteStderr(std::string_view utf8) override { return Write(stderr, utf8); }
  // The new process shares the standard handles; nobody waits for it.
  bool StartOwnExecutable(const std::vector<std::u16string>& arguments) override {
    const std::string program = "/proc/self/exe";
    std::vector<std::string> words{values::Utf16ToUtf8(ExecutablePath())};
    for (const std::u16string& argument : arguments) {
      words.push_back(values::Utf16ToUtf8(argument));
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    return ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
  }

 private:
  static bool Write(std::FILE* stream, std::string_view utf8) {
    bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && written;
  }
};

}  // namespace

int LanguageIdFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return std::string_view(value).starts_with("ja") ? 0x0411 : 0x0409;
    }
  }
  return 0x0409;
}

struct HeadlessPlatform::Parts {
  PosixSystem system;
  PosixFileSystem files;
  IconvAnsiCodec ansi{LanguageIdFromEnvironment() == 0x0411 ? 932 : 1252};
  RealClock clock;
  IdlePump pump;
  StderrDialogs dialogs;
  InvisibleLogWindow logWindow;
};

HeadlessPlatform::HeadlessPlatform() : parts_(std::make_unique<Parts>()) {}
HeadlessPlatform::~HeadlessPlatform() = default;

Host HeadlessPlatform::host() {
  return Host{parts_->system, parts_->files,   parts_->ansi,     parts_->clock,
              parts_->pump,   parts_->dialogs, parts_->logWindow};
}

}  // namespace vesk::platform
