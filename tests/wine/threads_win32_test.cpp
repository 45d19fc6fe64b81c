// Script threads in the Windows program: what a thread prints reaches the log window, and
// only ever through the main thread, while the main script waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_host.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"
#include "shell/run_program.h"

namespace vesk {
namespace {

// The program's log window, noting which threads append to it.
class WatchedLogWindow final : public platform::LogWindow {
 public:
  explicit WatchedLogWindow(platform::LogWindow& window) : window_(window) {}
  void AppendLine(std::u16string_view text) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      appendingThreads_.push_back(std::this_thread::get_id());
    }
    window_.AppendLine(text);
  }
  void ReplaceLines(const std::u16string* lines, std::size_t count) override {
    window_.ReplaceLines(lines, count);
  }
  void Clear() override { window_.Clear(); }
  void SetVisible(bool visible) override { window_.SetVisible(visible); }
  bool IsVisible() override { return window_.IsVisible(); }
  platform::WindowBounds Bounds() override { return window_.Bounds(); }
  void SetBounds(const platform::WindowBounds& bounds) override { window_.SetBounds(bounds); }
  std::u16string Caption() override { return window_.Caption(); }
  void SetCaption(std::u16string_view caption) override { window_.SetCaption(caption); }

  std::vector<std::thread::id> AppendingThreads() {
    std::lock_guard<std::mutex> guard(mutex_);
    return appendingThreads_;
  }

 private:
  platform::LogWindow& window_;
  std::mutex mutex_;
  std::vector<std::thread::id> appendingThreads_;
};

std::u16string EditText(HWND edit) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return platform::win32::FromWide(text);
}

TEST(ScriptThreadsOnWindows, ThreadPrintReachesTheLogWindowThroughTheMainThread) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "vesk_threads_win32_test";
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = folder / "talk.vsk";
  std::ofstream(script) << "PUBLIC printed = 0\n"
                           "PRINT \"main sleeps\"\n"
                           "THREAD talker()\n"
                           "WHILE printed < 2\n"
                           "  SLEEP(0.1)\n"
                           "WEND\n"
                           "PRINT \"main wakes\"\n"
                           "PROCEDURE talker()\n"
                           "  FOR i = 1 TO 2\n"
                           "    PRINT \"from the thread \" + i\n"
                           "    printed = printed + 1\n"
                           "  NEXT\n"
                           "FEND\n";

  platform::Win32Platform platform(true);
  WatchedLogWindow watched(platform.logWindow);
  platform::Host host{platform.system, platform.files,   platform.ansi, platform.clock,
                      platform.pump,   platform.dialogs, watched};
  const int exitCode = shell::RunProgram(host, {platform::win32::FromWide(script.wstring())},
                                         shell::ProgramOptions{.console = true});

  EXPECT_EQ(exitCode, 0);
  const std::u16string text = EditText(platform.logWindow.Edit());
  for (const std::u16string_view line :
       {u"main sleeps", u"from the thread 1", u"from the thread 2", u"main wakes"}) {
    EXPECT_NE(text.find(line), std::u16string::npos) << "missing from the log window";
  }
  EXPECT_LT(text.find(u"main sleeps"), text.find(u"from the thread 1"));
  EXPECT_LT(text.find(u"from the thread 2"), text.find(u"main wakes"));
  const std::vector<std::thread::id> threads = watched.AppendingThreads();
  ASSERT_FALSE(threads.empty());
  for (const std::thread::id id : threads) {
    EXPECT_EQ(id, std::this_thread::get_id());
  }
  // The play made the script's folder the current one.
  std::filesystem::current_path(folder.parent_path());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vesk
