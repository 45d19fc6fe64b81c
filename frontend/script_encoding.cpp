#include "frontend/script_encoding.h"

#include <vector>

#include "frontend/include_resolution.h"
#include "frontend/scramble.h"
#include "platform/file_system.h"
#include "values/bilingual.h"
#include "values/text_file.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

std::u16string CannotWrite(std::u16string_view path) {
  return Bilingual(u"ファイルを書き込めません: ", u"Cannot write the file: ") +
         std::u16string(path);
}

}  // namespace

std::u16string ChangeFileExtension(std::u16string_view path, std::u16string_view extension) {
  std::size_t nameStart = path.find_last_of(u"\\/:");
  nameStart = nameStart == std::u16string_view::npos ? 0 : nameStart + 1;
  std::size_t dot = path.find_last_of(u'.');
  std::u16string result(path);
  if (dot != std::u16string_view::npos && dot >= nameStart) {
    result.resize(dot);
  }
  return result + std::u16string(extension);
}

EncodePaths EncodeModePaths(std::u16string_view specification, std::u16string_view outputPath) {
  EncodePaths paths;
  paths.input = ChangeFileExtension(values::TrimBlanks(specification), kScriptExtension);
  std::u16string_view output = values::TrimBlanks(outputPath);
  paths.output = output.empty() ? paths.input : ChangeFileExtension(output, kScriptExtension);
  return paths;
}

bool EncodeScriptFile(platform::Host& host, const EncodePaths& paths, ShellErrorSink& errors,
                      int startDigit) {
  std::optional<std::string> bytes = ReadFileBytes(host, paths.input);
  if (!bytes) {
    errors.ReportShellError(u"FILE Not Found :" + paths.input);
    return false;
  }
  std::vector<std::u16string> lines = DecodeTextFile(*bytes, host.ansi).lines;
  const bool samePath =
      values::EqualsIgnoreCase(host.files.FullPath(paths.input), host.files.FullPath(paths.output));
  if (!lines.empty() && ScrambleFormOfTag(lines[0])) {
    // Scrambled already: a copy at most; never over the ".ORG" of its plain original.
    if (samePath) {
      return true;
    }
  } else if (samePath) {
    std::u16string original = ChangeFileExtension(paths.input, u".ORG");
    if (!host.files.WriteAll(original, *bytes)) {
      errors.ReportShellError(CannotWrite(original));
      return false;
    }
  }
  if (!ScrambleToVsk05(lines, startDigit)) {
    errors.ReportShellError(CannotWrite(paths.output));
    return false;
  }
  if (!WriteTextFile(host, paths.output, lines, TextEncoding::Utf16Le, false)) {
    errors.ReportShellError(CannotWrite(paths.output));
    return false;
  }
  return true;
}

}  // namespace vesk
