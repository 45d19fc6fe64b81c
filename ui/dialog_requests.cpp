#include "ui/dialog_requests.h"

#include <string>

namespace vesk::ui {
namespace {

using platform::DialogButton;
using platform::MenuEntry;
using platform::SelectionKind;
using platform::SelectionOutcome;
using values::ScriptValue;

constexpr int kTabStop = 8;
constexpr std::size_t kMaxMenuLevels = 16;

std::u16string ExpandTabs(std::u16string_view line) {
  std::u16string out;
  out.reserve(line.size());
  for (const char16_t c : line) {
    if (c == u'\t') {
      out.append(kTabStop - out.size() % kTabStop, u' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool EndsLink(char16_t c) {
  switch (c) {
    case u' ':
    case u'\u3000':
    case u'"':
    case u'\'':
    case u')':
    case u']':
    case u'}':
    case u'>':
    case u',':
      return true;
    default:
      return false;
  }
}

bool IsControl(char16_t c) {
  return c < 0x20 || c == 0x7F;
}

// Every address starting with the scheme in the line, in order.
void FindLinks(const std::u16string& line, std::size_t lineIndex, std::u16string_view scheme,
               std::vector<platform::TextLink>& links) {
  std::size_t from = 0;
  for (;;) {
    std::size_t start = line.find(scheme, from);
    if (start == std::u16string::npos) {
      return;
    }
    std::size_t end = start;
    while (end < line.size() && !EndsLink(line[end])) {
      ++end;
    }
    from = end > start ? end : start + 1;
    while (start < end && IsControl(line[start])) {
      ++start;
    }
    while (end > start && IsControl(line[end - 1])) {
      --end;
    }
    if (end > start) {
      links.push_back(platform::TextLink{lineIndex, start, end - start});
    }
  }
}

std::u16string NumberText(std::size_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

MessageText PrepareMessageText(std::u16string_view text) {
  std::u16string whole(text.substr(0, kMaxMessageLength));
  if (text.size() > kMaxMessageLength) {
    whole += u"...";
  }
  MessageText message;
  std::u16string line;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const char16_t c = whole[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < whole.size() && whole[i + 1] == u'\n') {
        ++i;
      }
      message.lines.push_back(ExpandTabs(line));
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  message.lines.push_back(ExpandTabs(line));
  if (whole.size() <= kMaxLinkedMessageLength) {
    for (const std::u16string_view scheme :
         {std::u16string_view(u"http://"), std::u16string_view(u"mailto:")}) {
      for (std::size_t index = 0; index < message.lines.size(); ++index) {
        FindLinks(message.lines[index], index, scheme, message.links);
      }
    }
  }
  return message;
}

std::vector<DialogButton> MessageButtons(std::int64_t buttons, bool japanese) {
  struct Caption {
    int value;
    std::u16string_view japanese;
    std::u16string_view english;
  };
  static constexpr Caption kOrder[] = {
      {kBtnYes, u"\u306F\u3044(&Y)", u"Yes"},
      {kBtnNo, u"\u3044\u3044\u3048(&N)", u"No"},
      {kBtnOk, u"OK", u"OK"},
      {kBtnCancel, u"\u30AD\u30E3\u30F3\u30BB\u30EB", u"Cancel"},
      {kBtnAbort, u"\u4E2D\u6B62(&A)", u"Abort"},
      {kBtnRetry, u"\u518D\u8A66\u884C(&R)", u"Retry"},
      {kBtnIgnore, u"\u7121\u8996(&I)", u"Ignore"},
  };
  if (buttons <= 0) {
    buttons = kBtnOk;
  }
  std::vector<DialogButton> shown;
  for (const Caption& caption : kOrder) {
    if ((buttons & caption.value) != 0) {
      shown.push_back(DialogButton{caption.value,
                                   std::u16string(japanese ? caption.japanese : caption.english)});
    }
  }
  if (shown.empty()) {
    // Only bits that name no button: the box still needs a way out.
    shown.push_back(DialogButton{kBtnOk, u"OK"});
  }
  return shown;
}

SelectionKind SelectionKindOf(std::int64_t kind) {
  if ((kind & kSlctChk) != 0) {
    return SelectionKind::kCheckBoxes;
  }
  if ((kind & kSlctRdo) != 0) {
    return SelectionKind::kRadioButtons;
  }
  if ((kind & kSlctCmb) != 0) {
    return SelectionKind::kDropDown;
  }
  if ((kind & kSlctLst) != 0) {
    return SelectionKind::kList;
  }
  return SelectionKind::kButtons;
}

SelectionArguments SplitSelectionArguments(std::int64_t kind, std::vector<ScriptValue> entries) {
  SelectionArguments arguments;
  std::size_t next = 0;
  if (entries.size() >= 2 && values::IsNumericValue(entries[0]) &&
      values::IsNumericValue(entries[1])) {
    arguments.place =
        platform::DialogPoint{static_cast<int>(values::ToReal(entries[0]).value_or(0)),
                              static_cast<int>(values::ToReal(entries[1]).value_or(0))};
    next = 2;
  }
  if (next < entries.size()) {
    arguments.prompt = values::ToText(entries[next]).value_or(std::u16string());
    ++next;
  }
  const bool bits = (kind & (kSlctStr | kSlctNum)) == 0;
  for (; next < entries.size(); ++next) {
    if (bits && arguments.items.size() == kMaxBitItems) {
      break;
    }
    arguments.items.push_back(values::ToText(entries[next]).value_or(std::u16string()));
  }
  return arguments;
}

ScriptValue SelectionResult(std::int64_t kind, const SelectionOutcome& outcome,
                            const std::vector<std::u16string>& items) {
  if (outcome.end == SelectionOutcome::End::kDismissed) {
    return ScriptValue::Integer(-1);
  }
  if (outcome.end == SelectionOutcome::End::kTimedOut) {
    return ScriptValue::Integer(0);
  }
  if ((kind & (kSlctStr | kSlctNum)) != 0) {
    std::u16string joined;
    for (const std::size_t index : outcome.chosen) {
      if (!joined.empty()) {
        joined += u'\t';
      }
      if ((kind & kSlctStr) != 0) {
        joined += index < items.size() ? items[index] : std::u16string();
      } else {
        joined += NumberText(index);
      }
    }
    // One index alone reads as a number, as any numeric text does.
    return ScriptValue::String(std::move(joined));
  }
  std::int64_t sum = 0;
  for (const std::size_t index : outcome.chosen) {
    if (index < kMaxBitItems) {
      sum |= std::int64_t{1} << index;
    }
  }
  return ScriptValue::Real(static_cast<double>(sum));
}

std::vector<MenuEntry> MenuEntries(const std::vector<std::u16string>& items) {
  std::vector<MenuEntry> top;
  // The open levels: the entry lists that new items go into, outermost first.
  std::vector<std::vector<MenuEntry>*> levels{&top};
  int number = 0;
  for (const std::u16string& item : items) {
    std::u16string_view text = item;
    std::vector<MenuEntry>* into = levels.back();
    if (!text.empty() && text.front() == u'{') {
      text.remove_prefix(1);
      if (!into->empty() && levels.size() <= kMaxMenuLevels) {
        MenuEntry& heading = into->back();
        heading.result = -1;
        levels.push_back(&heading.children);
        into = levels.back();
      }
    }
    std::size_t closing = 0;
    while (!text.empty() && text.back() == u'}') {
      text.remove_suffix(1);
      ++closing;
    }
    into->push_back(MenuEntry{std::u16string(text), number++, {}});
    for (; closing > 0 && levels.size() > 1; --closing) {
      levels.pop_back();
    }
  }
  return top;
}

}  // namespace vesk::ui
