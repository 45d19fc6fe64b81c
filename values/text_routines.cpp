#include "values/text_routines.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "values/ansi.h"
#include "values/unicode.h"

namespace vesk::values {
namespace {

// How far one character reaches: UTF-16 code units are characters of their own here (a
// surrogate never equals a quote, bracket or delimiter); in a byte string a lead byte and
// its trail byte are one character.
struct Utf16Units {
  std::size_t operator()(std::u16string_view, std::size_t) const { return 1; }
};

class AnsiUnits {
 public:
  AnsiUnits() : codec_(AnsiCodecInUse()) {}
  std::size_t operator()(std::string_view text, std::size_t i) const {
    return i + 1 < text.size() && codec_.IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }

 private:
  const platform::AnsiCodec& codec_;
};

// First occurrence of needle that starts on a character boundary, or npos.
template <class CharT, class Units>
std::size_t FindAligned(std::basic_string_view<CharT> haystack,
                        std::basic_string_view<CharT> needle, const Units& units) {
  if constexpr (std::is_same_v<Units, Utf16Units>) {
    return haystack.find(needle);
  } else {
    if (needle.size() > haystack.size())
      return std::basic_string_view<CharT>::npos;
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); i += units(haystack, i)) {
      if (haystack.compare(i, needle.size(), needle) == 0)
        return i;
    }
    return std::basic_string_view<CharT>::npos;
  }
}

template <class CharT, class Units>
bool ContainsChar(std::basic_string_view<CharT> text, CharT c, const Units& units) {
  return FindAligned(text, std::basic_string_view<CharT>(&c, 1), units) !=
         std::basic_string_view<CharT>::npos;
}

template <class CharT, class Units>
std::basic_string_view<CharT> Split(std::basic_string_view<CharT>& source,
                                    std::basic_string_view<CharT> delimiters, bool skipEmpty,
                                    bool quoteAware, bool bracketAware, bool parenAware,
                                    CharT& cutBy, const Units& units) {
  for (;;) {
    cutBy = CharT{};
    if (source.empty())
      return {};
    bool inQuotes = false;
    int parens = 0;
    int brackets = 0;
    std::size_t i = 0;
    while (i < source.size()) {
      const std::size_t length = units(source, i);
      if (length == 1) {
        const CharT c = source[i];
        if (quoteAware && c == CharT('"'))
          inQuotes = !inQuotes;
        if (!inQuotes) {
          if (parenAware) {
            if (c == CharT('('))
              ++parens;
            if (c == CharT(')'))
              --parens;
          }
          if (bracketAware) {
            if (c == CharT('['))
              ++brackets;
            if (c == CharT(']'))
              --brackets;
          }
          if (parens < 1 && brackets < 1 &&
              delimiters.find(c) != std::basic_string_view<CharT>::npos) {
            break;
          }
        }
      }
      i += length;
    }
    if (i >= source.size()) {
      const auto token = source;
      source = {};
      return token;
    }
    const auto token = source.substr(0, i);
    cutBy = source[i];
    source.remove_prefix(i + 1);
    if (!skipEmpty || !token.empty())
      return token;
  }
}

// The string forms cut the consumed front off the source in place.
template <class CharT, class Units>
std::basic_string<CharT> SplitString(std::basic_string<CharT>& source,
                                     std::basic_string_view<CharT> delimiters, bool skipEmpty,
                                     bool quoteAware, bool bracketAware, bool parenAware,
                                     CharT& cutBy, const Units& units) {
  std::basic_string_view<CharT> rest(source);
  const auto token =
      Split(rest, delimiters, skipEmpty, quoteAware, bracketAware, parenAware, cutBy, units);
  std::basic_string<CharT> result(token);
  source.erase(0, source.size() - rest.size());
  return result;
}

template <class CharT, class Units>
std::size_t Search(std::basic_string_view<CharT> needle, std::basic_string_view<CharT> haystack,
                   bool parenAware, int occurrence, bool bracketAware, const Units& units) {
  if (needle.empty())
    return 0;
  const std::size_t first = FindAligned(haystack, needle, units);
  if (first == std::basic_string_view<CharT>::npos)
    return 0;
  if (occurrence < 1)
    occurrence = 1;
  if (occurrence == 1 && !ContainsChar(haystack, CharT('"'), units) &&
      (!parenAware || !ContainsChar(haystack, CharT('('), units)) &&
      (!bracketAware || !ContainsChar(haystack, CharT('['), units))) {
    return first + 1;
  }
  bool inQuotes = false;
  int parens = 0;
  int brackets = 0;
  int count = 0;
  for (std::size_t i = 0; i < haystack.size(); i += units(haystack, i)) {
    if (units(haystack, i) == 1) {
      const CharT c = haystack[i];
      if (c == CharT('"'))
        inQuotes = !inQuotes;
      if (inQuotes)
        continue;
      if (parenAware) {
        if (c == CharT('('))
          ++parens;
        if (c == CharT(')'))
          --parens;
      }
      if (bracketAware) {
        if (c == CharT('['))
          ++brackets;
        if (c == CharT(']'))
          --brackets;
      }
    } else if (inQuotes) {
      continue;
    }
    if (parens <= 0 && brackets <= 0 && haystack.substr(i).starts_with(needle) &&
        ++count == occurrence) {
      return i + 1;
    }
  }
  return 0;
}

template <class CharT>
std::size_t FindFrom(std::basic_string_view<CharT> text, std::basic_string_view<CharT> search,
                     std::size_t from, bool ignoreCase) {
  if (!ignoreCase)
    return text.find(search, from);
  if constexpr (std::is_same_v<CharT, char16_t>) {
    for (std::size_t i = from; i + search.size() <= text.size(); ++i) {
      if (EqualsIgnoreCase(text.substr(i, search.size()), search))
        return i;
    }
  }
  return std::basic_string_view<CharT>::npos;
}

template <class CharT>
std::basic_string<CharT> Replace(std::basic_string_view<CharT> text,
                                 std::basic_string_view<CharT> search,
                                 std::basic_string_view<CharT> replacement, bool ignoreCase) {
  std::basic_string<CharT> out;
  if (search.empty())
    return out.assign(text);
  std::size_t from = 0;
  for (std::size_t at; (at = FindFrom(text, search, from, ignoreCase)) != text.npos;) {
    out.append(text.substr(from, at - from));
    out.append(replacement);
    from = at + search.size();
  }
  out.append(text.substr(from));
  return out;
}

// Replaces in place, and only when the search text is there.
template <class CharT>
void ReplaceIn(std::basic_string<CharT>& text, std::basic_string_view<CharT> search,
               std::basic_string_view<CharT> replacement) {
  if (text.find(search) == text.npos)
    return;
  text = Replace(std::basic_string_view<CharT>(text), search, replacement, false);
}

template <class CharT>
struct EscapeTexts;

template <>
struct EscapeTexts<char16_t> {
  static constexpr std::u16string_view kLead = u"<#";
  static constexpr std::u16string_view kSpecialLead = u"<#_";
  static constexpr std::u16string_view kSpecial[3] = {u"<#_DBL>", u"<#_CR>", u"<#_TAB>"};
  static constexpr std::u16string_view kPlain[3] = {u"<#DBL>", u"<#CR>", u"<#TAB>"};
  static constexpr std::u16string_view kExpansion[3] = {u"\"", u"\r\n", u"\t"};
};

template <>
struct EscapeTexts<char> {
  static constexpr std::string_view kLead = "<#";
  static constexpr std::string_view kSpecialLead = "<#_";
  static constexpr std::string_view kSpecial[3] = {"<#_DBL>", "<#_CR>", "<#_TAB>"};
  static constexpr std::string_view kPlain[3] = {"<#DBL>", "<#CR>", "<#TAB>"};
  static constexpr std::string_view kExpansion[3] = {"\"", "\r\n", "\t"};
};

// "<", "#" and ">" are never trail bytes of a double-byte character, so the escapes can
// be replaced byte by byte in byte strings as well.
template <class CharT>
void Expand(std::basic_string<CharT>& text, bool specialChar) {
  using E = EscapeTexts<CharT>;
  if (text.find(E::kLead) == text.npos)
    return;
  for (int k = 0; k < 3 && text.find(E::kSpecialLead) != text.npos; ++k) {
    ReplaceIn(text, E::kSpecial[k], E::kExpansion[k]);
  }
  if (specialChar)
    return;
  for (int k = 0; k < 3 && text.find(E::kLead) != text.npos; ++k) {
    ReplaceIn(text, E::kPlain[k], E::kExpansion[k]);
  }
}

}  // namespace

std::u16string_view TrimBlanks(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] <= u' ')
    ++begin;
  while (end > begin && text[end - 1] <= u' ')
    --end;
  return text.substr(begin, end - begin);
}

std::u16string_view TokenSplitter(std::u16string_view& source, std::u16string_view delimiters,
                                  bool skipEmpty, bool quoteAware, bool bracketAware,
                                  bool parenAware) {
  char16_t cutBy;
  return Split(source, delimiters, skipEmpty, quoteAware, bracketAware, parenAware, cutBy,
               Utf16Units());
}

std::u16string TokenSplitter(std::u16string& source, std::u16string_view delimiters, bool skipEmpty,
                             bool quoteAware, bool bracketAware, bool parenAware) {
  char16_t cutBy;
  return SplitString(source, delimiters, skipEmpty, quoteAware, bracketAware, parenAware, cutBy,
                     Utf16Units());
}

std::string_view TokenSplitter(std::string_view& source, std::string_view delimiters,
                               bool skipEmpty, bool quoteAware, bool bracketAware,
                               bool parenAware) {
  char cutBy;
  return Split(source, delimiters, skipEmpty, quoteAware, bracketAware, parenAware, cutBy,
               AnsiUnits());
}

std::string TokenSplitter(std::string& source, std::string_view delimiters, bool skipEmpty,
                          bool quoteAware, bool bracketAware, bool parenAware) {
  char cutBy;
  return SplitString(source, delimiters, skipEmpty, quoteAware, bracketAware, parenAware, cutBy,
                     AnsiUnits());
}

std::u16string_view TokenSplitterWithDelimiter(std::u16string_view& source,
                                               std::u16string_view delimiters, bool quoteAware,
                                               bool bracketAware, bool parenAware, bool skipEmpty,
                                               char16_t& delimiter) {
  return Split(source, delimiters, skipEmpty, quoteAware, bracketAware, parenAware, delimiter,
               Utf16Units());
}

std::u16string TokenSplitterWithDelimiter(std::u16string& source, std::u16string_view delimiters,
                                          bool quoteAware, bool bracketAware, bool parenAware,
                                          bool skipEmpty, std::u16string& delimiter) {
  char16_t cutBy;
  std::u16string token = SplitString(source, delimiters, skipEmpty, quoteAware, bracketAware,
                                     parenAware, cutBy, Utf16Units());
  delimiter.clear();
  if (cutBy != u'\0')
    delimiter.push_back(cutBy);
  return token;
}

std::size_t SearchPosition(std::u16string_view needle, std::u16string_view haystack,
                           bool parenAware, int occurrence, bool bracketAware) {
  return Search(needle, haystack, parenAware, occurrence, bracketAware, Utf16Units());
}

std::size_t SearchPosition(std::string_view needle, std::string_view haystack, bool parenAware,
                           int occurrence, bool bracketAware) {
  return Search(needle, haystack, parenAware, occurrence, bracketAware, AnsiUnits());
}

std::u16string CutAtChar(std::u16string& source, char16_t ch, bool quoteAware) {
  const std::u16string_view view(source);
  std::size_t at;
  if (quoteAware) {
    const std::size_t position = SearchPosition(std::u16string_view(&ch, 1), view, false, 1, false);
    at = position == 0 ? view.npos : position - 1;
  } else {
    at = view.find(ch);
  }
  if (at == view.npos) {
    std::u16string result(TrimBlanks(view));
    source.clear();
    return result;
  }
  std::u16string result(TrimBlanks(view.substr(0, at)));
  const std::u16string_view after = TrimBlanks(view.substr(at + 1));
  const std::size_t begin = static_cast<std::size_t>(after.data() - source.data());
  source.erase(begin + after.size());
  source.erase(0, begin);
  return result;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view search,
                          std::u16string_view replacement, bool ignoreCase) {
  return Replace(text, search, replacement, ignoreCase);
}

namespace {

char16_t MatchUnit(char16_t c, TextMatch match) {
  if (match.yenIsBackslash && c == u'\u00A5')
    c = u'\\';
  return match.ignoreCase ? ToUpperChar(c) : c;
}

bool MatchesAt(std::u16string_view text, std::size_t at, std::u16string_view needle,
               TextMatch match) {
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if (text[at + k] != needle[k] && MatchUnit(text[at + k], match) != MatchUnit(needle[k], match))
      return false;
  }
  return true;
}

}  // namespace

std::size_t FindForward(std::u16string_view text, std::u16string_view needle, std::size_t from,
                        TextMatch match) {
  if (needle.empty() || from > text.size() || needle.size() > text.size() - from)
    return std::u16string_view::npos;
  if (!match.ignoreCase && !match.yenIsBackslash)
    return text.find(needle, from);
  const char16_t first = MatchUnit(needle.front(), match);
  const std::size_t lastStart = text.size() - needle.size();
  for (std::size_t i = from; i <= lastStart; ++i) {
    if (MatchUnit(text[i], match) == first && MatchesAt(text, i, needle, match))
      return i;
  }
  return std::u16string_view::npos;
}

std::size_t FindBackward(std::u16string_view text, std::u16string_view needle, std::size_t last,
                         TextMatch match) {
  if (needle.empty() || needle.size() > text.size())
    return std::u16string_view::npos;
  last = std::min(last, text.size() - needle.size());
  if (!match.ignoreCase && !match.yenIsBackslash)
    return text.rfind(needle, last);
  const char16_t first = MatchUnit(needle.front(), match);
  for (std::size_t i = last + 1; i-- > 0;) {
    if (MatchUnit(text[i], match) == first && MatchesAt(text, i, needle, match))
      return i;
  }
  return std::u16string_view::npos;
}

std::u16string ReplaceOutsideQuotes(std::u16string_view text, std::u16string_view search,
                                    std::u16string_view replacement) {
  std::u16string out;
  out.reserve(text.size());
  for (;;) {
    const std::size_t position = SearchPosition(search, text, false, 1, false);
    if (position == 0)
      break;
    out.append(text.substr(0, position - 1));
    out.append(replacement);
    text.remove_prefix(position - 1 + search.size());
  }
  out.append(text);
  return out;
}

std::u16string ExpandEscapes(std::u16string_view text, bool specialChar) {
  std::u16string out(text);
  Expand(out, specialChar);
  return out;
}

std::u16string ExpandEscapes(std::u16string_view text, const ValueOptions& options) {
  return ExpandEscapes(text, options.specialChar);
}

void ExpandEscapesInPlace(std::u16string& text, bool specialChar) {
  Expand(text, specialChar);
}

std::string ExpandEscapes(std::string_view bytes, bool specialChar) {
  std::string out(bytes);
  Expand(out, specialChar);
  return out;
}

std::u16string StripQuotes(std::u16string_view text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
    return std::u16string(text.substr(1, text.size() - 2));
  }
  return std::u16string(text);
}

std::u16string ReverseText(std::u16string_view text) {
  std::u16string out(text.rbegin(), text.rend());
  // A reversed pair reads low surrogate, high surrogate: put it back in order.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] >= 0xDC00 && out[i] <= 0xDFFF && out[i + 1] >= 0xD800 && out[i + 1] <= 0xDBFF) {
      std::swap(out[i], out[i + 1]);
      ++i;
    }
  }
  return out;
}

void YenToBackslash(std::u16string& first, std::u16string& second, bool japanese) {
  if (!japanese)
    return;
  std::replace(first.begin(), first.end(), u'\u00A5', u'\\');
  std::replace(second.begin(), second.end(), u'\u00A5', u'\\');
}

int IndexOfExact(std::span<const std::u16string> list, std::u16string_view text) {
  if (text.empty())
    return -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace vesk::values
