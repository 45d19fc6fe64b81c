// Conversions between texts, byte strings and byte arrays: ENCODE, DECODE, STRCONV and
// ISUNICODE.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "builtins/locale_mapping.h"
#include "builtins/routine_support.h"
#include "builtins/value_builtins.h"
#include "values/ansi.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::builtins {
namespace {

using support::Concat;
using values::ScriptValue;

// The CODE_ constants.
enum Code : std::int64_t {
  kCodeAnsi = 1,
  kCodeByteArray = 2,
  kCodeUrl = 3,
  kCodeUtf8 = 4,
  kCodeByteArrayW = 5,
};

std::u16string ConversionError(std::u16string_view name, std::u16string_view english,
                               std::u16string_view japanese) {
  return Concat({name, u": ", IsJapanese() ? japanese : english});
}

ScriptValue ByteArrayOf(std::string_view bytes) {
  values::ScriptArray array({values::ArrayBounds{0, static_cast<std::int32_t>(bytes.size()) - 1}});
  for (std::size_t i = 0; i < bytes.size(); ++i)
    array.Elements()[i] = ScriptValue::Byte(static_cast<std::uint8_t>(bytes[i]));
  return ScriptValue::Array(std::move(array));
}

// The bytes a value stands for: the elements of a byte array (numbers 0 to 255), or the
// byte-string form of anything else.
std::string BytesOf(const ScriptValue& value) {
  if (!value.IsArray())
    return values::ToByteText(value).value_or(std::string());
  std::string bytes;
  for (const ScriptValue& element : value.ArrayRef().Elements()) {
    const std::optional<double> number = values::ToReal(element);
    if (!number || *number < 0 || *number > 255 || *number != static_cast<int>(*number)) {
      throw BuiltinError(ConversionError(u"DECODE", u"the array does not hold bytes",
                                         u"配列がバイト列ではありません"));
    }
    bytes.push_back(static_cast<char>(static_cast<int>(*number)));
  }
  return bytes;
}

bool IsUrlSafe(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
    return true;
  return std::string_view("@!$'()*-._").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string UrlEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsUrlSafe(c)) {
      out.push_back(byte);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string UrlDecode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c != '%') {
      out.push_back(c);
    } else if (i + 1 < bytes.size() && bytes[i + 1] == '%') {
      out.push_back('%');
      ++i;
    } else {
      const int high = i + 1 < bytes.size() ? HexDigit(bytes[i + 1]) : -1;
      const int low = i + 2 < bytes.size() ? HexDigit(bytes[i + 2]) : -1;
      if (high < 0 || low < 0) {
        throw BuiltinError(Concat({IsJapanese() ? u"DECODE: URL のエスケープが正しくありません: "
                                                : u"DECODE: malformed URL escape: ",
                                   values::AnsiCodecInUse().Decode(bytes.substr(i, 3))}));
      }
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    }
  }
  return out;
}

// The text of the first argument; a string is given back as it is, its text not copied.
ScriptValue TextItself(const BuiltinArguments& args) {
  if (args.Value(1).IsString())
    return args.Value(1);
  return ScriptValue::String(args.Text(1));
}

void Encode(BuiltinCall& call) {
  const platform::AnsiCodec& codec = values::AnsiCodecInUse();
  const BuiltinArguments& args = call.args;
  switch (args.Integer(2)) {
    case kCodeAnsi:
      call.result = ScriptValue::ByteString(codec.Encode(args.Text(1)));
      break;
    case kCodeByteArray: {
      const std::string bytes = support::AnsiBytesOf(args, 1);
      call.result = bytes.empty() ? ScriptValue::Null() : ByteArrayOf(bytes);
      break;
    }
    case kCodeUrl:
      call.result = ScriptValue::ByteString(UrlEncode(support::AnsiBytesOf(args, 1)));
      break;
    case kCodeUtf8:
      call.result = ScriptValue::ByteString(values::Utf16ToUtf8(args.Text(1)));
      break;
    default:
      call.result = TextItself(args);
      break;
  }
}

void Decode(BuiltinCall& call) {
  const platform::AnsiCodec& codec = values::AnsiCodecInUse();
  const BuiltinArguments& args = call.args;
  const ScriptValue& value = args.Value(1);
  switch (args.Integer(2)) {
    case kCodeByteArray:
      call.result = ScriptValue::ByteString(BytesOf(value));
      break;
    case kCodeUrl:
      call.result = ScriptValue::ByteString(UrlDecode(BytesOf(value)));
      break;
    case kCodeUtf8:
      call.result = ScriptValue::String(values::Utf8ToUtf16(BytesOf(value)));
      break;
    case kCodeByteArrayW:
      call.result = ScriptValue::String(codec.Decode(BytesOf(value)));
      break;
    default:  // CODE_ANSI and unknown codes: the text itself
      call.result = TextItself(args);
      break;
  }
}

void StrConv(BuiltinCall& call) {
  const auto flags = static_cast<std::uint32_t>(call.args.Integer(2));
  // Contradicting flags map nothing, as the system's mapping does.
  call.result =
      ScriptValue::String(MapJapaneseText(call.args.Text(1), flags).value_or(std::u16string()));
}

void IsUnicode(BuiltinCall& call) {
  std::u16string text(call.args.Text(1));
  std::u16string unused;
  values::YenToBackslash(text, unused, IsJapanese());
  const platform::AnsiCodec& codec = values::AnsiCodecInUse();
  call.result = ScriptValue::Byte(codec.Decode(codec.Encode(text)) != text ? 1 : 0);
}

}  // namespace

void RegisterConversionBuiltins(BuiltinRegistry& registry) {
  registry.RegisterBuiltin(u"ENCODE", Encode);
  registry.RegisterBuiltin(u"DECODE", Decode);
  registry.RegisterBuiltin(u"STRCONV", StrConv);
  registry.RegisterBuiltin(u"ISUNICODE", IsUnicode);
}

}  // namespace vesk::builtins
