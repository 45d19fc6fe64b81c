#include "frontend/text_file.h"

#include "frontend/language.h"
#include "platform/ansi_codec.h"
#include "platform/file_retry.h"
#include "platform/file_system.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

std::u16string DecodeUtf16Le(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto low = static_cast<unsigned char>(bytes[i]);
    auto high = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(low | (high << 8)));
  }
  return text;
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

std::u16string JoinLines(const std::vector<std::u16string>& lines, bool dropFinalLineBreak) {
  std::u16string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (!(dropFinalLineBreak && i + 1 == lines.size())) {
      text += u"\r\n";
    }
  }
  return text;
}

bool SurvivesAnsi(std::u16string_view text, const platform::AnsiCodec& ansi, bool japanese) {
  std::u16string probe(text);
  if (japanese) {
    for (char16_t& c : probe) {
      if (c == u'\u00A5') {
        c = u'\\';
      }
    }
  }
  bool lossless = true;
  std::string bytes = ansi.Encode(probe, &lossless);
  return lossless && ansi.Decode(bytes) == probe;
}

}  // namespace

TextFileContent DecodeTextFile(std::string_view bytes, const platform::AnsiCodec& ansi) {
  TextFileContent content;
  if (bytes.starts_with(kUtf16LeMark)) {
    content.encoding = TextEncoding::Utf16Le;
    content.lines = values::SplitLines<char16_t>(DecodeUtf16Le(bytes.substr(kUtf16LeMark.size())));
    return content;
  }
  if (bytes.starts_with(kUtf8Mark)) {
    if (bytes.size() > kUtf8Mark.size()) {
      content.encoding = TextEncoding::Utf8WithMark;
      content.lines =
          values::SplitLines<char16_t>(values::Utf8ToUtf16(bytes.substr(kUtf8Mark.size())));
    }
    return content;
  }
  if (bytes.empty()) {
    return content;
  }
  std::u16string asAnsi = ansi.Decode(bytes);
  if (values::IsStrictUtf8(bytes)) {
    std::u16string asUtf8 = values::Utf8ToUtf16(bytes);
    if (asUtf8 != asAnsi) {
      content.encoding = TextEncoding::Utf8;
      content.lines = values::SplitLines<char16_t>(asUtf8);
      return content;
    }
  }
  content.lines = values::SplitLines<char16_t>(asAnsi);
  return content;
}

std::string EncodeTextFile(const std::vector<std::u16string>& lines, TextEncoding encoding,
                           bool dropFinalLineBreak, const platform::AnsiCodec& ansi,
                           bool japanese) {
  std::u16string text = JoinLines(lines, dropFinalLineBreak);
  switch (encoding) {
    case TextEncoding::Utf16Le:
      return std::string(kUtf16LeMark) + EncodeUtf16Le(text);
    case TextEncoding::Utf8WithMark:
      return std::string(kUtf8Mark) + values::Utf16ToUtf8(text);
    case TextEncoding::Utf8:
      return values::Utf16ToUtf8(text);
    case TextEncoding::AnsiForced:
      return ansi.Encode(text);
    case TextEncoding::Ansi:
      break;
  }
  return SurvivesAnsi(text, ansi, japanese) ? ansi.Encode(text) : values::Utf16ToUtf8(text);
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
