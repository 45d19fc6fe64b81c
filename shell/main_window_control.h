// What the main window's buttons, keys, hotkeys, menus, tray icon and file drops do: the
// run state they depend on (idle, recording, playing, paused), the tools and launch menus,
// the task tray, staying on top, and the settings the options and launch-menu dialogs
// write. The window itself is the platform's; the plays are the run driver's.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/host.h"
#include "platform/main_window.h"
#include "shell/settings_file.h"

namespace vesk::shell {

// The hotkeys of the main window (9874, the stop hotkey, belongs to a play).
inline constexpr int kPlayHotKeyId = 9875;
inline constexpr int kRecordHotKeyId = 9876;
inline constexpr int kTrayHotKeyId = 9877;
inline constexpr int kLaunchHotKeyId = 9878;

// The state shared with the stop form.
enum class RunState { kIdle = 0, kRecording = 1, kPlaying = 2, kPaused = 3 };

// Commands of the tools menu; launch items carry kLaunchCommandBase + their tag.
enum MainMenuCommand : int {
  kCommandTray = 1,
  kCommandOptions,
  kCommandLaunchSetup,
  kCommandBrowserRecorder,
  kCommandBuilder,
  kCommandDebugger,
  kCommandHelp,
  kCommandAbout,
  kCommandExit,
  kLaunchCommandBase = 1000,
};

// What the main window asks of the rest of the program.
class MainWindowPlayer {
 public:
  virtual ~MainWindowPlayer() = default;
  // SetScript(specification, not from the command line); false after reporting.
  virtual bool LoadScript(std::u16string_view specification) = 0;
  // One play of the current script (returns when it is over).
  virtual void PlayScript() = 0;
  virtual void SetPaused(bool paused) = 0;
  // Asks a running play to stop at its next step.
  virtual void StopPlay() = 0;
  // Whether the program has to close now that a play is over (a restart was carried out).
  virtual bool CloseAfterPlay() = 0;
  // The shell's error report (a message box).
  virtual void ReportError(std::u16string_view message) = 0;
  // Starts a command line; false when it could not.
  virtual bool StartProgram(std::u16string_view commandLine) = 0;
  virtual bool FileExists(std::u16string_view path) = 0;
  // The current script file, empty when none.
  virtual std::u16string CurrentScriptPath() = 0;
  // The script held in memory (a recording); empty when there is none.
  virtual std::vector<std::u16string> InMemoryScript() = 0;
  // Writes the in-memory script to the path; false when it could not.
  virtual bool SaveInMemoryScript(std::u16string_view path) = 0;
  // The next play checks the script again.
  virtual void ForgetSourceTimes() = 0;
  // The log window, which may stay in front without the main window pushing itself up.
  virtual platform::WindowHandle LogWindow() = 0;
  // The recorder's Rec, when the program has a recorder (none yet).
  virtual bool CanRecord() = 0;
  virtual void StartRecording() = 0;
  virtual void StopRecording() = 0;
  // Every second while the program is idle: the scheduler's tick (none yet).
  virtual void ScheduleTick() = 0;
};

struct MainWindowParts {
  platform::MainWindow& window;
  platform::MessagePump& pump;
  platform::Clock& clock;
  platform::Desktop& desktop;
  platform::Dialogs& dialogs;
  SettingsFile& settings;
  MainWindowPlayer& player;
  // The program folder with its trailing "\", where the sibling tools and the help live.
  std::u16string programFolder;
};

class MainWindowControl final : public platform::MainWindowEvents {
 public:
  explicit MainWindowControl(MainWindowParts parts);
  ~MainWindowControl() override;
  MainWindowControl(const MainWindowControl&) = delete;
  MainWindowControl& operator=(const MainWindowControl&) = delete;

  // Makes and shows the window, registers the hotkeys, goes to the tray when the settings
  // say so; false when the window could not be made.
  bool Start(bool playAtStart);
  // Processes messages until the program closes.
  void Run();

  RunState State() const { return state_; }
  bool InTray() const { return inTray_; }

  // The stop hotkey was pressed a second time during a play.
  void StopPressedAgain();
  // The hotkeys and options as the settings now say.
  void LoadOptions();
  void LoadLaunchMenu();

  // MainWindowEvents
  void OnButton(platform::MainButton button) override;
  void OnKey(char16_t letter) override;
  void OnContextMenu(platform::ScreenPoint point) override;
  void OnDrop(const std::vector<std::u16string>& files) override;
  void OnTray(platform::TrayEvent event) override;
  void OnTimer() override;
  void OnCloseRequest() override;
  void OnGoToTray() override;
  void OnPlayAtStart() override;
  void OnScriptHandedOver(int mode) override;

  // What the hotkeys do (the pump calls it).
  void OnHotKey(int id);
  // The tools menu's and the launch popup's commands.
  void RunCommand(int command);
  // A launch entry by its menu tag.
  void RunLaunchEntry(int tag);

 private:
  void Load();
  void Save();
  void Play();
  void Record();
  void ToolsMenu(platform::ScreenPoint point);
  void LaunchPopup(platform::ScreenPoint point);
  std::vector<platform::MenuEntry> ToolsMenuEntries() const;
  std::vector<platform::MenuEntry> LaunchEntries() const;
  void EnterTray();
  void LeaveTray();
  void ToggleTray();
  void KeepOnTop();
  void Options();
  void LaunchSetup();
  void About();
  void StartSibling(std::u16string_view program, std::u16string_view scriptSwitch);
  void Close();
  // A script was taken: Play on, Save off, its name the caption.
  void ScriptLoaded();
  // Waits (at most about 3 s) until the hotkey's key and modifiers are up.
  void WaitForRelease(int id);
  // Loads the scripts other instances handed over, and plays those marked for playing, as
  // soon as nothing runs and no menu or dialog of the window is open.
  void TakeHandedOverScripts();
  std::u16string ReadSet(std::u16string_view key);

  MainWindowParts parts_;
  RunState state_ = RunState::kIdle;
  bool inTray_ = false;
  // Cleared while a menu or dialog of the window is open: the window does not push itself
  // on top then.
  bool ready_ = true;
  bool closing_ = false;
  bool closeAfterPlay_ = false;
  bool notActive_ = false;
  // The window's caption, also the tip of the tray icon.
  std::u16string caption_;
  int lastDesktopWidth_ = 0;
  // Scripts handed over by other instances, waiting for the window to be idle: the
  // specification, and whether it is to be played.
  std::deque<std::pair<std::u16string, bool>> handedOver_;
  // The keys of the hotkeys registered from the settings, by identifier.
  std::vector<std::pair<int, HotKey>> hotKeys_;
};

}  // namespace vesk::shell
