// The argument area of a DLL call, its structures, holders and texts, and what is read back.
#include "com/dll_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "com/dll_buffers.h"
#include "com/dll_variant.h"
#include "values/ansi.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::com {
namespace {

using values::ScriptValue;
using values::ValueKind;

std::size_t ValueSize(DllType type) {
  switch (type) {
    case DllType::kDouble:
    case DllType::kLongLong:
      return 8;
    case DllType::kExtended:
      return 10;
    case DllType::kWord:
    case DllType::kWChar:
      return 2;
    case DllType::kByte:
    case DllType::kChar:
      return 1;
    default:
      return 4;
  }
}

std::size_t NaturalAlignment(DllType type) {
  switch (type) {
    case DllType::kDouble:
    case DllType::kLongLong:
    case DllType::kExtended:
      return 8;
    case DllType::kWord:
    case DllType::kWChar:
      return 2;
    case DllType::kByte:
    case DllType::kChar:
      return 1;
    default:
      return 4;
  }
}

bool IsNullArgument(const DllArgument& argument) {
  return values::ToUpperText(values::TrimBlanks(argument.text)) == u"NULL" ||
         argument.value->Kind() == ValueKind::kNull;
}

// A number for an integer or real type: null passes 0, anything else that does not convert
// has no number.
std::optional<double> NumberOf(const ScriptValue& value) {
  if (value.Kind() == ValueKind::kNull) {
    return 0.0;
  }
  return values::ToReal(value);
}

// Rounded to the nearest integer (halves to even) when it fits 64 bits.
std::optional<std::int64_t> RoundedOf(const ScriptValue& value) {
  std::optional<double> number = NumberOf(value);
  if (!number || !std::isfinite(*number)) {
    return std::nullopt;
  }
  const double rounded = std::nearbyint(*number);
  if (rounded < -9.2e18 || rounded > 9.2e18) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(rounded);
}

bool IsTextValue(const ScriptValue& value) {
  return (value.IsString() || value.IsByteString()) && !values::IsNumericValue(value);
}

class Layouter {
 public:
  Layouter(const DllDefinition& definition, std::span<const DllArgument> arguments,
           bool specialChar)
      : definition_(definition),
        arguments_(arguments),
        specialChar_(specialChar),
        buffers_(layout_.call) {}

  LaidOut Run() {
    LaidOut out;
    current_ = buffers_.Add(kImageSize);
    int structures = 0;
    for (const DllItem& item : definition_.items) {
      if (item.type == DllType::kOpen) {
        if (++structures > kMaxStructures) {
          out.error = {u"DLL:構造体は 8 個までです", u"DLL:Up to 8 structures", false};
          return out;
        }
        outer_.push_back({current_, offset_});
        current_ = buffers_.Add(kImageSize);
        offset_ = 0;
        continue;
      }
      if (item.type == DllType::kClose) {
        const std::size_t structure = current_;
        current_ = outer_.back().buffer;
        offset_ = outer_.back().offset;
        outer_.pop_back();
        if (!Align(outer_.empty() || !definition_.packed ? 4 : 1) || !Reserve(4)) {
          out.tooLarge = true;
          return out;
        }
        buffers_.Point(current_, offset_, structure);
        offset_ += 4;
        continue;
      }
      const Outcome outcome = Lay(item, NextArgument());
      if (outcome == Outcome::kTooLarge) {
        out.tooLarge = true;
        return out;
      }
      if (outcome == Outcome::kMismatch) {
        out.error = {u"DLL:引数の型が合いません", u"DLL:It doesn't agree of the argument", false};
        return out;
      }
      if (bufferArguments_ > kMaxBufferArguments) {
        out.error = {u"DLL:文字列の引数は 40 個までです",
                     u"DLL:Up to 40 text arguments in one call", false};
        return out;
      }
    }
    if (definition_.resultCode == static_cast<int>(DllType::kVariant) ||
        definition_.resultCode == static_cast<int>(DllType::kSafeArray)) {
      // The function fills a variant whose address follows the declared arguments.
      const std::size_t variant = buffers_.Add(kVariantSize);
      if (!Align(4) || !Reserve(4)) {
        out.tooLarge = true;
        return out;
      }
      buffers_.Point(current_, offset_, variant);
      offset_ += 4;
      layout_.resultVariant = variant;
    }
    layout_.call.buffers[0].resize((offset_ + 3) / 4 * 4);
    layout_.call.realResult = definition_.resultCode == static_cast<int>(DllType::kFloat) ||
                              definition_.resultCode == static_cast<int>(DllType::kDouble) ||
                              definition_.resultCode == static_cast<int>(DllType::kExtended);
    out.layout = std::move(layout_);
    return out;
  }

 private:
  enum class Outcome { kDone, kMismatch, kTooLarge };
  struct Place {
    std::size_t buffer;
    std::size_t offset;
  };

  std::size_t NextArgument() { return argumentIndex_++; }
  bool InStructure() const { return !outer_.empty(); }

  const DllArgument& Argument(std::size_t index) {
    static const ScriptValue zero = ScriptValue::Integer(0);
    static const DllArgument missing{u"", &zero};
    return index < arguments_.size() ? arguments_[index] : missing;
  }

  bool Align(std::size_t alignment) {
    offset_ = (offset_ + alignment - 1) / alignment * alignment;
    return offset_ <= kImageSize;
  }
  bool Reserve(std::size_t size) const { return offset_ + size <= kImageSize; }

  // The text of an argument for a text type, escapes expanded.
  std::optional<std::u16string> TextOf(const ScriptValue& value) {
    std::optional<std::u16string> text = value.IsByteString()
                                             ? values::AnsiCodecInUse().Decode(value.Bytes())
                                             : values::ToText(value);
    if (text && text->find(u"<#") != std::u16string::npos) {
      *text = values::ExpandEscapes(*text, specialChar_);
    }
    return text;
  }

  static std::vector<std::uint8_t> TextBytes(std::u16string_view text, bool wide) {
    if (wide) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
      return {bytes, bytes + text.size() * 2};
    }
    const std::string ansi = values::AnsiCodecInUse().Encode(text);
    return {ansi.begin(), ansi.end()};
  }

  // A zero-terminated copy of the text in a buffer of its own. A VAR text gets room for at
  // least kImageSize bytes, zeros after the text: a function that writes a little more than
  // the text holds (a buffer size passed one too high, say) writes into that room rather than
  // into the program's memory.
  std::size_t TextCopy(std::u16string_view text, bool wide, bool writable = false) {
    std::vector<std::uint8_t> bytes = TextBytes(text, wide);
    const std::size_t size = bytes.size() + (wide ? 2 : 1);
    const std::size_t buffer = buffers_.Add(writable ? std::max(size, kImageSize) : size);
    buffers_.PutBytes(buffer, 0, bytes);
    ++bufferArguments_;
    return buffer;
  }

  Outcome Lay(const DllItem& item, std::size_t index) {
    const DllArgument& argument = Argument(index);
    const ScriptValue& value = *argument.value;
    if (InStructure()) {
      if (IsTextType(item.type)) {
        return LayInlineText(item, index, value);
      }
      if (!Align(definition_.packed ? 1 : NaturalAlignment(item.type)) ||
          !Reserve(ValueSize(item.type))) {
        return Outcome::kTooLarge;
      }
      const Place place{current_, offset_};
      offset_ += ValueSize(item.type);
      if (!WriteValue(item.type, argument, place)) {
        return Outcome::kMismatch;
      }
      if (item.byReference) {
        layout_.readBack.push_back({index, item.type, true, place.buffer, place.offset, 0, {}});
      }
      return Outcome::kDone;
    }
    if (!Align(4) || !Reserve(item.byReference ? 4 : ValueSize(item.type))) {
      return Outcome::kTooLarge;
    }
    const Place place{current_, offset_};
    offset_ += item.byReference ? 4 : ValueSize(item.type);
    if (!item.byReference) {
      return WriteValue(item.type, argument, place) ? Outcome::kDone : Outcome::kMismatch;
    }
    if (IsNullArgument(argument)) {
      return Outcome::kDone;  // a null pointer, nothing to read back
    }
    if (IsTextType(item.type)) {
      // The function writes into the copy of the variable's text.
      std::optional<std::u16string> text = TextOf(value);
      if (!text) {
        return Outcome::kMismatch;
      }
      const std::size_t copy = TextCopy(*text, IsWideTextType(item.type), true);
      buffers_.Point(place.buffer, place.offset, copy);
      layout_.readBack.push_back({index, item.type, false, copy, 0, 0, {}});
      return Outcome::kDone;
    }
    const std::size_t holder = buffers_.Add(std::max<std::size_t>(ValueSize(item.type), 8) +
                                            (item.type == DllType::kVariant ? kVariantSize : 0));
    if (!WriteValue(item.type, argument, {holder, 0}, true)) {
      return Outcome::kMismatch;
    }
    buffers_.Point(place.buffer, place.offset, holder);
    ReadBackPlace back{index, item.type, false, holder, 0, 0, {}};
    if (item.type == DllType::kVariant) {
      back.written = layout_.call.buffers[holder];
    }
    layout_.readBack.push_back(std::move(back));
    return Outcome::kDone;
  }

  // A text member of a structure: its characters in the structure, without a zero.
  Outcome LayInlineText(const DllItem& item, std::size_t index, const ScriptValue& value) {
    std::optional<std::u16string> text = TextOf(value);
    if (!text) {
      return Outcome::kMismatch;
    }
    const std::vector<std::uint8_t> bytes = TextBytes(*text, IsWideTextType(item.type));
    if (!Align(definition_.packed ? 1 : 4) || !Reserve(bytes.size())) {
      return Outcome::kTooLarge;
    }
    buffers_.PutBytes(current_, offset_, bytes);
    layout_.readBack.push_back({index, item.type, true, current_, offset_, bytes.size(), {}});
    offset_ += bytes.size();
    return Outcome::kDone;
  }

  // The by-value form of the argument at the place; holder: the place is a VAR argument's
  // holder (a null value there is simply 0).
  bool WriteValue(DllType type, const DllArgument& argument, Place place, bool holder = false) {
    const ScriptValue& value = *argument.value;
    const auto [buffer, offset] = place;
    switch (type) {
      case DllType::kInt:
      case DllType::kDword:
      case DllType::kWord:
      case DllType::kByte:
      case DllType::kLongLong: {
        if (type == DllType::kDword && IsTextValue(value)) {
          std::optional<std::u16string> text = TextOf(value);
          buffers_.Point(buffer, offset, TextCopy(*text, false));
          return true;
        }
        std::optional<std::int64_t> number = RoundedOf(value);
        if (!number) {
          return false;
        }
        if (type == DllType::kLongLong) {
          buffers_.Put<std::int64_t>(buffer, offset, *number);
        } else if (type == DllType::kWord) {
          buffers_.Put<std::uint16_t>(buffer, offset, static_cast<std::uint16_t>(*number));
        } else if (type == DllType::kByte) {
          buffers_.Put<std::uint8_t>(buffer, offset, static_cast<std::uint8_t>(*number));
        } else {
          buffers_.Put<std::uint32_t>(buffer, offset, static_cast<std::uint32_t>(*number));
        }
        return true;
      }
      case DllType::kFloat:
      case DllType::kDouble:
      case DllType::kExtended: {
        std::optional<double> number = NumberOf(value);
        if (!number) {
          return false;
        }
        if (type == DllType::kFloat) {
          buffers_.Put<float>(buffer, offset, static_cast<float>(*number));
        } else if (type == DllType::kDouble) {
          buffers_.Put<double>(buffer, offset, *number);
        } else {
          buffers_.PutBytes(buffer, offset, ExtendedBytes(*number));
        }
        return true;
      }
      case DllType::kChar: {
        std::optional<std::u16string> text = TextOf(value);
        if (!text) {
          return false;
        }
        const std::vector<std::uint8_t> bytes = TextBytes(*text, false);
        buffers_.Put<std::uint8_t>(buffer, offset, bytes.empty() ? 0 : bytes.front());
        return true;
      }
      case DllType::kWChar: {
        if (IsTextValue(value)) {
          std::optional<std::u16string> text = TextOf(value);
          buffers_.Put<char16_t>(buffer, offset, text->empty() ? u'\0' : text->front());
          return true;
        }
        std::optional<std::int64_t> number = RoundedOf(value);
        if (!number) {
          return false;
        }
        buffers_.Put<std::uint16_t>(buffer, offset, static_cast<std::uint16_t>(*number));
        return true;
      }
      case DllType::kString:
      case DllType::kPChar:
      case DllType::kWString:
      case DllType::kPWChar: {
        if (!holder && IsNullArgument(argument)) {
          return true;
        }
        std::optional<std::u16string> text = TextOf(value);
        if (!text) {
          return false;
        }
        buffers_.Point(buffer, offset, TextCopy(*text, IsWideTextType(type)));
        return true;
      }
      case DllType::kVariant: {
        if (holder) {
          ++bufferArguments_;
          return WriteVariant(value, buffers_, buffer, offset);
        }
        const std::size_t variant = buffers_.Add(kVariantSize);
        ++bufferArguments_;
        buffers_.Point(buffer, offset, variant);
        return WriteVariant(value, buffers_, variant, 0);
      }
      case DllType::kSafeArray: {
        if (value.Kind() == ValueKind::kNull || value.IsEmpty() || value.IsNothing()) {
          return true;  // a null pointer
        }
        if (!value.IsArray()) {
          return false;
        }
        std::optional<std::size_t> descriptor = WriteSafeArray(value.ArrayRef(), buffers_);
        if (!descriptor) {
          return false;
        }
        ++bufferArguments_;
        buffers_.Point(buffer, offset, *descriptor, 4);
        return true;
      }
      default:
        return false;
    }
  }

  const DllDefinition& definition_;
  std::span<const DllArgument> arguments_;
  bool specialChar_;
  DllLayout layout_;
  CallBuffers buffers_;
  std::size_t current_ = 0;
  std::size_t offset_ = 0;
  std::vector<Place> outer_;
  std::size_t argumentIndex_ = 0;
  int bufferArguments_ = 0;
};

std::u16string TextUpToZero(std::span<const std::uint8_t> bytes, bool wide) {
  if (wide) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (unit == 0) {
        break;
      }
      text.push_back(unit);
    }
    return text;
  }
  const auto* chars = reinterpret_cast<const char*>(bytes.data());
  const std::string_view ansi(chars, std::find(chars, chars + bytes.size(), '\0') - chars);
  return values::AnsiCodecInUse().Decode(ansi);
}

// The value of a by-value type stored at the place.
ScriptValue ValueAt(DllType type, std::span<const std::uint8_t> bytes, std::size_t offset,
                    platform::DllLibraries& memory) {
  switch (type) {
    case DllType::kInt:
      return ScriptValue::Integer(ReadAt<std::int32_t>(bytes, offset));
    case DllType::kFloat:
      return ScriptValue::Real(ReadAt<float>(bytes, offset));
    case DllType::kDouble:
      return ScriptValue::Real(ReadAt<double>(bytes, offset));
    case DllType::kWord:
    case DllType::kWChar:
      return ScriptValue::Word(ReadAt<std::uint16_t>(bytes, offset));
    case DllType::kDword:
      return ScriptValue::Real(ReadAt<std::uint32_t>(bytes, offset));
    case DllType::kByte:
      return ScriptValue::Byte(ReadAt<std::uint8_t>(bytes, offset));
    case DllType::kChar: {
      const auto c = ReadAt<char>(bytes, offset);
      return ScriptValue::String(c == 0 ? std::u16string()
                                        : values::AnsiCodecInUse().Decode(std::string_view(&c, 1)));
    }
    case DllType::kLongLong:
      return ScriptValue::Real(static_cast<double>(ReadAt<std::int64_t>(bytes, offset)));
    case DllType::kExtended:
      return ScriptValue::Real(
          offset + 10 <= bytes.size() ? ExtendedValue(bytes.subspan(offset, 10)) : 0.0);
    case DllType::kString:
    case DllType::kPChar:
      return ScriptValue::String(values::AnsiCodecInUse().Decode(
          ReadAnsiText(ReadAt<std::uint32_t>(bytes, offset), memory)));
    case DllType::kWString:
    case DllType::kPWChar:
      return ScriptValue::String(ReadWideText(ReadAt<std::uint32_t>(bytes, offset), memory));
    case DllType::kVariant:
      return offset + kVariantSize <= bytes.size()
                 ? ReadVariant(bytes.subspan(offset, kVariantSize), memory)
                 : ScriptValue();
    case DllType::kSafeArray: {
      std::optional<ScriptValue> array =
          ReadSafeArray(ReadAt<std::uint32_t>(bytes, offset), memory);
      return array ? std::move(*array) : ScriptValue::Null();
    }
    default:
      return ScriptValue();
  }
}

}  // namespace

LaidOut LayOutArguments(const DllDefinition& definition, std::span<const DllArgument> arguments,
                        bool specialChar) {
  return Layouter(definition, arguments, specialChar).Run();
}

std::vector<WrittenBack> ReadBackArguments(const DllLayout& layout,
                                           platform::DllLibraries& memory) {
  std::vector<WrittenBack> written;
  for (const ReadBackPlace& place : layout.readBack) {
    const std::vector<std::uint8_t>& buffer = layout.call.buffers[place.buffer];
    ScriptValue value;
    if (IsTextType(place.type)) {
      std::span<const std::uint8_t> bytes(buffer);
      bytes = place.inStructure ? bytes.subspan(place.offset, place.length) : bytes;
      value = ScriptValue::String(TextUpToZero(bytes, IsWideTextType(place.type)));
    } else if (place.type == DllType::kVariant && !place.inStructure) {
      value = ReadVariant(buffer, memory);
      // What the function put in instead of the variant we gave is ours to free.
      if (!std::equal(buffer.begin(), buffer.begin() + kVariantSize, place.written.begin())) {
        std::array<std::uint8_t, kVariantSize> copy{};
        std::copy_n(buffer.begin(), kVariantSize, copy.begin());
        memory.ClearVariant(copy);
      }
    } else {
      value = ValueAt(place.type, buffer, place.offset, memory);
    }
    written.push_back({place.argument, std::move(value)});
  }
  return written;
}

ScriptValue ConvertResult(int resultCode, const platform::ForeignResult& result,
                          const DllLayout& layout, platform::DllLibraries& memory) {
  const auto type = static_cast<DllType>(resultCode);
  switch (type) {
    case DllType::kFloat:
    case DllType::kDouble:
    case DllType::kExtended:
      return ScriptValue::Real(type == DllType::kFloat ? static_cast<float>(result.real)
                                                       : result.real);
    case DllType::kLongLong:
      return ScriptValue::Real(static_cast<double>(
          static_cast<std::int64_t>((std::uint64_t{result.high} << 32) | result.low)));
    case DllType::kVoid:
      return ScriptValue();
    case DllType::kVariant:
    case DllType::kSafeArray: {
      if (!layout.resultVariant) {
        return ScriptValue();
      }
      const std::vector<std::uint8_t>& variant = layout.call.buffers[*layout.resultVariant];
      ScriptValue value = ReadVariant(variant, memory);
      std::array<std::uint8_t, kVariantSize> copy{};
      std::copy_n(variant.begin(), kVariantSize, copy.begin());
      memory.ClearVariant(copy);
      return value;
    }
    default: {
      std::uint8_t registers[4];
      std::memcpy(registers, &result.low, 4);
      return ValueAt(type, registers, 0, memory);
    }
  }
}

}  // namespace vesk::com
