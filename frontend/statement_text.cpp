#include "frontend/statement_text.h"

#include "frontend/compiled_script.h"
#include "values/text_routines.h"

namespace vesk {

WordAndRest SplitStatement(std::u16string_view statement) {
  std::u16string_view text = values::TrimBlanks(statement);
  std::size_t blank = text.find(u' ');
  if (blank == std::u16string_view::npos) {
    return {std::u16string(text), {}};
  }
  return {std::u16string(values::TrimBlanks(text.substr(0, blank))),
          std::u16string(values::TrimBlanks(text.substr(blank + 1)))};
}

bool LeavesTextAfterCut(std::u16string_view text, std::u16string_view delimiters,
                        bool bracketAware) {
  std::u16string_view source = text;
  values::TokenSplitter(source, delimiters, false, true, bracketAware, false);
  return !values::TrimBlanks(source).empty();
}

std::u16string ErrorLine(std::u16string_view message) {
  return std::u16string(kErrorLineMarker) + std::u16string(message);
}

std::u16string NumberText(long long number) {
  std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

bool IsNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c >= 0x80;
}

std::size_t FindOutsideQuotes(std::u16string_view text, std::u16string_view needle,
                              std::size_t from) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && i >= from && text.substr(i).starts_with(needle)) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

bool IsMarkerLine(std::u16string_view line) {
  return line.size() >= 2 && line[0] >= u'1' && line[0] <= u'9' &&
         (line[1] == u'#' || line[1] == u'~') && (line.size() == 2 || line[2] == u' ');
}

}  // namespace vesk
