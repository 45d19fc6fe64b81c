#include "shell/main_window_control.h"

#include <algorithm>
#include <exception>

#include "shell/instance_limit.h"
#include "shell/launch_menu.h"
#include "shell/usage.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

using platform::MainButton;
using platform::MenuEntry;

constexpr std::u16string_view kSet = u"SET";
constexpr std::u16string_view kCaption = u"V.E.SK";

// The hotkeys the options load, with the value used when the setting is unreadable.
struct HotKeySetting {
  int id;
  std::u16string_view key;
  std::u16string_view fallback;
};
constexpr HotKeySetting kPlayHotKey{kPlayHotKeyId, u"PlayHotKey", u"1,2"};
constexpr HotKeySetting kStopHotKey{0, u"StopHotKey", u"2,2"};
constexpr HotKeySetting kRecordHotKey{kRecordHotKeyId, u"RecHotKey", u"3,2"};
constexpr HotKeySetting kTrayHotKey{kTrayHotKeyId, u"TrayHotKey", u"14,5"};
constexpr HotKeySetting kLaunchHotKey{kLaunchHotKeyId, u"LunchMenuHotKey", u"14,0"};

// Virtual keys of the modifiers, as the release wait reads them.
constexpr int kShiftKey = 0x10;
constexpr int kControlKey = 0x11;
constexpr int kAltKey = 0x12;
constexpr int kLeftWinKey = 0x5B;
constexpr int kRightWinKey = 0x5C;

// The release wait: a first pause, then at most this many polls this far apart.
constexpr int kReleasePollMilliseconds = 50;
constexpr int kReleasePolls = 61;

std::u16string FileNameOf(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string HotKeyText(const platform::HotKeyChoice& choice) {
  return values::DecimalText(choice.key) + u"," + values::DecimalText(choice.modifier);
}

platform::HotKeyNames TableNames() {
  platform::HotKeyNames names;
  for (const HotKeyKey& key : kHotKeyKeys) {
    names.keys.emplace_back(key.name);
  }
  for (const HotKeyModifier& modifier : kHotKeyModifiers) {
    names.modifiers.emplace_back(modifier.name);
  }
  return names;
}

platform::SettingsDialogTexts DialogTexts() {
  platform::SettingsDialogTexts texts;
  texts.ok = u"OK";
  texts.cancel = Bilingual(u"キャンセル", u"Cancel");
  texts.options = Bilingual(u"設定", u"Options");
  texts.recording = Bilingual(u"記録方法(&R)", u"&Recording");
  texts.notExtraMoves = Bilingual(u"余分な時間、マウス移動は記録しない",
                                  u"Do not record idle time and extra mouse moves");
  texts.mouseRelative = Bilingual(u"マウス座標を相対座標で記録する",
                                  u"Record mouse positions relative to the window");
  texts.hotKeys = Bilingual(u"ホットキー(&H)", u"&Hotkeys");
  texts.play = Bilingual(u"再生", u"Play");
  texts.stop = Bilingual(u"停止", u"Stop");
  texts.record = Bilingual(u"記録", u"Record");
  texts.tray = Bilingual(u"トレイ", u"Task tray");
  texts.scheduler = Bilingual(u"スケジューラー", u"Scheduler");
  texts.scheduleSetup = Bilingual(u"スケジュール設定をする(&S)...", u"&Schedule...");
  texts.launchSetup = Bilingual(u"スクリプト登録", u"Launch menu");
  texts.launchHotKey = Bilingual(u"ホットキー", u"Hotkey");
  texts.unusedItem = Bilingual(u"(未設定)", u"(none)");
  texts.item = Bilingual(u"スクリプト設定", u"Launch menu item");
  texts.itemNone = Bilingual(u"設定なし(&N)", u"&None");
  texts.itemScript = Bilingual(u"スクリプトファイル(&F)", u"Script &file");
  texts.itemTitle = Bilingual(u"タイトル", u"Title");
  texts.itemCommand = Bilingual(u"スクリプト", u"Script");
  texts.browse = Bilingual(u"参照...", u"Browse...");
  texts.itemSubMenu = Bilingual(u"階層化(&S)", u"&Submenu");
  texts.subMenuName = Bilingual(u"階層名", u"Name");
  return texts;
}

MenuEntry Separator() {
  return MenuEntry{};
}

// "left,top" of a setting; nullopt when it is not two numbers.
std::optional<platform::ScreenPoint> ParsePoint(std::u16string_view text) {
  const std::size_t comma = text.find(u',');
  if (comma == std::u16string_view::npos) {
    return std::nullopt;
  }
  const std::optional<long long> x = ParseSettingInteger(values::TrimBlanks(text.substr(0, comma)));
  const std::optional<long long> y =
      ParseSettingInteger(values::TrimBlanks(text.substr(comma + 1)));
  if (!x || !y) {
    return std::nullopt;
  }
  return platform::ScreenPoint{static_cast<int>(*x), static_cast<int>(*y)};
}

}  // namespace

MainWindowControl::MainWindowControl(MainWindowParts parts) : parts_(std::move(parts)) {}

MainWindowControl::~MainWindowControl() {
  for (const auto& [id, key] : hotKeys_) {
    parts_.pump.UnregisterHotKey(id);
  }
}

std::u16string MainWindowControl::ReadSet(std::u16string_view key) {
  return parts_.settings.ReadSetting(kSet, key);
}

bool MainWindowControl::Start(bool playAtStart) {
  platform::MainWindowLook look;
  const std::u16string script = parts_.player.CurrentScriptPath();
  caption_ = script.empty() ? std::u16string(kCaption) : FileNameOf(script);
  look.caption = caption_;
  const std::u16string_view captions[] = {u"Load", u"Save", u"Play", u"Rec", u"\u25BC"};
  const std::u16string hints[] = {
      Bilingual(u"読込み(L)", u"Load (L)"), Bilingual(u"保存(S)", u"Save (S)"),
      Bilingual(u"再生(P)", u"Play (P)"), Bilingual(u"記録(R)", u"Record (R)"),
      Bilingual(u"設定(O)", u"Tools (O)")};
  for (int button = 0; button < 5; ++button) {
    look.buttonCaptions[button] = std::u16string(captions[button]);
    look.buttonHints[button] = hints[button];
  }
  look.minimizeCaption = Bilingual(u"最小化(&N)", u"Mi&nimize");
  look.dialogTexts = DialogTexts();
  look.fontName = IsJapanese() ? std::u16string() : std::u16string(u"Times New Roman");
  if (std::optional<platform::ScreenPoint> place = ParsePoint(ReadSet(u"Position"))) {
    look.place.left = place->x;
    look.place.top = place->y;
  }
  if (!parts_.window.Create(look, *this)) {
    return false;
  }
  lastDesktopWidth_ = -1;
  notActive_ = ReadSet(u"NotActive") == u"1";
  parts_.window.SetButtonEnabled(MainButton::kSave, false);
  parts_.window.SetButtonEnabled(MainButton::kPlay, !parts_.player.CurrentScriptPath().empty());
  parts_.window.SetButtonEnabled(MainButton::kRec, parts_.player.CanRecord());
  LoadOptions();
  LoadLaunchMenu();
  // Kept on the desktop from the start.
  ready_ = true;
  KeepOnTop();
  parts_.window.SetVisible(true);
  if (ReadSet(u"TaskTrayStart") == u"1") {
    parts_.window.PostGoToTray();
  } else {
    parts_.window.SetTopMost(true);
  }
  if (playAtStart) {
    parts_.window.PostPlayAtStart();
  }
  return true;
}

void MainWindowControl::Run() {
  parts_.window.RunUntilClosed();
}

void MainWindowControl::LoadOptions() {
  for (const HotKeySetting& setting : {kPlayHotKey, kRecordHotKey, kTrayHotKey}) {
    std::erase_if(hotKeys_, [&](const auto& entry) { return entry.first == setting.id; });
    parts_.pump.UnregisterHotKey(setting.id);
    // Registration failures are not reported: another program may own the key.
    if (std::optional<HotKey> key = ParseHotKey(ReadSet(setting.key))) {
      hotKeys_.emplace_back(setting.id, *key);
      const int id = setting.id;
      parts_.pump.RegisterHotKey(id, key->virtualKey, key->modifiers, [this, id] { OnHotKey(id); });
    }
  }
}

void MainWindowControl::LoadLaunchMenu() {
  std::erase_if(hotKeys_, [](const auto& entry) { return entry.first == kLaunchHotKeyId; });
  parts_.pump.UnregisterHotKey(kLaunchHotKeyId);
  if (std::optional<HotKey> key = ParseHotKey(ReadSet(kLaunchHotKey.key))) {
    hotKeys_.emplace_back(kLaunchHotKeyId, *key);
    parts_.pump.RegisterHotKey(kLaunchHotKeyId, key->virtualKey, key->modifiers,
                               [this] { OnHotKey(kLaunchHotKeyId); });
  }
}

// ---------------------------------------------------------------------------------------
// Buttons and keys

void MainWindowControl::OnButton(MainButton button) {
  switch (button) {
    case MainButton::kLoad:
      Load();
      break;
    case MainButton::kSave:
      Save();
      break;
    case MainButton::kPlay:
      Play();
      break;
    case MainButton::kRec:
      Record();
      break;
    case MainButton::kTools: {
      const platform::WindowBounds bounds = parts_.window.Bounds();
      ToolsMenu(platform::ScreenPoint{bounds.left + bounds.width, bounds.top + bounds.height});
      break;
    }
  }
}

void MainWindowControl::OnKey(char16_t letter) {
  switch (letter) {
    case u'L':
      Load();
      break;
    case u'S':
      Save();
      break;
    case u'P':
      if (parts_.window.ButtonEnabled(MainButton::kPlay)) {
        Play();
      }
      break;
    case u'R':
      Record();
      break;
    case u'O':
      OnButton(MainButton::kTools);
      break;
    default:
      break;
  }
}

void MainWindowControl::OnContextMenu(platform::ScreenPoint point) {
  const platform::WindowBounds bounds = parts_.window.Bounds();
  // Below the pointer, a little to the right, as the form's origin plus the pointer place.
  ToolsMenu(platform::ScreenPoint{bounds.left + (point.x - bounds.left) + 5,
                                  bounds.top + (point.y - bounds.top) + 20});
}

void MainWindowControl::Load() {
  if (state_ >= RunState::kPlaying) {
    return;
  }
  ready_ = false;
  const std::optional<std::pair<std::u16string, int>> chosen =
      parts_.window.ChooseScript(Bilingual(u"  実行回数:", u"  Number of times:"));
  ready_ = true;
  if (!chosen) {
    return;
  }
  std::u16string specification = values::ToUpperText(chosen->first);
  if (chosen->second > 1) {
    specification += u" -R" + values::DecimalText(chosen->second);
  }
  if (parts_.player.LoadScript(specification)) {
    ScriptLoaded();
    parts_.player.ForgetSourceTimes();
  }
}

void MainWindowControl::Save() {
  if (state_ >= RunState::kPlaying || !parts_.window.ButtonEnabled(MainButton::kSave)) {
    return;
  }
  if (parts_.player.InMemoryScript().empty()) {
    parts_.player.ReportError(
        Bilingual(u"保存すべき有効データがありません", u"There are no valid data"));
    return;
  }
  ready_ = false;
  std::optional<std::u16string> path = parts_.window.ChooseSavePath();
  ready_ = true;
  if (!path) {
    return;
  }
  const std::size_t slash = path->find_last_of(u"\\/");
  const std::size_t dot = path->rfind(u'.');
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) {
    path->resize(dot);
  }
  *path += u".VSK";
  if (parts_.player.FileExists(*path) &&
      !parts_.window.AskYesNo(Bilingual(u"上書きしてもよろしいですか？", u"May I replace it?"),
                              u"VESK")) {
    return;
  }
  if (parts_.player.SaveInMemoryScript(*path)) {
    caption_ = FileNameOf(*path);
    parts_.window.SetCaption(caption_);
  }
}

void MainWindowControl::Play() {
  if (state_ >= RunState::kPlaying || parts_.player.CurrentScriptPath().empty()) {
    return;
  }
  state_ = RunState::kPlaying;
  parts_.window.SetVisible(false);
  parts_.player.PlayScript();
  parts_.player.SetPaused(false);
  state_ = RunState::kIdle;
  if (closeAfterPlay_ || parts_.player.CloseAfterPlay()) {
    Close();
    return;
  }
  if (!inTray_) {
    parts_.window.SetVisible(true);
    parts_.window.BringToFront();
  }
  parts_.window.SetButtonEnabled(MainButton::kPlay, true);
  TakeHandedOverScripts();
}

void MainWindowControl::Record() {
  if (state_ != RunState::kIdle || !parts_.window.ButtonEnabled(MainButton::kRec) ||
      !parts_.player.CanRecord()) {
    return;
  }
  state_ = RunState::kRecording;
  parts_.player.StartRecording();
}

void MainWindowControl::ScriptLoaded() {
  parts_.window.SetButtonEnabled(MainButton::kPlay, true);
  parts_.window.SetButtonEnabled(MainButton::kSave, false);
  caption_ = FileNameOf(parts_.player.CurrentScriptPath());
  parts_.window.SetCaption(caption_);
}

void MainWindowControl::StopPressedAgain() {
  parts_.window.SetVisible(true);
  parts_.window.BringToFront();
}

// ---------------------------------------------------------------------------------------
// Hotkeys

void MainWindowControl::WaitForRelease(int id) {
  const auto found = std::find_if(hotKeys_.begin(), hotKeys_.end(),
                                  [id](const auto& entry) { return entry.first == id; });
  if (found == hotKeys_.end()) {
    return;
  }
  const HotKey& key = found->second;
  std::vector<int> keys{static_cast<int>(key.virtualKey)};
  if (key.modifiers & kModAlt)
    keys.push_back(kAltKey);
  if (key.modifiers & kModControl)
    keys.push_back(kControlKey);
  if (key.modifiers & kModShift)
    keys.push_back(kShiftKey);
  if (key.modifiers & kModWin) {
    keys.push_back(kLeftWinKey);
    keys.push_back(kRightWinKey);
  }
  parts_.clock.SleepMilliseconds(kReleasePollMilliseconds);
  for (int poll = 0; poll < kReleasePolls; ++poll) {
    if (std::none_of(keys.begin(), keys.end(),
                     [this](int k) { return parts_.desktop.AsyncKeyDown(k); })) {
      return;
    }
    parts_.clock.SleepMilliseconds(kReleasePollMilliseconds);
  }
}

void MainWindowControl::OnHotKey(int id) {
  switch (id) {
    case kPlayHotKeyId:
      if (state_ == RunState::kPlaying) {
        state_ = RunState::kPaused;
        parts_.player.SetPaused(true);
      } else if (state_ == RunState::kPaused) {
        state_ = RunState::kPlaying;
        parts_.player.SetPaused(false);
      } else if (state_ == RunState::kIdle) {
        WaitForRelease(id);
        if (parts_.window.ButtonEnabled(MainButton::kPlay)) {
          Play();
        }
      }
      break;
    case kRecordHotKeyId:
      if (state_ == RunState::kIdle && parts_.window.ButtonEnabled(MainButton::kRec)) {
        WaitForRelease(id);
        Record();
      }
      break;
    case kTrayHotKeyId:
      if (state_ == RunState::kIdle) {
        ToggleTray();
      }
      break;
    case kLaunchHotKeyId:
      if (state_ == RunState::kIdle) {
        const PopupPlace place =
            LaunchPopupPlace(parts_.settings.ReadSetting(kLaunchSection, u"Position"));
        platform::ScreenPoint point{place.x, place.y};
        if (place.kind == PopupPlace::Kind::kPointer) {
          point = parts_.desktop.CursorPosition();
        } else if (place.kind == PopupPlace::Kind::kScreenCentre) {
          const platform::ScreenRect screen = parts_.desktop.VirtualScreen();
          point = {screen.left + (screen.right - screen.left) / 2,
                   screen.top + (screen.bottom - screen.top) / 2};
        }
        LaunchPopup(point);
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Menus

std::vector<MenuEntry> MainWindowControl::LaunchEntries() const {
  std::vector<MenuEntry> entries;
  for (const LaunchMenuEntry& item : BuildLaunchMenu([this](std::u16string_view key) {
         return parts_.settings.ReadSetting(kLaunchSection, key);
       })) {
    MenuEntry entry{item.caption, kLaunchCommandBase + item.tag, {}};
    for (const LaunchMenuEntry& sub : item.subItems) {
      entry.children.push_back(sub.caption.empty()
                                   ? Separator()
                                   : MenuEntry{sub.caption, kLaunchCommandBase + sub.tag, {}});
    }
    if (!entry.children.empty()) {
      entry.result = -1;
    }
    entries.push_back(std::move(entry));
  }
  entries.push_back(Separator());
  entries.push_back(MenuEntry{
      Bilingual(u"ランチメニュの設定(&Z)...", u"Setting LunchMenu..."), kCommandLaunchSetup, {}});
  return entries;
}

std::vector<MenuEntry> MainWindowControl::ToolsMenuEntries() const {
  std::vector<MenuEntry> entries;
  entries.push_back(MenuEntry{inTray_ ? Bilingual(u"タスクトレイから出る(&W)", u"Out of TaskTray")
                                      : Bilingual(u"タスクトレイ に格納(&W)", u"Into TaskTray"),
                              kCommandTray,
                              {}});
  entries.push_back(MenuEntry{Bilingual(u"設定(&X)...", u"Options..."), kCommandOptions, {}});
  // In the tray the launch menu is the tray icon's left button.
  if (!inTray_) {
    entries.push_back(Separator());
    entries.push_back(MenuEntry{Bilingual(u"ランチメニュ(&Y)", u"LunchMenu"), -1, LaunchEntries()});
  }
  entries.push_back(Separator());
  entries.push_back(MenuEntry{
      Bilingual(u"ブラウザ記録(&B)...", u"Browser recorder..."), kCommandBrowserRecorder, {}});
  entries.push_back(MenuEntry{u"Vsk2Exe...", kCommandBuilder, {}});
  entries.push_back(MenuEntry{u"Debugger...", kCommandDebugger, {}});
  entries.push_back(Separator());
  entries.push_back(MenuEntry{Bilingual(u"ヘルプ(&H)", u"Help"), kCommandHelp, {}});
  entries.push_back(MenuEntry{Bilingual(u"バージョン情報(&A)", u"About"), kCommandAbout, {}});
  entries.push_back(Separator());
  entries.push_back(MenuEntry{Bilingual(u"終了(&Z)", u"Exit"), kCommandExit, {}});
  return entries;
}

void MainWindowControl::ToolsMenu(platform::ScreenPoint point) {
  ready_ = false;
  const int command = parts_.window.ShowMenu(ToolsMenuEntries(), point);
  ready_ = true;
  RunCommand(command);
}

void MainWindowControl::LaunchPopup(platform::ScreenPoint point) {
  ready_ = false;
  const int command = parts_.window.ShowMenu(LaunchEntries(), point);
  ready_ = true;
  RunCommand(command);
}

void MainWindowControl::RunCommand(int command) {
  if (command >= kLaunchCommandBase) {
    RunLaunchEntry(command - kLaunchCommandBase);
    return;
  }
  switch (command) {
    case kCommandTray:
      ToggleTray();
      break;
    case kCommandOptions:
      Options();
      break;
    case kCommandLaunchSetup:
      LaunchSetup();
      break;
    case kCommandBrowserRecorder:
      StartSibling(u"BrowRec.exe", {});
      break;
    case kCommandBuilder:
      StartSibling(u"Vsk2Exe.exe", u" /O ");
      break;
    case kCommandDebugger:
      StartSibling(u"vdebug.exe", u" ");
      break;
    case kCommandHelp:
      parts_.window.OpenDocument(parts_.programFolder + u"vesk.chm");
      break;
    case kCommandAbout:
      About();
      break;
    case kCommandExit:
      OnCloseRequest();
      break;
    default:
      break;
  }
}

void MainWindowControl::StartSibling(std::u16string_view program,
                                     std::u16string_view scriptSwitch) {
  const std::u16string path = parts_.programFolder + std::u16string(program);
  if (!parts_.player.FileExists(path)) {
    parts_.player.ReportError(u"EXE Not Found :" + path);
    return;
  }
  std::u16string commandLine = u"\"" + path + u"\"";
  const std::u16string script = parts_.player.CurrentScriptPath();
  if (!scriptSwitch.empty() && !script.empty()) {
    commandLine += std::u16string(scriptSwitch) + u"\"" + script + u"\"";
  }
  if (!parts_.player.StartProgram(commandLine)) {
    parts_.player.ReportError(u"EXE Not Found :" + path);
  }
}

void MainWindowControl::RunLaunchEntry(int tag) {
  try {
    const LaunchAction action = ClassifyLaunchCommand(
        parts_.settings.ReadSetting(kLaunchSection, LaunchCommandKeyOfTag(tag)),
        parts_.programFolder,
        [this](std::u16string_view path) { return parts_.player.FileExists(path); });
    switch (action.kind) {
      case LaunchAction::Kind::kNothing:
        break;
      case LaunchAction::Kind::kMissingExe:
        parts_.player.ReportError(u"EXE Not Found :" + action.command);
        break;
      case LaunchAction::Kind::kProgram:
        if (!parts_.player.StartProgram(action.command)) {
          parts_.player.ReportError(u"EXE Not Found :" + action.command);
        }
        break;
      case LaunchAction::Kind::kScript:
        if (state_ == RunState::kIdle && parts_.player.LoadScript(action.command)) {
          ScriptLoaded();
          Play();
        }
        break;
    }
  } catch (const std::exception& error) {
    parts_.player.ReportError(u"ExeRncMnu:" + values::Utf8ToUtf16(error.what()));
  }
}

// ---------------------------------------------------------------------------------------
// Task tray, staying on top, closing

void MainWindowControl::EnterTray() {
  if (inTray_) {
    return;
  }
  inTray_ = true;
  parts_.window.SetVisible(false);
  parts_.window.AddTrayIcon(caption_);
  parts_.window.SetTopMost(false);
}

void MainWindowControl::LeaveTray() {
  if (!inTray_) {
    return;
  }
  parts_.window.RemoveTrayIcon();
  inTray_ = false;
  if (!closing_) {
    parts_.window.SetVisible(true);
    parts_.window.BringToFront();
    parts_.window.SetTopMost(true);
  }
}

void MainWindowControl::ToggleTray() {
  if (inTray_) {
    LeaveTray();
  } else {
    EnterTray();
  }
}

void MainWindowControl::OnGoToTray() {
  EnterTray();
}

void MainWindowControl::OnPlayAtStart() {
  Play();
}

void MainWindowControl::OnScriptHandedOver(int mode) {
  const std::optional<std::u16string> handed =
      parts_.settings.FindSetting(kSet, kHandedOverScriptKey);
  parts_.settings.DeleteSetting(kSet, kHandedOverScriptKey);
  if (!handed || handed->empty()) {
    return;
  }
  handedOver_.emplace_back(*handed, mode == static_cast<int>(LaunchMode::Keep));
  TakeHandedOverScripts();
}

void MainWindowControl::TakeHandedOverScripts() {
  // A play, a recording, a menu or a dialog is never cut into: the script waits for it.
  while (!handedOver_.empty() && state_ == RunState::kIdle && ready_ && !closing_) {
    const auto [specification, play] = handedOver_.front();
    handedOver_.pop_front();
    if (!parts_.player.LoadScript(specification)) {
      continue;
    }
    ScriptLoaded();
    // Another script: the next play checks it.
    parts_.player.ForgetSourceTimes();
    if (play) {
      Play();
    }
  }
}

void MainWindowControl::OnTray(platform::TrayEvent event) {
  if (state_ != RunState::kIdle) {
    return;
  }
  switch (event) {
    case platform::TrayEvent::kLeftDown:
      LaunchPopup(parts_.desktop.CursorPosition());
      break;
    case platform::TrayEvent::kLeftDoubleClick:
      LeaveTray();
      break;
    case platform::TrayEvent::kRightDown:
      ToolsMenu(parts_.desktop.CursorPosition());
      break;
  }
}

void MainWindowControl::OnDrop(const std::vector<std::u16string>& files) {
  if (files.empty() || state_ != RunState::kIdle) {
    return;
  }
  const std::u16string& file = files.front();
  const std::size_t dot = file.rfind(u'.');
  const std::u16string extension =
      dot == std::u16string::npos ? std::u16string() : values::ToUpperText(file.substr(dot));
  if (extension != u".VSK") {
    parts_.player.ReportError(Bilingual(u"指定外ファイル", u"It is not VESK file"));
    return;
  }
  if (parts_.player.LoadScript(file)) {
    ScriptLoaded();
    Play();
  }
}

void MainWindowControl::KeepOnTop() {
  if (!ready_ || state_ >= RunState::kPlaying) {
    return;
  }
  const platform::ScreenRect desktop = parts_.desktop.VirtualScreen();
  const int width = desktop.right - desktop.left;
  if (width != lastDesktopWidth_ && width > 0) {
    lastDesktopWidth_ = width;
    const platform::WindowBounds bounds = parts_.window.Bounds();
    int left = std::max(bounds.left, static_cast<int>(desktop.left));
    left = std::min(left, static_cast<int>(desktop.right) - bounds.width);
    int top = std::max(bounds.top, static_cast<int>(desktop.top));
    top = std::min(top, static_cast<int>(desktop.bottom) - bounds.height);
    if (left != bounds.left || top != bounds.top) {
      parts_.window.MoveTo(left, top);
    }
  }
  if (!parts_.window.IsVisible() || inTray_ || notActive_ ||
      parts_.window.ForegroundIsOwn(parts_.player.LogWindow())) {
    return;
  }
  if (parts_.window.TopMostAllowed()) {
    parts_.window.SetTopMost(true);
  }
}

void MainWindowControl::OnTimer() {
  KeepOnTop();
  TakeHandedOverScripts();
  parts_.player.ScheduleTick();
}

void MainWindowControl::OnCloseRequest() {
  if (state_ >= RunState::kPlaying) {
    closeAfterPlay_ = true;
    parts_.player.StopPlay();
    return;
  }
  if (state_ == RunState::kRecording) {
    parts_.player.StopRecording();
    state_ = RunState::kIdle;
  }
  Close();
}

void MainWindowControl::Close() {
  if (closing_) {
    return;
  }
  closing_ = true;
  const platform::WindowBounds bounds = parts_.window.Bounds();
  parts_.settings.WriteSetting(
      kSet, u"Position", values::DecimalText(bounds.left) + u"," + values::DecimalText(bounds.top));
  parts_.settings.WriteSetting(kSet, u"TaskTrayStart", inTray_ ? u"1" : u"0");
  LeaveTray();
  for (const auto& [id, key] : hotKeys_) {
    parts_.pump.UnregisterHotKey(id);
  }
  hotKeys_.clear();
  parts_.window.Close();
}

// ---------------------------------------------------------------------------------------
// Dialogs

void MainWindowControl::Options() {
  const auto choice = [this](const HotKeySetting& setting) {
    const HotKey key = ParseHotKey(ReadSet(setting.key)).value_or(*ParseHotKey(setting.fallback));
    return platform::HotKeyChoice{key.keyIndex, key.modifierIndex};
  };
  platform::OptionsDialogState current{ReadSet(u"NotExtraMovRec") == u"1",
                                       ReadSet(u"MouseOrg") == u"1",
                                       choice(kPlayHotKey),
                                       choice(kStopHotKey),
                                       choice(kRecordHotKey),
                                       choice(kTrayHotKey)};
  ready_ = false;
  const std::optional<platform::OptionsDialogState> chosen =
      parts_.window.ShowOptions(current, TableNames());
  ready_ = true;
  if (!chosen) {
    return;
  }
  parts_.settings.WriteSetting(kSet, u"NotExtraMovRec",
                               chosen->notExtraMoveRecording ? u"1" : u"0");
  parts_.settings.WriteSetting(kSet, u"MouseOrg", chosen->mouseRelative ? u"1" : u"0");
  parts_.settings.WriteSetting(kSet, kPlayHotKey.key, HotKeyText(chosen->play));
  parts_.settings.WriteSetting(kSet, kStopHotKey.key, HotKeyText(chosen->stop));
  parts_.settings.WriteSetting(kSet, kRecordHotKey.key, HotKeyText(chosen->record));
  parts_.settings.WriteSetting(kSet, kTrayHotKey.key, HotKeyText(chosen->tray));
  // The stop hotkey is read again by the next play.
  LoadOptions();
}

void MainWindowControl::LaunchSetup() {
  const HotKey key =
      ParseHotKey(ReadSet(kLaunchHotKey.key)).value_or(*ParseHotKey(kLaunchHotKey.fallback));
  const auto read = [this](std::u16string_view k) {
    return parts_.settings.ReadSetting(kLaunchSection, k);
  };
  const auto item = [&read](int n) {
    platform::LaunchSetupItem current;
    current.title = read(LaunchTitleKey(n));
    current.command = read(LaunchCommandKey(n));
    for (int sub = 1; sub <= kLaunchItems; ++sub) {
      current.rows.emplace_back(read(LaunchTitleKey(n, sub)), read(LaunchCommandKey(n, sub)));
    }
    const bool hasRows = std::any_of(current.rows.begin(), current.rows.end(),
                                     [](const auto& row) { return !row.first.empty(); });
    if (current.title.empty() && current.command.empty()) {
      current.kind = platform::LaunchSetupItem::Kind::kNone;
    } else if (current.command.empty() && hasRows) {
      current.kind = platform::LaunchSetupItem::Kind::kSubMenu;
    } else {
      current.kind = platform::LaunchSetupItem::Kind::kScript;
    }
    return current;
  };
  const auto store = [this](int n, const platform::LaunchSetupItem& chosen) {
    LaunchItemChoice choice;
    static_assert(static_cast<int>(platform::LaunchSetupItem::Kind::kSubMenu) ==
                  static_cast<int>(LaunchItemChoice::Kind::kSubMenu));
    choice.kind = static_cast<LaunchItemChoice::Kind>(chosen.kind);
    choice.title = chosen.title;
    choice.command = chosen.command;
    choice.rows = chosen.rows;
    for (const auto& [k, value] : LaunchItemWrites(n, choice)) {
      if (value) {
        parts_.settings.WriteSetting(kLaunchSection, k, *value);
      } else {
        parts_.settings.DeleteSetting(kLaunchSection, k);
      }
    }
  };
  ready_ = false;
  const std::optional<platform::HotKeyChoice> hotKey = parts_.window.ShowLaunchSetup(
      platform::HotKeyChoice{key.keyIndex, key.modifierIndex}, TableNames(), item, store);
  ready_ = true;
  if (hotKey) {
    parts_.settings.WriteSetting(kSet, kLaunchHotKey.key, HotKeyText(*hotKey));
    LoadLaunchMenu();
  }
}

void MainWindowControl::About() {
  parts_.dialogs.ShowMessage(VersionText() + Bilingual(u"\nWindows のデスクトップ自動化ツール",
                                                       u"\nDesktop automation for Windows"),
                             u"VESK");
}

}  // namespace vesk::shell
