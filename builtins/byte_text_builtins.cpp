// The byte-string built-ins: texts in the ANSI code page, positions and lengths in bytes.
// A double-byte character of the code page is never split by a search.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "builtins/routine_support.h"
#include "builtins/value_builtins.h"
#include "values/ansi.h"
#include "values/unicode.h"

namespace vesk::builtins {
namespace {

using support::AnsiBytesOf;
using support::IntegerResult;
using values::ScriptValue;

using ByteTable = std::array<unsigned char, 256>;

// The upper-case byte of every single-byte character of the code page; bytes that do not
// change, or whose upper case is not a single byte of the code page, map to themselves.
ByteTable BuildUpperTable(const platform::AnsiCodec& codec) {
  ByteTable table{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    table[byte] = byte;
    if (b == 0 || codec.IsLeadByte(byte))
      continue;
    const std::u16string decoded = codec.Decode(std::string(1, static_cast<char>(byte)));
    if (decoded.size() != 1)
      continue;
    const char16_t upper = values::ToUpperChar(decoded.front());
    if (upper == decoded.front())
      continue;
    bool lossless = false;
    const std::string encoded = codec.Encode(std::u16string(1, upper), &lossless);
    if (lossless && encoded.size() == 1)
      table[byte] = static_cast<unsigned char>(encoded.front());
  }
  return table;
}

const ByteTable& UpperTable(const platform::AnsiCodec& codec) {
  static std::mutex mutex;
  static std::map<int, ByteTable> tables;
  const std::lock_guard lock(mutex);
  auto found = tables.find(codec.CodePage());
  if (found == tables.end())
    found = tables.emplace(codec.CodePage(), BuildUpperTable(codec)).first;
  return found->second;
}

// Bytes of the character that starts at i: 2 for a lead byte followed by its trail byte.
std::size_t CharacterSize(const platform::AnsiCodec& codec, std::string_view bytes, std::size_t i) {
  return codec.IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
}

void AnsiUpperInPlace(std::string& bytes) {
  const platform::AnsiCodec& codec = values::AnsiCodecInUse();
  const ByteTable& upper = UpperTable(codec);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t size = CharacterSize(codec, bytes, i);
    if (size == 1)
      bytes[i] = static_cast<char>(upper[static_cast<unsigned char>(bytes[i])]);
    i += size;
  }
}

// Searches by characters of the code page, or byte by byte when both texts hold a NUL.
class ByteSearch {
 public:
  ByteSearch(std::string_view needle, std::string_view text)
      : codec_(values::AnsiCodecInUse()),
        needle_(needle),
        text_(text),
        plain_(needle.find('\0') != needle.npos && text.find('\0') != text.npos) {}

  // 0-based offset of the first occurrence at or after from (a character start), or npos.
  std::size_t Find(std::size_t from) const {
    if (needle_.empty())
      return std::string_view::npos;
    if (plain_)
      return text_.find(needle_, from);
    for (std::size_t i = from; i + needle_.size() <= text_.size(); i += Step(i)) {
      if (text_.compare(i, needle_.size(), needle_) == 0)
        return i;
    }
    return std::string_view::npos;
  }

  // Where the search for the next occurrence starts: after the first character of this
  // one, so occurrences may overlap.
  std::size_t Step(std::size_t at) const { return plain_ ? 1 : CharacterSize(codec_, text_, at); }

 private:
  const platform::AnsiCodec& codec_;
  std::string_view needle_;
  std::string_view text_;
  bool plain_;
};

void LengthB(BuiltinCall& call) {
  call.result = IntegerResult(static_cast<std::int64_t>(AnsiBytesOf(call.args, 1).size()));
}

void CopyB(BuiltinCall& call) {
  const std::string bytes = AnsiBytesOf(call.args, 1);
  call.result = ScriptValue::ByteString(
      support::CopyPart(std::string_view(bytes), call.args.Integer(2), call.args.Integer(3)));
  call.context.MarkByteStringConcatenation();
}

void PosB(BuiltinCall& call) {
  std::string needle = AnsiBytesOf(call.args, 1);
  std::string text = AnsiBytesOf(call.args, 2);
  const std::int64_t n = call.args.Integer(3);
  if (!call.context.Options().sameStr) {
    AnsiUpperInPlace(needle);
    AnsiUpperInPlace(text);
  }
  const ByteSearch search(needle, text);
  std::size_t at = search.Find(0);
  if (n < 0) {
    // The last occurrence.
    for (std::size_t next = at; next != std::string::npos;) {
      at = next;
      next = search.Find(at + search.Step(at));
    }
  } else {
    for (std::int64_t round = 1; round < n && at != std::string::npos; ++round)
      at = search.Find(at + search.Step(at));
  }
  call.result = IntegerResult(at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
}

void ByteType(BuiltinCall& call) {
  const std::string bytes = AnsiBytesOf(call.args, 1);
  const std::int64_t position = call.args.Integer(2);
  if (position < 1 || position > static_cast<std::int64_t>(bytes.size())) {
    call.result = ScriptValue::SmallInt(-1);
    return;
  }
  const platform::AnsiCodec& codec = values::AnsiCodecInUse();
  const auto index = static_cast<std::size_t>(position - 1);
  std::size_t i = 0;
  while (i + CharacterSize(codec, bytes, i) <= index)
    i += CharacterSize(codec, bytes, i);
  std::uint8_t type = 0;
  if (i < index)
    type = 2;  // the trail byte of the character at i
  else if (codec.IsLeadByte(static_cast<unsigned char>(bytes[i])))
    type = 1;
  call.result = ScriptValue::Byte(type);
}

void AscB(BuiltinCall& call) {
  const std::string bytes = AnsiBytesOf(call.args, 1);
  call.result = ScriptValue::Byte(bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes.front()));
}

void ChrB(BuiltinCall& call) {
  const auto byte = static_cast<char>(call.args.Integer(1) & 0xFF);
  call.result = ScriptValue::ByteString(std::string(1, byte));
  call.context.MarkByteStringConcatenation();
}

}  // namespace

void RegisterByteTextBuiltins(BuiltinRegistry& registry) {
  registry.RegisterBuiltin(u"LENGTHB", LengthB);
  registry.RegisterBuiltin(u"COPYB", CopyB);
  registry.RegisterBuiltin(u"POSB", PosB);
  registry.RegisterBuiltin(u"BYTETYPE", ByteType);
  registry.RegisterBuiltin(u"ASCB", AscB);
  registry.RegisterBuiltin(u"CHRB", ChrB);
}

}  // namespace vesk::builtins
