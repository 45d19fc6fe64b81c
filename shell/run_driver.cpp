#include "shell/run_driver.h"

#include <algorithm>
#include <exception>

#include "com/com_constant_sources.h"
#include "frontend/build_preparation.h"
#include "frontend/scramble.h"
#include "frontend/script_encoding.h"
#include "platform/file_system.h"
#include "shell/builtin_libraries.h"
#include "shell/instance_limit.h"
#include "shell/usage.h"
#include "values/ansi.h"
#include "values/bilingual.h"
#include "values/text_file.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

std::u16string FolderWithSeparator(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash + 1));
}

std::u16string FileName(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string FileNameWithoutExtension(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of(u'.');
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string ExceptionText(const std::exception& error) {
  return values::Utf8ToUtf16(error.what());
}

ExitCode ExitCodeOf(AssemblyFailure failure) {
  switch (failure) {
    case AssemblyFailure::kMissingScript:
      return ExitCode::kMissingScript;
    case AssemblyFailure::kMissingInclude:
      return ExitCode::kMissingInclude;
    case AssemblyFailure::kFault:
      return ExitCode::kInternalError;
    case AssemblyFailure::kNone:
    case AssemblyFailure::kSourceError:
      break;
  }
  return ExitCode::kSourceError;
}

// Launch modes whose work is not part of this program yet.
std::u16string_view UnavailableModeName(LaunchMode mode) {
  switch (mode) {
    case LaunchMode::Record:
      return u"/rec";
    case LaunchMode::Keep:
    case LaunchMode::Load:
    case LaunchMode::Normal:
    case LaunchMode::Encode:
    case LaunchMode::BuildPreparation:
    case LaunchMode::Run:
      break;
  }
  return {};
}

}  // namespace

RunDriver::RunDriver(platform::Host& host, const ProgramOptions& options)
    : host_(host),
      options_(options),
      settings_(host.system.ExecutablePath(), host.system.AppDataFolder(), IniServices::Of(host)) {
  SetLanguage(LanguageFromLangId(host_.system.SystemDefaultLanguageId()));
  values::SetAnsiCodec(&host_.ansi);
  ui::Log::Config config;
  config.filePath = LogFilePath();
  config.lineLimit = ui::LogLinesFromSetting(settings_.ReadSetting(u"SET", u"LogLines"));
  config.echoToStdout = options_.console;
  log_ = std::make_unique<ui::Log>(host_, std::move(config));
  engine_ = std::make_unique<Engine>(host_, *log_);
  desktop_ = platform::CreatePlatformDesktop();
  desktopServices_ = std::make_unique<desktop::DesktopServices>(*desktop_);
  controls_ = platform::CreatePlatformControls();
  accessibility_ = platform::CreatePlatformAccessibility();
  drawnText_ = platform::CreatePlatformDrawnText();
  controlServices_ = std::make_unique<desktop::ControlServices>(desktop::ControlServices{
      *desktopServices_, *controls_, *accessibility_, accessibleMemory_, *drawnText_});
  screen_ = platform::CreatePlatformScreen();
  screenImages_ = std::make_unique<desktop::ScreenImages>(*desktopServices_, *screen_, host_.files);
  programConstants_ = std::make_unique<ProgramConstantSources>(values::ConstantSourcesInUse());
  programConstants_->SetProgramDirectory(ProgramFolder());
  desktopConstants_ =
      std::make_unique<desktop::DesktopConstantSources>(*desktop_, *programConstants_);
  automation_ = platform::CreatePlatformAutomation();
  engine_->SetAutomation(*automation_);
  comConstants_ = std::make_unique<com::ComConstantSources>(engine_->Com(), *desktopConstants_);
  values::SetConstantSources(comConstants_.get());
  // A window search right after THREAD gives the new thread's windows time to appear.
  engine_->SetThreadStatementHook([this] { desktopServices_->NoteRecentAction(); });
  power_ = platform::CreatePlatformSystemPower();
  processes_ = platform::CreatePlatformProcesses();
  systemInfo_ = platform::CreatePlatformSystemInfo();
  sound_ = platform::CreatePlatformSound();
  fileDrop_ = platform::CreatePlatformFileDrop();
  processServices_ = std::make_unique<desktop::ProcessServices>(desktop::ProcessServices{
      .desktop = *desktopServices_,
      .files = host_.files,
      .power = *power_,
      .processes = *processes_,
      .system = *systemInfo_,
      .sound = *sound_,
      .drop = *fileDrop_,
      .postRestart = [engine = engine_.get()](int parameter) { engine->PostRestart(parameter); },
      .allowKeepOnTop = {},
      .readSetting = [this](
                         std::u16string_view section,
                         std::u16string_view key) { return settings_.ReadSetting(section, key); },
      .state = {}});
  instances_ = platform::CreatePlatformInstances();
  dlls_ = platform::CreatePlatformDllLibraries();
  engine_->SetDllLibraries(dlls_.get());
  scriptDialogs_ = platform::CreatePlatformScriptDialogs();
  dialogServices_ = std::make_unique<ui::DialogServices>(
      ui::DialogServices{.dialogs = *scriptDialogs_,
                         .applicationTitle = [this] { return applicationTitle_; },
                         .fontOption = [this] { return log_->RunFontOption(); }});
  balloonWindows_ = platform::CreatePlatformBalloons();
  balloons_ = std::make_unique<ui::Balloons>(*balloonWindows_);
  stopFormWindow_ = platform::CreatePlatformStopForm();
  stopForm_ = std::make_unique<ui::StopForm>(
      *stopFormWindow_, ui::StopFormHiddenBySetting(settings_.ReadSetting(u"SET", u"StopForm")));
  stopForm_->SetCaptionSource([this] { return applicationTitle_; });
  // STOP works as the stop hotkey does.
  stopFormWindow_->SetStopAction([this] { engine_->StopHotKeyPressed(); });
  screenImages_->SetStopFormHider([this](bool hide) { stopForm_->HideWhileCapturing(hide); });
  balloonServices_ = std::make_unique<ui::BalloonServices>(ui::BalloonServices{
      .balloons = *balloons_,
      .stopForm = *stopForm_,
      .caller = [engine = engine_.get()] { return engine->CurrentScriptThreadSlot(); },
      .fontOption = [this] { return log_->RunFontOption(); }});
  engine_->SetThreadEndHook([this](int slot) { balloons_->EndOfOwner(slot); });
  desktopServices_->SetBalloonLocator([this] {
    return static_cast<platform::WindowHandle>(
        balloons_->WindowFor(engine_->CurrentScriptThreadSlot()));
  });
  RegisterBuiltinLibraries(engine_->Builtins(),
                           BuiltinLibraries{.files = engine_->Files(),
                                            .desktop = *desktopServices_,
                                            .images = *screenImages_,
                                            .processes = *processServices_,
                                            .controls = *controlServices_,
                                            .dialogs = *dialogServices_,
                                            .balloons = *balloonServices_,
                                            .com = engine_->Com(),
                                            .comObjectCreated = [engine = engine_.get()] {
                                              engine->SetComRestartFlag();
                                            }});
  host_.pump.SetEngineMessageHandler(
      [this](platform::EngineMessage message, std::intptr_t parameter) {
        if (message == platform::EngineMessage::kRestart) {
          OnRestartMessage(parameter);
        }
      });
}

RunDriver::~RunDriver() {
  engine_->SetThreadEndHook({});
  desktopServices_->SetBalloonLocator({});
  stopFormWindow_->SetStopAction({});
  screenImages_->SetStopFormHider({});
  engine_->SetDllLibraries(nullptr);
  host_.pump.SetEngineMessageHandler({});
  values::SetConstantSources(nullptr);
}

std::u16string RunDriver::ProgramFolder() const {
  return FolderWithSeparator(host_.system.ExecutablePath());
}

// "LogPath" of the settings, else the executable's name with ".LOG" beside the settings file
// when that lives in the user's folder, otherwise beside the executable.
std::u16string RunDriver::LogFilePath() {
  std::u16string configured = settings_.ReadSetting(u"SET", u"LogPath");
  if (!configured.empty()) {
    return configured;
  }
  std::u16string name =
      values::ToUpperText(FileNameWithoutExtension(host_.system.ExecutablePath()));
  return (settings_.UserMode() ? settings_.UserFolder() : ProgramFolder()) + name + u".LOG";
}

int RunDriver::Run(const std::vector<std::u16string>& arguments) {
  command_ = ParseCommandLine(arguments);
  if (command_.startupSkipped) {
    return 0;
  }
  if (command_.mode == LaunchMode::Encode) {
    EncodeScriptFile(host_, EncodeModePaths(command_.scriptSpecification, command_.outputPath),
                     *this, RandomStartDigit());
    return 0;
  }
  if (command_.mode == LaunchMode::BuildPreparation) {
    if (!command_.outputPath.empty()) {
      std::unique_ptr<IncludePathEvaluator> evaluator = engine_->MakeIncludePathEvaluator(*this);
      PrepareBuild(host_, command_.scriptSpecification, BuildOutputFolder(command_.outputPath),
                   *evaluator, *this, RandomStartDigit());
    }
    return 0;
  }
  bool scriptHandedIn = false;
  bool playAtStart = false;
  if (HandsOver(command_.mode)) {
    if (!SetScript(command_.scriptSpecification, true)) {
      return ExitValue(ExitCode::kMissingScript);
    }
    if (HandOverToRunningInstance()) {
      return 0;
    }
    // Nobody to take it: this instance starts as a normal one with the script.
    scriptHandedIn = true;
    playAtStart = command_.mode == LaunchMode::Keep;
    command_.mode = LaunchMode::Normal;
  }
  if (command_.mode == LaunchMode::Normal && !command_.checkOnly) {
    if (!ClaimInstanceOrRefuse()) {
      return ExitValue(ExitCode::kInstanceRefused);
    }
    const int code = RunMainWindow(scriptHandedIn, playAtStart);
    instanceMark_.reset();
    return code;
  }
  if (command_.mode != LaunchMode::Run) {
    ReportShellError(
        Bilingual(u"この起動方法はまだ使えません: ", u"This launch mode is not available yet: ") +
        std::u16string(UnavailableModeName(command_.mode)));
    return 1;
  }
  engine_->SetScriptFromCommandLine(true);
  if (command_.checkOnly) {
    return CheckOnly();
  }
  if (!ClaimInstanceOrRefuse()) {
    return ExitValue(ExitCode::kInstanceRefused);
  }
  // Only the program's own restart takes up a restart record: a start with a script of its
  // own leaves it to the instance it was written for.
  bool play = command_.restarted && ResumeAfterRestart();
  if (!command_.restarted) {
    if (!SetScript(command_.scriptSpecification, true)) {
      return ExitValue(ExitCode::kMissingScript);
    }
    play = true;
  }
  if (play) {
    Play();
  }
  return EndOfCommandLinePlay();
}

int RunDriver::EndOfCommandLinePlay() {
  // A restart asked for during the play, or by its end, is carried out now that it is over.
  host_.pump.ProcessPending();
  if (pendingRestart_) {
    return CarryOutRestart(*pendingRestart_);
  }
  instanceMark_.reset();
  return failure_ ? ExitValue(*failure_) : engine_->ExitCode();
}

bool RunDriver::HandOverToRunningInstance() {
  const platform::WindowHandle other = instances_->OtherMainWindow(0);
  if (other == 0) {
    return false;
  }
  // The resolved path with its parameters, as the other instance's SetScript reads them
  // (its current folder is not ours).
  if (!settings_.WriteSetting(u"SET", kHandedOverScriptKey, RestartSpecification(*script_))) {
    return false;
  }
  if (instances_->PostHandOver(other, static_cast<int>(command_.mode))) {
    return true;
  }
  settings_.DeleteSetting(u"SET", kHandedOverScriptKey);
  return false;
}

bool RunDriver::ClaimInstanceOrRefuse() {
  const InstanceLimit limit = InstanceLimitFor(
      command_.mode, NotMultiplexValue(settings_.ReadSetting(u"SET", u"NotMultiplex")));
  InstanceClaim claim = ClaimInstance(*instances_, limit);
  if (claim.refused) {
    if (claim.tellRefusal) {
      ReportShellError(InstanceRefusalMessage());
    }
    return false;
  }
  instanceMark_ = std::move(claim.held);
  return true;
}

bool RunDriver::SetScript(std::u16string_view specification, bool fromCommandLine) {
  try {
    std::u16string missing;
    script_ = ResolveScript(ScriptSpecification{specification, fromCommandLine}, ProgramFolder(),
                            host_.files, &missing);
    if (!script_) {
      ReportShellError(u"FILE Not Found :" + missing);
      return false;
    }
    host_.files.SetCurrentDirectory(script_->folder);
    // The main window's caption and the application title name the script; the script's
    // name (GET_VESK_NAME, its own INI file) is taken from there in every launch mode.
    const std::u16string name = FileName(script_->path);
    programConstants_->SetMainWindowTitle(name);
    applicationTitle_ = u"VESK - " + name;
    log_->SetApplicationTitle(applicationTitle_);
  } catch (const std::exception& error) {
    ReportShellError(u"SetFnCrntDir:" + ExceptionText(error));
  }
  return true;
}

void RunDriver::Play() {
  if (playing_ || !script_) {
    return;
  }
  playing_ = true;
  failure_.reset();
  const HotKey stop = StopHotKey();
  host_.pump.RegisterHotKey(kStopHotKeyId, stop.virtualKey, stop.modifiers, [this] {
    const bool again = engine_->StopRequested();
    engine_->StopHotKeyPressed();
    // Pressed again while the play has not stopped yet: its windows come to the front.
    if (again && mainWindowControl_) {
      mainWindowControl_->StopPressedAgain();
    }
  });
  // While a script plays, the play hotkey pauses it. A main window holds that hotkey (under
  // the same identifier) for as long as it lives and pauses through SetPaused itself.
  const bool ownPauseHotKey = !mainWindowControl_;
  if (ownPauseHotKey) {
    const HotKey pause = PlayHotKey();
    host_.pump.RegisterHotKey(kPauseHotKeyId, pause.virtualKey, pause.modifiers,
                              [this] { TogglePause(); });
  }
  stopForm_->ShowStopForm(ui::StopFormMode::kPlaying);
  try {
    PlaySequence();
  } catch (const std::exception& error) {
    ReportShellError(u"pplay:" + ExceptionText(error));
    failure_ = ExitCode::kInternalError;
  }
  if (ownPauseHotKey) {
    host_.pump.UnregisterHotKey(kPauseHotKeyId);
  }
  balloons_->EndOfRun();
  stopForm_->HideStopForm();
  engine_->SetPaused(false);
  // Keys and buttons a script left pressed, and the input lock, go on every way out.
  desktopServices_->EndOfRun();
  screenImages_->EndOfRun();
  host_.pump.Settle(host_.clock);
  host_.pump.UnregisterHotKey(kStopHotKeyId);
  playing_ = false;
}

HotKey RunDriver::StopHotKey() {
  if (std::optional<HotKey> configured =
          ParseHotKey(settings_.ReadSetting(u"SET", u"StopHotKey"))) {
    return *configured;
  }
  return *ParseHotKey(u"2,1");
}

HotKey RunDriver::PlayHotKey() {
  if (std::optional<HotKey> configured =
          ParseHotKey(settings_.ReadSetting(u"SET", u"PlayHotKey"))) {
    return *configured;
  }
  return *ParseHotKey(u"1,2");
}

void RunDriver::TogglePause() {
  SetPaused(stopForm_->Mode() != ui::StopFormMode::kPaused);
}

void RunDriver::SetPaused(bool pause) {
  if (!playing_) {
    return;
  }
  engine_->SetPaused(pause);
  // The user can act while the play is paused: the input lock of LOCKHARD is lifted, and
  // taken again when the play goes on.
  if (desktopServices_->InputLocked()) {
    desktop_->BlockInput(!pause);
  }
  stopForm_->ShowStopForm(pause ? ui::StopFormMode::kPaused : ui::StopFormMode::kPlaying);
}

bool RunDriver::AssembleAndCompile(bool alwaysCheck) {
  AssemblyResult source;
  try {
    // A CALL path written as an expression is evaluated by the engine (built-ins and
    // constants; no user function exists yet).
    std::unique_ptr<IncludePathEvaluator> evaluator = engine_->MakeIncludePathEvaluator(*this);
    source = AssembleSource(host_, AssemblyInput{script_->path, {}, false}, sourceSlots_, *this,
                            *evaluator);
  } catch (const std::exception& error) {
    ReportShellError(u"creVscrptFil:" + ExceptionText(error));
    failure_ = ExitCode::kInternalError;
    return false;
  }
  if (source.Failed()) {
    failure_ = ExitCodeOf(source.failure);
    return false;
  }
  engine_->Compile(source.lines);
  desktop::NoteScriptCompiled(*processServices_);
  if ((source.changed || alwaysCheck) && !engine_->AbortFlag()) {
    engine_->CheckScript();
  }
  if (engine_->AbortFlag()) {
    failure_ = engine_->InternalError() ? ExitCode::kInternalError : ExitCode::kSourceError;
  }
  return true;
}

int RunDriver::CheckOnly() {
  engine_->CollectErrors([this](const SourcePosition& where, std::u16string_view message) {
    AddToCheckReport(where.includeFile.empty() ? script_->path : where.includeFile, where.line,
                     message);
  });
  failure_.reset();
  if (!SetScript(command_.scriptSpecification, true)) {
    failure_ = ExitCode::kMissingScript;
  } else if (AssembleAndCompile(true)) {
    engine_->EndOfRun();
  }
  engine_->CollectErrors({});
  if (!checkReport_.empty()) {
    std::u16string text;
    for (const std::u16string& line : checkReport_) {
      text += line + u"\n";
    }
    WriteInformation(host_, text);
  }
  // A missing script or a fault of the program keeps its own code: nothing was checked.
  if (failure_ == ExitCode::kMissingScript || failure_ == ExitCode::kInternalError) {
    return ExitValue(*failure_);
  }
  return failure_ || !checkReport_.empty() ? ExitValue(ExitCode::kCheckFoundErrors) : 0;
}

// "file:line: message", or "file: message" for an error that belongs to no single line (just
// the message when there is no script); the message on one line.
void RunDriver::AddToCheckReport(std::u16string_view file, int line, std::u16string_view message) {
  std::u16string text(file);
  if (line > 0) {
    text += u":" + values::DecimalText(line);
  }
  if (!text.empty()) {
    text += u": ";
  }
  // One line, and the blanks that hide a SyntaxError number taken together.
  for (char16_t c : values::TrimBlanks(message)) {
    const char16_t shown = c == u'\r' || c == u'\n' || c == u'\t' ? u' ' : c;
    if (shown != u' ' || text.empty() || text.back() != u' ') {
      text += shown;
    }
  }
  // A body without its FEND runs into the next function's lines, whose errors the check
  // then meets twice.
  if (std::find(checkReport_.begin(), checkReport_.end(), text) == checkReport_.end()) {
    checkReport_.push_back(std::move(text));
  }
}

void RunDriver::PlaySequence() {
  if (!AssembleAndCompile(false)) {
    return;
  }
  if (engine_->AbortFlag()) {
    // The next play checks again.
    sourceSlots_.times.clear();
  } else {
    int repetitions = script_->runCount > 0 ? script_->runCount : 1;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
      host_.files.SetCurrentDirectory(script_->folder);
      desktopServices_->StartOfRun();
      accessibleMemory_ = {};
      engine_->RunScript(script_->parameters);
      desktopServices_->EndOfRun();
      screenImages_->EndOfRun();
      if (engine_->AbortFlag() || pendingRestart_) {
        break;
      }
      if (engine_->EndedByExitExit()) {
        engine_->ClearExitExitStop();
      }
    }
  }
  engine_->EndOfRun();
  // An error of the run itself, or of a script thread that ended after the main script.
  if (!failure_ && engine_->AbortFlag()) {
    failure_ = engine_->InternalError() ? ExitCode::kInternalError : ExitCode::kScriptError;
  }
}

std::u16string RunDriver::InSettingsFolder(std::u16string_view name) const {
  return settings_.Folder() + std::u16string(name);
}

void RunDriver::OnRestartMessage(std::intptr_t parameter) {
  // The first request wins: carrying it out ends this instance.
  if (!pendingRestart_) {
    pendingRestart_ = parameter;
  }
  engine_->RequestStop();
}

int RunDriver::CarryOutRestart(std::intptr_t parameter) {
  pendingRestart_.reset();
  // Closing: every frame stops (the play's hotkey is gone already), and the windows get to
  // process what is pending.
  engine_->RequestStop();
  for (int round = 0; round < 100; ++round) {
    host_.pump.ProcessPending();
  }
  engine_->ClearComRestartFlag();
  if (command_.mode == LaunchMode::Run && parameter == 0) {
    return 0;
  }
  RestartRecord record;
  record.playFlag = parameter;
  record.logWindow = host_.logWindow.Bounds();
  record.logCaption = host_.logWindow.Caption();
  if (script_) {
    record.scriptSpecification = RestartSpecification(*script_);
  }
  // Forced: the record is gone again once the new instance has read it.
  const bool recorded =
      settings_.WriteSetting(kRestartSection, kRestartRecordKey, FormatRestartRecord(record), true);
  // Where the record went (a failed write moves the settings to the user's folder).
  const std::u16string savedLog = InSettingsFolder(kSavedLogFile);
  const std::u16string savedSeen = InSettingsFolder(kSavedWindowSeenFile);
  if (carryOver_ != nullptr) {
    const std::vector<std::u16string> entries = carryOver_->PendingScheduleEntries();
    if (!entries.empty()) {
      settings_.WriteSetting(kRestartSection, kScheduledEntriesKey, FormatScheduledEntries(entries),
                             true);
    }
    if (std::optional<std::vector<std::u16string>> seen = carryOver_->WindowSeenListToSave()) {
      WriteTextFile(host_, savedSeen, *seen, TextEncoding::Utf16Le, false);
    }
  }
  const std::deque<std::u16string>& shown = log_->WindowLines();
  if (host_.logWindow.IsVisible() && !shown.empty()) {
    // A failed write loses the window's text, nothing else.
    WriteTextFile(host_, savedLog, std::vector<std::u16string>(shown.begin(), shown.end()),
                  TextEncoding::Utf16Le, false);
  }
  log_->FlushLogFile();
  host_.logWindow.SetVisible(false);
  if (carryOver_ != nullptr) {
    carryOver_->HideWindows();
  }
  // The new instance claims the mark this one lets go of now.
  instanceMark_.reset();
  std::vector<std::u16string> arguments = options_.restartSwitches;
  if (command_.mode == LaunchMode::Run) {
    arguments.emplace_back(kRestartMarker);
  }
  // Without its record the new instance would not know what to take over.
  if (!recorded || !host_.system.StartOwnExecutable(arguments)) {
    // Nothing is left for a later start to take up by surprise.
    settings_.EraseSection(kRestartSection);
    host_.files.RemoveFile(savedLog);
    host_.files.RemoveFile(savedSeen);
    ReportShellError(
        Bilingual(u"VESKを再起動できませんでした", u"VESK could not be started again"));
  }
  return 0;
}

bool RunDriver::ResumeAfterRestart() {
  const std::optional<std::u16string> text =
      settings_.FindSetting(kRestartSection, kRestartRecordKey);
  if (!text) {
    return false;
  }
  const std::optional<std::u16string> scheduled =
      settings_.FindSetting(kRestartSection, kScheduledEntriesKey);
  // Gone before any of it is used: a record that spoils this start cannot spoil the next.
  settings_.EraseSection(kRestartSection);
  const std::u16string savedLog = InSettingsFolder(kSavedLogFile);
  const std::optional<RestartRecord> record = ParseRestartRecord(*text);
  if (!record) {
    host_.files.RemoveFile(savedLog);
    return false;
  }
  if (record->logWindow) {
    host_.logWindow.SetBounds(*record->logWindow);
  }
  if (!record->scriptSpecification.empty()) {
    SetScript(record->scriptSpecification, false);
  }
  if (std::optional<TextFileContent> saved = ReadTextFile(host_, savedLog)) {
    log_->RestoreWindow(std::move(saved->lines), record->logCaption);
    host_.files.RemoveFile(savedLog);
  }
  if (carryOver_ != nullptr) {
    const std::u16string savedSeen = InSettingsFolder(kSavedWindowSeenFile);
    if (std::optional<TextFileContent> seen = ReadTextFile(host_, savedSeen)) {
      carryOver_->RestoreWindowSeenList(std::move(seen->lines));
      host_.files.RemoveFile(savedSeen);
    }
    if (scheduled) {
      carryOver_->RestorePendingScheduleEntries(ParseScheduledEntries(*scheduled));
    }
  }
  return record->playFlag != 0;
}

int RunDriver::RunMainWindow(bool scriptHandedIn, bool playAtStart) {
  mainWindow_ = platform::CreatePlatformMainWindow();
  if (!mainWindow_ && scriptHandedIn) {
    // Without a desktop there is no window to keep the script in: "/k" plays it as a run
    // from the command line does, "/l" has loaded it and is done.
    if (!playAtStart) {
      return 0;
    }
    engine_->SetScriptFromCommandLine(true);
    Play();
    return EndOfCommandLinePlay();
  }
  if (!mainWindow_) {
    ReportShellError(
        Bilingual(u"この起動方法はまだ使えません: ", u"This launch mode is not available yet: ") +
        u"main window");
    return 1;
  }
  const bool created = settings_.CreateIfMissing();
  const platform::ScreenRect screen = desktop_->VirtualScreen();
  settings_.WriteMissingDefaults(ScreenSize{screen.Width(), screen.Height()});
  if (created && IsJapanese()) {
    settings_.WriteSampleLaunchEntry();
  }
  // A restart of this mode starts the program again without arguments; a start with a
  // script of its own leaves the record to the instance it was written for.
  const bool play = scriptHandedIn ? playAtStart : ResumeAfterRestart();
  mainWindowControl_ =
      std::make_unique<MainWindowControl>(MainWindowParts{.window = *mainWindow_,
                                                          .pump = host_.pump,
                                                          .clock = host_.clock,
                                                          .desktop = *desktop_,
                                                          .dialogs = host_.dialogs,
                                                          .settings = settings_,
                                                          .player = *this,
                                                          .programFolder = ProgramFolder()});
  // The log window and the stop form place themselves by the main window.
  const auto locateMainWindow = [this]() -> std::optional<platform::WindowBounds> {
    if (!mainWindow_ || mainWindow_->Handle() == 0) {
      return std::nullopt;
    }
    return mainWindow_->Bounds();
  };
  log_->SetMainWindowLocator(locateMainWindow);
  stopForm_->SetMainWindowLocator(locateMainWindow);
  const auto forgetMainWindow = [this] {
    log_->SetMainWindowLocator({});
    stopForm_->SetMainWindowLocator({});
  };
  if (!mainWindowControl_->Start(play)) {
    forgetMainWindow();
    mainWindowControl_.reset();
    mainWindow_.reset();
    return 1;
  }
  mainWindowControl_->Run();
  forgetMainWindow();
  log_->FlushLogFile();
  mainWindowControl_.reset();
  mainWindow_.reset();
  return 0;
}

bool RunDriver::LoadScript(std::u16string_view specification) {
  return SetScript(specification, false);
}

void RunDriver::PlayScript() {
  Play();
}

void RunDriver::StopPlay() {
  engine_->RequestStop();
}

bool RunDriver::CloseAfterPlay() {
  host_.pump.ProcessPending();
  if (!pendingRestart_) {
    return false;
  }
  CarryOutRestart(*pendingRestart_);
  return true;
}

void RunDriver::ReportError(std::u16string_view message) {
  ReportShellError(message);
}

bool RunDriver::StartProgram(std::u16string_view commandLine) {
  platform::StartOptions start;
  start.commandLine = std::u16string(commandLine);
  return processes_->Start(start) != nullptr;
}

bool RunDriver::FileExists(std::u16string_view path) {
  return host_.files.FileExists(path);
}

std::u16string RunDriver::CurrentScriptPath() {
  return script_ ? script_->path : std::u16string();
}

std::vector<std::u16string> RunDriver::InMemoryScript() {
  return inMemoryScript_;
}

bool RunDriver::SaveInMemoryScript(std::u16string_view path) {
  if (!WriteTextFile(host_, path, inMemoryScript_, TextEncoding::Ansi, false)) {
    return false;
  }
  SetScript(path, false);
  return true;
}

void RunDriver::ForgetSourceTimes() {
  sourceSlots_.times.clear();
}

platform::WindowHandle RunDriver::LogWindow() {
  return desktopServices_->FindOwnWindow(desktop::OwnWindow::kLogWindow, true);
}

// The recorder is not part of this program yet: Rec stays disabled and its hotkey does
// nothing.
bool RunDriver::CanRecord() {
  return false;
}

void RunDriver::StartRecording() {}

void RunDriver::StopRecording() {}

// The scheduler is not part of this program yet: its tick finds nothing to start.
void RunDriver::ScheduleTick() {}

void RunDriver::ReportShellError(std::u16string_view message) {
  if (command_.checkOnly) {
    AddToCheckReport(script_ ? std::u16string_view(script_->path) : std::u16string_view(), 0,
                     message);
    return;
  }
  if (command_.mode == LaunchMode::BuildPreparation) {
    BuildErrorFile(host_, BuildOutputFolder(command_.outputPath)).ReportShellError(message);
    return;
  }
  host_.dialogs.Beep();
  host_.dialogs.ShowMessage(message, u"VESK");
}

int RunProgram(platform::Host& host, const std::vector<std::u16string>& arguments,
               const ProgramOptions& options) {
  if (std::optional<std::u16string> information = InformationRequested(arguments)) {
    WriteInformation(host, *information);
    return 0;
  }
  RunDriver driver(host, options);
  return driver.Run(arguments);
}

}  // namespace vesk::shell
