// The string built-ins on UTF-16 text, and EVAL.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/routine_support.h"
#include "builtins/value_builtins.h"
#include "values/bilingual.h"
#include "values/script_value.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::builtins {
namespace {

using support::Concat;
using support::IntegerResult;
using values::ScriptValue;

constexpr std::size_t kNotFound = std::u16string_view::npos;

bool IgnoreCase(BuiltinCall& call) {
  return !call.context.Options().sameStr;
}

// How POS and BETWEENSTR compare: case ignored unless OPTION SAMESTR, and in Japanese mode
// a YEN SIGN reads as a backslash.
values::TextMatch SearchMatch(const values::ValueOptions& options) {
  return {.ignoreCase = !options.sameStr, .yenIsBackslash = IsJapanese()};
}

values::TextMatch SearchMatch(BuiltinCall& call) {
  return SearchMatch(call.context.Options());
}

// A text argument: its text and, for a string, the value that a part of it shares its
// storage with instead of being copied (see ScriptValue::StringPart).
struct TextSource {
  std::u16string_view text;
  const ScriptValue* string = nullptr;

  ScriptValue Part(std::size_t offset, std::size_t length) const {
    if (string != nullptr)
      return ScriptValue::StringPart(*string, offset, length);
    return ScriptValue::String(text.substr(offset, length));
  }
};

TextSource TextOf(const BuiltinArguments& args, int position) {
  const ScriptValue& value = args.Value(position);
  return {args.Text(position), value.IsString() ? &value : nullptr};
}

TextSource TextOf(std::span<const QuickArgument> arguments, std::size_t index) {
  if (index >= arguments.size() || arguments[index].text == nullptr)
    return {};
  return {arguments[index].text->Text(), arguments[index].text};
}

double NumberOf(std::span<const QuickArgument> arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index].number : 0.0;
}

// Characters [offset, offset + length) of argument `position`'s text.
ScriptValue TextPart(const BuiltinArguments& args, int position, std::size_t offset,
                     std::size_t length) {
  return TextOf(args, position).Part(offset, length);
}

// ---------------------------------------------------------------------------------------
// COPY, TRIM, CHR, ASC, REPLACE and CHGMOJ

// COPY: `count` characters of the text from the 1-based `start`.
ScriptValue CopyOf(const TextSource& source, std::int64_t start, std::int64_t count) {
  const std::u16string_view text = source.text;
  start = std::max<std::int64_t>(start, 1);
  if (count <= 0 || start > static_cast<std::int64_t>(text.size()))
    return ScriptValue::String(std::u16string_view());
  const auto offset = static_cast<std::size_t>(start - 1);
  const std::size_t length = std::min(static_cast<std::size_t>(std::min<std::int64_t>(
                                          count, static_cast<std::int64_t>(text.size()))),
                                      text.size() - offset);
  return source.Part(offset, length);
}

void Copy(BuiltinCall& call) {
  call.result = CopyOf(TextOf(call.args, 1), call.args.Integer(2), call.args.Integer(3));
}

void QuickCopy(std::span<const QuickArgument> arguments, const values::ValueOptions& /*options*/,
               ScriptValue& result) {
  result = CopyOf(TextOf(arguments, 0), ArgumentInteger(NumberOf(arguments, 1)),
                  ArgumentInteger(NumberOf(arguments, 2)));
}

void Trim(BuiltinCall& call) {
  const std::u16string_view text = call.args.Text(1);
  const std::u16string_view trimmed = values::TrimBlanks(text);
  call.result = TextPart(call.args, 1, static_cast<std::size_t>(trimmed.data() - text.data()),
                         trimmed.size());
}

void Chr(BuiltinCall& call) {
  const auto unit = static_cast<char16_t>(call.args.Integer(1) & 0xFFFF);
  call.result = ScriptValue::String(std::u16string(1, unit));
}

void Asc(BuiltinCall& call) {
  const std::u16string_view text = call.args.Text(1);
  if (text.empty()) {
    call.result = ScriptValue::Byte(0);
    return;
  }
  call.result = ScriptValue::ComInteger(values::ValueKind::kUnsignedInt, text.front());
}

bool HoldsYen(std::u16string_view text) {
  return text.find(u'\u00A5') != text.npos;
}

void Replace(BuiltinCall& call) {
  std::u16string_view text = call.args.Text(1);
  std::u16string_view search = call.args.Text(2);
  // In Japanese mode a YEN SIGN becomes a backslash in both texts (and so in the result).
  std::u16string ownText;
  std::u16string ownSearch;
  if (IsJapanese() && (HoldsYen(text) || HoldsYen(search))) {
    ownText = text;
    ownSearch = search;
    values::YenToBackslash(ownText, ownSearch, true);
    text = ownText;
    search = ownSearch;
  }
  const bool ignoreCase = IgnoreCase(call);
  // Nothing to replace: the result is the text as it came, not a copy of it.
  if (ownText.empty() &&
      values::FindForward(text, search, 0, {.ignoreCase = ignoreCase}) == kNotFound) {
    call.result = TextPart(call.args, 1, 0, text.size());
    return;
  }
  call.result =
      ScriptValue::String(values::ReplaceAll(text, search, call.args.Text(3), ignoreCase));
}

// ---------------------------------------------------------------------------------------
// LENGTH

// Index groups written after a variable name: "[1][2]" has two ("[1, 2]" counts as two
// as well).
std::size_t IndexCount(std::u16string_view indexes) {
  std::size_t count = 0;
  int brackets = 0;
  int parens = 0;
  bool inQuotes = false;
  for (const char16_t c : indexes) {
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      continue;
    } else if (c == u'(') {
      ++parens;
    } else if (c == u')') {
      --parens;
    } else if (c == u'[') {
      if (brackets++ == 0)
        ++count;
    } else if (c == u']') {
      --brackets;
    } else if (c == u',' && brackets == 1 && parens == 0) {
      ++count;
    }
  }
  return count;
}

// The length of a value's text form; an array counts its elements in the first dimension.
std::int64_t TextLength(const ScriptValue& value) {
  if (value.IsArray()) {
    const auto& dimensions = value.ArrayRef().Dimensions();
    return dimensions.empty() ? 0 : static_cast<std::int64_t>(dimensions.front().Count());
  }
  if (value.IsString())
    return static_cast<std::int64_t>(value.Text().size());
  return static_cast<std::int64_t>(values::ToText(value).value_or(std::u16string()).size());
}

// LENGTH of an expression: a variable's text is measured where it is, not copied.
void SetTextLength(BuiltinCall& call, std::u16string_view expression) {
  values::ValueRef value;
  if (call.context.EvaluateInPlace(expression, value))
    call.result = IntegerResult(TextLength(value.Get()));
}

// Lists the engine fills; before they exist their length is 0.
bool IsEngineListName(std::u16string_view name) {
  static constexpr std::u16string_view kNames[] = {u"EVENT_PRM", u"GETDIR_FILES", u"ALL_ITEM_LIST",
                                                   u"ALL_WIN_ID", u"ALL_OLE_ITEM"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

void Length(BuiltinCall& call) {
  BuiltinContext& context = call.context;
  call.result = ScriptValue::SmallInt(-1);
  const std::u16string_view text = call.args.Text(1);
  const std::size_t bracket = text.find(u'[');
  const std::u16string_view name = values::TrimBlanks(text.substr(0, bracket));

  if (const std::optional<VariableShape> shape = context.FindVariable(name)) {
    const std::size_t indexes = bracket == text.npos ? 0 : IndexCount(text.substr(bracket));
    const std::vector<values::ArrayBounds>& bounds = shape->bounds;
    if (indexes == bounds.size()) {
      SetTextLength(call, text);
    } else if (indexes < bounds.size()) {
      // Declared bounds count the next dimension not indexed; an array value counts its
      // first dimension.
      call.result = IntegerResult(shape->declaredBounds ? std::int64_t{bounds[indexes].upper} + 1
                                                        : bounds.front().Count());
    }
    return;
  }
  if (IsEngineListName(name)) {
    call.result = ScriptValue::Byte(0);
    return;
  }
  if (const std::optional<std::size_t> entries = context.HashTableSize(text)) {
    call.result = IntegerResult(static_cast<std::int64_t>(*entries));
    return;
  }
  SetTextLength(call, text);
}

// ---------------------------------------------------------------------------------------
// POS and BETWEENSTR

// The n-th occurrence (from the end for n < 0) of the needle; 1-based, 0 when there is none.
// Later occurrences start after the first character of the previous one, so they may
// overlap.
// The position found, 0 for none.
std::int64_t PosOf(std::u16string_view needle, std::u16string_view text, std::int64_t n,
                   const values::TextMatch& match) {
  const bool fromEnd = n < 0;
  const std::uint64_t rounds =
      fromEnd ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::size_t at = fromEnd ? values::FindBackward(text, needle, text.size(), match)
                           : values::FindForward(text, needle, 0, match);
  for (std::uint64_t round = 1; round < rounds && at != kNotFound; ++round) {
    if (!fromEnd)
      at = values::FindForward(text, needle, at + 1, match);
    else
      at = at == 0 ? kNotFound : values::FindBackward(text, needle, at - 1, match);
  }
  return at == kNotFound ? 0 : static_cast<std::int64_t>(at) + 1;
}

void Pos(BuiltinCall& call) {
  call.result = IntegerResult(
      PosOf(call.args.Text(1), call.args.Text(2), call.args.Integer(3), SearchMatch(call)));
}

void QuickPos(std::span<const QuickArgument> arguments, const values::ValueOptions& options,
              ScriptValue& result) {
  result = IntegerResult(PosOf(TextOf(arguments, 0).text, TextOf(arguments, 1).text,
                               ArgumentInteger(NumberOf(arguments, 2)), SearchMatch(options)));
}

// The text between the n-th `from` and the `to` after it; for n < 0, between the n-th `to`
// from the end and the `from` before it. Empty when either is missing.
ScriptValue BetweenOf(const TextSource& source, std::u16string_view from, std::u16string_view to,
                      std::int64_t n, const values::TextMatch& match) {
  const std::u16string_view text = source.text;
  if (n == 0)
    n = 1;
  const bool fromEnd = n < 0;
  const std::uint64_t rounds =
      fromEnd ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  // The part found: [begin, end) of the text.
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!fromEnd) {
    std::size_t searchFrom = 0;
    for (std::uint64_t round = 1; round <= rounds; ++round) {
      const std::size_t fromAt = values::FindForward(text, from, searchFrom, match);
      if (fromAt == kNotFound)
        return {};
      begin = fromAt + from.size();
      const std::size_t toAt = values::FindForward(text, to, begin, match);
      if (toAt == kNotFound)
        return {};
      end = toAt;
      searchFrom = end + to.size();
    }
  } else {
    // Mirrored: `to` is searched backward first, then `from` before it. `limit` is the
    // end (exclusive) of the part of the text still open to the search.
    std::size_t limit = text.size();
    for (std::uint64_t round = 1; round <= rounds; ++round) {
      if (to.empty() || limit < to.size())
        return {};
      const std::size_t toAt = values::FindBackward(text, to, limit - to.size(), match);
      if (toAt == kNotFound || toAt < from.size())
        return {};
      const std::size_t fromAt = values::FindBackward(text, from, toAt - from.size(), match);
      if (fromAt == kNotFound)
        return {};
      begin = fromAt + from.size();
      end = toAt;
      limit = fromAt;
    }
  }
  return source.Part(begin, end - begin);
}

void BetweenStr(BuiltinCall& call) {
  call.result = BetweenOf(TextOf(call.args, 1), call.args.Text(2), call.args.Text(3),
                          call.args.Integer(4), SearchMatch(call));
}

void QuickBetweenStr(std::span<const QuickArgument> arguments, const values::ValueOptions& options,
                     ScriptValue& result) {
  result = BetweenOf(TextOf(arguments, 0), TextOf(arguments, 1).text, TextOf(arguments, 2).text,
                     ArgumentInteger(NumberOf(arguments, 3)), SearchMatch(options));
}

// ---------------------------------------------------------------------------------------
// TOKEN

std::u16string TokenNoTextMessage(std::u16string_view name) {
  return IsJapanese() ? Concat({u"TOKEN: ", name, u" は文字列を持っていません"})
                      : Concat({u"TOKEN: ", name, u" holds no text"});
}

void Token(BuiltinCall& call) {
  BuiltinContext& context = call.context;
  const std::u16string_view delimiters = call.args.Text(1);
  const std::u16string_view target = call.args.Text(2);
  const bool skip = call.args.Real(3) != 0;
  const bool quotes = call.args.Real(4) != 0;

  // The variable's text is read where it is (not copied) until the rest is assigned back.
  values::ValueRef held;
  if (!context.EvaluateInPlace(target, held))
    return;
  const ScriptValue* value = &held.Get();
  // A string is cut where it is: the token is copied, the rest shares its storage.
  std::optional<std::u16string> made;
  std::u16string_view source;
  if (value->IsString()) {
    source = value->Text();
  } else {
    made = values::ToText(*value);
    if (!made)  // an array: cutting it would lose it
      throw BuiltinError(TokenNoTextMessage(target));
    source = *made;
  }

  std::u16string_view rest = source;
  char16_t cutBy = u'\0';
  const std::u16string_view token =
      values::TokenSplitterWithDelimiter(rest, delimiters, quotes, false, false, skip, cutBy);
  if (skip) {
    while (!rest.empty() && delimiters.find(rest.front()) != delimiters.npos &&
           !(quotes && rest.front() == u'"')) {
      rest.remove_prefix(1);
    }
  }
  call.result = ScriptValue::String(token);
  ScriptValue remainder;
  if (cutBy != u'\0' || !rest.empty()) {
    const std::size_t offset =
        rest.empty() ? 0 : static_cast<std::size_t>(rest.data() - source.data());
    remainder = value->IsString() && !rest.empty()
                    ? ScriptValue::StringPart(*value, offset, rest.size())
                    : ScriptValue::String(rest);
  }
  context.Assign(target, std::move(remainder));
}

// ---------------------------------------------------------------------------------------
// FORMAT

// The most decimals FORMAT writes; more would only add zeros.
constexpr std::int64_t kMaxDecimals = 99;

// Adds one to a string of decimal digits.
void IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The value with exactly `decimals` digits after the point, rounded half away from zero
// on its 15 significant digits (so 2.675 gives 2.68, as it reads).
std::u16string FixedText(double value, int decimals) {
  std::string digits = "0";
  if (value != 0) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), std::abs(value),
                                       std::chars_format::scientific, 14);
    const std::string_view s(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = s.find('e');
    std::string significant;
    for (std::size_t i = 0; i < e; ++i) {
      if (s[i] != '.')
        significant.push_back(s[i]);
    }
    int exponent = 0;
    std::string_view exponentText = s.substr(e + 1);
    if (exponentText.front() == '+')
      exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // Digits of value * 10^decimals kept before rounding.
    const int keep = exponent + 1 + decimals;
    if (keep < 0) {
      digits = "0";
    } else if (keep == 0) {
      digits = significant.front() >= '5' ? "1" : "0";
    } else if (static_cast<std::size_t>(keep) >= significant.size()) {
      digits = significant + std::string(static_cast<std::size_t>(keep) - significant.size(), '0');
    } else {
      const bool roundUp = significant[static_cast<std::size_t>(keep)] >= '5';
      digits = significant.substr(0, static_cast<std::size_t>(keep));
      if (roundUp)
        IncrementDigits(digits);
    }
  }
  const auto decimalCount = static_cast<std::size_t>(decimals);
  if (digits.size() <= decimalCount)
    digits.insert(0, decimalCount + 1 - digits.size(), '0');
  std::string text = digits.substr(0, digits.size() - decimalCount);
  if (decimals > 0)
    text += "." + digits.substr(digits.size() - decimalCount);
  const bool allZero = digits.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !allZero)
    text.insert(0, 1, '-');
  return std::u16string(text.begin(), text.end());
}

std::u16string HexText(std::int64_t value) {
  char buffer[24];
  const auto written =
      std::to_chars(buffer, buffer + sizeof(buffer), static_cast<std::uint64_t>(value), 16);
  std::u16string text(buffer, written.ptr);
  for (char16_t& c : text)
    c = values::ToUpperChar(c);
  return text;
}

void Format(BuiltinCall& call) {
  const BuiltinArguments& args = call.args;
  const std::u16string_view source = args.Text(1);
  const std::int64_t width = args.Integer(2);
  // A number counts as one even when its text form lacks an exponent sign (1E20).
  if (!values::IsNumericText(source, false, true) && !args.Value(1).IsNumber()) {
    // A text is repeated to the width.
    std::u16string text;
    if (!source.empty() && width > 0) {
      const auto size = static_cast<std::size_t>(width);
      text.reserve(size);
      while (text.size() < size)
        text += source;
      text.resize(size);
    }
    call.result = ScriptValue::String(std::move(text));
    return;
  }
  std::u16string text;
  const std::int64_t decimals = args.Integer(3);
  if (decimals < 0)
    text = HexText(args.Integer(1));
  else if (args.count < 3)
    text = values::RealToText(args.Real(1));
  else
    text = FixedText(args.Real(1), static_cast<int>(std::min(decimals, kMaxDecimals)));
  if (width > 0) {
    const auto size = static_cast<std::size_t>(width);
    const std::u16string integerPart = text.substr(0, text.find(u'.'));
    if (integerPart.size() < size) {
      if (text.size() > size)
        text.resize(size);
    } else {
      text = integerPart;
    }
    if (text.size() < size)
      text.insert(0, size - text.size(), u' ');
  }
  call.result = ScriptValue::String(std::move(text));
}

// ---------------------------------------------------------------------------------------
// EVAL

// Positions of the first ")." outside quotes and of the "(" that the ")" closes; false
// when there is none or the parentheses do not pair.
bool FindCallBeforeMember(std::u16string_view text, std::size_t& open, std::size_t& close) {
  std::vector<std::size_t> opens;
  bool inQuotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      continue;
    } else if (c == u'(') {
      opens.push_back(i);
    } else if (c == u')') {
      if (opens.empty())
        return false;
      if (i + 1 < text.size() && text[i + 1] == u'.') {
        open = opens.back();
        close = i;
        return true;
      }
      opens.pop_back();
    }
  }
  return false;
}

bool ParenthesesBalance(std::u16string_view text) {
  std::int64_t balance = 0;
  bool inQuotes = false;
  for (const char16_t c : text) {
    if (c == u'"')
      inQuotes = !inQuotes;
    else if (!inQuotes && c == u'(')
      ++balance;
    else if (!inQuotes && c == u')')
      --balance;
  }
  return balance == 0;
}

// A call followed by a member reads as an indexed member: a.b(1).c becomes a.b[1].c.
void CallsBeforeMembersAsIndexes(std::u16string& text) {
  if (!ParenthesesBalance(text))
    return;
  std::size_t open = 0;
  std::size_t close = 0;
  while (FindCallBeforeMember(text, open, close)) {
    text[open] = u'[';
    text[close] = u']';
  }
}

// A text in double quotes keeps its inner quotes as the escape "<#_DBL>".
void ProtectInnerQuotes(std::u16string& text) {
  if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
    return;
  const std::u16string inner = values::ReplaceAll(
      std::u16string_view(text).substr(1, text.size() - 2), u"\"", u"<#_DBL>", false);
  text = Concat({u"\"", inner, u"\""});
}

void Eval(BuiltinCall& call) {
  std::u16string text(values::TrimBlanks(call.args.Text(1)));
  CallsBeforeMembersAsIndexes(text);
  ProtectInnerQuotes(text);

  const std::size_t wordEnd = text.find_first_of(u" \t");
  const std::u16string firstWord = values::ToUpperText(text.substr(0, wordEnd));
  const std::u16string_view rest =
      wordEnd == text.npos ? std::u16string_view()
                           : values::TrimBlanks(std::u16string_view(text).substr(wordEnd));
  BuiltinContext& context = call.context;
  if (firstWord == u"THREAD") {
    context.RunScriptText(ScriptTextForm::kThread, rest);
    return;
  }
  if (firstWord == u"CALL") {
    context.RunScriptText(ScriptTextForm::kCall, rest);
    return;
  }
  if (const std::size_t at = values::SearchPosition(u":=", text, true, 1, false); at != 0) {
    // Built from its parts: an in-place replace trips a false -Wrestrict of GCC 12 at -O2.
    const std::u16string assignment = Concat({std::u16string_view(text).substr(0, at - 1), u"=",
                                              std::u16string_view(text).substr(at + 1)});
    context.RunScriptText(ScriptTextForm::kAssignment, assignment);
    return;
  }
  if (std::optional<ScriptValue> value = context.RunScriptText(ScriptTextForm::kExpression, text))
    call.result = *std::move(value);
}

}  // namespace

void RegisterTextBuiltins(BuiltinRegistry& registry) {
  registry.RegisterBuiltin(u"COPY", Copy);
  registry.RegisterBuiltin(u"LENGTH", Length);
  registry.RegisterBuiltin(u"POS", Pos);
  registry.RegisterBuiltin(u"TRIM", Trim);
  registry.RegisterBuiltin(u"CHR", Chr);
  registry.RegisterBuiltin(u"ASC", Asc);
  registry.RegisterBuiltin(u"REPLACE", Replace);
  registry.RegisterBuiltin(u"CHGMOJ", Replace);
  registry.RegisterBuiltin(u"TOKEN", Token);
  registry.RegisterBuiltin(u"BETWEENSTR", BetweenStr);
  registry.RegisterBuiltin(u"FORMAT", Format);
  registry.RegisterBuiltin(u"EVAL", Eval);

  using Takes = QuickForm::Takes;
  registry.RegisterQuick(u"COPY",
                         {2, 3, {Takes::kText, Takes::kNumber, Takes::kNumber}, QuickCopy});
  registry.RegisterQuick(u"POS", {2, 3, {Takes::kText, Takes::kText, Takes::kNumber}, QuickPos});
  registry.RegisterQuick(
      u"BETWEENSTR",
      {2, 4, {Takes::kText, Takes::kText, Takes::kText, Takes::kNumber}, QuickBetweenStr});
}

}  // namespace vesk::builtins
