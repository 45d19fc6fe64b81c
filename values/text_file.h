// Script and text files in the encodings the program reads and writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace vesk {

// Encoding codes as scripts and stored files know them.
enum class TextEncoding {
  Ansi = 4,        // the system code page (when writing: ANSI if the text survives it)
  AnsiForced = 8,  // the system code page, always
  Utf8 = 16,       // without byte-order mark
  Utf8WithMark = 32,
  Utf16Le = 64,  // with byte-order mark
};

struct TextFileContent {
  std::vector<std::u16string> lines;
  TextEncoding encoding = TextEncoding::Ansi;
};

// Detects the encoding from the bytes: the marks first, then UTF-8 when the bytes are valid
// UTF-8 that differs from their ANSI reading.
TextFileContent DecodeTextFile(std::string_view bytes, const platform::AnsiCodec& ansi);

// Lines joined with CR LF after each, in the encoding given.
std::string EncodeTextFile(const std::vector<std::u16string>& lines, TextEncoding encoding,
                           bool dropFinalLineBreak, const platform::AnsiCodec& ansi, bool japanese);

// The file's bytes with the program's retry rule. nullopt when the file cannot be read (a
// missing file at once).
std::optional<std::string> ReadFileBytes(platform::Host& host, std::u16string_view path);

// With the program's retry rule. nullopt when the file cannot be read (a missing file at once).
std::optional<TextFileContent> ReadTextFile(platform::Host& host, std::u16string_view path);

// With the retry rule; false when every attempt failed (the old file is then unchanged).
bool WriteTextFile(platform::Host& host, std::u16string_view path,
                   const std::vector<std::u16string>& lines, TextEncoding encoding,
                   bool dropFinalLineBreak);

}  // namespace vesk
