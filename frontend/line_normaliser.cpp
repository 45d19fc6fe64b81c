#include "frontend/line_normaliser.h"

#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Letters, digits and the characters a member name may hold.
bool IsMemberNameChar(char16_t c) {
  return IsAsciiAlnum(c) || c == u'$' || c == u'_' || c == u'@' ||
         (c > 0x7F && c != kFullWidthBlank);
}

bool StartsWithUpper(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         values::ToUpperText(text.substr(0, prefix.size())) == prefix;
}

// Full-width blanks and tabs made blanks and the line trimmed, when it holds any.
std::u16string TidyBlanks(std::u16string_view text) {
  std::u16string line(TrimWithFullWidth(text));
  if (line.find_first_of(u"\u3000\t") != std::u16string::npos) {
    BlanksOutsideQuotes(line);
    line = std::u16string(TrimWithFullWidth(line));
  }
  return line;
}

// A "CALL" line written with full-width blanks: the keyword part is tidied, the file part
// keeps its full-width blanks.
std::u16string NormaliseCallWithFullWidth(std::u16string_view line, std::size_t call) {
  std::u16string head(line.substr(0, call + 5));
  BlanksOutsideQuotes(head);
  std::size_t start = 0;
  while (start < head.size() && head[start] == u' ') {
    ++start;
  }
  return UpperOutsideQuotes(head.substr(start) + std::u16string(line.substr(call + 5)), false);
}

}  // namespace

std::u16string FirstWordUpper(std::u16string_view line) {
  return values::ToUpperText(line.substr(0, line.find_first_of(u" ;")));
}

void CutComment(std::u16string& line) {
  std::size_t comment = values::SearchPosition(u"//", line, false, 1, false);
  if (comment > 0) {
    line.resize(comment - 1);
  }
}

std::u16string_view TrimWithFullWidth(std::u16string_view text) {
  auto blank = [](char16_t c) { return c <= u' ' || c == kFullWidthBlank; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

void BlanksOutsideQuotes(std::u16string& text) {
  bool inQuotes = false;
  for (char16_t& c : text) {
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && (c == kFullWidthBlank || c == u'\t')) {
      c = u' ';
    }
  }
}

std::u16string UpperOutsideQuotes(std::u16string_view text, bool keepMemberCase) {
  std::u16string out(text);
  bool inQuotes = false;
  bool inMember = false;
  for (char16_t& c : out) {
    if (c == u'"') {
      inQuotes = !inQuotes;
      inMember = false;
      continue;
    }
    if (inQuotes) {
      continue;
    }
    if (keepMemberCase) {
      if (c == u'.') {
        inMember = true;
        continue;
      }
      if (inMember && IsMemberNameChar(c)) {
        continue;
      }
      inMember = false;
    }
    c = values::ToUpperChar(c);
  }
  return out;
}

std::size_t FindCallKeyword(std::u16string_view text, bool fullWidth) {
  auto separates = [fullWidth](char16_t c) {
    return c == u' ' || (fullWidth && c == kFullWidthBlank);
  };
  bool inQuotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'"') {
      inQuotes = !inQuotes;
      continue;
    }
    if (inQuotes || i + 5 > text.size() || !separates(text[i + 4]) ||
        !values::EqualsIgnoreCase(text.substr(i, 4), u"CALL")) {
      continue;
    }
    if (i == 0 || separates(text[i - 1]) || text[i - 1] == u';') {
      return i;
    }
  }
  return std::u16string_view::npos;
}

NormalisedLine LineNormaliser::Normalise(std::u16string_view raw) {
  std::u16string line(raw);
  CutComment(line);
  if (!inTextBlock_) {
    line = std::u16string(TrimWithFullWidth(line));
    if (!line.empty() && line.back() == u'_') {
      line.pop_back();
      continuation_ += line;
      line.clear();
    } else if (!continuation_.empty()) {
      line = continuation_ + line;
      continuation_.clear();
      CutComment(line);
    }
  }
  const std::u16string beforeTidying(TrimWithFullWidth(line));
  line = TidyBlanks(beforeTidying);
  const std::u16string word = FirstWordUpper(line);

  if (inTextBlock_) {
    if (word != u"ENDTEXTBLOCK") {
      return {std::u16string(raw), true};
    }
    inTextBlock_ = false;
    return {UpperOutsideQuotes(line, true)};
  }
  if (word == u"TEXTBLOCK") {
    inTextBlock_ = true;
    return {values::ToUpperText(line)};
  }
  if (StartsWithUpper(line, u"DEF_DLL ")) {
    return {u"DEF_DLL" + line.substr(7)};
  }
  if (StartsWithUpper(beforeTidying, u"PROCEDURE ")) {
    return {UpperOutsideQuotes(beforeTidying, false)};
  }
  if (beforeTidying.find(kFullWidthBlank) != std::u16string::npos) {
    std::size_t call = FindCallKeyword(beforeTidying, true);
    if (call != std::u16string::npos) {
      return {NormaliseCallWithFullWidth(beforeTidying, call)};
    }
  }
  return {UpperOutsideQuotes(line, true)};
}

}  // namespace vesk
