// What MSGBOX, INPUT, SLCTBOX and POPUPMENU ask of the platform's dialogs and what their
// answers give the script: the message text and its links, the buttons in both languages,
// the selection box's arguments and result, the popup menu's tree of items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script_dialogs.h"
#include "values/script_value.h"

namespace vesk::ui {

// MSGBOX's button constants (BTN_OK ...).
enum MessageButton : int {
  kBtnOk = 1,
  kBtnCancel = 2,
  kBtnYes = 4,
  kBtnNo = 8,
  kBtnAbort = 16,
  kBtnRetry = 32,
  kBtnIgnore = 64,
};

// The longest message shown; a longer one is cut and "..." appended.
inline constexpr std::size_t kMaxMessageLength = 64000;
// Longer messages get no links.
inline constexpr std::size_t kMaxLinkedMessageLength = 10000;

// The message as the box shows it: cut, its lines split at CR, LF or CR LF, tabs expanded to
// stops of 8 columns, and the addresses starting "http://" or "mailto:" found in it (only
// in a message of at most 10000 characters).
struct MessageText {
  std::vector<std::u16string> lines;
  std::vector<platform::TextLink> links;
};
MessageText PrepareMessageText(std::u16string_view text);

// The buttons of a BTN_ sum, in the order Yes, No, OK, Cancel, Abort, Retry, Ignore, with
// their captions; 0 or less means OK alone.
std::vector<platform::DialogButton> MessageButtons(std::int64_t buttons, bool japanese);

// SLCTBOX's kind argument.
inline constexpr std::int64_t kSlctChk = 2;
inline constexpr std::int64_t kSlctRdo = 4;
inline constexpr std::int64_t kSlctCmb = 8;
inline constexpr std::int64_t kSlctLst = 16;
inline constexpr std::int64_t kSlctStr = 64;
inline constexpr std::int64_t kSlctNum = 128;
// Without SLCT_STR or SLCT_NUM each item is one bit of the result.
inline constexpr std::size_t kMaxBitItems = 31;

platform::SelectionKind SelectionKindOf(std::int64_t kind);

// The expanded arguments after kind and time-out: a place when the first two are numbers,
// then the prompt, then the items.
struct SelectionArguments {
  std::optional<platform::DialogPoint> place;
  std::u16string prompt;
  std::vector<std::u16string> items;
};
SelectionArguments SplitSelectionArguments(std::int64_t kind,
                                           std::vector<values::ScriptValue> entries);

// The value SLCTBOX gives: -1 dismissed, 0 timed out; otherwise the bits of the chosen items,
// or their texts (SLCT_STR) or indexes (SLCT_NUM) joined by tabs.
values::ScriptValue SelectionResult(std::int64_t kind, const platform::SelectionOutcome& outcome,
                                    const std::vector<std::u16string>& items);

// POPUPMENU's items: numbered from 0 in order; an item starting with "{" opens a submenu
// under the item before it (which becomes a heading that cannot be chosen), each "}" at the
// end of an item closes one level after it. At most 16 levels.
std::vector<platform::MenuEntry> MenuEntries(const std::vector<std::u16string>& items);

}  // namespace vesk::ui
