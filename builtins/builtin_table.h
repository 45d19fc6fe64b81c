// The table of the built-in functions: every name in its fixed order (the position is the
// function number) with what the argument protocol needs to know about it. The
// dispatcher reads this table; the routines rely on it and check none of it again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vesk::builtins {

inline constexpr int kBuiltinCount = 118;
// Arguments a built-in call can have.
inline constexpr int kMaxArguments = 34;

// A set of 1-based argument positions: listed ones, and every position from `from` on.
struct ArgumentPositions {
  std::uint64_t listed = 0;
  int from = 0;  // 0: no open range

  constexpr bool Contains(int position) const {
    if (from > 0 && position >= from)
      return true;
    return position >= 1 && position < 64 && ((listed >> position) & 1U) != 0;
  }
  constexpr bool Empty() const { return listed == 0 && from == 0; }
};

// Reads a list as the table writes it: "" for none, "1,3" for single positions, "4.." for
// the fourth and every later one.
consteval ArgumentPositions Positions(std::string_view list) {
  ArgumentPositions positions;
  std::size_t i = 0;
  while (i < list.size()) {
    int n = 0;
    bool digits = false;
    while (i < list.size() && list[i] >= '0' && list[i] <= '9') {
      n = n * 10 + (list[i] - '0');
      digits = true;
      ++i;
    }
    if (!digits || n < 1 || n > kMaxArguments)
      throw "bad position list";
    if (list.substr(i).starts_with("..")) {
      positions.from = n;
      i += 2;
    } else {
      positions.listed |= std::uint64_t{1} << n;
    }
    if (i < list.size()) {
      if (list[i] != ',')
        throw "bad position list";
      ++i;
    }
  }
  return positions;
}

// How the arguments reach the routine.
enum class ArgumentHandling : std::uint8_t {
  kProtocol,  // the argument protocol: up to 34 arguments, texts, numbers, two full values
  kMath,      // up to three arguments, each evaluated and converted to a real
};

// The library that supplies a built-in's routine.
enum class BuiltinOwner : std::uint8_t {
  kValues,         // text, math and time built-ins
  kFiles,          // text files and INI files
  kVariables,      // arrays and variables
  kWindowIds,      // window identification
  kWindowControl,  // window control
  kControlItems,   // items of controls
  kInput,          // keyboard and mouse input
  kScreenImages,   // screen images
  kAccessibility,  // accessibility and drawn text
  kProcesses,      // processes and system
  kControlTexts,   // texts of controls
  kCom,            // COM automation
  kComEvents,      // COM events
  kOfficeApps,     // running applications and Excel
  kDialogs,        // message, input and selection boxes, popup menu
  kLog,            // the log window
  kBalloon,        // the balloon and the stop form
  kHtmlForms,      // the program's HTML form windows
  kBrowser,        // browser documents
  kSpeech,         // speech
};

struct BuiltinSpec {
  std::u16string_view name;
  int minArguments = 0;
  // Positions whose source text is passed unchanged, without evaluation.
  ArgumentPositions textOnly;
  // Positions at which a non-numeric text is accepted; every other one must be numeric.
  ArgumentPositions nonNumeric;
  BuiltinOwner owner = BuiltinOwner::kValues;
  ArgumentHandling handling = ArgumentHandling::kProtocol;
  // Positions at which the empty text is accepted although they must be numeric otherwise.
  ArgumentPositions emptyText;
  // The routine runs on the main thread also when a script thread calls it.
  bool mainThread = false;
  // The routine takes the time since the previous built-in call ended off its own wait.
  bool waitsLessIdle = false;
  // Positions at which a single character names a key: A stands for VK_A.
  ArgumentPositions keyLetters;
  // The routine reads its arguments' values only: no text forms are made for them.
  bool valuesOnly = false;
  // Text-only positions naming a variable the routine assigns to, where the check reports
  // the name of a constant.
  ArgumentPositions noConstant;
};

// All built-ins; the index is the function number.
std::span<const BuiltinSpec, kBuiltinCount> BuiltinTable();

// Throws std::out_of_range for a number outside the table.
const BuiltinSpec& BuiltinSpecOf(int number);

// The number of a built-in by name, ignoring case; a leading "GLOBAL." (exact case) is
// removed first. nullopt for any other name.
std::optional<int> FindBuiltin(std::u16string_view name);

}  // namespace vesk::builtins
