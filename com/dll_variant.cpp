// Variants, safe arrays, their texts and the extended real in the memory of a DLL call.
#include "com/dll_variant.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "values/ansi.h"

namespace vesk::com {
namespace {

using values::ScriptValue;
using values::ValueKind;

// Variant types of automation.
enum VarType : std::uint16_t {
  kVtEmpty = 0,
  kVtNull = 1,
  kVtI2 = 2,
  kVtI4 = 3,
  kVtR4 = 4,
  kVtR8 = 5,
  kVtCy = 6,
  kVtDate = 7,
  kVtBstr = 8,
  kVtDispatch = 9,
  kVtError = 10,
  kVtBool = 11,
  kVtVariant = 12,
  kVtI1 = 16,
  kVtUi1 = 17,
  kVtUi2 = 18,
  kVtUi4 = 19,
  kVtI8 = 20,
  kVtUi8 = 21,
  kVtInt = 22,
  kVtUint = 23,
  kVtArray = 0x2000,
  kVtByRef = 0x4000,
};

// Safe array features: the elements are variants / texts, the element type is stored in
// front of the descriptor, and the memory is not the automation library's to free.
constexpr std::uint16_t kFeatureStatic = 0x0002;
constexpr std::uint16_t kFeatureFixedSize = 0x0010;
constexpr std::uint16_t kFeatureHaveVarType = 0x0080;
constexpr std::uint16_t kFeatureBstr = 0x0100;
constexpr std::uint16_t kFeatureVariant = 0x0800;

// Reads that a script could make huge stop here.
constexpr std::size_t kMaxForeignText = 16 * 1024 * 1024;
constexpr std::size_t kMaxForeignArray = 1024 * 1024;

void PutVariantHead(CallBuffers& buffers, std::size_t buffer, std::size_t offset,
                    std::uint16_t type) {
  buffers.Put<std::uint16_t>(buffer, offset, type);
}

// A text in automation form: its byte length in front, the characters, two zero bytes.
std::size_t WriteBstr(std::u16string_view text, CallBuffers& buffers) {
  const std::size_t bytes = text.size() * 2;
  const std::size_t buffer = buffers.Add(4 + bytes + 2);
  buffers.Put<std::uint32_t>(buffer, 0, static_cast<std::uint32_t>(bytes));
  std::memcpy(buffers[buffer].data() + 4, text.data(), bytes);
  return buffer;
}

std::optional<std::u16string> ReadBstr(platform::ForeignAddress address,
                                       platform::DllLibraries& memory) {
  if (address == 0) {
    return std::u16string();
  }
  std::uint8_t head[4];
  if (address < 4 || !memory.Read(address - 4, head)) {
    return std::nullopt;
  }
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, head, 4);
  if (bytes > kMaxForeignText) {
    return std::nullopt;
  }
  std::u16string text(bytes / 2, u'\0');
  if (!text.empty() &&
      !memory.Read(address, {reinterpret_cast<std::uint8_t*>(text.data()), text.size() * 2})) {
    return std::nullopt;
  }
  return text;
}

// Zero-terminated units at the address, read in pieces (a piece that cannot be read as a
// whole is read unit by unit, up to the first that cannot).
template <typename Unit>
std::basic_string<Unit> ReadZeroTerminated(platform::ForeignAddress address,
                                           platform::DllLibraries& memory) {
  std::basic_string<Unit> text;
  if (address == 0) {
    return text;
  }
  constexpr std::size_t kPiece = 64;
  Unit piece[kPiece];
  while (text.size() < kMaxForeignText) {
    const auto at = static_cast<platform::ForeignAddress>(address + text.size() * sizeof(Unit));
    std::size_t got = kPiece;
    if (!memory.Read(at, {reinterpret_cast<std::uint8_t*>(piece), sizeof(piece)})) {
      got = 0;
      while (got < kPiece &&
             memory.Read(static_cast<platform::ForeignAddress>(at + got * sizeof(Unit)),
                         {reinterpret_cast<std::uint8_t*>(piece + got), sizeof(Unit)})) {
        ++got;
      }
    }
    for (std::size_t i = 0; i < got; ++i) {
      if (piece[i] == 0) {
        return text;
      }
      text.push_back(piece[i]);
    }
    if (got < kPiece) {
      return text;
    }
  }
  return text;
}

}  // namespace

std::array<std::uint8_t, 10> ExtendedBytes(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint16_t sign = (bits >> 63) != 0 ? 0x8000 : 0;
  const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint16_t head = sign;
  std::uint64_t mantissa = 0;
  if (exponent == 0x7FF) {
    head |= 0x7FFF;
    mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
  } else if (exponent != 0) {
    head |= static_cast<std::uint16_t>(exponent - 1023 + 16383);
    mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
  } else if (fraction != 0) {
    // A subnormal double is a normal extended real.
    int shift = std::countl_zero(fraction) - 11;
    mantissa = fraction << (11 + shift);
    head |= static_cast<std::uint16_t>(1 - 1023 + 16383 - shift);
  }
  std::array<std::uint8_t, 10> bytes{};
  std::memcpy(bytes.data(), &mantissa, 8);
  std::memcpy(bytes.data() + 8, &head, 2);
  return bytes;
}

double ExtendedValue(std::span<const std::uint8_t> bytes) {
  const auto mantissa = ReadAt<std::uint64_t>(bytes, 0);
  const auto head = ReadAt<std::uint16_t>(bytes, 8);
  const bool negative = (head & 0x8000) != 0;
  const int exponent = head & 0x7FFF;
  double value = 0;
  if (exponent == 0x7FFF) {
    value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::quiet_NaN();
  } else if (mantissa != 0) {
    value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  }
  return negative ? -value : value;
}

bool WriteVariant(const ScriptValue& value, CallBuffers& buffers, std::size_t buffer,
                  std::size_t offset) {
  const std::size_t payload = offset + 8;
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      PutVariantHead(buffers, buffer, offset, kVtEmpty);
      return true;
    case ValueKind::kNull:
      PutVariantHead(buffers, buffer, offset, kVtNull);
      return true;
    case ValueKind::kSmallInt:
    case ValueKind::kBoolean:
      PutVariantHead(buffers, buffer, offset,
                     value.Kind() == ValueKind::kBoolean ? kVtBool : kVtI2);
      buffers.Put<std::int16_t>(buffer, payload, static_cast<std::int16_t>(value.IntegerPayload()));
      return true;
    case ValueKind::kInteger:
    case ValueKind::kError:
    case ValueKind::kMachineInt:
      PutVariantHead(buffers, buffer, offset,
                     value.Kind() == ValueKind::kError
                         ? kVtError
                         : (value.Kind() == ValueKind::kInteger ? kVtI4 : kVtInt));
      buffers.Put<std::int32_t>(buffer, payload, static_cast<std::int32_t>(value.IntegerPayload()));
      return true;
    case ValueKind::kUnsignedInt:
    case ValueKind::kMachineUInt:
      PutVariantHead(buffers, buffer, offset,
                     value.Kind() == ValueKind::kUnsignedInt ? kVtUi4 : kVtUint);
      buffers.Put<std::uint32_t>(buffer, payload,
                                 static_cast<std::uint32_t>(value.IntegerPayload()));
      return true;
    case ValueKind::kSignedByte:
    case ValueKind::kByte:
      PutVariantHead(buffers, buffer, offset, value.Kind() == ValueKind::kByte ? kVtUi1 : kVtI1);
      buffers.Put<std::uint8_t>(buffer, payload, static_cast<std::uint8_t>(value.IntegerPayload()));
      return true;
    case ValueKind::kWord:
      PutVariantHead(buffers, buffer, offset, kVtUi2);
      buffers.Put<std::uint16_t>(buffer, payload,
                                 static_cast<std::uint16_t>(value.IntegerPayload()));
      return true;
    case ValueKind::kCurrency:
    case ValueKind::kInt64:
    case ValueKind::kUInt64:
      PutVariantHead(buffers, buffer, offset,
                     value.Kind() == ValueKind::kCurrency
                         ? kVtCy
                         : (value.Kind() == ValueKind::kInt64 ? kVtI8 : kVtUi8));
      buffers.Put<std::int64_t>(buffer, payload, value.IntegerPayload());
      return true;
    case ValueKind::kSingle:
      PutVariantHead(buffers, buffer, offset, kVtR4);
      buffers.Put<float>(buffer, payload, static_cast<float>(value.RealPayload()));
      return true;
    case ValueKind::kReal:
    case ValueKind::kDate:
    case ValueKind::kDecimal:
      PutVariantHead(buffers, buffer, offset, value.Kind() == ValueKind::kDate ? kVtDate : kVtR8);
      buffers.Put<double>(buffer, payload, value.RealPayload());
      return true;
    case ValueKind::kString:
    case ValueKind::kByteString: {
      const std::u16string text = value.IsString() ? std::u16string(value.Text())
                                                   : values::AnsiCodecInUse().Decode(value.Bytes());
      PutVariantHead(buffers, buffer, offset, kVtBstr);
      buffers.Point(buffer, payload, WriteBstr(text, buffers), 4);
      return true;
    }
    case ValueKind::kArray: {
      const std::optional<std::size_t> descriptor = WriteSafeArray(value.ArrayRef(), buffers);
      if (!descriptor) {
        return false;
      }
      PutVariantHead(buffers, buffer, offset, kVtArray | kVtVariant);
      buffers.Point(buffer, payload, *descriptor, 4);
      return true;
    }
    case ValueKind::kObject:
      if (value.IsNothing()) {
        PutVariantHead(buffers, buffer, offset, kVtDispatch);
        return true;
      }
      return false;
  }
  return false;
}

std::optional<std::size_t> WriteSafeArray(const values::ScriptArray& array, CallBuffers& buffers) {
  const auto& dimensions = array.Dimensions();
  const std::size_t count = dimensions.size();
  // The element type in front of the descriptor, then the descriptor with its bounds, the
  // last dimension first.
  const std::size_t descriptor = buffers.Add(4 + 16 + 8 * count);
  buffers.Put<std::uint32_t>(descriptor, 0, kVtVariant);
  buffers.Put<std::uint16_t>(descriptor, 4, static_cast<std::uint16_t>(count));
  buffers.Put<std::uint16_t>(
      descriptor, 6, kFeatureStatic | kFeatureFixedSize | kFeatureHaveVarType | kFeatureVariant);
  buffers.Put<std::uint32_t>(descriptor, 8, static_cast<std::uint32_t>(kVariantSize));
  for (std::size_t d = 0; d < count; ++d) {
    const values::ArrayBounds& bounds = dimensions[count - 1 - d];
    buffers.Put<std::uint32_t>(descriptor, 20 + 8 * d, static_cast<std::uint32_t>(bounds.Count()));
    buffers.Put<std::int32_t>(descriptor, 24 + 8 * d, bounds.lower);
  }
  const std::size_t data = buffers.Add(std::max<std::size_t>(array.Size(), 1) * kVariantSize);
  buffers.Point(descriptor, 16, data);
  for (std::size_t i = 0; i < array.Size(); ++i) {
    if (!WriteVariant(array.Elements()[i], buffers, data, i * kVariantSize)) {
      return std::nullopt;
    }
  }
  return descriptor;
}

ScriptValue ReadVariant(std::span<const std::uint8_t> variant, platform::DllLibraries& memory) {
  const auto type = ReadAt<std::uint16_t>(variant, 0);
  const std::size_t payload = 8;
  if ((type & kVtArray) != 0 && (type & kVtByRef) == 0) {
    std::optional<ScriptValue> array =
        ReadSafeArray(ReadAt<std::uint32_t>(variant, payload), memory);
    return array ? std::move(*array) : ScriptValue();
  }
  switch (type) {
    case kVtNull:
      return ScriptValue::Null();
    case kVtI2:
      return ScriptValue::SmallInt(ReadAt<std::int16_t>(variant, payload));
    case kVtI4:
      return ScriptValue::Integer(ReadAt<std::int32_t>(variant, payload));
    case kVtInt:
      return ScriptValue::ComInteger(ValueKind::kMachineInt,
                                     ReadAt<std::int32_t>(variant, payload));
    case kVtR4:
      return ScriptValue::ComReal(ValueKind::kSingle, ReadAt<float>(variant, payload));
    case kVtR8:
      return ScriptValue::Real(ReadAt<double>(variant, payload));
    case kVtDate:
      return ScriptValue::ComReal(ValueKind::kDate, ReadAt<double>(variant, payload));
    case kVtCy:
      return ScriptValue::ComInteger(ValueKind::kCurrency, ReadAt<std::int64_t>(variant, payload));
    case kVtI8:
      return ScriptValue::ComInteger(ValueKind::kInt64, ReadAt<std::int64_t>(variant, payload));
    case kVtUi8:
      return ScriptValue::ComInteger(ValueKind::kUInt64, ReadAt<std::int64_t>(variant, payload));
    case kVtBstr: {
      std::optional<std::u16string> text =
          ReadBstr(ReadAt<std::uint32_t>(variant, payload), memory);
      return text ? ScriptValue::String(std::move(*text)) : ScriptValue();
    }
    case kVtError:
      return ScriptValue::Error(ReadAt<std::int32_t>(variant, payload));
    case kVtBool:
      return ScriptValue::Boolean(ReadAt<std::int16_t>(variant, payload) != 0);
    case kVtI1:
      return ScriptValue::ComInteger(ValueKind::kSignedByte, ReadAt<std::int8_t>(variant, payload));
    case kVtUi1:
      return ScriptValue::Byte(ReadAt<std::uint8_t>(variant, payload));
    case kVtUi2:
      return ScriptValue::Word(ReadAt<std::uint16_t>(variant, payload));
    case kVtUi4:
      return ScriptValue::ComInteger(ValueKind::kUnsignedInt,
                                     ReadAt<std::uint32_t>(variant, payload));
    case kVtUint:
      return ScriptValue::ComInteger(ValueKind::kMachineUInt,
                                     ReadAt<std::uint32_t>(variant, payload));
    default:
      return ScriptValue();
  }
}

std::optional<ScriptValue> ReadSafeArray(platform::ForeignAddress descriptor,
                                         platform::DllLibraries& memory) {
  std::uint8_t head[16];
  if (descriptor == 0 || !memory.Read(descriptor, head)) {
    return std::nullopt;
  }
  const auto count = ReadAt<std::uint16_t>(head, 0);
  const auto features = ReadAt<std::uint16_t>(head, 2);
  const auto elementSize = ReadAt<std::uint32_t>(head, 4);
  const auto data = ReadAt<std::uint32_t>(head, 12);
  if (count == 0 || count > 8 || elementSize == 0 || elementSize > kVariantSize) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> boundBytes(8 * count);
  if (!memory.Read(descriptor + 16, boundBytes)) {
    return std::nullopt;
  }
  std::vector<values::ArrayBounds> dimensions(count);
  std::size_t total = 1;
  for (std::size_t d = 0; d < count; ++d) {
    const auto elements = ReadAt<std::uint32_t>(boundBytes, 8 * d);
    const auto lower = ReadAt<std::int32_t>(boundBytes, 8 * d + 4);
    dimensions[count - 1 - d] = {lower, static_cast<std::int32_t>(lower + elements - 1)};
    total *= elements;
    if (total > kMaxForeignArray) {
      return std::nullopt;
    }
  }
  std::uint16_t elementType = kVtEmpty;
  if ((features & kFeatureVariant) != 0) {
    elementType = kVtVariant;
  } else if ((features & kFeatureBstr) != 0) {
    elementType = kVtBstr;
  } else if ((features & kFeatureHaveVarType) != 0) {
    std::uint8_t typeBytes[4];
    if (!memory.Read(descriptor - 4, typeBytes)) {
      return std::nullopt;
    }
    elementType = ReadAt<std::uint16_t>(typeBytes, 0);
  } else {
    elementType = elementSize == 16  ? kVtVariant
                  : elementSize == 8 ? kVtR8
                  : elementSize == 4 ? kVtI4
                  : elementSize == 2 ? kVtI2
                                     : kVtUi1;
  }
  std::vector<std::uint8_t> bytes(total * elementSize);
  if (!bytes.empty() && !memory.Read(data, bytes)) {
    return std::nullopt;
  }
  values::ScriptArray array(std::move(dimensions));
  for (std::size_t i = 0; i < total; ++i) {
    std::uint8_t variant[kVariantSize] = {};
    if (elementType == kVtVariant) {
      std::memcpy(variant, bytes.data() + i * elementSize, kVariantSize);
    } else {
      std::memcpy(variant, &elementType, 2);
      std::memcpy(variant + 8, bytes.data() + i * elementSize,
                  std::min<std::size_t>(elementSize, 8));
    }
    array.Elements()[i] = ReadVariant(variant, memory);
  }
  return ScriptValue::Array(std::move(array));
}

std::string ReadAnsiText(platform::ForeignAddress address, platform::DllLibraries& memory) {
  return ReadZeroTerminated<char>(address, memory);
}

std::u16string ReadWideText(platform::ForeignAddress address, platform::DllLibraries& memory) {
  return ReadZeroTerminated<char16_t>(address, memory);
}

}  // namespace vesk::com
