// The program's settings file: options, hotkeys, window positions, launch menu and schedule,
// kept in "<executable name>.INI" in the program folder, or in the folder "VESK" under the
// user's application-data folder when the program folder cannot be written (user mode).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "builtins/ini_file.h"

namespace vesk::shell {

// Modifier flags of RegisterHotKey.
inline constexpr unsigned kModAlt = 0x0001;
inline constexpr unsigned kModControl = 0x0002;
inline constexpr unsigned kModShift = 0x0004;
inline constexpr unsigned kModWin = 0x0008;

struct HotKeyModifier {
  std::u16string_view name;  // as the options dialog shows it
  unsigned flags;
};

struct HotKeyKey {
  std::u16string_view name;  // as the options dialog shows it
  unsigned virtualKey;
};

inline constexpr std::array<HotKeyModifier, 6> kHotKeyModifiers{{
    {u"CTRL", kModControl},
    {u"WIN", kModWin},
    {u"ALT", kModAlt},
    {u"SHIFT+CTRL", kModShift | kModControl},
    {u"SHIFT+ALT", kModShift | kModAlt},
    {u"CTRL+ALT", kModControl | kModAlt},
}};

inline constexpr std::array<HotKeyKey, 55> kHotKeyKeys{{
    {u"SPACE", 32}, {u"F1", 112},  {u"F2", 113},  {u"F3", 114}, {u"F4", 115},  {u"F9", 120},
    {u"F10", 121},  {u"F11", 122}, {u"F12", 123}, {u"↑", 38},   {u"↓", 40},    {u"→", 39},
    {u"←", 37},     {u"Q", 81},    {u"W", 87},    {u"E", 69},   {u"R", 82},    {u"A", 65},
    {u"S", 83},     {u"D", 68},    {u"F", 70},    {u"End", 35}, {u"Home", 36}, {u"F5", 116},
    {u"F6", 117},   {u"F7", 118},  {u"F8", 119},  {u"T", 84},   {u"Y", 89},    {u"U", 85},
    {u"I", 73},     {u"O", 79},    {u"P", 80},    {u"G", 71},   {u"H", 72},    {u"J", 74},
    {u"K", 75},     {u"L", 76},    {u"Z", 90},    {u"X", 88},   {u"C", 67},    {u"V", 86},
    {u"B", 66},     {u"N", 78},    {u"M", 77},    {u"1", 49},   {u"2", 50},    {u"3", 51},
    {u"4", 52},     {u"5", 53},    {u"6", 54},    {u"7", 55},   {u"8", 56},    {u"9", 57},
    {u"0", 48},
}};

struct HotKey {
  int keyIndex;       // into kHotKeyKeys
  int modifierIndex;  // into kHotKeyModifiers
  unsigned virtualKey;
  unsigned modifiers;  // MOD_ flags
};

// A whole decimal integer (optional sign) of a setting, or nullopt; values too large
// saturate.
std::optional<long long> ParseSettingInteger(std::u16string_view text);

// "K,M": the key and modifier indexes. nullopt unless both are decimal numbers in range.
std::optional<HotKey> ParseHotKey(std::u16string_view text);

struct ScreenSize {
  int width = 0;
  int height = 0;
};

class SettingsFile {
 public:
  // executablePath: the program's full path. appDataFolder: the user's application-data
  // folder; when empty there is no user location.
  SettingsFile(std::u16string_view executablePath, std::u16string_view appDataFolder,
               const IniServices& services);

  // The executable's name with ".INI", in upper case.
  const std::u16string& FileName() const { return fileName_; }
  // Both with a trailing "\".
  const std::u16string& ProgramFolder() const { return programFolder_; }
  const std::u16string& UserFolder() const { return userFolder_; }

  bool UserMode() const { return userMode_; }
  // The folder and the file of the current mode.
  const std::u16string& Folder() const { return userMode_ ? userFolder_ : programFolder_; }
  std::u16string Path() const { return Folder() + fileName_; }
  // Whether the file exists in either location.
  bool Exists() const;

  // The embedded script's flag "I": the default file is then written only when forced.
  void SetDefaultFileReadOnly(bool readOnly) { defaultFileReadOnly_ = readOnly; }

  // An explicit file (resolved against the current directory) is used instead of the
  // default file when not empty; it stays ANSI while what is written survives ANSI.
  // The default file is read where it exists, switching the mode when that is the other
  // location.
  std::u16string ReadSetting(std::u16string_view section, std::u16string_view key,
                             std::u16string_view explicitFile = {});
  // nullopt when the key is missing.
  std::optional<std::u16string> FindSetting(std::u16string_view section, std::u16string_view key,
                                            std::u16string_view explicitFile = {});
  // Whether the value was written. A failing write to the program folder moves the settings
  // to the user folder (the program folder's file copied first) and writes there.
  bool WriteSetting(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                    bool forced = false, std::u16string_view explicitFile = {});
  // On the file where it exists; a missing file or key counts as done.
  bool DeleteSetting(std::u16string_view section, std::u16string_view key,
                     std::u16string_view explicitFile = {});
  bool EraseSection(std::u16string_view section);

  // When the file exists in neither location, creates it by writing and deleting "test" in
  // "SET". Returns whether it created the file.
  bool CreateIfMissing();
  // Writes every default setting whose key is missing.
  void WriteMissingDefaults(ScreenSize primaryMonitor);
  // The Japanese first-start entry of the launch menu, when a sample script is there.
  // Returns whether it was written.
  bool WriteSampleLaunchEntry();

 private:
  std::u16string PathIn(bool userMode) const;
  std::optional<std::u16string> LocateDefaultFile();
  bool MoveToUserFolder();
  IniFile OwnFile(std::u16string path) const;
  IniFile ExplicitFile(std::u16string_view file) const;

  IniServices services_;
  std::u16string fileName_;
  std::u16string programFolder_;
  std::u16string userFolder_;
  bool userMode_ = false;
  bool defaultFileReadOnly_ = false;
};

}  // namespace vesk::shell
