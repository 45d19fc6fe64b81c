// Columns of text-file lines as FGET and FPUT see them. Two ways of cutting a line:
//
// - Token columns: the line is cut at the separator, quote-aware or not; the pieces keep
//   their text as written (quotes included).
// - Records: comma-separated values with the usual quoting: a field that begins with a
//   double quote (after blanks) runs to the matching closing quote, a doubled quote inside
//   it stands for one quote, and its value comes without the quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::builtins::csv {

// The separator of a file's columns: "," or a tab (F_TAB).
inline constexpr char16_t kComma = u',';
inline constexpr char16_t kTab = u'\t';

// Blanks (U+0020) off both ends; tabs stay, they may be column separators.
std::u16string_view TrimSpaces(std::u16string_view text);

// The 1-based column of the line cut at the separator; the empty text past the last one.
std::u16string_view TokenColumn(std::u16string_view line, std::size_t column, char16_t separator,
                                bool quoteAware);

// The line with its 1-based column replaced by the text: the columns before it as they were
// (missing ones empty), then the text, then the columns after it as they were.
std::u16string ReplaceTokenColumn(std::u16string_view line, std::size_t column,
                                  std::u16string_view text, char16_t separator, bool quoteAware);

// The fields of a record; an empty line is one empty field.
std::vector<std::u16string> ParseRecord(std::u16string_view line, char16_t separator);

// The record of the fields; a field is quoted when it holds the separator, a double quote, a
// line break, or blanks or tabs at either end, so that ParseRecord gives it back unchanged.
std::u16string FormatRecord(const std::vector<std::u16string>& fields, char16_t separator);

}  // namespace vesk::builtins::csv
