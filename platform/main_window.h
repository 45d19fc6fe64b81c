// The program's main window: a small tool bar (Load, Save, Play, Rec and the tools button)
// with its popup menus, task-tray icon, file drop, file dialogs and the dialogs of its
// settings. The window tells its listener what the user did; what that means is decided
// above this interface. A platform without windows has none (CreatePlatformMainWindow gives
// nullptr).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/host.h"
#include "platform/script_dialogs.h"

namespace vesk::platform {

enum class MainButton { kLoad, kSave, kPlay, kRec, kTools };

enum class TrayEvent { kLeftDown, kLeftDoubleClick, kRightDown };

// The texts of the options dialog, the launch-menu set-up and its item dialog.
struct SettingsDialogTexts {
  std::u16string ok, cancel;
  // The options dialog.
  std::u16string options, recording, notExtraMoves, mouseRelative, hotKeys, play, stop, record,
      tray, scheduler, scheduleSetup;
  // The launch-menu set-up and the item dialog.
  std::u16string launchSetup, launchHotKey, unusedItem, item, itemNone, itemScript, itemTitle,
      itemCommand, browse, itemSubMenu, subMenuName;
};

// The captions and hints the window shows, in the program's language.
struct MainWindowLook {
  std::u16string caption;
  std::u16string buttonCaptions[5];
  std::u16string buttonHints[5];
  std::u16string minimizeCaption;  // the system-menu item that replaces "Minimize"
  std::u16string fontName;         // empty: the system's
  WindowBounds place;              // left and top; the size is the window's own
  SettingsDialogTexts dialogTexts;
};

// The hotkey choice of the options dialog: indexes into the key and modifier tables.
struct HotKeyChoice {
  int key = 0;
  int modifier = 0;
};

struct OptionsDialogState {
  bool notExtraMoveRecording = false;
  bool mouseRelative = false;
  HotKeyChoice play, stop, record, tray;
};

struct LaunchSetupItem {
  enum class Kind { kNone, kScript, kSubMenu };
  Kind kind = Kind::kNone;
  std::u16string title;
  std::u16string command;
  std::vector<std::pair<std::u16string, std::u16string>> rows;  // ten, for kSubMenu
};

// The names shown in the hotkey lists of the dialogs.
struct HotKeyNames {
  std::vector<std::u16string> keys;
  std::vector<std::u16string> modifiers;
};

class MainWindowEvents {
 public:
  virtual ~MainWindowEvents() = default;
  virtual void OnButton(MainButton button) = 0;
  // A letter key pressed while the window has the focus (upper case).
  virtual void OnKey(char16_t letter) = 0;
  // The right button on the window or one of its buttons, at that screen point.
  virtual void OnContextMenu(ScreenPoint point) = 0;
  virtual void OnDrop(const std::vector<std::u16string>& files) = 0;
  virtual void OnTray(TrayEvent event) = 0;
  // Every second.
  virtual void OnTimer() = 0;
  // The user closes the window (close box, Alt+F4, system menu); the listener decides.
  virtual void OnCloseRequest() = 0;
  // Asked with PostGoToTray / PostPlayAtStart: handled at the next message processing.
  virtual void OnGoToTray() = 0;
  virtual void OnPlayAtStart() = 0;
  // Another instance handed over a script (it waits in the settings file) with its launch
  // mode: 1 play it, 3 load it.
  virtual void OnScriptHandedOver(int mode) = 0;
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Makes the window (hidden); false when the system refused.
  virtual bool Create(const MainWindowLook& look, MainWindowEvents& events) = 0;
  virtual WindowHandle Handle() = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  virtual void SetButtonEnabled(MainButton button, bool enabled) = 0;
  virtual bool ButtonEnabled(MainButton button) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
  virtual WindowBounds Bounds() = 0;
  virtual void MoveTo(int left, int top) = 0;
  // Brought to the front and given the focus, Play focused when enabled.
  virtual void BringToFront() = 0;
  // Stays above other windows (made top-most without activation), or not.
  virtual void SetTopMost(bool topMost) = 0;
  // Nothing forbids pushing the window to the top now: no menu is open, the screen saver
  // does not run, no secure desktop covers the screen.
  virtual bool TopMostAllowed() = 0;
  // Whether the foreground window is this one or the given other window of the program.
  virtual bool ForegroundIsOwn(WindowHandle other) = 0;
  // The popup menu at that point; the chosen entry's result, or 0. An entry without text
  // and without children is a separator.
  virtual int ShowMenu(const std::vector<MenuEntry>& entries, ScreenPoint point) = 0;
  virtual void AddTrayIcon(std::u16string_view tip) = 0;
  virtual void RemoveTrayIcon() = 0;
  // The file-open dialog with a run count: the chosen path and count.
  virtual std::optional<std::pair<std::u16string, int>> ChooseScript(
      std::u16string_view countLabel) = 0;
  virtual std::optional<std::u16string> ChooseSavePath() = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(std::u16string_view text, std::u16string_view title) = 0;
  virtual std::optional<OptionsDialogState> ShowOptions(const OptionsDialogState& current,
                                                        const HotKeyNames& names) = 0;
  // The launch-menu set-up: the ten titles, the launch hotkey; item asks the item dialog's
  // current state for item n (from 1), store writes what it chose. Returns the hotkey
  // when OK was pressed.
  virtual std::optional<HotKeyChoice> ShowLaunchSetup(
      const HotKeyChoice& hotKey, const HotKeyNames& names,
      const std::function<LaunchSetupItem(int item)>& item,
      const std::function<void(int item, const LaunchSetupItem& chosen)>& store) = 0;
  // Opens a document with the system's "open" verb.
  virtual void OpenDocument(std::u16string_view path) = 0;
  virtual void PostGoToTray() = 0;
  virtual void PostPlayAtStart() = 0;
  // Processes messages until Close.
  virtual void RunUntilClosed() = 0;
  virtual void Close() = 0;
};

std::unique_ptr<MainWindow> CreatePlatformMainWindow();

}  // namespace vesk::platform
