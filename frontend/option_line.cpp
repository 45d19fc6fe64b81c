#include "frontend/option_line.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "values/script_value.h"
#include "values/text_routines.h"

namespace vesk {
namespace {

std::vector<std::u16string> OptionItems(std::u16string_view text) {
  std::vector<std::u16string> items;
  std::u16string_view source = text;
  while (!source.empty()) {
    items.emplace_back(
        values::TrimBlanks(values::TokenSplitter(source, u",", false, true, false, false)));
  }
  return items;
}

// The number of a numeric text, truncated and held inside the range of int.
std::optional<int> WholeNumber(std::u16string_view text) {
  if (!values::IsNumericText(text)) {
    return std::nullopt;
  }
  double number = std::trunc(values::TextToNumber(text));
  return static_cast<int>(std::clamp(number, -2147483648.0, 2147483647.0));
}

bool IsInteger(std::u16string_view text) {
  return values::IsNumericText(text) &&
         std::trunc(values::TextToNumber(text)) == values::TextToNumber(text);
}

bool SetSwitch(std::u16string_view item, ScriptOptions& options) {
  if (item == u"EXPLICIT") {
    options.explicitDeclarations = true;
  } else if (item == u"SAMESTR") {
    options.valueOptions.sameStr = true;
  } else if (item == u"OPTPUBLIC") {
    options.optPublic = true;
  } else if (item == u"OPTFINALLY") {
    options.optFinally = true;
  } else if (item == u"SPECIALCHAR") {
    options.valueOptions.specialChar = true;
  } else if (item == u"ROUNDVALUE") {
    options.valueOptions.roundValue = true;
  } else {
    return false;
  }
  return true;
}

bool SetDefaultFont(std::u16string_view value, ScriptOptions& options) {
  std::u16string text = values::StripQuotes(value);
  FontOption font;
  font.name = values::CutAtChar(text, u',', false);
  std::optional<int> size = WholeNumber(text);
  font.size = size ? *size : -1;
  options.defaultFont = font;
  return font.size >= 0;
}

// The y may be the next item of the line when the value has no comma of its own. Wrong
// numbers leave the position as it was.
void SetPosition(std::u16string_view value, const std::vector<std::u16string>& items,
                 std::size_t& index, ScriptOptions& options) {
  std::u16string text = values::StripQuotes(value);
  std::u16string x = values::CutAtChar(text, u',', false);
  std::u16string y = text;
  if (text.empty() && value.find(u',') == std::u16string_view::npos && index + 1 < items.size()) {
    y = values::StripQuotes(items[++index]);
  }
  std::optional<int> left = WholeNumber(x);
  std::optional<int> top = WholeNumber(y);
  if (left && top) {
    options.position = PositionOption{*left, *top};
  }
}

}  // namespace

bool ApplyOptionLine(std::u16string_view items, ScriptOptions& options) {
  std::vector<std::u16string> list = OptionItems(items);
  for (std::size_t index = 0; index < list.size(); ++index) {
    const std::u16string& item = list[index];
    if (SetSwitch(item, options)) {
      continue;
    }
    std::u16string value = item;
    std::u16string key = values::CutAtChar(value, u'=', true);
    if (key == u"LOGFILE") {
      std::optional<int> mode = WholeNumber(value);
      if (!mode) {
        return false;
      }
      options.logFile = *mode;
    } else if (key == u"LOGPATH") {
      std::u16string path(values::TrimBlanks(values::StripQuotes(value)));
      if (path.empty()) {
        return false;
      }
      options.logPath = path;
    } else if (key == u"LOGLINES") {
      std::optional<int> lines = WholeNumber(value);
      if (!lines || !IsInteger(value) || *lines < 0) {
        return false;
      }
      options.logLines = *lines;
    } else if (key == u"DEFAULTFONT") {
      if (!SetDefaultFont(value, options)) {
        return false;
      }
    } else if (key == u"POSITION") {
      SetPosition(value, list, index, options);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace vesk
