// The text routines that take script text apart. They decide where script text splits:
// double quotes, parentheses and brackets protect delimiters. Positions are 1-based and 0
// means not found; character comparisons are exact unless a routine says otherwise.
//
// The byte-string forms (std::string, ANSI code page) treat a double-byte character of
// the code page in use (values/ansi.h) as one unit that is never a quote, bracket or
// delimiter.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "values/value_options.h"

namespace vesk::values {

// Blanks and control characters (everything up to U+0020) off both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

// The decimal digits of a whole number, with "-" when it is negative.
inline std::u16string DecimalText(long long number) {
  std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

// Lines end at CR LF, CR or LF; a final line break does not start another line.
template <typename Char>
std::vector<std::basic_string<Char>> SplitLines(std::basic_string_view<Char> text) {
  std::vector<std::basic_string<Char>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Char('\r') || text[i] == Char('\n')) {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) {
        ++i;
      }
      start = i + 1;
    }
  }
  if (start < text.size()) {
    lines.emplace_back(text.substr(start));
  }
  return lines;
}

// Cuts the first token off the source at any character of delimiters and returns it;
// the source keeps what follows the delimiter. The whole source is the token when no
// delimiter cuts. quoteAware: delimiters between double quotes do not cut; parenAware,
// bracketAware: nor do delimiters inside (...) or [...]. skipEmpty: empty tokens are
// skipped (a,,b gives a, then b).
//
// The view forms return a part of the source; they never allocate.
std::u16string_view TokenSplitter(std::u16string_view& source, std::u16string_view delimiters,
                                  bool skipEmpty, bool quoteAware, bool bracketAware,
                                  bool parenAware);
std::u16string TokenSplitter(std::u16string& source, std::u16string_view delimiters, bool skipEmpty,
                             bool quoteAware, bool bracketAware, bool parenAware);
std::string_view TokenSplitter(std::string_view& source, std::string_view delimiters,
                               bool skipEmpty, bool quoteAware, bool bracketAware, bool parenAware);
std::string TokenSplitter(std::string& source, std::string_view delimiters, bool skipEmpty,
                          bool quoteAware, bool bracketAware, bool parenAware);

// TokenSplitter that also tells which delimiter ended the token: u'\0' (view form) or
// the empty text when the token ran to the end of the source. Note the flag order.
std::u16string_view TokenSplitterWithDelimiter(std::u16string_view& source,
                                               std::u16string_view delimiters, bool quoteAware,
                                               bool bracketAware, bool parenAware, bool skipEmpty,
                                               char16_t& delimiter);
std::u16string TokenSplitterWithDelimiter(std::u16string& source, std::u16string_view delimiters,
                                          bool quoteAware, bool bracketAware, bool parenAware,
                                          bool skipEmpty, std::u16string& delimiter);

// Position of the occurrence-th needle in the haystack outside double quotes and, as
// asked, outside parentheses and brackets; 0 when there is none. Occurrences below 1
// count as 1.
std::size_t SearchPosition(std::u16string_view needle, std::u16string_view haystack,
                           bool parenAware, int occurrence, bool bracketAware);
std::size_t SearchPosition(std::string_view needle, std::string_view haystack, bool parenAware,
                           int occurrence, bool bracketAware);

// Returns the trimmed text before the first ch (outside double quotes when quoteAware);
// the source becomes the trimmed text after it, or empty when there is no ch.
std::u16string CutAtChar(std::u16string& source, char16_t ch, bool quoteAware);

// Every occurrence replaced, left to right, without re-scanning replaced text; an empty
// search text replaces nothing. ignoreCase matches under the simple upper-case mapping.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view search,
                          std::u16string_view replacement, bool ignoreCase);

// How a search compares units: under ToUpperChar when ignoreCase, and with a YEN SIGN
// (U+00A5) reading as a backslash on both sides when yenIsBackslash.
struct TextMatch {
  bool ignoreCase = false;
  bool yenIsBackslash = false;
};
// 0-based start of the first occurrence of the needle starting at or after `from`, or npos;
// an empty needle is never found. Reads only up to the occurrence.
std::size_t FindForward(std::u16string_view text, std::u16string_view needle, std::size_t from,
                        TextMatch match);
// 0-based start of the last occurrence starting at or before `last`, or npos; an empty
// needle is never found. Reads only back to the occurrence.
std::size_t FindBackward(std::u16string_view text, std::u16string_view needle, std::size_t last,
                         TextMatch match);

// Every occurrence outside double quotes replaced.
std::u16string ReplaceOutsideQuotes(std::u16string_view text, std::u16string_view search,
                                    std::u16string_view replacement);

// The escapes of script strings: "<#_DBL>", "<#_CR>", "<#_TAB>" always, and "<#DBL>",
// "<#CR>", "<#TAB>" unless specialChar (OPTION SPECIALCHAR); a double quote, carriage
// return plus line feed, and a tab.
std::u16string ExpandEscapes(std::u16string_view text, bool specialChar);
std::u16string ExpandEscapes(std::u16string_view text, const ValueOptions& options);
void ExpandEscapesInPlace(std::u16string& text, bool specialChar);
std::string ExpandEscapes(std::string_view bytes, bool specialChar);

// The text without one pair of enclosing double quotes.
std::u16string StripQuotes(std::u16string_view text);

// Characters in reverse order; a surrogate pair stays one character.
std::u16string ReverseText(std::u16string_view text);

// In Japanese mode every YEN SIGN (U+00A5) in both texts becomes a backslash.
void YenToBackslash(std::u16string& first, std::u16string& second, bool japanese);

// 0-based index of the first entry equal to text, or -1; an empty text gives -1.
int IndexOfExact(std::span<const std::u16string> list, std::u16string_view text);

}  // namespace vesk::values
