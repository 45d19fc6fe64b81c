// The script's own dialogs: the message box, the input box, the selection box and the popup
// menu. Each is a modal window of the program, on top of everything, run on the thread that
// processes messages; while it waits, that thread goes on processing messages (hotkeys,
// wake-ups of script threads), so a script thread can find the box and answer it. Every
// request carries a test for the stop request, which closes the box as dismissed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace vesk::platform {

struct DialogPoint {
  int x = 0;
  int y = 0;
};

// What every box takes: its caption, font and where it goes (centred on the screen without a
// place; a place keeps the box on the screen).
struct DialogFrame {
  std::u16string caption;
  FontChoice font;
  std::optional<DialogPoint> place;
  // Polled while the box waits; true closes it as dismissed.
  std::function<bool()> stopping;
};

struct DialogButton {
  int result = 0;  // what pressing it gives
  std::u16string caption;
};

// A clickable address in a message: the text's line (from 0), its first column and length.
struct TextLink {
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t length = 0;
};

struct MessageBoxRequest {
  DialogFrame frame;
  // The lines of the text (tabs already expanded), the links in them.
  std::vector<std::u16string> lines;
  std::vector<TextLink> links;
  // Left to right; the first is the default button unless one gets the focus.
  std::vector<DialogButton> buttons;
  // The result of the button that gets the focus (no default button then), 0 for none.
  int focusButton = 0;
  // The result of Esc and of the close button.
  int cancelResult = 0;
};

struct InputBoxRequest {
  DialogFrame frame;
  std::u16string prompt;
  std::u16string defaultText;
  bool masked = false;
  std::u16string okCaption;
  std::u16string cancelCaption;
};

enum class SelectionKind { kButtons, kCheckBoxes, kRadioButtons, kDropDown, kList };

struct SelectionBoxRequest {
  DialogFrame frame;
  SelectionKind kind = SelectionKind::kButtons;
  std::u16string prompt;
  std::vector<std::u16string> items;
  // 0: no time-out bar.
  int timeoutSeconds = 0;
};

// How a selection box ended.
struct SelectionOutcome {
  enum class End { kChosen, kDismissed, kTimedOut };
  End end = End::kDismissed;
  std::vector<std::size_t> chosen;  // item indexes, in item order
};

// One entry of a popup menu: a heading (with entries below it) or a command.
struct MenuEntry {
  std::u16string text;
  int result = -1;                  // the command's number; headings cannot be chosen
  std::vector<MenuEntry> children;  // a heading's submenu
};

struct PopupMenuRequest {
  std::vector<MenuEntry> entries;
  // At the mouse pointer without a place.
  std::optional<DialogPoint> place;
  std::function<bool()> stopping;
};

class ScriptDialogs {
 public:
  virtual ~ScriptDialogs() = default;
  // False on a platform without a window system; nothing below is called then.
  virtual bool Available() const = 0;
  // The result of the button pressed, the cancel result for Esc and the close button, 0 when
  // the stop request closed the box.
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
  // The text when OK was pressed; nullopt otherwise.
  virtual std::optional<std::u16string> ShowInputBox(const InputBoxRequest& request) = 0;
  virtual SelectionOutcome ShowSelectionBox(const SelectionBoxRequest& request) = 0;
  // The chosen command's number, -1 for none.
  virtual int ShowPopupMenu(const PopupMenuRequest& request) = 0;
};

// The dialogs of this build's platform.
std::unique_ptr<ScriptDialogs> CreatePlatformScriptDialogs();

}  // namespace vesk::platform
