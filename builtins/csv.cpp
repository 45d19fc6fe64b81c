#include "builtins/csv.h"

#include "values/text_routines.h"

namespace vesk::builtins::csv {
namespace {

constexpr char16_t kQuote = u'"';

// Cuts the next token; `cut` tells whether a separator ended it (more columns follow).
std::u16string_view NextToken(std::u16string_view& rest, char16_t separator, bool quoteAware,
                              bool& cut) {
  char16_t delimiter = u'\0';
  const std::u16string_view token = values::TokenSplitterWithDelimiter(
      rest, std::u16string_view(&separator, 1), quoteAware, false, false, false, delimiter);
  cut = delimiter != u'\0';
  return token;
}

bool NeedsQuotes(std::u16string_view field, char16_t separator) {
  if (field.empty())
    return false;
  for (const char16_t c : field) {
    if (c == separator || c == kQuote || c == u'\r' || c == u'\n')
      return true;
  }
  const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  return isBlank(field.front()) || isBlank(field.back());
}

}  // namespace

std::u16string_view TrimSpaces(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ')
    text.remove_suffix(1);
  return text;
}

std::u16string_view TokenColumn(std::u16string_view line, std::size_t column, char16_t separator,
                                bool quoteAware) {
  std::u16string_view rest = line;
  bool cut = true;
  std::u16string_view token;
  for (std::size_t i = 0; i < column; ++i) {
    if (!cut)
      return {};
    token = NextToken(rest, separator, quoteAware, cut);
  }
  return token;
}

std::u16string ReplaceTokenColumn(std::u16string_view line, std::size_t column,
                                  std::u16string_view text, char16_t separator, bool quoteAware) {
  std::u16string result;
  std::u16string_view rest = line;
  bool cut = !line.empty();
  for (std::size_t i = 1; i < column; ++i) {
    if (cut)
      result += NextToken(rest, separator, quoteAware, cut);
    result += separator;
  }
  result += text;
  if (cut) {
    NextToken(rest, separator, quoteAware, cut);  // the column replaced
    if (cut) {
      result += separator;
      result += rest;
    }
  }
  return result;
}

std::vector<std::u16string> ParseRecord(std::u16string_view line, char16_t separator) {
  std::vector<std::u16string> fields;
  std::size_t i = 0;
  for (;;) {
    std::u16string field;
    std::size_t start = i;
    while (start < line.size() && line[start] == u' ')
      ++start;
    if (start < line.size() && line[start] == kQuote) {
      i = start + 1;
      while (i < line.size()) {
        if (line[i] == kQuote) {
          if (i + 1 < line.size() && line[i + 1] == kQuote) {
            field += kQuote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      // Text between the closing quote and the separator belongs to the field.
      while (i < line.size() && line[i] != separator)
        field += line[i++];
    } else {
      while (i < line.size() && line[i] != separator)
        field += line[i++];
    }
    fields.push_back(std::move(field));
    if (i >= line.size())
      return fields;
    ++i;  // the separator
  }
}

std::u16string FormatRecord(const std::vector<std::u16string>& fields, char16_t separator) {
  std::u16string line;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    if (n > 0)
      line += separator;
    const std::u16string& field = fields[n];
    if (!NeedsQuotes(field, separator)) {
      line += field;
      continue;
    }
    line += kQuote;
    for (const char16_t c : field) {
      if (c == kQuote)
        line += kQuote;
      line += c;
    }
    line += kQuote;
  }
  return line;
}

}  // namespace vesk::builtins::csv
