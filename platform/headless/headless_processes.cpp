// Processes of the native build: programs are started with posix_spawn, their command line
// split as Windows splits it (blanks separate, double quotes group), so EXEC runs a program
// without any shell; commands of the interpreter run through "/bin/sh -c". Standard input is
// empty; output that is not captured is dropped. A process left running when its object
// goes is reaped later, so that it never stays behind as a zombie.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/processes.h"
#include "values/unicode.h"

extern char** environ;

namespace vesk::platform {
namespace {

// Processes whose objects are gone before they ended.
class Leftovers {
 public:
  void Add(pid_t pid) {
    const std::lock_guard lock(mutex_);
    pids_.push_back(pid);
  }
  // Reaps those that have ended, without waiting.
  void Reap() {
    const std::lock_guard lock(mutex_);
    std::erase_if(pids_, [](pid_t pid) {
      int status = 0;
      const pid_t done = waitpid(pid, &status, WNOHANG);
      return done == pid || (done < 0 && errno == ECHILD);
    });
  }

 private:
  std::mutex mutex_;
  std::vector<pid_t> pids_;
};

// The arguments of a Windows command line: blanks separate them, double quotes group blanks
// ("" inside quotes is one quote), a backslash escapes a quote.
std::vector<std::string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::string> arguments;
  std::u16string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'\\' && i + 1 < line.size() && line[i + 1] == u'"') {
      current.push_back(u'"');
      inArgument = true;
      ++i;
    } else if (c == u'"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
        current.push_back(u'"');
        ++i;
      } else {
        quoted = !quoted;
      }
      inArgument = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (inArgument)
        arguments.push_back(values::Utf16ToUtf8(current));
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
  }
  if (inArgument)
    arguments.push_back(values::Utf16ToUtf8(current));
  return arguments;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class PosixProcess final : public Process {
 public:
  PosixProcess(pid_t pid, int output, std::shared_ptr<Leftovers> leftovers)
      : pid_(pid), output_(output), leftovers_(std::move(leftovers)) {}
  ~PosixProcess() override {
    if (output_ >= 0)
      close(output_);
    if (!ended_)
      leftovers_->Add(pid_);
  }
  PosixProcess(const PosixProcess&) = delete;
  PosixProcess& operator=(const PosixProcess&) = delete;

  std::uint32_t Id() override { return static_cast<std::uint32_t>(pid_); }

  bool WaitForExit(int milliseconds) override {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
      if (Reaped())
        return true;
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::optional<std::int64_t> ExitCode() override {
    if (!Reaped())
      return std::nullopt;
    if (WIFEXITED(status_))
      return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_))
      return 128 + WTERMSIG(status_);
    return std::nullopt;
  }

  IdleState WaitForInputIdle(int) override { return IdleState::kUnknown; }

  std::string ReadOutput() override {
    std::string bytes;
    if (output_ < 0)
      return bytes;
    char buffer[16384];
    for (;;) {
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR)
        continue;
      break;  // nothing now (EAGAIN), or the end
    }
    return bytes;
  }

 private:
  bool Reaped() {
    if (ended_)
      return true;
    const pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD))
      ended_ = true;
    return ended_;
  }

  pid_t pid_;
  int output_;
  std::shared_ptr<Leftovers> leftovers_;
  int status_ = 0;
  bool ended_ = false;
};

class PosixProcesses final : public Processes {
 public:
  ~PosixProcesses() override { leftovers_->Reap(); }

  bool WindowsInterpreter() override { return false; }

  std::unique_ptr<Process> DoStart(const StartOptions& options) override {
    leftovers_->Reap();
    std::vector<std::string> arguments;
    if (options.throughInterpreter)
      arguments = {"/bin/sh", "-c", values::Utf16ToUtf8(options.commandLine)};
    else
      arguments = SplitCommandLine(options.commandLine);
    if (arguments.empty())
      return nullptr;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0)
      return nullptr;
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput) {
      posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], 1);
      posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], 2);
    } else {
      posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
    }
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    std::string folder;
    if (!options.workingDirectory.empty()) {
      folder = values::Utf16ToUtf8(options.workingDirectory);
      posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
    if (pipeEnds[1] >= 0)
      close(pipeEnds[1]);
    if (failed != 0) {
      if (pipeEnds[0] >= 0)
        close(pipeEnds[0]);
      return nullptr;
    }
    if (pipeEnds[0] >= 0)
      fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    return std::make_unique<PosixProcess>(pid, pipeEnds[0], leftovers_);
  }

 private:
  std::shared_ptr<Leftovers> leftovers_ = std::make_shared<Leftovers>();
};

}  // namespace

std::unique_ptr<Processes> CreatePlatformProcesses() {
  return std::make_unique<PosixProcesses>();
}

}  // namespace vesk::platform
