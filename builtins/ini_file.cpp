#include "builtins/ini_file.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/file_retry.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

template <typename View>
View TrimBlanks(View text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(static_cast<char16_t>(text[begin]))) {
    ++begin;
  }
  while (end > begin && IsBlank(static_cast<char16_t>(text[end - 1]))) {
    --end;
  }
  return text.substr(begin, end - begin);
}

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

bool IsAscii(std::u16string_view text) {
  for (char16_t c : text) {
    if (c >= 0x80) {
      return false;
    }
  }
  return true;
}

bool HasMark(std::string_view bytes) {
  return bytes.starts_with(kUtf8Mark);
}

std::string_view WithoutMark(std::string_view bytes) {
  return HasMark(bytes) ? bytes.substr(kUtf8Mark.size()) : bytes;
}

std::string JoinLines(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

// "[name]": the name between the first "[" and the last "]", without surrounding blanks.
std::optional<std::string_view> SectionNameOf(std::string_view line) {
  std::string_view text = TrimBlanks(line);
  if (text.empty() || text.front() != '[') {
    return std::nullopt;
  }
  std::size_t close = text.rfind(']');
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  return TrimBlanks(text.substr(1, close - 1));
}

struct KeyLine {
  std::string_view name;
  std::string_view value;
};

// "name=value" outside comments (";") and section lines; both parts without surrounding blanks.
std::optional<KeyLine> KeyLineOf(std::string_view line) {
  std::string_view text = TrimBlanks(line);
  if (text.empty() || text.front() == ';' || text.front() == '[') {
    return std::nullopt;
  }
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view name = TrimBlanks(text.substr(0, equals));
  if (name.empty()) {
    return std::nullopt;
  }
  return KeyLine{name, TrimBlanks(text.substr(equals + 1))};
}

// One way of reading the names stored in a file.
enum class NamePass { Utf8, Ansi };

class NameMatcher {
 public:
  NameMatcher(const platform::AnsiCodec& ansi, NamePass pass) : ansi_(ansi), pass_(pass) {}

  bool operator()(std::string_view stored, std::u16string_view wanted) const {
    if (pass_ == NamePass::Utf8) {
      return values::IsStrictUtf8(stored) &&
             values::EqualsIgnoreCase(values::Utf8ToUtf16(stored), wanted);
    }
    return values::EqualsIgnoreCase(ansi_.Decode(stored), wanted);
  }

 private:
  const platform::AnsiCodec& ansi_;
  NamePass pass_;
};

bool SurvivesAnsi(std::u16string_view text, const platform::AnsiCodec& ansi) {
  bool lossless = true;
  std::string bytes = ansi.Encode(text, &lossless);
  return lossless && ansi.Decode(bytes) == text;
}

// The UTF-8 reading always; the ANSI reading when it can find something the UTF-8 one cannot.
std::vector<NamePass> PassesFor(std::initializer_list<std::u16string_view> names,
                                const platform::AnsiCodec& ansi) {
  bool allAscii = true;
  bool allAnsi = true;
  for (std::u16string_view name : names) {
    allAscii = allAscii && IsAscii(name);
    allAnsi = allAnsi && SurvivesAnsi(name, ansi);
  }
  if (allAscii || !allAnsi) {
    return {NamePass::Utf8};
  }
  return {NamePass::Utf8, NamePass::Ansi};
}

// Lines of one section: its header and everything up to the next header.
struct Span {
  std::size_t begin;
  std::size_t end;
};

std::optional<Span> FindSection(const Lines& lines, std::u16string_view section,
                                const NameMatcher& matches) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::string_view> name = SectionNameOf(lines[i]);
    if (!name || !matches(*name, section)) {
      continue;
    }
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionNameOf(lines[end])) {
      ++end;
    }
    return Span{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const Lines& lines, Span span, std::u16string_view key,
                                   const NameMatcher& matches) {
  for (std::size_t i = span.begin + 1; i < span.end; ++i) {
    std::optional<KeyLine> entry = KeyLineOf(lines[i]);
    if (entry && matches(entry->name, key)) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> LocateKey(const Lines& lines, std::u16string_view section,
                                     std::u16string_view key, const platform::AnsiCodec& ansi) {
  for (NamePass pass : PassesFor({section, key}, ansi)) {
    NameMatcher matches(ansi, pass);
    if (std::optional<Span> span = FindSection(lines, section, matches)) {
      if (std::optional<std::size_t> line = FindKey(lines, *span, key, matches)) {
        return line;
      }
    }
  }
  return std::nullopt;
}

std::optional<Span> LocateSection(const Lines& lines, std::u16string_view section,
                                  const platform::AnsiCodec& ansi) {
  for (NamePass pass : PassesFor({section}, ansi)) {
    if (std::optional<Span> span = FindSection(lines, section, NameMatcher(ansi, pass))) {
      return span;
    }
  }
  return std::nullopt;
}

std::u16string DecodeValue(std::string_view raw, const platform::AnsiCodec& ansi) {
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    raw = raw.substr(1, raw.size() - 2);
  }
  return values::IsStrictUtf8(raw) ? values::Utf8ToUtf16(raw) : ansi.Decode(raw);
}

// True when the text, written in ANSI, is read back as the same text: the code page holds
// it, and its bytes are not taken for UTF-8 when read.
bool StaysAnsi(std::u16string_view text, const platform::AnsiCodec& ansi) {
  bool lossless = true;
  std::string bytes = ansi.Encode(text, &lossless);
  return lossless && ansi.Decode(bytes) == text && (IsAscii(bytes) || !values::IsStrictUtf8(bytes));
}

bool FileIsUtf8(std::string_view content) {
  return !IsAscii(content) && values::IsStrictUtf8(content);
}

// Lines that are not UTF-8 are ANSI; after this every line is UTF-8 and reads the same.
void ConvertAnsiLinesToUtf8(Lines& lines, const platform::AnsiCodec& ansi) {
  for (std::string& line : lines) {
    if (!values::IsStrictUtf8(line)) {
      line = values::Utf16ToUtf8(ansi.Decode(line));
    }
  }
}

// The last line of the section that is not blank (at least its header).
std::size_t LastContentLine(const Lines& lines, Span span) {
  std::size_t last = span.begin;
  for (std::size_t i = span.begin + 1; i < span.end; ++i) {
    if (!TrimBlanks(std::string_view(lines[i])).empty()) {
      last = i;
    }
  }
  return last;
}

bool HasAnyOf(std::u16string_view text, std::u16string_view characters) {
  return text.find_first_of(characters) != std::u16string_view::npos;
}

constexpr std::u16string_view kLineBreaksAndNul{u"\r\n\0", 3};

// One read-edit-write attempt after another under the retry rule. edit(lines, content) gets
// the lines of the file (none when it is missing) and its content without mark, and returns
// whether it changed the lines. Nothing is written when nothing changed and no mark is to go.
template <typename Edit>
bool ModifyFile(const IniServices& services, std::u16string_view path, bool createWhenMissing,
                Edit&& edit) {
  // A path the system cannot name as given is no missing file that needs no change.
  if (!platform::IsUsablePath(path)) {
    return false;
  }
  return platform::RetryFileOperation(services.clock, services.pump, [&] {
    std::string original;
    bool exists = services.files.FileExists(path);
    if (exists) {
      std::optional<std::string> bytes = services.files.ReadAll(path);
      if (!bytes) {
        return false;
      }
      original = std::move(*bytes);
    } else if (!createWhenMissing) {
      return true;
    }
    std::string_view content = WithoutMark(original);
    Lines lines = values::SplitLines(std::string_view(content));
    bool changed = edit(lines, content);
    if (exists && !changed && !HasMark(original)) {
      return true;
    }
    std::string updated = changed ? JoinLines(lines) : std::string(content);
    if (exists && updated == original) {
      return true;
    }
    return services.files.WriteAll(path, updated);
  });
}

}  // namespace

IniFile::IniFile(const IniServices& services, std::u16string path, IniTextEncoding encoding)
    : services_(services), path_(std::move(path)), encoding_(encoding) {}

bool IniFile::Exists() const {
  return services_.files.FileExists(path_);
}

bool IniFile::IsStorable(std::u16string_view section, std::u16string_view key,
                         std::u16string_view value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  return !section.empty() && !HasAnyOf(section, kLineBreaksAndNul) && !HasAnyOf(section, u"]") &&
         !key.empty() && !HasAnyOf(key, kLineBreaksAndNul) && !HasAnyOf(key, u"=") &&
         key.front() != u'[' && key.front() != u';' && !HasAnyOf(value, kLineBreaksAndNul);
}

std::optional<std::u16string> IniFile::Read(std::u16string_view section,
                                            std::u16string_view key) const {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  std::optional<std::string> content;
  bool readable = platform::RetryFileOperation(services_.clock, services_.pump, [&] {
    if (!services_.files.FileExists(path_)) {
      return true;
    }
    content = services_.files.ReadAll(path_);
    return content.has_value();
  });
  if (!readable || !content) {
    return std::nullopt;
  }
  if (HasMark(*content)) {
    content->erase(0, kUtf8Mark.size());
    // The file is used without its mark even when it cannot be rewritten now.
    services_.files.WriteAll(path_, *content);
  }
  Lines lines = values::SplitLines(std::string_view(*content));
  std::optional<std::size_t> line = LocateKey(lines, section, key, services_.ansi);
  if (!line) {
    return std::nullopt;
  }
  return DecodeValue(KeyLineOf(lines[*line])->value, services_.ansi);
}

bool IniFile::Write(std::u16string_view section, std::u16string_view key,
                    std::u16string_view value) {
  if (!IsStorable(section, key, value)) {
    return false;
  }
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  const platform::AnsiCodec& ansi = services_.ansi;
  return ModifyFile(services_, path_, true, [&](Lines& lines, std::string_view content) {
    bool utf8 = encoding_ == IniTextEncoding::Utf8 || FileIsUtf8(content) ||
                !(StaysAnsi(section, ansi) && StaysAnsi(key, ansi) && StaysAnsi(value, ansi));
    if (utf8 && !(IsAscii(section) && IsAscii(key) && IsAscii(value))) {
      ConvertAnsiLinesToUtf8(lines, ansi);
    }
    auto encode = [&](std::u16string_view text) {
      return utf8 ? values::Utf16ToUtf8(text) : ansi.Encode(text);
    };
    std::string valueBytes = encode(value);
    if (std::optional<std::size_t> at = LocateKey(lines, section, key, ansi)) {
      std::string& line = lines[*at];
      std::string updated = line.substr(0, line.find('=') + 1) + valueBytes;
      bool changed = updated != line;
      line = std::move(updated);
      return changed;
    }
    std::string entry = encode(key) + "=" + valueBytes;
    if (std::optional<Span> span = LocateSection(lines, section, ansi)) {
      auto at = static_cast<std::ptrdiff_t>(LastContentLine(lines, *span) + 1);
      lines.insert(lines.begin() + at, std::move(entry));
    } else {
      lines.push_back("[" + encode(section) + "]");
      lines.push_back(std::move(entry));
    }
    return true;
  });
}

bool IniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  return ModifyFile(services_, path_, false, [&](Lines& lines, std::string_view) {
    std::optional<std::size_t> at = LocateKey(lines, section, key, services_.ansi);
    if (!at) {
      return false;
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
  });
}

bool IniFile::EraseSection(std::u16string_view section) {
  section = TrimBlanks(section);
  return ModifyFile(services_, path_, false, [&](Lines& lines, std::string_view) {
    std::optional<Span> span = LocateSection(lines, section, services_.ansi);
    if (!span) {
      return false;
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->begin),
                lines.begin() + static_cast<std::ptrdiff_t>(span->end));
    return true;
  });
}

}  // namespace vesk
