// DEF_DLL definitions: type names and the parts of a definition text.
#include "com/dll_definition.h"

#include <array>
#include <utility>

#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::com {
namespace {

struct TypeName {
  std::u16string_view name;
  DllType type;
};

constexpr std::array kTypeNames{
    TypeName{u"INT", DllType::kInt},
    TypeName{u"BOOL", DllType::kInt},
    TypeName{u"LONG", DllType::kInt},
    TypeName{u"FLOAT", DllType::kFloat},
    TypeName{u"DOUBLE", DllType::kDouble},
    TypeName{u"STRING", DllType::kString},
    TypeName{u"PCHAR", DllType::kPChar},
    TypeName{u"PBYTE", DllType::kPChar},
    TypeName{u"WORD", DllType::kWord},
    TypeName{u"DWORD", DllType::kDword},
    TypeName{u"UINT", DllType::kDword},
    TypeName{u"HWND", DllType::kDword},
    TypeName{u"HMENU", DllType::kDword},
    TypeName{u"BYTE", DllType::kByte},
    TypeName{u"BOOLEAN", DllType::kByte},
    TypeName{u"CHAR", DllType::kChar},
    TypeName{u"WCHAR", DllType::kWChar},
    TypeName{u"LONGLONG", DllType::kLongLong},
    TypeName{u"EXTENDED", DllType::kExtended},
    TypeName{u"WSTRING", DllType::kWString},
    TypeName{u"PWCHAR", DllType::kPWChar},
    TypeName{u"VOID", DllType::kVoid},
    TypeName{u"VARIANT", DllType::kVariant},
    TypeName{u"SAFEARRAY", DllType::kSafeArray},
    TypeName{u"{", DllType::kOpen},
    TypeName{u"}", DllType::kClose},
};

bool HasVarForm(DllType type) {
  return type != DllType::kChar && type != DllType::kWChar && type != DllType::kVoid &&
         type != DllType::kOpen && type != DllType::kClose;
}

DllMessage SyntaxError() {
  return {u"DEF_DLL：ＤＬＬ定義に間違いがあります", u"DEF_DLL:SyntaxError", false};
}

// The text without a trailing " PACK" or ":PACK" (and a ":" left before it); packed tells
// whether there was one.
std::u16string_view WithoutPack(std::u16string_view text, bool& packed) {
  const std::u16string upper = values::ToUpperText(text);
  packed = upper.ends_with(u" PACK") || upper.ends_with(u":PACK");
  if (!packed) {
    return text;
  }
  text = values::TrimBlanks(text.substr(0, text.size() - 5));
  if (text.ends_with(u':') || text.ends_with(u';')) {
    text = values::TrimBlanks(text.substr(0, text.size() - 1));
  }
  return text;
}

bool IsReturnStop(char16_t c) {
  return c == u' ' || c == u':' || c == u';' || c == u'\t';
}

}  // namespace

int DllTypeCode(std::u16string_view name) {
  std::u16string upper = values::ToUpperText(values::TrimBlanks(name));
  int extra = 0;
  if (upper.starts_with(u"VAR ")) {
    upper = std::u16string(values::TrimBlanks(std::u16string_view(upper).substr(4)));
    extra = kDllVarCode;
  }
  for (const TypeName& entry : kTypeNames) {
    if (entry.name == upper) {
      if (extra != 0 && !HasVarForm(entry.type)) {
        return 0;
      }
      return static_cast<int>(entry.type) + extra;
    }
  }
  return 0;
}

bool IsTextType(DllType type) {
  return type == DllType::kString || type == DllType::kPChar || IsWideTextType(type);
}

bool IsWideTextType(DllType type) {
  return type == DllType::kWString || type == DllType::kPWChar;
}

bool IsAllowedResult(int code) {
  return (code >= 1 && code <= 14) || code == 16 || code == 17 || code == 18;
}

ParsedDllDefinition ParseDllDefinition(std::u16string_view text) {
  ParsedDllDefinition parsed;
  DllDefinition definition;
  text = values::TrimBlanks(text);
  if (text.starts_with(u'(')) {
    text.remove_prefix(1);
  }
  text = WithoutPack(text, definition.packed);
  // A definition without a parameter list is all return part.
  const std::size_t close = text.find(u')');
  std::u16string_view types =
      close == std::u16string_view::npos ? std::u16string_view() : text.substr(0, close);
  std::u16string_view rest = close == std::u16string_view::npos ? text : text.substr(close + 1);

  int depth = 0;
  std::size_t start = 0;
  const auto addType = [&](std::u16string_view item) {
    item = values::TrimBlanks(item);
    if (item.empty()) {
      return true;
    }
    const int code = DllTypeCode(item);
    const auto type = static_cast<DllType>(code % kDllVarCode);
    if (code == 0 || type == DllType::kVoid) {
      return false;
    }
    definition.items.push_back({type, code >= kDllVarCode});
    return true;
  };
  for (std::size_t i = 0; i <= types.size(); ++i) {
    const char16_t c = i < types.size() ? types[i] : u',';
    if (c != u',' && c != u'{' && c != u'}') {
      continue;
    }
    if (!addType(types.substr(start, i - start))) {
      parsed.error = SyntaxError();
      return parsed;
    }
    start = i + 1;
    if (c == u'{') {
      ++depth;
      definition.items.push_back({DllType::kOpen, false});
    } else if (c == u'}') {
      --depth;
      definition.items.push_back({DllType::kClose, false});
    }
    if (depth < 0) {
      parsed.error = SyntaxError();
      return parsed;
    }
  }
  if (depth > 0) {
    parsed.error = {u"{構造体}が正しく閉じていません", u"SyntaxError-60", false};
    return parsed;
  }

  // The return part: its first token is the result type, the rest the DLL file; a single
  // token is the DLL file of a function without result.
  rest = values::TrimBlanks(rest);
  while (!rest.empty() && (rest.front() == u':' || rest.front() == u';')) {
    rest = values::TrimBlanks(rest.substr(1));
  }
  std::size_t tokenEnd = 0;
  while (tokenEnd < rest.size() && !IsReturnStop(rest[tokenEnd])) {
    ++tokenEnd;
  }
  std::u16string_view token = rest.substr(0, tokenEnd);
  std::u16string_view file = values::TrimBlanks(rest.substr(tokenEnd));
  if (!file.empty() && (file.front() == u':' || file.front() == u';')) {
    file = values::TrimBlanks(file.substr(1));
  }
  if (file.empty()) {
    file = token;
    token = u"VOID";
  }
  if (file.empty()) {
    parsed.error = {u"SyntaxError-61", u"SyntaxError-61", false};
    return parsed;
  }
  definition.resultCode = token.empty() ? static_cast<int>(DllType::kVoid) : DllTypeCode(token);
  definition.file = std::u16string(file);
  parsed.definition = std::move(definition);
  return parsed;
}

}  // namespace vesk::com
