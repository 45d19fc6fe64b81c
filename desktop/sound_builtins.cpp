// SOUND (play a sound file or an event of the sound scheme, or beep) and CHKSND (whether a
// sound has been played since the last check). Neither fails the script for a sound that is
// missing or cannot be played: SOUND beeps instead, CHKSND answers 0.
#include <optional>
#include <string>

#include "desktop/builtin_support.h"
#include "desktop/process_builtins.h"
#include "desktop/process_state.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

using builtins::BuiltinCall;
using values::ScriptValue;

// How often SOUND with the wait flag looks whether the sound still plays.
constexpr int kPlayingPoll = 40;

// What a sound name stands for: a file, or events of the scheme (by upper-case name).
struct ResolvedSound {
  std::u16string file;
  std::u16string event;
};

// An existing file; the name with "%SYSTEMROOT%" made the Windows folder; a file of the
// Windows folder's "MEDIA" folder; else an event of the scheme.
std::optional<ResolvedSound> Resolve(ProcessServices& services, std::u16string_view name) {
  const std::u16string trimmed(values::TrimBlanks(name));
  const std::u16string upper = values::ToUpperText(trimmed);
  if (trimmed.empty())
    return std::nullopt;
  platform::FileSystem& files = services.files;
  if (files.FileExists(trimmed))
    return ResolvedSound{trimmed, {}};
  const std::u16string windows = services.sound.WindowsFolder();
  if (!windows.empty()) {
    if (upper.find(u"%SYSTEMROOT%") != std::u16string::npos) {
      const std::u16string replaced = values::ReplaceAll(upper, u"%SYSTEMROOT%", windows, false);
      if (files.FileExists(replaced))
        return ResolvedSound{replaced, {}};
    }
    const std::u16string media = windows + u"\\MEDIA\\" + trimmed;
    if (files.FileExists(media))
      return ResolvedSound{media, {}};
  }
  if (services.state->sounds.HasEvent(services.sound, upper))
    return ResolvedSound{{}, upper};
  return std::nullopt;
}

// "BEEP": the plain beep when the setting Beep is "1", else the bell character twice through
// a hidden command.
void Bell(ProcessServices& services, BuiltinCall& call) {
  const std::u16string setting =
      services.readSetting ? services.readSetting(u"SET", u"Beep") : std::u16string();
  if (setting == u"1" || !services.processes.WindowsInterpreter()) {
    services.sound.Beep();
    return;
  }
  platform::StartOptions options;
  options.commandLine = u"CMD /C ECHO \a";
  options.throughInterpreter = true;
  options.hidden = true;
  for (int ring = 0; ring < 2; ++ring) {
    if (ring > 0)
      call.context.Wait(20);
    services.processes.Start(options);
  }
}

// SOUND(name, wait): an empty name stops what plays.
void PlaySound(ProcessServices& services, BuiltinCall& call) {
  platform::Sound& sound = services.sound;
  if (!sound.Available())
    throw builtins::BuiltinError(support::NotAvailableMessage(u"SOUND"));
  const std::u16string_view name = values::TrimBlanks(call.args.Text(1));
  if (name.empty()) {
    sound.Stop();
    return;
  }
  if (values::ToUpperText(name) == u"BEEP") {
    Bell(services, call);
    return;
  }
  std::u16string file;
  if (const std::optional<ResolvedSound> resolved = Resolve(services, name)) {
    file = resolved->file;
    if (file.empty())
      file = services.state->sounds.EventFile(sound, resolved->event).value_or(u"");
  }
  if (file.empty() || !sound.Play(file)) {
    sound.Beep();
    return;
  }
  if (call.args.Integer(2) == 0)
    return;
  while (sound.Playing() && !call.context.Stopping()) {
    call.context.Wait(kPlayingPoll);
    call.context.PumpMessages();
  }
}

// CHKSND(name): without a name, the first event of the scheme played since its last check
// (empty text for none); with one, 1 when that sound was played since, else 0.
void CheckSound(ProcessServices& services, BuiltinCall& call) {
  call.context.Wait(10);
  call.context.PumpMessages();
  SoundChecks& checks = services.state->sounds;
  const std::u16string_view name = values::TrimBlanks(call.args.Text(1));
  if (name.empty()) {
    call.result = ScriptValue::String(checks.FirstPlayedEvent(services.sound));
    return;
  }
  bool played = false;
  if (const std::optional<ResolvedSound> resolved = Resolve(services, name)) {
    played = resolved->file.empty() ? checks.CheckEvents(services.sound, resolved->event)
                                    : checks.CheckFile(services.sound, resolved->file);
  }
  call.result = ScriptValue::Integer(played ? 1 : 0);
}

}  // namespace

void RegisterSoundBuiltins(builtins::BuiltinRegistry& registry, ProcessServices& services) {
  registry.RegisterBuiltin(u"SOUND", [&services](BuiltinCall& call) { PlaySound(services, call); });
  registry.RegisterBuiltin(u"CHKSND",
                           [&services](BuiltinCall& call) { CheckSound(services, call); });
}

}  // namespace vesk::desktop
