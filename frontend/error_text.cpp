#include "frontend/error_text.h"

#include <new>
#include <stdexcept>
#include <string>

#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

// Position of ".VSK" outside parentheses, or npos.
std::size_t FindScriptExtensionOutsideParens(std::u16string_view text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'(') {
      ++depth;
    } else if (text[i] == u')') {
      --depth;
    } else if (depth <= 0 && text.substr(i).starts_with(u".VSK")) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

// The include file whose procedure holds the header line, searched back to line 0.
std::u16string IncludeFileName(const CompiledScript& script, int headerLine, bool embedded) {
  constexpr std::u16string_view kHeader = u",PROCEDURE ";
  for (int line = headerLine; line >= 0; --line) {
    std::u16string entry = script.lineMap.Entry(static_cast<std::size_t>(line));
    std::size_t header = entry.find(kHeader);
    if (header == std::u16string::npos ||
        FindScriptExtensionOutsideParens(entry) == std::u16string::npos) {
      continue;
    }
    std::u16string path = entry.substr(header + kHeader.size());
    path = path.substr(0, path.find(u'('));
    if (embedded) {
      std::size_t slash = path.find_last_of(u"\\/");
      if (slash != std::u16string::npos) {
        path = path.substr(slash + 1);
      }
    }
    return path;
  }
  return {};
}

std::u16string RestoreEscapeForms(std::u16string text) {
  text = values::ReplaceAll(text, u"<#_DBL>", u"<#DBL>", false);
  text = values::ReplaceAll(text, u"<#_CR>", u"<#CR>", false);
  return values::ReplaceAll(text, u"<#_TAB>", u"<#TAB>", false);
}

// The second line of an error text: the file and line, and the line's source text.
std::u16string PlaceText(const CompiledScript& script, const ErrorPlace& place) {
  if (!place.frame) {
    return place.currentLineText;
  }
  const FrameLines& frame = *place.frame;
  std::u16string text;
  std::u16string file = IncludeFileName(script, frame.headerLine, place.embeddedScript);
  if (!file.empty()) {
    text += file + u": ";
  }
  std::size_t mapIndex = static_cast<std::size_t>(frame.headerLine + 1 + frame.bodyLine);
  std::u16string lineNumber = values::DecimalText(script.lineMap.SourceLineAt(mapIndex));
  text += IsJapanese() ? lineNumber + u"行目: " : u"at line " + lineNumber + u": ";
  text += RestoreEscapeForms(script.lineMap.SourceTextAt(mapIndex));
  return text;
}

}  // namespace

SourcePosition SourcePositionOf(const CompiledScript& script, const ErrorPlace& place) {
  SourcePosition position;
  if (place.frame) {
    const FrameLines& frame = *place.frame;
    position.includeFile = IncludeFileName(script, frame.headerLine, place.embeddedScript);
    position.line = script.lineMap.SourceLineAt(
        static_cast<std::size_t>(frame.headerLine + 1 + frame.bodyLine));
  }
  return position;
}

bool IsOutOfMemory(const std::exception& error) {
  return dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
         dynamic_cast<const std::length_error*>(&error) != nullptr;
}

std::u16string OutOfMemoryMessage() {
  return Bilingual(u"メモリが足りません", u"Out of memory");
}

std::u16string ComposeScriptErrorText(std::u16string_view message, const CompiledScript& script,
                                      const ErrorPlace& place) {
  std::u16string text = Bilingual(u"Ｖスクリプト: ", u"V-Script: ");
  text += std::u16string(values::TrimBlanks(message));
  text += u'\r';
  return text + PlaceText(script, place);
}

std::u16string ComposeInternalErrorText(std::u16string_view what, const CompiledScript& script,
                                        const ErrorPlace& place) {
  return InternalErrorMessage(what) + u'\r' + PlaceText(script, place);
}

std::u16string InternalErrorMessage(std::u16string_view what) {
  return Bilingual(u"VESK の内部エラー (スクリプトの誤りではありません): ",
                   u"VESK internal error (a fault of the program, not of the script): ") +
         std::u16string(values::TrimBlanks(what));
}

std::u16string BlankSyntaxErrorNumbers(std::u16string_view text) {
  constexpr std::u16string_view kTag = u"SYNTAXERROR-";
  std::u16string result(text);
  std::u16string upper = values::ToUpperText(result);
  std::size_t from = 0;
  while (true) {
    std::size_t found = upper.find(kTag, from);
    if (found == std::u16string::npos) {
      return result;
    }
    std::size_t hyphen = found + kTag.size() - 1;
    result[hyphen] = u' ';
    std::size_t digits = 0;
    for (std::size_t i = hyphen + 1; i < result.size() && digits < 3; ++i, ++digits) {
      if (result[i] < u'0' || result[i] > u'9') {
        break;
      }
      result[i] = u' ';
    }
    from = hyphen + 1;
  }
}

std::u16string ScriptErrorDisplayText(std::u16string_view composedText) {
  return std::u16string(values::TrimBlanks(BlankSyntaxErrorNumbers(composedText)));
}

}  // namespace vesk
