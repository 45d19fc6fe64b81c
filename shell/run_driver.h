// The run driver: from the command line to one play of a script and the exit code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/com_constant_sources.h"
#include "desktop/control_session.h"
#include "desktop/desktop_constant_sources.h"
#include "desktop/desktop_services.h"
#include "desktop/process_builtins.h"
#include "desktop/screen_images.h"
#include "engine/engine.h"
#include "frontend/assembler.h"
#include "platform/accessibility.h"
#include "platform/automation.h"
#include "platform/balloon.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/dll.h"
#include "platform/drawn_text.h"
#include "platform/host.h"
#include "platform/instances.h"
#include "platform/power.h"
#include "platform/screen.h"
#include "platform/script_dialogs.h"
#include "platform/stop_form.h"
#include "shell/command_line.h"
#include "shell/exit_codes.h"
#include "shell/main_window_control.h"
#include "shell/program_constant_sources.h"
#include "shell/restart_record.h"
#include "shell/run_program.h"
#include "shell/set_script.h"
#include "shell/settings_file.h"
#include "ui/balloon_builtins.h"
#include "ui/dialog_builtins.h"
#include "ui/log.h"

namespace vesk::shell {

// The hotkeys a play registers: the stop hotkey, and in a run without the main window the
// play hotkey, which pauses (the main window's own play hotkey does it there).
inline constexpr int kStopHotKeyId = 9874;
inline constexpr int kPauseHotKeyId = kPlayHotKeyId;

class RunDriver : public ShellErrorSink, private MainWindowPlayer {
 public:
  RunDriver(platform::Host& host, const ProgramOptions& options);
  ~RunDriver() override;

  int Run(const std::vector<std::u16string>& arguments);

  // Resolves and stores the current script; false (after reporting) when it does not exist.
  bool SetScript(std::u16string_view specification, bool fromCommandLine);
  // Assemble, compile, check when a file changed, run the repetitions, clean up.
  void Play();

  void ReportShellError(std::u16string_view message) override;

  // The play hotkey while a script plays: pauses it, or lets it go on; the stop form's
  // caption says which.
  void TogglePause();

  const std::optional<ScriptSelection>& CurrentScript() const { return script_; }
  // The routines of every library of built-ins, as a play calls them.
  const builtins::BuiltinRegistry& Builtins() const { return engine_->Builtins(); }

  // The windows whose state a restart carries over besides the log window (none yet).
  void SetRestartCarryOver(RestartCarryOver* carryOver) { carryOver_ = carryOver; }
  // The other instances the program sees (the platform's unless replaced).
  void SetInstances(std::unique_ptr<platform::Instances> instances) {
    instances_ = std::move(instances);
  }

 private:
  // Launch mode 0: the main window, until the user closes it. With a script handed in by
  // "/k" or "/l" (no other instance took it) the window starts with it loaded, and plays it
  // at once for "/k".
  int RunMainWindow(bool scriptHandedIn, bool playAtStart);
  // "/k" and "/l": the current script goes to another instance's main window through the
  // setting "SetFile"; false when there is none (or it could not be told).
  bool HandOverToRunningInstance();
  // The instance limit of this start; false (after the message, unless the setting says to
  // keep quiet) when the start is refused.
  bool ClaimInstanceOrRefuse();
  // After the play of a script the program was started with: a restart it asked for, else
  // the exit code.
  int EndOfCommandLinePlay();
  // MainWindowPlayer
  bool LoadScript(std::u16string_view specification) override;
  void PlayScript() override;
  void SetPaused(bool paused) override;
  void StopPlay() override;
  bool CloseAfterPlay() override;
  void ReportError(std::u16string_view message) override;
  bool StartProgram(std::u16string_view commandLine) override;
  bool FileExists(std::u16string_view path) override;
  std::u16string CurrentScriptPath() override;
  std::vector<std::u16string> InMemoryScript() override;
  bool SaveInMemoryScript(std::u16string_view path) override;
  void ForgetSourceTimes() override;
  platform::WindowHandle LogWindow() override;
  bool CanRecord() override;
  void StartRecording() override;
  void StopRecording() override;
  void ScheduleTick() override;

  std::u16string ProgramFolder() const;
  std::u16string LogFilePath();
  void PlaySequence();
  // The stop hotkey of a play: the setting "StopHotKey", else F2 with the Windows key.
  HotKey StopHotKey();
  // The play hotkey: the setting "PlayHotKey", else F1 with Alt.
  HotKey PlayHotKey();
  // Assembles and compiles the current script; checks it when a file changed, or always.
  // False when the assembly failed. What went wrong is kept as the play's failure.
  bool AssembleAndCompile(bool alwaysCheck);
  // --check: assemble, compile and check without running; every error found is printed as
  // "file:line: message", and the exit code tells the result.
  int CheckOnly();
  void AddToCheckReport(std::u16string_view file, int line, std::u16string_view message);

  // The restart. The message (0x80CC) only asks for it: the play stops at its next step and
  // the restart is carried out once the play is over, never from inside a statement.
  void OnRestartMessage(std::intptr_t parameter);
  // Saves what the new instance takes over, starts it and gives the exit code (0).
  int CarryOutRestart(std::intptr_t parameter);
  // At a start after a restart: the log window and the script come back; true when the
  // script is to be played at once.
  bool ResumeAfterRestart();
  std::u16string InSettingsFolder(std::u16string_view name) const;

  platform::Host& host_;
  ProgramOptions options_;
  LaunchCommand command_;
  std::optional<ScriptSelection> script_;
  SourceSlots sourceSlots_;
  SettingsFile settings_;
  std::unique_ptr<ui::Log> log_;
  // The system's automation objects; the engine's COM session creates them through it.
  std::unique_ptr<platform::Automation> automation_;
  std::unique_ptr<Engine> engine_;
  // The desktop built-ins' window system and state; held input is released at the end of
  // every run and when the driver goes.
  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<desktop::DesktopServices> desktopServices_;
  // The constants the program answers (the running script's name), under the desktop's.
  std::unique_ptr<ProgramConstantSources> programConstants_;
  std::unique_ptr<desktop::DesktopConstantSources> desktopConstants_;
  std::unique_ptr<com::ComConstantSources> comConstants_;
  // The control built-ins' messages to other programs' controls.
  std::unique_ptr<platform::Controls> controls_;
  // Their accessibility search, its memory for CLK_CONTINUE, and drawn-text capture.
  std::unique_ptr<platform::Accessibility> accessibility_;
  desktop::AccessibleMemory accessibleMemory_;
  std::unique_ptr<platform::DrawnText> drawnText_;
  std::unique_ptr<desktop::ControlServices> controlServices_;
  // The screen image built-ins' screen and the pictures CHKIMG read, freed after every run.
  std::unique_ptr<platform::Screen> screen_;
  std::unique_ptr<desktop::ScreenImages> screenImages_;
  // What the process and system built-ins ask of the system.
  std::unique_ptr<platform::SystemPower> power_;
  std::unique_ptr<platform::Processes> processes_;
  std::unique_ptr<platform::SystemInfo> systemInfo_;
  std::unique_ptr<platform::Sound> sound_;
  std::unique_ptr<platform::FileDrop> fileDrop_;
  std::unique_ptr<desktop::ProcessServices> processServices_;
  // What DEF_DLL calls load their DLLs with and call through.
  std::unique_ptr<platform::DllLibraries> dlls_;
  // The script's own dialogs (MSGBOX, INPUT, SLCTBOX, POPUPMENU).
  std::unique_ptr<platform::ScriptDialogs> scriptDialogs_;
  std::unique_ptr<ui::DialogServices> dialogServices_;
  // The balloons of the main script and of each script thread (FUKIDASI), gone at the end
  // of every play, and the stop form, which lives as long as the program.
  std::unique_ptr<platform::Balloons> balloonWindows_;
  std::unique_ptr<ui::Balloons> balloons_;
  std::unique_ptr<platform::StopFormWindow> stopFormWindow_;
  std::unique_ptr<ui::StopForm> stopForm_;
  std::unique_ptr<ui::BalloonServices> balloonServices_;
  std::u16string applicationTitle_ = u"VESK";
  RestartCarryOver* carryOver_ = nullptr;
  std::unique_ptr<platform::Instances> instances_;
  // The mark of the instance limit this instance holds until it closes.
  std::unique_ptr<platform::InstanceMark> instanceMark_;
  // The main window of launch mode 0, while it exists.
  std::unique_ptr<platform::MainWindow> mainWindow_;
  std::unique_ptr<MainWindowControl> mainWindowControl_;
  // The script held in memory (a recording); the recorder fills it.
  std::vector<std::u16string> inMemoryScript_;
  // The parameter of a restart that was asked for and waits for the play to end.
  std::optional<std::intptr_t> pendingRestart_;
  bool playing_ = false;
  // Why the last play did not end normally: the exit code of a run from the command line.
  std::optional<ExitCode> failure_;
  // --check: the errors found, one line each.
  std::vector<std::u16string> checkReport_;
};

}  // namespace vesk::shell
