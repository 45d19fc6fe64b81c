#include "shell/set_script.h"

#include <charconv>

#include "frontend/script_encoding.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

constexpr std::u16string_view kExtension = u".VSK";

bool IsPathSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

std::u16string FolderOf(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash));
}

std::u16string ResolveRelative(std::u16string path, bool fromCommandLine,
                               std::u16string_view programFolder, platform::FileSystem& files) {
  std::u16string base = fromCommandLine ? files.CurrentDirectory()
                                        : std::u16string(values::TrimBlanks(programFolder));
  while (!base.empty() && IsPathSeparator(base.back())) {
    base.pop_back();
  }
  if (path.size() >= 2 && path[0] == u'.' && IsPathSeparator(path[1])) {
    return files.FullPath(base + u"\\" + path.substr(2));
  }
  if (path.size() >= 3 && path[0] == u'.' && path[1] == u'.' && IsPathSeparator(path[2])) {
    return files.FullPath(base + u"\\..\\" + path.substr(3));
  }
  if (fromCommandLine && path.find_first_of(u"\\/") == std::u16string::npos) {
    return files.FullPath(base + u"\\" + path);
  }
  // Any other relative path is taken against the current folder now: the script's path
  // must stay valid once the current folder becomes the script's own.
  return files.FullPath(path);
}

std::vector<std::u16string> CutParameters(std::u16string_view text, bool fromCommandLine) {
  std::vector<std::u16string> pieces;
  std::u16string piece;
  bool inQuotes = false;
  for (char16_t c : text) {
    bool cuts = fromCommandLine ? c == u'\r' : (c == u' ' && !inQuotes);
    if (!fromCommandLine && c == u'"') {
      inQuotes = !inQuotes;
    }
    if (cuts) {
      if (!piece.empty()) {
        pieces.push_back(std::move(piece));
      }
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) {
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::optional<int> ParseInteger(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) {
      return std::nullopt;
    }
    ascii.push_back(static_cast<char>(c));
  }
  int value = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (error != std::errc() || end != ascii.data() + ascii.size() || ascii.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::u16string WithScriptExtension(std::u16string_view specification, bool fromCommandLine) {
  if (values::ToUpperText(specification).find(kExtension) != std::u16string::npos) {
    return std::u16string(specification);
  }
  // Only the path takes the extension; the parameters after it stay as they are.
  std::size_t pathEnd = fromCommandLine ? specification.find(u'\r') : std::u16string_view::npos;
  if (pathEnd == std::u16string_view::npos) {
    return ChangeFileExtension(specification, kExtension);
  }
  return ChangeFileExtension(specification.substr(0, pathEnd), kExtension) +
         std::u16string(specification.substr(pathEnd));
}

std::optional<ScriptSelection> ResolveScript(const ScriptSpecification& specification,
                                             std::u16string_view programFolder,
                                             platform::FileSystem& files,
                                             std::u16string* missingPath) {
  std::u16string text = WithScriptExtension(specification.text, specification.fromCommandLine);
  std::size_t extension = values::ToUpperText(text).find(kExtension);
  std::size_t pathLength = std::min(text.size(), extension + kExtension.size() + 1);
  std::u16string path =
      ResolveRelative(std::u16string(values::TrimBlanks(text.substr(0, pathLength))),
                      specification.fromCommandLine, programFolder, files);
  if (!files.FileExists(path)) {
    if (missingPath != nullptr) {
      *missingPath = path;
    }
    return std::nullopt;
  }
  ScriptSelection selection;
  selection.path = path;
  selection.folder = FolderOf(path);
  std::u16string_view rest = std::u16string_view(text).substr(pathLength);
  for (std::u16string& piece : CutParameters(rest, specification.fromCommandLine)) {
    if (piece.size() >= 2 && piece[0] == u'-' && (piece[1] == u'r' || piece[1] == u'R')) {
      if (std::optional<int> count = ParseInteger(std::u16string_view(piece).substr(2))) {
        selection.runCount = *count;
      }
      continue;
    }
    if (!specification.fromCommandLine) {
      std::erase(piece, u'"');
    }
    selection.parameters.push_back(std::move(piece));
  }
  return selection;
}

}  // namespace vesk::shell
