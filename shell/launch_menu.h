// The launch menu: the ten registered scripts and programs of section "LUNCHMENU" (titles
// "T1".."T10", commands "S1".."S10", sub-items "T3-C2" and "S3-C2"), the captions and tags of
// its items, what a command starts, and where the popup opens.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::shell {

inline constexpr std::u16string_view kLaunchSection = u"LUNCHMENU";
inline constexpr int kLaunchItems = 10;

// Reads a key of the launch section; empty when missing.
using LaunchSettingReader = std::function<std::u16string(std::u16string_view key)>;

struct LaunchMenuEntry {
  std::u16string caption;  // "&0. title"; empty for an unused sub-item slot
  // Top item n (from 1): n - 1; sub-item m of item n: 10 n + m - 1.
  int tag = 0;
  std::vector<LaunchMenuEntry> subItems;
};

// The ten top items, each with as many sub-items as its highest titled sub-item.
std::vector<LaunchMenuEntry> BuildLaunchMenu(const LaunchSettingReader& read);

// "T1", "S10", "T3-C2": the keys of item n (from 1), or of its sub-item m when m > 0.
std::u16string LaunchTitleKey(int item, int subItem = 0);
std::u16string LaunchCommandKey(int item, int subItem = 0);
// The command key a menu tag names.
std::u16string LaunchCommandKeyOfTag(int tag);

struct LaunchAction {
  enum class Kind {
    kNothing,     // an empty command
    kScript,      // a script (".VSK") with its parameters: command
    kProgram,     // a program's command line: command
    kMissingExe,  // the ".EXE" it names does not exist: report "EXE Not Found :" + command
  };
  Kind kind = Kind::kNothing;
  std::u16string command;
};

// What a launch command starts: trimmed; with ".VSK" a script; otherwise a program whose
// leading ".\" or "..\" is taken from the program folder (with its trailing "\"), and whose
// path up to ".EXE" must exist when it names one.
LaunchAction ClassifyLaunchCommand(std::u16string_view command, std::u16string_view programFolder,
                                   const std::function<bool(std::u16string_view)>& fileExists);

struct PopupPlace {
  enum class Kind { kPointer, kScreenCentre, kPoint };
  Kind kind = Kind::kScreenCentre;
  int x = 0;
  int y = 0;
};

// "Position" of the launch section: both negative at the pointer, both 0 (or unreadable) at
// the screen's centre, otherwise that point.
PopupPlace LaunchPopupPlace(std::u16string_view position);

// What the item dialog of the launch-menu set-up chose for item n.
struct LaunchItemChoice {
  enum class Kind { kNone, kScript, kSubMenu };
  Kind kind = Kind::kNone;
  std::u16string title;    // the item's title, or the submenu's name
  std::u16string command;  // kScript
  // kSubMenu: up to ten rows of title and command; row m is sub-item m, empty rows are
  // left out.
  std::vector<std::pair<std::u16string, std::u16string>> rows;
};

// The keys the choice writes (value) and deletes (nullopt), in order: first the ten
// sub-items' keys of the item are deleted, then the item's own keys follow the choice.
std::vector<std::pair<std::u16string, std::optional<std::u16string>>> LaunchItemWrites(
    int item, const LaunchItemChoice& choice);

}  // namespace vesk::shell
