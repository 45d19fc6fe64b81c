// The dynamic value of the script language, its conversions, comparison and finishing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "values/shared_text.h"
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
  ScriptValue(const ScriptValue& other)
      : kind_(other.kind_), escapesExpanded_(other.escapesExpanded_) {
    CopyFrom(other);
  }
  ScriptValue(ScriptValue&& other) noexcept
      : kind_(other.kind_), escapesExpanded_(other.escapesExpanded_) {
    MoveFrom(other);
  }
  ScriptValue& operator=(const ScriptValue& other) {
    if (holds_ <= Holds::kReal && other.holds_ <= Holds::kReal) {
      AssignNumber(other);
      return *this;
    }
    return AssignOther(other);
  }
  ScriptValue& operator=(ScriptValue&& other) noexcept {
    if (holds_ <= Holds::kReal && other.holds_ <= Holds::kReal) {
      AssignNumber(other);
      return *this;
    }
    if (other.holds_ == Holds::kText && holds_ <= Holds::kBytes && this != &other) {
      AssignText(other);  // the most frequent payload, without a call
      return *this;
    }
    return AssignOther(std::move(other));
  }
  ~ScriptValue() {
    if (holds_ > Holds::kReal)
      Destroy();
  }

  static ScriptValue Null();
  static ScriptValue SmallInt(std::int16_t value) {
    return {ValueKind::kSmallInt, std::int64_t{value}};
  }
  static ScriptValue Integer(std::int32_t value) {
    return {ValueKind::kInteger, std::int64_t{value}};
  }
  static ScriptValue Real(double value) { return {ValueKind::kReal, value}; }
  static ScriptValue String(std::u16string&& text) {
    return ScriptValue(ValueKind::kString, SharedText(std::move(text)));
  }
  static ScriptValue String(const std::u16string& text) {
    return ScriptValue(ValueKind::kString, SharedText(std::u16string_view(text)));
  }
  static ScriptValue String(std::u16string_view text) {
    return ScriptValue(ValueKind::kString, SharedText(text));
  }
  static ScriptValue String(const char16_t* text) { return String(std::u16string_view(text)); }
  // The string of the two texts one after the other, made in one piece.
  static ScriptValue JoinedString(std::u16string_view head, std::u16string_view tail) {
    return ScriptValue(ValueKind::kString, SharedText::Joined(head, tail));
  }
  // Characters [offset, offset + length) of a string (inside its text), without copying a
  // long text (see SharedText::Part). A part of a text whose escapes were expanded has none
  // left to expand either.
  static ScriptValue StringPart(const ScriptValue& string, std::size_t offset, std::size_t length) {
    string.Expect(Holds::kText);
    ScriptValue part(ValueKind::kString, string.storage_.text.Part(offset, length));
    part.escapesExpanded_ = string.escapesExpanded_;
    return part;
  }
  static ScriptValue Object(std::shared_ptr<ScriptObject> object);
  static ScriptValue Nothing();
  static ScriptValue Error(std::int32_t status);
  static ScriptValue Byte(std::uint8_t value) { return {ValueKind::kByte, std::int64_t{value}}; }
  static ScriptValue Word(std::uint16_t value) { return {ValueKind::kWord, std::int64_t{value}}; }
  static ScriptValue ByteString(std::string&& bytes) {
    return ScriptValue(ValueKind::kByteString, std::move(bytes));
  }
  static ScriptValue ByteString(const std::string& bytes) {
    return ScriptValue(ValueKind::kByteString, std::string(bytes));
  }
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
  std::int64_t IntegerPayload() const {
    Expect(Holds::kInteger);
    return storage_.integer;
  }
  // Real payload: real, single, date, decimal.
  double RealPayload() const {
    Expect(Holds::kReal);
    return storage_.real;
  }
  // The payload of a real (kind 5), or nullptr for every other kind.
  const double* IfReal() const { return kind_ == ValueKind::kReal ? &storage_.real : nullptr; }
  // Makes the value the real (kind 5); cheaper than assigning ScriptValue::Real(value).
  void SetReal(double value) {
    if (holds_ > Holds::kReal)
      Destroy();
    kind_ = ValueKind::kReal;
    holds_ = Holds::kReal;
    escapesExpanded_ = false;
    storage_.real = value;
  }
  std::int32_t ErrorCode() const { return static_cast<std::int32_t>(IntegerPayload()); }
  // Copies of a string share its text: the view stays valid while this value is neither
  // changed nor ended.
  std::u16string_view Text() const {
    Expect(Holds::kText);
    return storage_.text.View();
  }
  // Changing the text forgets that its escapes were expanded. The text becomes this value's
  // own first (copies made before keep the old text).
  std::u16string& MutableText() {
    Expect(Holds::kText);
    escapesExpanded_ = false;
    return storage_.text.Mutable();
  }
  // Whether a string is ASCII without the escape opening "<#" (see SharedText::IsPlain).
  bool IsPlainText() const {
    Expect(Holds::kText);
    return storage_.text.IsPlain();
  }
  // A string whose "<#" escapes FinishExpressionValue has expanded: expanding once more
  // would change nothing, so finishing it again skips the scan.
  bool EscapesExpanded() const { return escapesExpanded_; }
  void MarkEscapesExpanded() { escapesExpanded_ = true; }
  const std::string& Bytes() const {
    Expect(Holds::kBytes);
    return storage_.bytes;
  }
  std::string& MutableBytes() {
    Expect(Holds::kBytes);
    return storage_.bytes;
  }
  const std::shared_ptr<ScriptObject>& ObjectRef() const {
    Expect(Holds::kObject);
    return storage_.object;
  }
  const ScriptArray& ArrayRef() const {
    Expect(Holds::kArray);
    return *storage_.array;
  }
  // Arrays are shared between copies until one of them is written: this detaches the
  // array of this value first. Do not keep the reference across a copy of the value.
  ScriptArray& MutableArray();

  void Clear() {
    if (holds_ > Holds::kReal)
      Destroy();
    kind_ = ValueKind::kEmpty;
    holds_ = Holds::kNothing;
    escapesExpanded_ = false;
  }

  // Same kind and same payload (arrays element by element, objects by identity).
  friend bool operator==(const ScriptValue& a, const ScriptValue& b);

 private:
  // Which member of the storage is alive. The numbers and "nothing" need no destruction and
  // copy as plain bits, so values holding them are copied, moved and assigned without any
  // dispatch on the stored type.
  enum class Holds : std::uint8_t { kNothing, kInteger, kReal, kText, kBytes, kObject, kArray };
  union Storage {
    Storage() : integer(0) {}
    ~Storage() {}
    std::int64_t integer;
    double real;
    SharedText text;
    std::string bytes;
    std::shared_ptr<ScriptObject> object;
    std::shared_ptr<ScriptArray> array;
  };

  explicit ScriptValue(ValueKind kind) : kind_(kind) {}
  ScriptValue(ValueKind kind, std::int64_t value) : kind_(kind), holds_(Holds::kInteger) {
    storage_.integer = value;
  }
  ScriptValue(ValueKind kind, double value) : kind_(kind), holds_(Holds::kReal) {
    storage_.real = value;
  }
  ScriptValue(ValueKind kind, SharedText&& text) : kind_(kind), holds_(Holds::kText) {
    new (&storage_.text) SharedText(std::move(text));
  }
  ScriptValue(ValueKind kind, std::string&& bytes) : kind_(kind), holds_(Holds::kBytes) {
    new (&storage_.bytes) std::string(std::move(bytes));
  }
  ScriptValue(ValueKind kind, std::shared_ptr<ScriptObject>&& object)
      : kind_(kind), holds_(Holds::kObject) {
    new (&storage_.object) std::shared_ptr<ScriptObject>(std::move(object));
  }
  ScriptValue(ValueKind kind, std::shared_ptr<ScriptArray>&& array)
      : kind_(kind), holds_(Holds::kArray) {
    new (&storage_.array) std::shared_ptr<ScriptArray>(std::move(array));
  }

  void Expect(Holds holds) const {
    if (holds_ != holds)
      throw std::bad_variant_access();
  }
  // The members below work on the storage only; kind_ and escapesExpanded_ are the callers'.
  // Construct into storage that holds nothing alive.
  void CopyFrom(const ScriptValue& other) {
    if (other.holds_ <= Holds::kReal) {
      holds_ = other.holds_;
      std::memcpy(&storage_.integer, &other.storage_.integer,
                  sizeof(std::int64_t));  // either number
      return;
    }
    CopyOther(other);
  }
  void MoveFrom(ScriptValue& other) noexcept {
    if (other.holds_ <= Holds::kReal) {
      holds_ = other.holds_;
      std::memcpy(&storage_.integer, &other.storage_.integer, sizeof(std::int64_t));
      return;
    }
    if (other.holds_ == Holds::kText) {  // the most frequent payload, without a call
      new (&storage_.text) SharedText(std::move(other.storage_.text));
      holds_ = Holds::kText;
      return;
    }
    MoveOther(other);
  }
  // Both hold a number or nothing.
  void AssignNumber(const ScriptValue& other) noexcept {
    kind_ = other.kind_;
    holds_ = other.holds_;
    escapesExpanded_ = other.escapesExpanded_;
    std::memcpy(&storage_.integer, &other.storage_.integer, sizeof(std::int64_t));
  }
  // This holds no array or object (which could hold the other), the other a text.
  void AssignText(ScriptValue& other) noexcept {
    if (holds_ == Holds::kText) {
      storage_.text = std::move(other.storage_.text);
    } else {
      if (holds_ == Holds::kBytes)
        storage_.bytes.~basic_string();
      new (&storage_.text) SharedText(std::move(other.storage_.text));
      holds_ = Holds::kText;
    }
    kind_ = other.kind_;
    escapesExpanded_ = other.escapesExpanded_;
  }
  ScriptValue& AssignOther(const ScriptValue& other);
  ScriptValue& AssignOther(ScriptValue&& other) noexcept;
  // An array (or an object) may hold the value that is assigned to this one.
  bool MayContain() const { return holds_ == Holds::kArray || holds_ == Holds::kObject; }
  void CopyOther(const ScriptValue& other);
  void MoveOther(ScriptValue& other) noexcept;
  // Ends the alive member; holds_ becomes kNothing.
  void Destroy() noexcept {
    if (holds_ == Holds::kText) {  // the most frequent payload, without a call
      storage_.text.~SharedText();
      holds_ = Holds::kNothing;
      storage_.integer = 0;
      return;
    }
    DestroyOther();
  }
  void DestroyOther() noexcept;

  ValueKind kind_ = ValueKind::kEmpty;
  Holds holds_ = Holds::kNothing;
  bool escapesExpanded_ = false;  // strings only; not part of the value (see operator==)
  Storage storage_;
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
// The text form of a string (the string itself), of empty and null (the empty text) and of
// a whole real below 10^15 (its digits, written to the scratch buffer) as a view, without
// making a text; false for every other value, whose text form ToText makes.
inline constexpr std::size_t kTextFormScratch = 24;
bool WholeRealTextForm(double real, std::span<char16_t, kTextFormScratch> scratch,
                       std::u16string_view& view);
inline bool TextFormView(const ScriptValue& value, std::span<char16_t, kTextFormScratch> scratch,
                         std::u16string_view& view) {
  switch (value.Kind()) {
    case ValueKind::kString:
      view = value.Text();
      return true;
    case ValueKind::kEmpty:
    case ValueKind::kNull:
      view = {};
      return true;
    case ValueKind::kReal:
      return WholeRealTextForm(value.RealPayload(), scratch, view);
    default:
      return false;
  }
}
// ToText appended to the text, without a text of its own in between; false (the text as it
// was) for arrays.
bool AppendTextForm(std::u16string& text, const ScriptValue& value);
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
// Whether finishing leaves the value as it is, known without a scan of its text (a string
// whose escapes were expanded, a whole real, any kind that finishing does not touch).
bool FinishingKeeps(const ScriptValue& value, const ValueOptions& options);
// The same on a value where it is.
void FinishExpressionValueInPlace(ScriptValue& value, const ValueOptions& options);

}  // namespace vesk::values
