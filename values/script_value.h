// The dynamic value of the script language, its conversions, comparison and finishing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "values/value_options.h"

namespace vesk::values {

// Kind codes; scripts see them through VARTYPE, so the numbers are part of the language.
// The kinds between the script's own ones come from COM and are carried as numbers.
enum class ValueKind : std::uint16_t {
  kEmpty = 0,
  kNull = 1,
  kSmallInt = 2,
  kInteger = 3,
  kSingle = 4,
  kReal = 5,
  kCurrency = 6,  // payload scaled by 10000
  kDate = 7,
  kString = 8,
  kObject = 9,
  kError = 10,
  kBoolean = 11,  // -1 true, 0 false
  kDecimal = 14,
  kSignedByte = 16,
  kByte = 17,
  kWord = 18,
  kUnsignedInt = 19,
  kInt64 = 20,
  kUInt64 = 21,  // payload holds the bit pattern
  kMachineInt = 22,
  kMachineUInt = 23,
  kByteString = 256,
  kArray = 8204,
};

// Missing-argument marker sent to COM as an error value (DISP_E_PARAMNOTFOUND).
inline constexpr std::int32_t kParamNotFound = static_cast<std::int32_t>(0x80020004u);

// Result of TextToNumber for a text that does not convert.
inline constexpr double kTextToNumberFailure = -2100000000.0;

// An automation object the script holds a reference to; the COM layer derives from it.
class ScriptObject {
 public:
  virtual ~ScriptObject() = 0;
};

inline ScriptObject::~ScriptObject() = default;

class ScriptArray;

class ScriptValue {
 public:
  ScriptValue() = default;  // empty

  static ScriptValue Null();
  static ScriptValue SmallInt(std::int16_t value);
  static ScriptValue Integer(std::int32_t value);
  static ScriptValue Real(double value);
  static ScriptValue String(std::u16string text);
  static ScriptValue Object(std::shared_ptr<ScriptObject> object);
  static ScriptValue Nothing();
  static ScriptValue Error(std::int32_t status);
  static ScriptValue Byte(std::uint8_t value);
  static ScriptValue Word(std::uint16_t value);
  static ScriptValue ByteString(std::string bytes);
  static ScriptValue Array(ScriptArray array);
  static ScriptValue Boolean(bool value);
  // The other COM numbers. Integer kinds: kCurrency (scaled by 10000), kBoolean,
  // kSignedByte, kUnsignedInt, kInt64, kUInt64, kMachineInt, kMachineUInt, and the
  // script's own integer kinds. Real kinds: kSingle, kDate, kDecimal, kReal. Other kinds
  // throw std::invalid_argument.
  static ScriptValue ComInteger(ValueKind kind, std::int64_t raw);
  static ScriptValue ComReal(ValueKind kind, double value);

  ValueKind Kind() const { return kind_; }
  int KindCode() const { return static_cast<int>(kind_); }

  bool IsEmpty() const { return kind_ == ValueKind::kEmpty; }
  bool IsString() const { return kind_ == ValueKind::kString; }
  bool IsByteString() const { return kind_ == ValueKind::kByteString; }
  bool IsObject() const { return kind_ == ValueKind::kObject; }
  bool IsNothing() const;
  bool IsArray() const { return kind_ == ValueKind::kArray; }
  // Every kind that converts to a real exactly: the script's integers, reals and the COM
  // numbers.
  bool IsNumber() const;

  // Payloads; calling the accessor of another kind throws std::bad_variant_access.
  // Integer payload: small integer, integer, byte, word, error and the COM integer kinds.
  std::int64_t IntegerPayload() const { return std::get<std::int64_t>(payload_); }
  // Real payload: real, single, date, decimal.
  double RealPayload() const { return std::get<double>(payload_); }
  std::int32_t ErrorCode() const { return static_cast<std::int32_t>(IntegerPayload()); }
  const std::u16string& Text() const { return std::get<std::u16string>(payload_); }
  // Changing the text forgets that its escapes were expanded.
  std::u16string& MutableText() {
    escapesExpanded_ = false;
    return std::get<std::u16string>(payload_);
  }
  // A string whose "<#" escapes FinishExpressionValue has expanded: expanding once more
  // would change nothing, so finishing it again skips the scan.
  bool EscapesExpanded() const { return escapesExpanded_; }
  void MarkEscapesExpanded() { escapesExpanded_ = true; }
  const std::string& Bytes() const { return std::get<std::string>(payload_); }
  std::string& MutableBytes() { return std::get<std::string>(payload_); }
  const std::shared_ptr<ScriptObject>& ObjectRef() const {
    return std::get<std::shared_ptr<ScriptObject>>(payload_);
  }
  const ScriptArray& ArrayRef() const { return *std::get<std::shared_ptr<ScriptArray>>(payload_); }
  // Arrays are shared between copies until one of them is written: this detaches the
  // array of this value first. Do not keep the reference across a copy of the value.
  ScriptArray& MutableArray();

  void Clear() { *this = ScriptValue(); }

  // Same kind and same payload (arrays element by element, objects by identity).
  friend bool operator==(const ScriptValue& a, const ScriptValue& b);

 private:
  using Payload = std::variant<std::monostate, std::int64_t, double, std::u16string, std::string,
                               std::shared_ptr<ScriptObject>, std::shared_ptr<ScriptArray>>;

  // Builds the payload in place from one of its alternatives.
  template <class T>
  ScriptValue(ValueKind kind, T&& payload) : kind_(kind), payload_(std::forward<T>(payload)) {}

  ValueKind kind_ = ValueKind::kEmpty;
  bool escapesExpanded_ = false;  // strings only; not part of the value (see operator==)
  Payload payload_;
};

struct ArrayBounds {
  std::int32_t lower = 0;
  std::int32_t upper = -1;
  std::size_t Count() const {
    return upper < lower ? 0 : static_cast<std::size_t>(std::int64_t{upper} - lower + 1);
  }
  friend bool operator==(const ArrayBounds&, const ArrayBounds&) = default;
};

// An array of values with one or more dimensions, each with its own bounds. Elements are
// stored with the first index varying fastest, as COM safe arrays are.
class ScriptArray {
 public:
  ScriptArray() = default;
  // All elements empty. Throws std::length_error when the element count overflows.
  explicit ScriptArray(std::vector<ArrayBounds> dimensions);

  const std::vector<ArrayBounds>& Dimensions() const { return dimensions_; }
  std::size_t Size() const { return elements_.size(); }

  // Position of an element in Elements(), or nullopt when the number of indexes differs
  // from the number of dimensions or an index is out of bounds.
  std::optional<std::size_t> Offset(std::span<const std::int32_t> indexes) const;
  const ScriptValue* At(std::span<const std::int32_t> indexes) const;
  ScriptValue* At(std::span<const std::int32_t> indexes);

  const std::vector<ScriptValue>& Elements() const { return elements_; }
  std::vector<ScriptValue>& Elements() { return elements_; }

  friend bool operator==(const ScriptArray&, const ScriptArray&) = default;

 private:
  std::vector<ArrayBounds> dimensions_;
  std::vector<ScriptValue> elements_;
};

enum class CompareOperator { kEqual, kNotEqual, kLess, kGreater, kLessEqual, kGreaterEqual };

// Whether the text reads as a number: decimal (digits, at most one ".", an optional
// exponent, an optional sign) or "$" and a 64-bit hexadecimal integer. Texts longer than
// 32 bytes are numbers only with a "." within the first 32 bytes, and never beyond 64.
// Without keepSpaces, blanks and control characters around the text are ignored; with
// requireExponentSign an exponent must carry its sign (1E+5, not 1E5).
bool IsNumericText(std::u16string_view text, bool keepSpaces = false,
                   bool requireExponentSign = false);
// The same for the ANSI bytes of a byte string.
bool IsNumericText(std::string_view bytes, bool keepSpaces = false,
                   bool requireExponentSign = false);

// The number a text stands for (blanks and control characters around it ignored), or
// kTextToNumberFailure.
double TextToNumber(std::u16string_view text);
double TextToNumber(std::string_view bytes);

// IsNumericText applied to the byte-string text form of the value; false when the value
// has none.
bool IsNumericValue(const ScriptValue& value, bool keepSpaces = false,
                    bool requireExponentSign = false);

// Empty is 0; numbers convert exactly; numeric strings and byte strings convert; null,
// objects, errors, arrays and other texts give nullopt.
std::optional<double> ToReal(const ScriptValue& value);

// The text form of a value; nullopt for arrays.
std::optional<std::u16string> ToText(const ScriptValue& value);
// The byte-string text form: ToText in the ANSI code page (byte strings as they are).
std::optional<std::string> ToByteText(const ScriptValue& value);

// General format with 15 significant digits: 3, 0.5, -2.25, 1E20, 1.5E-7.
std::u16string RealToText(double value);

// The comparison operators of the language. The first tokens are the operand texts'
// first words as the source has them, needed to tell the keyword EMPTY from an empty
// variable. Gives the byte 1 or 0, or nullopt when the values cannot be compared at all
// (two arrays), which fails the whole expression.
std::optional<ScriptValue> CompareValues(const ScriptValue& left, const ScriptValue& right,
                                         std::u16string_view leftFirstToken,
                                         std::u16string_view rightFirstToken, CompareOperator op,
                                         const ValueOptions& options);

// What happens to the value of every complete expression: reals are rounded to 12
// decimals (unless roundValue), strings get their "<#" escapes expanded.
ScriptValue FinishExpressionValue(ScriptValue value, const ValueOptions& options);

}  // namespace vesk::values
