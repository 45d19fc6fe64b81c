// Small readers of one statement's text shared by the preprocessor, the block compiler and
// the check pass.
#pragma once

#include <string>
#include <string_view>

namespace vesk {

// A statement's first word (the text before the first blank) and the rest, both trimmed.
struct WordAndRest {
  std::u16string word;
  std::u16string rest;
};
WordAndRest SplitStatement(std::u16string_view statement);

// Whether cutting the text at the first of the delimiters (outside double quotes, and
// outside brackets when bracketAware) leaves anything after that delimiter.
bool LeavesTextAfterCut(std::u16string_view text, std::u16string_view delimiters,
                        bool bracketAware);

// The error line that carries a message.
std::u16string ErrorLine(std::u16string_view message);

std::u16string NumberText(long long number);

// A character that may be part of a name: letters, digits, "_" and every non-ASCII one.
bool IsNameChar(char16_t c);

// Position (0-based) of the first occurrence of needle outside double quotes at or after
// from, or npos.
std::size_t FindOutsideQuotes(std::u16string_view text, std::u16string_view needle,
                              std::size_t from = 0);

// A block marker line: a digit, "#" or "~", then a blank and the fields.
bool IsMarkerLine(std::u16string_view line);

}  // namespace vesk
