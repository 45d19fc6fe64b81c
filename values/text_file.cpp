// Text files in ANSI, UTF-8 with or without mark, or UTF-16 LE with mark, read and written
// piece by piece.
#include "values/text_file.h"

#include <algorithm>
#include <utility>

#include "platform/ansi_codec.h"
#include "platform/file_retry.h"
#include "platform/file_system.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// Text is decoded and encoded a piece of about this many code units at a time, each piece
// ending after a line break, so that a large file is never held as one whole text besides
// its bytes and its lines.
constexpr std::size_t kPieceUnits = std::size_t{1} << 20;

bool IsLineBreak(char16_t unit) {
  return unit == u'\r' || unit == u'\n';
}

// The code units of a file's bytes: single bytes (ANSI, UTF-8), or UTF-16 LE pairs, where
// a last odd byte is no unit.
struct ByteUnits {
  std::string_view bytes;
  std::size_t Count() const { return bytes.size(); }
  char16_t At(std::size_t i) const { return static_cast<unsigned char>(bytes[i]); }
};

struct Utf16LeUnits {
  std::string_view bytes;
  std::size_t Count() const { return bytes.size() / 2; }
  char16_t At(std::size_t i) const {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
};

// Whether a line ends with unit i: an LF, or a CR that no LF follows.
template <typename Units>
bool LineEndsAt(const Units& units, std::size_t i) {
  const char16_t unit = units.At(i);
  return unit == u'\n' || (unit == u'\r' && (i + 1 == units.Count() || units.At(i + 1) != u'\n'));
}

// The number of lines SplitLines makes of the units.
template <typename Units>
std::size_t CountLines(const Units& units) {
  std::size_t lines = 0;
  const std::size_t count = units.Count();
  for (std::size_t i = 0; i < count; ++i) {
    if (LineEndsAt(units, i)) {
      ++lines;
    }
  }
  return count > 0 && !IsLineBreak(units.At(count - 1)) ? lines + 1 : lines;
}

// The end of the piece that starts at start: after the last line break within kPieceUnits,
// or after the first one beyond when a line is longer, or the end of the units.
template <typename Units>
std::size_t PieceEnd(const Units& units, std::size_t start) {
  const std::size_t count = units.Count();
  if (count - start <= kPieceUnits) {
    return count;
  }
  for (std::size_t i = start + kPieceUnits; i-- > start;) {
    if (LineEndsAt(units, i)) {
      return i + 1;
    }
  }
  for (std::size_t i = start + kPieceUnits; i < count; ++i) {
    if (LineEndsAt(units, i)) {
      return i + 1;
    }
  }
  return count;
}

// Decodes the units piece by piece into lines; decode(begin, end) gives the text of units
// [begin, end). No line spans two pieces, so the lines are those of the whole text.
template <typename Units, typename Decode>
std::vector<std::u16string> DecodeLines(const Units& units, Decode&& decode) {
  std::vector<std::u16string> lines;
  lines.reserve(CountLines(units));
  for (std::size_t start = 0; start < units.Count();) {
    const std::size_t end = PieceEnd(units, start);
    for (std::u16string& line : values::SplitLines<char16_t>(decode(start, end))) {
      lines.push_back(std::move(line));
    }
    start = end;
  }
  return lines;
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
  const Utf16LeUnits units{bytes};
  std::u16string text(units.Count(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = units.At(i);
  }
  return text;
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Whether the code page reads every ASCII byte as the same character.
bool KeepsAscii(const platform::AnsiCodec& ansi) {
  std::string ascii(0x80, '\0');
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    ascii[i] = static_cast<char>(i);
  }
  return ansi.Decode(ascii) == Widen(ascii);
}

// Bytes without a mark: UTF-8 when they are valid UTF-8 and read differently from ANSI,
// else ANSI. Valid UTF-8 is decoded as UTF-8 piece by piece, each piece compared with its
// ANSI reading until one differs; when none does, both readings are the same text.
TextFileContent DecodeUnmarked(std::string_view bytes, const platform::AnsiCodec& ansi) {
  TextFileContent content;
  const ByteUnits units{bytes};
  if (!values::IsStrictUtf8(bytes)) {
    content.lines = DecodeLines(units, [&](std::size_t begin, std::size_t end) {
      return ansi.Decode(bytes.substr(begin, end - begin));
    });
    return content;
  }
  const bool keepsAscii = KeepsAscii(ansi);
  content.lines = DecodeLines(units, [&](std::size_t begin, std::size_t end) {
    const std::string_view piece = bytes.substr(begin, end - begin);
    if (keepsAscii && IsAscii(piece)) {
      return Widen(piece);
    }
    std::u16string text = values::Utf8ToUtf16(piece);
    if (content.encoding != TextEncoding::Utf8 && ansi.Decode(piece) != text) {
      content.encoding = TextEncoding::Utf8;
    }
    return text;
  });
  return content;
}

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The lines joined with CR LF after each (but the last, when dropFinalLineBreak), handed to
// take() a piece at a time; take returns false to stop.
template <typename Take>
void ForEachPiece(const std::vector<std::u16string>& lines, bool dropFinalLineBreak, Take&& take) {
  std::u16string piece;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    piece += lines[i];
    if (!(dropFinalLineBreak && i + 1 == lines.size())) {
      piece += u"\r\n";
    }
    if (piece.size() >= kPieceUnits || i + 1 == lines.size()) {
      if (!take(std::u16string_view(piece))) {
        return;
      }
      piece.clear();
    }
  }
}

std::size_t TextUnits(const std::vector<std::u16string>& lines) {
  std::size_t units = 0;
  for (const std::u16string& line : lines) {
    units += line.size() + 2;
  }
  return units;
}

// The ANSI bytes of the text when every character survives the code page (in Japanese
// mode U+00A5 counts as "\\" for this test), else nullopt.
std::optional<std::string> EncodeAnsiIfLossless(const std::vector<std::u16string>& lines,
                                                bool dropFinalLineBreak,
                                                const platform::AnsiCodec& ansi, bool japanese) {
  std::string bytes;
  bytes.reserve(TextUnits(lines));
  bool survives = true;
  ForEachPiece(lines, dropFinalLineBreak, [&](std::u16string_view piece) {
    std::u16string probe(piece);
    if (japanese) {
      std::replace(probe.begin(), probe.end(), u'\u00A5', u'\\');
    }
    bool lossless = true;
    const std::string encoded = ansi.Encode(probe, &lossless);
    survives = lossless && ansi.Decode(encoded) == probe;
    if (survives) {
      bytes += japanese ? ansi.Encode(piece) : encoded;
    }
    return survives;
  });
  if (!survives) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

TextFileContent DecodeTextFile(std::string_view bytes, const platform::AnsiCodec& ansi) {
  TextFileContent content;
  if (bytes.starts_with(kUtf16LeMark)) {
    content.encoding = TextEncoding::Utf16Le;
    const std::string_view body = bytes.substr(kUtf16LeMark.size());
    content.lines = DecodeLines(Utf16LeUnits{body}, [&](std::size_t begin, std::size_t end) {
      return DecodeUtf16Le(body.substr(2 * begin, 2 * (end - begin)));
    });
    return content;
  }
  if (bytes.starts_with(kUtf8Mark)) {
    if (bytes.size() > kUtf8Mark.size()) {
      content.encoding = TextEncoding::Utf8WithMark;
      const std::string_view body = bytes.substr(kUtf8Mark.size());
      content.lines = DecodeLines(ByteUnits{body}, [&](std::size_t begin, std::size_t end) {
        return values::Utf8ToUtf16(body.substr(begin, end - begin));
      });
    }
    return content;
  }
  return DecodeUnmarked(bytes, ansi);
}

std::string EncodeTextFile(const std::vector<std::u16string>& lines, TextEncoding encoding,
                           bool dropFinalLineBreak, const platform::AnsiCodec& ansi,
                           bool japanese) {
  if (encoding == TextEncoding::Ansi) {
    if (std::optional<std::string> bytes =
            EncodeAnsiIfLossless(lines, dropFinalLineBreak, ansi, japanese)) {
      return std::move(*bytes);
    }
    encoding = TextEncoding::Utf8;
  }
  std::string bytes;
  const std::size_t units = TextUnits(lines);
  switch (encoding) {
    case TextEncoding::Utf16Le:
      bytes.reserve(kUtf16LeMark.size() + 2 * units);
      bytes += kUtf16LeMark;
      break;
    case TextEncoding::Utf8WithMark:
      bytes.reserve(kUtf8Mark.size() + units);
      bytes += kUtf8Mark;
      break;
    default:
      bytes.reserve(units);
      break;
  }
  ForEachPiece(lines, dropFinalLineBreak, [&](std::u16string_view piece) {
    switch (encoding) {
      case TextEncoding::Utf16Le:
        bytes += EncodeUtf16Le(piece);
        break;
      case TextEncoding::AnsiForced:
        bytes += ansi.Encode(piece);
        break;
      default:
        bytes += values::Utf16ToUtf8(piece);
        break;
    }
    return true;
  });
  return bytes;
}

std::optional<std::string> ReadFileBytes(platform::Host& host, std::u16string_view path) {
  if (!host.files.FileExists(path)) {
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  bool read = platform::RetryFileOperation(host.clock, host.pump, [&] {
    bytes = host.files.ReadAll(path);
    return bytes.has_value();
  });
  if (!read) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<TextFileContent> ReadTextFile(platform::Host& host, std::u16string_view path) {
  std::optional<std::string> bytes = ReadFileBytes(host, path);
  if (!bytes) {
    return std::nullopt;
  }
  return DecodeTextFile(*bytes, host.ansi);
}

bool WriteTextFile(platform::Host& host, std::u16string_view path,
                   const std::vector<std::u16string>& lines, TextEncoding encoding,
                   bool dropFinalLineBreak) {
  std::string bytes = EncodeTextFile(lines, encoding, dropFinalLineBreak, host.ansi, IsJapanese());
  bool written = platform::RetryFileOperation(host.clock, host.pump,
                                              [&] { return host.files.WriteAll(path, bytes); });
  if (written) {
    for (int round = 0; round < 10; ++round) {
      host.pump.ProcessPending();
    }
  }
  return written;
}

}  // namespace vesk
