// The log: the log window a person watches and the log file that keeps the last lines with
// time stamps. Every PRINT of a script and every script error ends up here.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace vesk::ui {

enum class LogFileMode { Minutes = 0, Off = 1, Plain = 2, Seconds = 3 };

inline constexpr int kDefaultLogLines = 200;
inline constexpr int kMaxLogLines = 32000;
inline constexpr std::size_t kMaxLogFileLineLength = 64000;

// The line limit from a "LogLines" setting: the text before the first ", "; not a positive
// number gives 200, more than 32000 gives 32000.
int LogLinesFromSetting(std::u16string_view setting);
int ClampLogLines(int lines);

class Log {
 public:
  struct Config {
    std::u16string filePath;  // where the log file lives
    int lineLimit = kDefaultLogLines;
    bool fileWritingDisabled = false;  // built executables may switch the log file off
    bool echoToStdout = false;         // unattended runs: every line also to standard output
  };

  // The log window is made at once (hidden): it exists for the whole life of the program.
  Log(platform::Host& host, Config config);

  // The application title ("VESK - " and the script's name), which the window takes as its
  // caption when it is shown for the first time.
  void SetApplicationTitle(std::u16string title) { applicationTitle_ = std::move(title); }
  // Where the main window is, for the first show; none while it is not on the desktop.
  void SetMainWindowLocator(std::function<std::optional<platform::WindowBounds>()> locator) {
    mainWindowLocator_ = std::move(locator);
  }

  // One PRINT line: window, log file buffer, and standard output when asked.
  void AddLogLine(std::u16string_view text);
  // One line for the log file only (script errors).
  void AppendLogFile(std::u16string_view text);
  // Writes the buffer when it changed; a failed write keeps it for the next flush.
  void FlushLogFile();

  // Start of a run: hidden window, show flag on, cleared lines, options of the script.
  // fontOption: OPTION DEFAULTFONT (its size 0 or less when not given), for the log window
  // and the program's dialogs of the run.
  void StartRun(std::optional<int> modeOption, std::optional<std::u16string> pathOption,
                std::optional<int> linesOption, bool keepWindowText,
                std::optional<platform::FontChoice> fontOption = std::nullopt);
  // LOGPRINT: shows or hides the window and remembers the choice for the rest of the run.
  void SetShowFlag(bool show);
  // After a restart of the program: the window shows the lines the previous instance showed
  // (the last line limit of them), and the next run keeps them. The log file is not touched:
  // it holds those lines already.
  // The window is shown with the caption it had.
  void RestoreWindow(std::vector<std::u16string> lines, std::u16string_view caption);

  // OPTION DEFAULTFONT of the running script, none without it.
  const std::optional<platform::FontChoice>& RunFontOption() const { return fontOption_; }

  const std::u16string& FilePath() const { return config_.filePath; }
  int LineLimit() const { return lineLimit_; }
  const std::deque<std::u16string>& WindowLines() const { return mirror_; }

 private:
  // Shows the window without activating it; the first show of the program's life gives it
  // the application title and its place.
  void ShowWindow();
  void LoadFileBufferOnce();
  std::u16string StampedLine(std::u16string_view text) const;

  platform::Host& host_;
  Config config_;
  int lineLimit_;
  LogFileMode mode_ = LogFileMode::Minutes;
  bool showFlag_ = true;
  bool shownOnce_ = false;
  std::u16string applicationTitle_ = u"VESK";
  std::function<std::optional<platform::WindowBounds>()> mainWindowLocator_;
  std::optional<platform::FontChoice> fontOption_;
  bool keepWindowAtNextRun_ = false;
  std::size_t windowLineCount_ = 0;
  std::deque<std::u16string> mirror_;
  std::deque<std::u16string> fileBuffer_;
  bool fileBufferLoaded_ = false;
  bool dirty_ = false;
};

}  // namespace vesk::ui
