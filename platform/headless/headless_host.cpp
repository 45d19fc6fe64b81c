#include "platform/headless/headless_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/headless/iconv_ansi_codec.h"
#include "platform/posted_messages.h"
#include "values/unicode.h"

extern char** environ;

namespace vesk::platform {
namespace {

bool PathExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name without regard to ASCII letter case.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) {
    return name;
  }
  std::string found = name;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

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

std::string PosixFileSystem::ResolvePath(std::u16string_view path) {
  std::string text = values::Utf16ToUtf8(path);
  for (char& c : text) {
    if (c == '\\') {
      c = '/';
    }
  }
  if (text.empty() || PathExists(text)) {
    return text;
  }
  // Walk the names from the root (or the current folder) and fix their letter case.
  bool absolute = text.front() == '/';
  std::string walked = absolute ? "" : ".";
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string name = text.substr(start, end - start);
    start = end + 1;
    if (name.empty()) {
      continue;
    }
    if (name != "." && name != ".." && !PathExists(walked + "/" + name)) {
      name = FindEntryIgnoringCase(walked.empty() ? "/" : walked, name);
    }
    walked += "/" + name;
  }
  return absolute ? walked : walked.substr(walked.size() > 1 ? 2 : 0);
}

std::optional<std::string> PosixFileSystem::ReadAll(std::u16string_view path) {
  std::FILE* file = std::fopen(ResolvePath(path).c_str(), "rb");
  if (file == nullptr) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, count);
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    return std::nullopt;
  }
  return bytes;
}

bool PosixFileSystem::WriteAll(std::u16string_view path, std::string_view bytes) {
  std::string target = ResolvePath(path);
  // Unique per process and call: two programs may write the same file at the same time.
  static std::atomic<unsigned> counter{0};
  std::string temporary =
      target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) {
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool PosixFileSystem::FileExists(std::u16string_view path) {
  struct stat info;
  return ::stat(ResolvePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PosixFileSystem::DirectoryExists(std::u16string_view path) {
  struct stat info;
  return ::stat(ResolvePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::int64_t> PosixFileSystem::ModificationTime(std::u16string_view path) {
  struct stat info;
  if (::stat(ResolvePath(path).c_str(), &info) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 10'000'000 + info.st_mtim.tv_nsec / 100;
}

bool PosixFileSystem::RemoveFile(std::u16string_view path) {
  return ::unlink(ResolvePath(path).c_str()) == 0;
}

bool PosixFileSystem::CreateDirectory(std::u16string_view path) {
  return ::mkdir(ResolvePath(path).c_str(), 0755) == 0;
}

std::u16string PosixFileSystem::CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    return u".";
  }
  return values::Utf8ToUtf16(buffer.data());
}

bool PosixFileSystem::SetCurrentDirectory(std::u16string_view path) {
  return ::chdir(ResolvePath(path).c_str()) == 0;
}

std::u16string PosixFileSystem::FullPath(std::u16string_view path) {
  std::u16string text(path);
  for (char16_t& c : text) {
    if (c == u'\\') {
      c = u'/';
    }
  }
  if (text.empty() || text.front() != u'/') {
    text = CurrentDirectory() + u"/" + text;
  }
  // Fold "." and ".." names.
  std::vector<std::u16string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'/', start);
    if (end == std::u16string::npos) {
      end = text.size();
    }
    std::u16string name = text.substr(start, end - start);
    if (name == u"..") {
      if (!names.empty()) {
        names.pop_back();
      }
    } else if (!name.empty() && name != u".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::u16string full;
  for (const std::u16string& name : names) {
    full += u"/" + name;
  }
  return full.empty() ? u"/" : full;
}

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
