// The script engine: owns the compiled script and the state of one play, runs the script and
// reports its errors. The language runtime itself lives in engine/interpreter.h.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/dispatch.h"
#include "frontend/compiled_script.h"
#include "frontend/error_text.h"
#include "frontend/include_path_evaluator.h"
#include "frontend/shell_error_sink.h"
#include "platform/automation.h"
#include "platform/host.h"
#include "ui/log.h"

namespace vesk {

namespace builtins {
class FileTable;
}

namespace engine {
class Interpreter;
}
namespace com {
class ComSession;
}

namespace platform {
class DllLibraries;
}

class Engine {
 public:
  Engine(platform::Host& host, ui::Log& log);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Clears the script tables and the run state, then compiles the assembled source.
  void Compile(const std::vector<std::u16string>& assembledSource);
  // Walks every function once and reports the first static error.
  void CheckScript();
  // Runs the module constructors, then __MAIN__ with the script parameters in PARAM_STR.
  // Every call after the first of a play starts from the globals as compiling left them.
  void RunScript(const std::vector<std::u16string>& parameters);
  // Clean-up after the last repetition of a play.
  void EndOfRun();

  // The one way script errors are reported. Without a frame the current line text stands in
  // for the source line. Errors reported here are never caught by TRY.
  void ReportError(std::optional<FrameLines> frame, std::u16string_view message, bool catchable,
                   bool force = false);
  // An error found while compiling, outside any line: the statement text stands in.
  void ReportCompileError(std::u16string_view message, std::u16string_view currentLineText);

  // What the source assembly uses for a CALL path written as an expression: evaluated with
  // the built-ins and constants (no user function exists yet); errors go to the sink.
  std::unique_ptr<IncludePathEvaluator> MakeIncludePathEvaluator(ShellErrorSink& errors);

  // The built-in routines; libraries register theirs before a script runs (the engine's
  // own are there from the start).
  builtins::BuiltinRegistry& Builtins();
  // COM member calls, the COM error switch and flag; objects are created through the
  // platform's automation once it is set (before a script runs; it must outlive the engine).
  com::ComSession& Com();
  void SetAutomation(platform::Automation& automation);
  // The open files of the run, which the file built-ins keep; closed at the end of a run.
  builtins::FileTable& Files();

  // The check for editors and CI: while a collector is set, script errors go to it instead
  // of the message box (nothing is logged), and the check pass goes on after each error
  // where it safely can. An empty collector restores the message box.
  void CollectErrors(ScriptErrorCollector collector);
  // A fault of the program itself (an internal error, not a script error) ended the play;
  // reset by Compile.
  bool InternalError() const;

  const CompiledScript& Script() const;
  bool AbortFlag() const;
  bool StopRequested() const;
  // The stop hotkey and the stop form: every running frame stops at its next step.
  void RequestStop();
  // The stop hotkey: each press raises the stop request by 10, up to 100.
  void StopHotKeyPressed();
  // Called at every THREAD statement (and EVAL's thread form) before the thread starts.
  void SetThreadStatementHook(std::function<void()> hook);
  // Called on the main thread as a script thread ends (its slot), before the slot is free
  // again; a thread left behind by the end of a run is not reported.
  void SetThreadEndHook(std::function<void(int slot)> hook);
  // The slot of the script thread the calling code belongs to (also while the main thread
  // runs a script thread's request), -1 for the main script.
  int CurrentScriptThreadSlot() const;
  // The stop form's pause state: steps wait while it is set.
  void SetPaused(bool paused);
  bool EndedByExitExit() const;
  // Lets the next repetition of a play run after an EXITEXIT.
  void ClearExitExitStop();
  int ExitCode() const;
  void SetEmbeddedScript(bool embedded);
  // The program was started with a script on its command line (run mode, restarts of it
  // included): it closes after the play, so the end of a run never restarts it.
  void SetScriptFromCommandLine(bool fromCommandLine);
  // ComRestartFlag: set by the built-ins that create or attach automation objects, cleared
  // when a run starts and when the restart was carried out. When it is set at the end of a
  // run, the end of the run posts the restart with parameter 0 (unless the script came from
  // the command line or is embedded).
  void SetComRestartFlag();
  void ClearComRestartFlag();
  bool ComRestartFlag() const;
  // Posts the restart message (0x80CC) with the parameter to the thread that processes
  // messages: the program starts itself again once the play has ended. Any thread.
  void PostRestart(int parameter);
  // Native stack that nested user function calls may use before the run stops them with a
  // script error. The thread running scripts needs this much plus a margin.
  void SetNativeStackBudget(std::size_t bytes);
  // What DEF_DLL functions are loaded and called through (it outlives the engine's runs);
  // without it a DLL call reports that DLL functions are not available.
  void SetDllLibraries(platform::DllLibraries* libraries);

 private:
  std::unique_ptr<engine::Interpreter> interpreter_;
};

}  // namespace vesk
