// Script values to automation variants and back.
#include "com/variant_conversion.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "com/com_object.h"

namespace vesk::com {
namespace {

using values::ScriptValue;
using values::ValueKind;

constexpr std::uint16_t kBooleanType = 11;
constexpr std::uint16_t kSmallIntType = 2;
constexpr std::uint16_t kIntegerType = 3;
constexpr std::uint16_t kDoubleType = 5;
constexpr std::uint16_t kTextType = 8;
constexpr std::uint16_t kObjectType = 9;
constexpr std::uint16_t kErrorType = 10;
constexpr std::uint16_t kUnknownObjectType = 13;

platform::Variant Integer(std::uint16_t type, std::int64_t value) {
  platform::Variant variant;
  variant.type = type;
  variant.integer = value;
  return variant;
}

platform::Variant Real(std::uint16_t type, double value) {
  platform::Variant variant;
  variant.type = type;
  variant.real = value;
  return variant;
}

platform::Variant Text(std::u16string text) {
  platform::Variant variant;
  variant.type = kTextType;
  variant.text = std::move(text);
  return variant;
}

// The variant of the same kind: the script's kind codes are the system's variant types.
platform::Variant Natural(const ScriptValue& value) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
    case ValueKind::kNull:
      return Integer(static_cast<std::uint16_t>(value.KindCode()), 0);
    case ValueKind::kString:
      return Text(std::u16string(value.Text()));
    case ValueKind::kByteString:
      return Text(values::ToText(value).value_or(std::u16string()));
    case ValueKind::kObject: {
      platform::Variant variant;
      variant.type = kObjectType;
      if (value.ObjectRef() != nullptr) {
        if (const auto* object = dynamic_cast<const ComObject*>(value.ObjectRef().get()))
          variant.object = object->Shared();
      }
      return variant;
    }
    case ValueKind::kArray: {
      platform::Variant variant;
      variant.type = platform::Variant::kArray;
      const values::ScriptArray& array = value.ArrayRef();
      for (const values::ArrayBounds& bounds : array.Dimensions())
        variant.bounds.emplace_back(bounds.lower, static_cast<std::int32_t>(bounds.Count()));
      variant.elements.reserve(array.Size());
      for (const ScriptValue& element : array.Elements())
        variant.elements.push_back(Natural(element));
      return variant;
    }
    case ValueKind::kSingle:
    case ValueKind::kReal:
    case ValueKind::kDate:
    case ValueKind::kDecimal:
      return Real(static_cast<std::uint16_t>(value.KindCode()), value.RealPayload());
    default:
      return Integer(static_cast<std::uint16_t>(value.KindCode()), value.IntegerPayload());
  }
}

}  // namespace

platform::Variant ToArgument(const ScriptValue& value) {
  switch (value.Kind()) {
    case ValueKind::kSmallInt: {
      const std::int64_t small = value.IntegerPayload();
      if (small == 0 || small == 1)
        return Integer(kBooleanType, small == 1 ? -1 : 0);
      return Integer(kSmallIntType, small);
    }
    case ValueKind::kReal: {
      const double real = value.RealPayload();
      if (std::trunc(real) == real && real >= std::numeric_limits<std::int32_t>::min() &&
          real <= std::numeric_limits<std::int32_t>::max())
        return Integer(kIntegerType, static_cast<std::int64_t>(real));
      return Real(kDoubleType, real);
    }
    case ValueKind::kString:
      if (value.Text() == u"__EMPTYPARAM__")
        return Integer(kErrorType, platform::kStatusParamNotFound);
      return Text(std::u16string(value.Text()));
    default:
      return Natural(value);
  }
}

platform::Variant ToPlainVariant(const ScriptValue& value) {
  if (value.Kind() == ValueKind::kBoolean)
    return Integer(kIntegerType, value.IntegerPayload());
  return Natural(value);
}

ScriptValue FromVariant(const platform::Variant& variant) {
  if (variant.type == platform::Variant::kArray) {
    std::vector<values::ArrayBounds> dimensions;
    for (const auto& [lower, count] : variant.bounds)
      dimensions.push_back(values::ArrayBounds{lower, lower + count - 1});
    values::ScriptArray array(std::move(dimensions));
    const std::size_t count = std::min(array.Size(), variant.elements.size());
    for (std::size_t i = 0; i < count; ++i)
      array.Elements()[i] = FromVariant(variant.elements[i]);
    return ScriptValue::Array(std::move(array));
  }
  switch (variant.type) {
    case 0:
      return ScriptValue();
    case 1:
      return ScriptValue::Null();
    case kTextType:
      return ScriptValue::String(variant.text);
    case kObjectType:
    case kUnknownObjectType:
      return ObjectValue(variant.object);
    case kErrorType:
      return ScriptValue::Error(static_cast<std::int32_t>(variant.integer));
    case kBooleanType:
      return ScriptValue::Boolean(variant.integer != 0);
    case 4:
    case kDoubleType:
    case 7:
    case 14:
      return ScriptValue::ComReal(static_cast<ValueKind>(variant.type), variant.real);
    case kSmallIntType:
    case kIntegerType:
    case 6:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
      return ScriptValue::ComInteger(static_cast<ValueKind>(variant.type), variant.integer);
    default:
      return ScriptValue();
  }
}

ScriptValue FinalResult(ScriptValue value) {
  if (value.Kind() == ValueKind::kBoolean)
    return ScriptValue::SmallInt(value.IntegerPayload() != 0 ? -1 : 0);
  return value;
}

}  // namespace vesk::com
