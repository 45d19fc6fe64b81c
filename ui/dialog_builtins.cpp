#include "ui/dialog_builtins.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <string_view>
#include <vector>

#include "values/bilingual.h"
#include "ui/dialog_requests.h"
#include "ui/window_fonts.h"
#include "values/ansi.h"

namespace vesk::ui {
namespace {

using builtins::BuiltinCall;
using builtins::BuiltinContext;
using values::ScriptValue;

bool IsName(std::u16string_view text) {
  if (text.empty() || (text.front() >= u'0' && text.front() <= u'9')) {
    return false;
  }
  for (const char16_t c : text) {
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
                        (c >= u'0' && c <= u'9') || c >= 0x80;
    if (!letter) {
      return false;
    }
  }
  return true;
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::u16string NumberText(std::size_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

// The non-empty elements of an array variable, the last index running fastest.
bool ExpandArray(BuiltinContext& context, std::u16string_view name,
                 const std::vector<values::ArrayBounds>& bounds, std::vector<ScriptValue>& out) {
  for (const values::ArrayBounds& dimension : bounds) {
    if (dimension.Count() == 0) {
      return true;
    }
  }
  std::vector<std::int32_t> index;
  for (const values::ArrayBounds& dimension : bounds) {
    index.push_back(dimension.lower);
  }
  for (;;) {
    std::u16string element(name);
    element += u'[';
    for (std::size_t d = 0; d < index.size(); ++d) {
      const std::string digits = std::to_string(index[d]);
      element += (d > 0 ? u", " : u"") + std::u16string(digits.begin(), digits.end());
    }
    element += u']';
    std::optional<ScriptValue> value = context.Evaluate(element);
    if (!value) {
      return false;
    }
    if (!values::ToText(*value).value_or(std::u16string()).empty()) {
      out.push_back(std::move(*value));
    }
    std::size_t d = index.size();
    while (d > 0 && index[d - 1] == bounds[d - 1].upper) {
      index[d - 1] = bounds[d - 1].lower;
      --d;
    }
    if (d == 0) {
      return true;
    }
    ++index[d - 1];
  }
}

// One item argument: a hash table gives its values, an array its non-empty elements, any
// other text its value. False when an evaluation failed (the error is reported).
bool ExpandItem(BuiltinContext& context, std::u16string_view text, std::vector<ScriptValue>& out) {
  const std::u16string_view name = Trimmed(text);
  if (IsName(name)) {
    if (const std::optional<std::size_t> size = context.HashTableSize(name)) {
      for (std::size_t i = 0; i < *size; ++i) {
        std::optional<ScriptValue> value =
            context.Evaluate(std::u16string(name) + u"[" + NumberText(i) + u", HASH_VAL]");
        if (!value) {
          return false;
        }
        out.push_back(std::move(*value));
      }
      return true;
    }
    // An array variable is read element by element (a whole array is no expression value).
    if (const std::optional<builtins::VariableShape> shape = context.FindVariable(name);
        shape && !shape->bounds.empty()) {
      return ExpandArray(context, name, shape->bounds, out);
    }
  }
  std::optional<ScriptValue> value = context.Evaluate(text);
  if (!value) {
    return false;
  }
  if (!value->IsArray()) {
    out.push_back(std::move(*value));
    return true;
  }
  for (const ScriptValue& element : value->ArrayRef().Elements()) {
    if (!values::ToText(element).value_or(std::u16string()).empty()) {
      out.push_back(element);
    }
  }
  return true;
}

platform::DialogFrame FrameOf(const DialogServices& services, BuiltinContext& context,
                              std::optional<platform::DialogPoint> place) {
  return platform::DialogFrame{
      .caption = services.applicationTitle ? services.applicationTitle() : u"VESK",
      .font = DialogFont(services.fontOption ? services.fontOption() : std::nullopt, !IsJapanese()),
      .place = place,
      .stopping = [&context] { return context.Stopping(); }};
}

std::optional<platform::DialogPoint> PlaceOf(const BuiltinCall& call, int xPosition,
                                             bool centredWhenBothMinusOne) {
  if (call.args.count < xPosition) {
    return std::nullopt;
  }
  const int x = static_cast<int>(call.args.Integer(xPosition));
  const int y =
      call.args.count > xPosition ? static_cast<int>(call.args.Integer(xPosition + 1)) : -1;
  if (centredWhenBothMinusOne && x == -1 && y == -1) {
    return std::nullopt;
  }
  return platform::DialogPoint{x, y};
}

void MessageBoxBuiltin(const DialogServices& services, BuiltinCall& call) {
  MessageText text = PrepareMessageText(call.args.Text(1));
  platform::MessageBoxRequest request{
      .frame = FrameOf(services, call.context, PlaceOf(call, 3, true)),
      .lines = std::move(text.lines),
      .links = std::move(text.links),
      .buttons = MessageButtons(call.args.count >= 2 ? call.args.Integer(2) : std::int64_t{kBtnOk},
                                IsJapanese()),
      .focusButton = call.args.count >= 5 ? static_cast<int>(call.args.Integer(5)) : 0,
      .cancelResult = kBtnCancel};
  int result = 0;
  call.context.WaitForUser([&] { result = services.dialogs.ShowMessageBox(request); });
  call.result = ScriptValue::Real(result);
}

void InputBuiltin(const DialogServices& services, BuiltinCall& call) {
  platform::InputBoxRequest request{
      .frame = FrameOf(services, call.context,
                       call.args.count >= 5 ? PlaceOf(call, 4, false) : std::nullopt),
      .prompt = std::u16string(call.args.Text(1)),
      .defaultText = std::u16string(call.args.Text(2)),
      .masked = call.args.count >= 3 && call.args.Integer(3) != 0,
      .okCaption = u"&OK",
      .cancelCaption = u"CANCEL"};
  std::optional<std::u16string> typed;
  call.context.WaitForUser([&] { typed = services.dialogs.ShowInputBox(request); });
  const std::u16string text = typed.value_or(std::u16string());
  // A number typed reads as a number in comparisons.
  if (values::IsNumericText(text, true, false)) {
    call.result = ScriptValue::ByteString(values::AnsiCodecInUse().Encode(text));
  } else {
    call.result = ScriptValue::String(text);
  }
}

void SelectionBoxBuiltin(const DialogServices& services, BuiltinCall& call) {
  const std::int64_t kind = call.args.Integer(1);
  std::vector<ScriptValue> entries;
  for (int position = 3; position <= call.args.count; ++position) {
    if (!ExpandItem(call.context, call.args.Text(position), entries)) {
      return;
    }
  }
  SelectionArguments arguments = SplitSelectionArguments(kind, std::move(entries));
  platform::SelectionBoxRequest request{
      .frame = FrameOf(services, call.context, arguments.place),
      .kind = SelectionKindOf(kind),
      .prompt = arguments.prompt,
      .items = arguments.items,
      .timeoutSeconds = static_cast<int>(std::max<std::int64_t>(0, call.args.Integer(2)))};
  platform::SelectionOutcome outcome;
  call.context.WaitForUser([&] { outcome = services.dialogs.ShowSelectionBox(request); });
  call.result = SelectionResult(kind, outcome, arguments.items);
}

void PopupMenuBuiltin(const DialogServices& services, BuiltinCall& call) {
  std::vector<ScriptValue> entries;
  if (!ExpandItem(call.context, call.args.Text(1), entries)) {
    return;
  }
  // Joined with CR and cut again: an item holding line breaks makes several.
  std::vector<std::u16string> items;
  for (const ScriptValue& entry : entries) {
    std::u16string text = values::ToText(entry).value_or(std::u16string());
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find_first_of(u"\r\n", start);
      items.push_back(text.substr(start, end == std::u16string::npos ? end : end - start));
      if (end == std::u16string::npos) {
        break;
      }
      start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
  }
  platform::PopupMenuRequest request{
      .entries = MenuEntries(items),
      .place = call.args.count >= 3 ? PlaceOf(call, 2, false) : std::nullopt,
      .stopping = [&context = call.context] { return context.Stopping(); }};
  int chosen = -1;
  call.context.WaitForUser([&] { chosen = services.dialogs.ShowPopupMenu(request); });
  call.result = ScriptValue::Real(chosen);
}

}  // namespace

void RegisterDialogBuiltins(builtins::BuiltinRegistry& registry, const DialogServices& services) {
  if (!services.dialogs.Available()) {
    return;
  }
  using Routine = void (*)(const DialogServices&, BuiltinCall&);
  const std::pair<std::u16string_view, Routine> bindings[] = {
      {u"MSGBOX", MessageBoxBuiltin},
      {u"INPUT", InputBuiltin},
      {u"SLCTBOX", SelectionBoxBuiltin},
      {u"POPUPMENU", PopupMenuBuiltin},
  };
  for (const auto& [name, routine] : bindings) {
    [[maybe_unused]] const bool known = registry.RegisterBuiltin(
        name, [&services, routine](BuiltinCall& call) { routine(services, call); });
    assert(known);
  }
}

}  // namespace vesk::ui
