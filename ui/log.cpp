#include "ui/log.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/file_system.h"
#include "ui/log_window_place.h"
#include "ui/window_fonts.h"
#include "values/text_file.h"
#include "values/unicode.h"

namespace vesk::ui {
namespace {

std::u16string TwoDigits(int number) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", number % 100);
  return std::u16string(buffer, buffer + 2);
}

}  // namespace

int LogLinesFromSetting(std::u16string_view setting) {
  std::u16string_view head = setting.substr(0, setting.find(u", "));
  while (!head.empty() && head.front() == u' ') {
    head.remove_prefix(1);
  }
  while (!head.empty() && head.back() == u' ') {
    head.remove_suffix(1);
  }
  if (head.empty()) {
    return kDefaultLogLines;
  }
  int value = 0;
  for (char16_t c : head) {
    if (c < u'0' || c > u'9') {
      return kDefaultLogLines;
    }
    value = std::min(value * 10 + (c - u'0'), kMaxLogLines + 1);
  }
  return ClampLogLines(value);
}

int ClampLogLines(int lines) {
  if (lines <= 0) {
    return kDefaultLogLines;
  }
  return lines > kMaxLogLines ? kMaxLogLines : lines;
}

Log::Log(platform::Host& host, Config config)
    : host_(host), config_(std::move(config)), lineLimit_(config_.lineLimit) {
  host_.logWindow.Create();
  host_.logWindow.SetFont(LogWindowFont(std::nullopt));
}

void Log::AddLogLine(std::u16string_view text) {
  host_.logWindow.AppendLine(text);
  ++windowLineCount_;
  mirror_.emplace_back(text);
  if (config_.echoToStdout) {
    host_.system.WriteStdout(values::Utf16ToUtf8(text) + "\n");
  }
  AppendLogFile(text);
  if (mirror_.size() > static_cast<std::size_t>(lineLimit_)) {
    mirror_.pop_front();
  }
  if (windowLineCount_ > static_cast<std::size_t>(lineLimit_ + lineLimit_ / 10)) {
    std::vector<std::u16string> lines(mirror_.begin(), mirror_.end());
    host_.logWindow.ReplaceLines(lines.data(), lines.size());
    windowLineCount_ = lines.size();
  }
  if (showFlag_ && !host_.logWindow.IsVisible()) {
    ShowWindow();
  }
}

void Log::ShowWindow() {
  if (!shownOnce_) {
    shownOnce_ = true;
    host_.logWindow.SetCaption(applicationTitle_);
    std::optional<platform::WindowBounds> mainWindow;
    if (mainWindowLocator_) {
      mainWindow = mainWindowLocator_();
    }
    host_.logWindow.SetBounds(
        FirstShowPlace(host_.logWindow.Bounds(), mainWindow, host_.logWindow.WorkArea()));
  }
  host_.logWindow.SetVisible(true);
}

void Log::AppendLogFile(std::u16string_view text) {
  LoadFileBufferOnce();
  std::u16string line(text.substr(0, kMaxLogFileLineLength));
  if (text.size() > kMaxLogFileLineLength) {
    line += u"...";
  }
  if (mode_ == LogFileMode::Off) {
    return;
  }
  while (fileBuffer_.size() >= static_cast<std::size_t>(lineLimit_) && !fileBuffer_.empty()) {
    fileBuffer_.pop_front();
  }
  fileBuffer_.push_back(StampedLine(line));
  dirty_ = true;
}

void Log::FlushLogFile() {
  if (!dirty_ || config_.fileWritingDisabled || config_.filePath.empty()) {
    dirty_ = false;
    return;
  }
  std::vector<std::u16string> lines(fileBuffer_.begin(), fileBuffer_.end());
  std::string bytes = EncodeTextFile(lines, TextEncoding::Utf16Le, false, host_.ansi, false);
  if (host_.files.WriteAll(config_.filePath, bytes)) {
    dirty_ = false;
  }
}

void Log::StartRun(std::optional<int> modeOption, std::optional<std::u16string> pathOption,
                   std::optional<int> linesOption, bool keepWindowText,
                   std::optional<platform::FontChoice> fontOption) {
  host_.logWindow.SetVisible(false);
  fontOption_ = std::move(fontOption);
  host_.logWindow.SetFont(LogWindowFont(fontOption_));
  showFlag_ = true;
  if (keepWindowAtNextRun_) {
    keepWindowText = true;
    keepWindowAtNextRun_ = false;
  }
  if (!keepWindowText) {
    host_.logWindow.Clear();
    mirror_.clear();
    windowLineCount_ = 0;
  }
  int mode = modeOption.value_or(0);
  mode_ = (mode >= 0 && mode <= 3) ? static_cast<LogFileMode>(mode) : LogFileMode::Minutes;
  if (linesOption) {
    lineLimit_ = ClampLogLines(*linesOption);
  }
  if (pathOption && !pathOption->empty()) {
    FlushLogFile();
    config_.filePath = *pathOption;
    fileBuffer_.clear();
    fileBufferLoaded_ = false;
  }
}

void Log::SetShowFlag(bool show) {
  showFlag_ = show;
  if (show) {
    ShowWindow();
  } else {
    host_.logWindow.SetVisible(false);
  }
}

void Log::RestoreWindow(std::vector<std::u16string> lines, std::u16string_view caption) {
  const auto limit = static_cast<std::size_t>(lineLimit_);
  if (lines.size() > limit) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(limit));
  }
  host_.logWindow.ReplaceLines(lines.data(), lines.size());
  windowLineCount_ = lines.size();
  mirror_.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  keepWindowAtNextRun_ = true;
  // The window comes back as it was: its place and caption are the previous instance's.
  shownOnce_ = true;
  host_.logWindow.SetCaption(caption);
  host_.logWindow.SetVisible(true);
}

void Log::LoadFileBufferOnce() {
  if (fileBufferLoaded_) {
    return;
  }
  fileBufferLoaded_ = true;
  if (config_.filePath.empty()) {
    return;
  }
  std::optional<std::string> bytes = host_.files.ReadAll(config_.filePath);
  if (!bytes) {
    return;
  }
  for (std::u16string& line : DecodeTextFile(*bytes, host_.ansi).lines) {
    fileBuffer_.push_back(std::move(line));
  }
  while (fileBuffer_.size() > static_cast<std::size_t>(lineLimit_)) {
    fileBuffer_.pop_front();
  }
}

std::u16string Log::StampedLine(std::u16string_view text) const {
  if (mode_ == LogFileMode::Plain) {
    return std::u16string(text);
  }
  platform::LocalTime now = host_.clock.Now();
  std::u16string stamp = TwoDigits(now.year) + u"/" + TwoDigits(now.month) + u"/" +
                         TwoDigits(now.day) + u" " + TwoDigits(now.hour) + u":" +
                         TwoDigits(now.minute);
  if (mode_ == LogFileMode::Seconds) {
    stamp += u":" + TwoDigits(now.second);
  }
  return stamp + u"  " + std::u16string(text);
}

}  // namespace vesk::ui
