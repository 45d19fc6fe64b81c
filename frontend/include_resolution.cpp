#include "frontend/include_resolution.h"

#include "frontend/line_normaliser.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// Where the argument list starts: the first "(" or "," outside parentheses that follows the
// last path separator outside parentheses. Folder names such as "(x86)" are passed over
// because a separator follows them; an argument list may hold "/" and nested calls.
std::size_t ArgumentStart(std::u16string_view text) {
  int depth = 0;
  std::size_t start = std::u16string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (depth <= 0 && IsSeparator(c)) {
      start = std::u16string_view::npos;
    } else if (depth <= 0 && start == std::u16string_view::npos && (c == u'(' || c == u',')) {
      start = i;
    }
    if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      --depth;
    }
  }
  return start == std::u16string_view::npos ? text.size() : start;
}

}  // namespace

std::optional<IncludeCall> FindIncludeCall(std::u16string_view line) {
  std::size_t call = FindCallKeyword(line, false);
  if (call == std::u16string_view::npos) {
    return std::nullopt;
  }
  IncludeCall found;
  found.fileStart = call + 5;
  std::u16string_view after = line.substr(found.fileStart);
  std::size_t semicolon = values::SearchPosition(u";", after, false, 1, false);
  if (semicolon == 0) {
    found.filePart = std::u16string(after);
  } else {
    found.filePart = std::u16string(after.substr(0, semicolon - 1));
    found.rest = std::u16string(after.substr(semicolon));
  }
  return found;
}

IncludeTarget ResolveIncludeTarget(std::u16string_view filePart, platform::FileSystem& files) {
  std::size_t arguments = ArgumentStart(filePart);
  std::u16string name(TrimWithFullWidth(filePart.substr(0, arguments)));
  IncludeTarget target;
  target.arguments = std::u16string(filePart.substr(arguments));
  if (values::ToUpperText(name).find(kScriptExtension) == std::u16string::npos) {
    name += kScriptExtension;
  }
  for (char16_t& c : name) {
    if (c == u'/') {
      c = u'\\';
    }
  }
  target.path = values::ToUpperText(files.FullPath(name));
  return target;
}

std::u16string IncludeProcedureName(std::u16string_view path) {
  std::u16string name(path);
  std::size_t nameStart = name.find_last_of(u"\\/");
  if (nameStart == std::u16string::npos) {
    return name;
  }
  for (std::size_t i = 0; i < nameStart; ++i) {
    if (name[i] == u'(') {
      name[i] = u'\uFF08';
    } else if (name[i] == u')') {
      name[i] = u'\uFF09';
    }
  }
  return name;
}

}  // namespace vesk
