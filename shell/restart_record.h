// What the program writes before it starts itself again and reads back at the next start:
// the record "COM_REFILE" in section "EXTR_SECTION" of the settings file, and the files
// beside the settings file that carry the log window's text and the scheduler's state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "shell/set_script.h"

namespace vesk::shell {

inline constexpr std::u16string_view kRestartSection = u"EXTR_SECTION";
inline constexpr std::u16string_view kRestartRecordKey = u"COM_REFILE";
inline constexpr std::u16string_view kScheduledEntriesKey = u"COM_RESCJULE";
// In the settings file's folder.
inline constexpr std::u16string_view kSavedLogFile = u"SV_COM_H.TMP";
inline constexpr std::u16string_view kSavedWindowSeenFile = u"SV_WIN_ARI.TMP";

struct RestartRecord {
  // The restart message's parameter; non-zero plays the script at once after the restart.
  long long playFlag = 0;
  // nullopt when the record's numbers do not make a window's place.
  std::optional<platform::WindowBounds> logWindow;
  std::u16string logCaption;
  // For SetScript, not from the command line.
  std::u16string scriptSpecification;
};

// The fields joined by ",": play flag, log window left, top, width, height, caption, script
// specification. A comma of the caption is written as a full-width comma, so that the
// specification (which may hold commas) is everything after the sixth comma; line breaks
// (which a settings value cannot hold) become blanks.
std::u16string FormatRestartRecord(const RestartRecord& record);

// nullopt for a record with fewer than seven fields or a play flag that is not a whole
// number. Numbers that do not make a usable window place leave logWindow empty.
std::optional<RestartRecord> ParseRestartRecord(std::u16string_view text);

// The current script in the form SetScript reads when not from the command line: its full
// path, each parameter in double quotes, and "-R" with the run count when one was given.
// Double quotes inside a parameter are dropped (that form removes them anyway), and line
// breaks become blanks.
std::u16string RestartSpecification(const ScriptSelection& script);

// "COM_RESCJULE": every entry preceded by ",". Reading gives the entries back.
std::u16string FormatScheduledEntries(std::span<const std::u16string> entries);
std::vector<std::u16string> ParseScheduledEntries(std::u16string_view text);

// What the program's other windows carry over a restart: the scheduler's pending entries and
// window-seen list, and hiding the main window, the stop form and the application window.
// The program has none of those windows yet, so a restart carries the log window and the
// script only; when they come, they implement this and hand it to the run driver.
class RestartCarryOver {
 public:
  virtual ~RestartCarryOver() = default;
  // Before the restart. Empty: "COM_RESCJULE" is not written.
  virtual std::vector<std::u16string> PendingScheduleEntries() = 0;
  // nullopt unless the list is marked for saving ("SV_WIN_ARI.TMP").
  virtual std::optional<std::vector<std::u16string>> WindowSeenListToSave() = 0;
  virtual void HideWindows() = 0;
  // At the start after a restart.
  virtual void RestorePendingScheduleEntries(std::vector<std::u16string> entries) = 0;
  virtual void RestoreWindowSeenList(std::vector<std::u16string> list) = 0;
};

}  // namespace vesk::shell
