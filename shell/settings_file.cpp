#include "shell/settings_file.h"

#include <charconv>
#include <limits>
#include <utility>

#include "platform/file_retry.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

std::u16string WithTrailingSeparator(std::u16string folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) {
    folder += u'\\';
  }
  return folder;
}

std::u16string_view WithoutTrailingSeparator(std::u16string_view folder) {
  while (folder.size() > 1 && IsSeparator(folder.back())) {
    folder.remove_suffix(1);
  }
  return folder;
}

struct DefaultSetting {
  std::u16string_view section;
  std::u16string_view key;
  std::u16string_view value;
};

// The defaults written when missing; "Position" of "SET" depends on the screen.
constexpr std::array<DefaultSetting, 13> kDefaults{{
    {u"SET", u"PlayHotKey", u"1,2"},
    {u"SET", u"StopHotKey", u"2,2"},
    {u"SET", u"RecHotKey", u"3,2"},
    {u"SET", u"TrayHotKey", u"14,5"},
    {u"SET", u"LunchMenuHotKey", u"14,0"},
    {u"SET", u"StopForm", u"0"},
    {u"SET", u"MouseOrg", u"0"},
    {u"SET", u"NotClassRec", u"0"},
    {u"SET", u"NotMultiplex", u"0"},
    {u"SET", u"NotActive", u"0"},
    {u"SET", u"LogLines", u"200"},
    {u"SET", u"DefaultFont", u","},
    {u"LUNCHMENU", u"Position", u"0,0"},
}};

}  // namespace

std::optional<long long> ParseSettingInteger(std::u16string_view text) {
  std::string digits;
  for (char16_t c : text) {
    if (c >= 0x80) {
      return std::nullopt;
    }
    digits.push_back(static_cast<char>(c));
  }
  long long value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (stop != end || digits.empty()) {
    return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) {
    return digits.front() == '-' ? -1 : std::numeric_limits<long long>::max();
  }
  if (error != std::errc()) {
    return std::nullopt;
  }
  return value;
}

std::optional<HotKey> ParseHotKey(std::u16string_view text) {
  std::size_t comma = text.find(u',');
  if (comma == std::u16string_view::npos) {
    return std::nullopt;
  }
  std::optional<long long> key = ParseSettingInteger(values::TrimBlanks(text.substr(0, comma)));
  std::optional<long long> modifier =
      ParseSettingInteger(values::TrimBlanks(text.substr(comma + 1)));
  if (!key || !modifier || *key < 0 || *key >= static_cast<long long>(kHotKeyKeys.size()) ||
      *modifier < 0 || *modifier >= static_cast<long long>(kHotKeyModifiers.size())) {
    return std::nullopt;
  }
  auto keyIndex = static_cast<int>(*key);
  auto modifierIndex = static_cast<int>(*modifier);
  return HotKey{keyIndex, modifierIndex, kHotKeyKeys[static_cast<std::size_t>(keyIndex)].virtualKey,
                kHotKeyModifiers[static_cast<std::size_t>(modifierIndex)].flags};
}

SettingsFile::SettingsFile(std::u16string_view executablePath, std::u16string_view appDataFolder,
                           const IniServices& services)
    : services_(services) {
  std::size_t nameStart = executablePath.find_last_of(u"\\/");
  nameStart = nameStart == std::u16string_view::npos ? 0 : nameStart + 1;
  programFolder_ = std::u16string(executablePath.substr(0, nameStart));
  std::u16string_view name = executablePath.substr(nameStart);
  fileName_ = values::ToUpperText(std::u16string(name.substr(0, name.rfind(u'.'))) + u".INI");
  if (!appDataFolder.empty()) {
    userFolder_ = WithTrailingSeparator(std::u16string(appDataFolder)) + u"VESK\\";
  }
  userMode_ = !userFolder_.empty() && services_.files.FileExists(PathIn(true));
}

std::u16string SettingsFile::PathIn(bool userMode) const {
  return (userMode ? userFolder_ : programFolder_) + fileName_;
}

bool SettingsFile::Exists() const {
  return services_.files.FileExists(PathIn(false)) ||
         (!userFolder_.empty() && services_.files.FileExists(PathIn(true)));
}

IniFile SettingsFile::OwnFile(std::u16string path) const {
  return IniFile(services_, std::move(path), IniTextEncoding::Utf8);
}

IniFile SettingsFile::ExplicitFile(std::u16string_view file) const {
  return IniFile(services_, services_.files.FullPath(file), IniTextEncoding::AnsiWhenSafe);
}

std::optional<std::u16string> SettingsFile::LocateDefaultFile() {
  if (services_.files.FileExists(Path())) {
    return Path();
  }
  bool other = !userMode_;
  if ((other && userFolder_.empty()) || !services_.files.FileExists(PathIn(other))) {
    return std::nullopt;
  }
  userMode_ = other;
  return Path();
}

std::optional<std::u16string> SettingsFile::FindSetting(std::u16string_view section,
                                                        std::u16string_view key,
                                                        std::u16string_view explicitFile) {
  if (!explicitFile.empty()) {
    return ExplicitFile(explicitFile).Read(section, key);
  }
  std::optional<std::u16string> path = LocateDefaultFile();
  if (!path) {
    return std::nullopt;
  }
  return OwnFile(*path).Read(section, key);
}

std::u16string SettingsFile::ReadSetting(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view explicitFile) {
  return FindSetting(section, key, explicitFile).value_or(std::u16string());
}

bool SettingsFile::WriteSetting(std::u16string_view section, std::u16string_view key,
                                std::u16string_view value, bool forced,
                                std::u16string_view explicitFile) {
  if (!explicitFile.empty()) {
    return ExplicitFile(explicitFile).Write(section, key, value);
  }
  if (defaultFileReadOnly_ && !forced) {
    return false;
  }
  // A refused name or value is no reason to leave the program folder.
  if (!IniFile::IsStorable(section, key, value)) {
    return false;
  }
  if (OwnFile(Path()).Write(section, key, value)) {
    return true;
  }
  return !userMode_ && MoveToUserFolder() && OwnFile(Path()).Write(section, key, value);
}

// The program folder cannot be written: the settings go on in the user folder, starting
// from the program folder's file. A file already there is kept as it is.
bool SettingsFile::MoveToUserFolder() {
  if (userFolder_.empty()) {
    return false;
  }
  platform::FileSystem& files = services_.files;
  std::u16string_view folder = WithoutTrailingSeparator(userFolder_);
  if (!files.DirectoryExists(folder)) {
    files.CreateDirectory(folder);
    if (!files.DirectoryExists(folder)) {
      return false;
    }
  }
  std::u16string source = PathIn(false);
  std::u16string target = PathIn(true);
  if (files.FileExists(source) && !files.FileExists(target)) {
    std::optional<std::string> bytes;
    bool copied = platform::RetryFileOperation(services_.clock, services_.pump,
                                               [&] {
                                                 bytes = files.ReadAll(source);
                                                 return bytes.has_value();
                                               }) &&
                  platform::RetryFileOperation(services_.clock, services_.pump,
                                               [&] { return files.WriteAll(target, *bytes); });
    if (!copied) {
      return false;
    }
  }
  userMode_ = true;
  return true;
}

bool SettingsFile::DeleteSetting(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view explicitFile) {
  if (!explicitFile.empty()) {
    return ExplicitFile(explicitFile).DeleteKey(section, key);
  }
  std::optional<std::u16string> path = LocateDefaultFile();
  return !path || OwnFile(*path).DeleteKey(section, key);
}

bool SettingsFile::EraseSection(std::u16string_view section) {
  std::optional<std::u16string> path = LocateDefaultFile();
  return !path || OwnFile(*path).EraseSection(section);
}

bool SettingsFile::CreateIfMissing() {
  if (Exists()) {
    return false;
  }
  WriteSetting(u"SET", u"test", u"");
  DeleteSetting(u"SET", u"test");
  return Exists();
}

void SettingsFile::WriteMissingDefaults(ScreenSize primaryMonitor) {
  if (!FindSetting(u"SET", u"Position")) {
    std::string position = std::to_string(primaryMonitor.width - 240) + "," +
                           std::to_string(primaryMonitor.height - 140);
    WriteSetting(u"SET", u"Position", values::Utf8ToUtf16(position));
  }
  for (const DefaultSetting& setting : kDefaults) {
    if (!FindSetting(setting.section, setting.key)) {
      WriteSetting(setting.section, setting.key, setting.value);
    }
  }
}

bool SettingsFile::WriteSampleLaunchEntry() {
  constexpr std::u16string_view kTitle = u"サンプル";
  for (std::u16string_view relative : {u"sample\\サンプル.VSK", u"サンプル.VSK"}) {
    if (services_.files.FileExists(programFolder_ + std::u16string(relative))) {
      return WriteSetting(u"LUNCHMENU", u"T1", kTitle) &&
             WriteSetting(u"LUNCHMENU", u"S1", u".\\" + std::u16string(relative));
    }
  }
  return false;
}

}  // namespace vesk::shell
