// The script engine: owns the compiled script and the state of one play, runs the script and
// reports its errors.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/compiled_script.h"
#include "frontend/error_text.h"
#include "platform/host.h"
#include "ui/log.h"

namespace vesk {

class Engine {
public:
  Engine(platform::Host& host, ui::Log& log);

  // Clears the script tables and the run state, then compiles the assembled source.
  void Compile(const std::vector<std::u16string>& assembledSource);
  // Walks every function once and reports the first static error.
  void CheckScript();
  // Runs __MAIN__ with the script parameters.
  void RunScript(const std::vector<std::u16string>& parameters);
  // Clean-up after the last repetition of a play.
  void EndOfRun();

  // The one way script errors are reported. Without a frame the current line text stands in
  // for the source line.
  void ReportError(std::optional<FrameLines> frame, std::u16string_view message, bool catchable,
                   bool force = false);
  // An error found while compiling, outside any line: the statement text stands in.
  void ReportCompileError(std::u16string_view message, std::u16string_view currentLineText);

  const CompiledScript& Script() const { return script_; }
  bool AbortFlag() const { return abortFlag_; }
  bool StopRequested() const { return stopRequest_.load(); }
  // The stop hotkey and the stop form.
  void RequestStop() { stopRequest_.store(true); }
  bool EndedByExitExit() const { return endedByExitExit_; }
  // Lets the next repetition of a play run after an EXITEXIT.
  void ClearExitExitStop();
  int ExitCode() const { return exitCode_; }
  void SetEmbeddedScript(bool embedded) { embeddedScript_ = embedded; }

private:
  void RunBody(int headerLine);
  bool RunStatement(const std::u16string& line, FrameLines where);

  platform::Host& host_;
  ui::Log& log_;
  CompiledScript script_;
  std::atomic<bool> stopRequest_{false};
  bool abortFlag_ = false;
  bool endedByExitExit_ = false;
  bool embeddedScript_ = false;
  int exitCode_ = 0;
  std::u16string currentLineText_;
};

}  // namespace vesk
