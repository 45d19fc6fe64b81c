#include "frontend/scramble.h"

#include <algorithm>
#include <random>
#include <type_traits>

#include "frontend/line_normaliser.h"
#include "values/bilingual.h"
#include "values/text_routines.h"

namespace vesk {
namespace {

constexpr std::u16string_view kModifiedMessage = u"it is modified, it can't be restored";

// The stored codes that cannot stand in a text line, and their written forms.
struct Escape {
  std::uint16_t code;
  std::string_view text;
};
constexpr std::array<Escape, 4> kEscapes = {
    {{0, "_<#00>_"}, {10, "_<#10>_"}, {13, "_<#13>_"}, {26, "_<#26>_"}}};
constexpr std::size_t kEscapeLength = 7;

std::uint16_t PositionOffset(std::size_t position, std::size_t line) {
  return kScramblePositionOffsets[(position + line) % kScramblePositionOffsets.size()];
}

std::uint16_t LineMask(std::size_t line) {
  return kScrambleLineMasks[line % kScrambleLineMasks.size()];
}

std::uint16_t TableEntry(std::uint64_t counter) {
  return kScrambleTable[counter % kScrambleTable.size()];
}

// The escape form at text[i], or nullopt.
template <class CharT>
std::optional<std::uint16_t> EscapeAt(std::basic_string_view<CharT> text, std::size_t i) {
  if (text.size() - i < kEscapeLength || text[i] != CharT('_')) {
    return std::nullopt;
  }
  for (const Escape& escape : kEscapes) {
    bool same = true;
    for (std::size_t k = 0; k < kEscapeLength && same; ++k) {
      same = text[i + k] == static_cast<CharT>(escape.text[k]);
    }
    if (same) {
      return escape.code;
    }
  }
  return std::nullopt;
}

// Decodes body lines of unit type CharT (bytes for forms 1 to 3, UTF-16 codes for 4 and 5).
template <class CharT>
std::vector<std::basic_string<CharT>> DecodeBody(const std::vector<std::basic_string<CharT>>& body,
                                                 int form, int startDigit) {
  constexpr unsigned kWidthMask = sizeof(CharT) == 1 ? 0xFFu : 0xFFFFu;
  std::vector<std::basic_string<CharT>> plain;
  plain.reserve(body.size());
  std::uint64_t counter = static_cast<std::uint64_t>(startDigit);
  for (std::size_t line = 0; line < body.size(); ++line) {
    std::basic_string_view<CharT> stored = body[line];
    std::basic_string<CharT> out;
    std::size_t i = 0;
    while (i < stored.size()) {
      unsigned code;
      if (std::optional<std::uint16_t> escaped = EscapeAt(stored, i)) {
        code = *escaped;
        i += kEscapeLength;
      } else {
        code = static_cast<std::make_unsigned_t<CharT>>(stored[i]);
        ++i;
      }
      code -= PositionOffset(out.size(), line);
      if (form >= 3) {
        code -= TableEntry(counter);
      }
      if (form >= 2) {
        code ^= LineMask(line);
      }
      out.push_back(static_cast<CharT>(code & kWidthMask));
      ++counter;
    }
    plain.push_back(std::move(out));
  }
  return plain;
}

template <class CharT>
unsigned CheckSum(const std::vector<std::basic_string<CharT>>& body) {
  unsigned sum = 0;
  for (const auto& line : body) {
    for (CharT c : line) {
      sum += static_cast<unsigned>(c) & 0xFFu;
    }
  }
  return sum % 65536;
}

std::optional<unsigned> ParseDecimal(std::u16string_view text) {
  if (text.empty() || text.size() > 9) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<unsigned>(c - u'0');
  }
  return value;
}

// A line as ScrambleToVsk05 stores it: comment dropped, blanks tidied, trimmed.
std::u16string TidyForStorage(std::u16string_view line) {
  std::u16string text(line);
  CutComment(text);
  BlanksOutsideQuotes(text);
  return std::u16string(TrimWithFullWidth(text));
}

std::vector<std::u16string> EncodeBody(const std::vector<std::u16string>& plain, int startDigit) {
  std::vector<std::u16string> stored;
  stored.reserve(plain.size());
  std::uint64_t counter = static_cast<std::uint64_t>(startDigit);
  for (std::size_t line = 0; line < plain.size(); ++line) {
    std::u16string out;
    for (std::size_t position = 0; position < plain[line].size(); ++position) {
      unsigned code = plain[line][position];
      code ^= LineMask(line);
      code += TableEntry(counter);
      code += PositionOffset(position, line);
      code &= 0xFFFFu;
      ++counter;
      const Escape* escape = nullptr;
      for (const Escape& candidate : kEscapes) {
        if (candidate.code == code) {
          escape = &candidate;
        }
      }
      if (escape != nullptr) {
        out.append(escape->text.begin(), escape->text.end());
      } else {
        out.push_back(static_cast<char16_t>(code));
      }
    }
    stored.push_back(std::move(out));
  }
  return stored;
}

}  // namespace

std::optional<int> ScrambleFormOfTag(std::u16string_view firstLine) {
  std::u16string_view tag = values::TrimBlanks(firstLine);
  if (tag.size() != 5 || !tag.starts_with(u"VSK0") || tag[4] < u'0' || tag[4] > u'9') {
    return std::nullopt;
  }
  return tag[4] - u'0';
}

UnscrambleOutcome Unscramble(std::vector<std::u16string>& lines,
                             std::optional<std::string_view> fileBytes,
                             const platform::AnsiCodec& ansi, ShellErrorSink& errors) {
  const std::optional<int> tagged = lines.empty() ? std::nullopt : ScrambleFormOfTag(lines[0]);
  if (!tagged) {
    return UnscrambleOutcome::NotScrambled;
  }
  const int form = *tagged;
  if (form < 1 || form > 5) {
    errors.ReportShellError(Bilingual(u"VESKのバージョンを最新にして下さい",
                                      u"Please make version of VESK into the newest"));
    return UnscrambleOutcome::Refused;
  }
  auto refuse = [&errors] {
    errors.ReportShellError(kModifiedMessage);
    return UnscrambleOutcome::Refused;
  };
  if (lines.size() < 2) {
    return refuse();
  }
  std::u16string_view checkLine = values::TrimBlanks(lines[1]);
  int startDigit = 0;
  if (form >= 3) {
    if (checkLine.empty() || checkLine.back() < u'0' || checkLine.back() > u'9') {
      return refuse();
    }
    startDigit = checkLine.back() - u'0';
    checkLine.remove_suffix(1);
  }
  std::optional<unsigned> checkValue = ParseDecimal(checkLine);
  if (!checkValue) {
    return refuse();
  }

  std::vector<std::u16string> plain;
  if (form >= 4) {
    std::vector<std::u16string> body(lines.begin() + 2, lines.end());
    if (CheckSum(body) != *checkValue) {
      return refuse();
    }
    plain = DecodeBody(body, form, startDigit);
  } else {
    std::vector<std::string> body;
    if (fileBytes) {
      body = values::SplitLines(std::string_view(*fileBytes));
      body.erase(body.begin(), body.begin() + std::min<std::size_t>(2, body.size()));
    } else {
      for (std::size_t i = 2; i < lines.size(); ++i) {
        body.push_back(ansi.Encode(lines[i]));
      }
    }
    if (CheckSum(body) != *checkValue) {
      return refuse();
    }
    for (const std::string& line : DecodeBody(body, form, startDigit)) {
      plain.push_back(ansi.Decode(line));
    }
  }
  lines = std::move(plain);
  return UnscrambleOutcome::Restored;
}

bool ScrambleToVsk05(std::vector<std::u16string>& lines, int startDigit) {
  if (!lines.empty() && ScrambleFormOfTag(lines[0])) {
    return true;
  }
  std::vector<std::u16string> plain;
  plain.reserve(lines.size());
  bool inTextBlock = false;
  for (const std::u16string& line : lines) {
    std::u16string tidy = TidyForStorage(line);
    std::u16string word = FirstWordUpper(tidy);
    if (inTextBlock && word != u"ENDTEXTBLOCK") {
      plain.push_back(line);
      continue;
    }
    if (inTextBlock) {
      inTextBlock = false;  // ENDTEXTBLOCK
    } else if (word == u"TEXTBLOCK") {
      inTextBlock = true;
    }
    plain.push_back(std::move(tidy));
  }
  for (int attempt = 0; attempt < 9; ++attempt) {
    int digit = ((startDigit % 9 + 9) % 9 + attempt) % 9;
    std::vector<std::u16string> body = EncodeBody(plain, digit);
    if (DecodeBody(body, 5, digit) != plain) {
      continue;  // the stored codes happen to spell an escape form
    }
    std::vector<std::u16string> scrambled;
    scrambled.reserve(body.size() + 2);
    scrambled.emplace_back(kNewestScrambleTag);
    scrambled.push_back(values::DecimalText(CheckSum(body)) + static_cast<char16_t>(u'0' + digit));
    for (std::u16string& line : body) {
      scrambled.push_back(std::move(line));
    }
    lines = std::move(scrambled);
    return true;
  }
  return false;
}

int RandomStartDigit() {
  std::random_device device;
  return std::uniform_int_distribution<int>(0, 8)(device);
}

}  // namespace vesk
