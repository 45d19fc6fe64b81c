#include "values/script_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "values/ansi.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::values {

// ---------------------------------------------------------------------------------------
// ScriptValue and ScriptArray

ScriptValue ScriptValue::Null() {
  return ScriptValue(ValueKind::kNull);
}
ScriptValue ScriptValue::Object(std::shared_ptr<ScriptObject> object) {
  return {ValueKind::kObject, std::move(object)};
}
ScriptValue ScriptValue::Nothing() {
  return Object(nullptr);
}
ScriptValue ScriptValue::Error(std::int32_t status) {
  return {ValueKind::kError, std::int64_t{status}};
}
ScriptValue ScriptValue::Array(ScriptArray array) {
  return {ValueKind::kArray, std::make_shared<ScriptArray>(std::move(array))};
}
ScriptValue ScriptValue::Boolean(bool value) {
  return {ValueKind::kBoolean, std::int64_t{value ? -1 : 0}};
}

ScriptValue ScriptValue::ComInteger(ValueKind kind, std::int64_t raw) {
  switch (kind) {
    case ValueKind::kSmallInt:
      return SmallInt(static_cast<std::int16_t>(raw));
    case ValueKind::kInteger:
    case ValueKind::kMachineInt:
      return {kind, std::int64_t{static_cast<std::int32_t>(raw)}};
    case ValueKind::kByte:
      return Byte(static_cast<std::uint8_t>(raw));
    case ValueKind::kWord:
      return Word(static_cast<std::uint16_t>(raw));
    case ValueKind::kSignedByte:
      return {kind, std::int64_t{static_cast<std::int8_t>(raw)}};
    case ValueKind::kUnsignedInt:
    case ValueKind::kMachineUInt:
      return {kind, std::int64_t{static_cast<std::uint32_t>(raw)}};
    case ValueKind::kBoolean:
      return Boolean(raw != 0);
    case ValueKind::kError:
      return Error(static_cast<std::int32_t>(raw));
    case ValueKind::kCurrency:
    case ValueKind::kInt64:
    case ValueKind::kUInt64:
      return {kind, raw};
    default:
      throw std::invalid_argument("ComInteger: not an integer kind");
  }
}

ScriptValue ScriptValue::ComReal(ValueKind kind, double value) {
  switch (kind) {
    case ValueKind::kSingle:
      return {kind, static_cast<double>(static_cast<float>(value))};
    case ValueKind::kReal:
    case ValueKind::kDate:
    case ValueKind::kDecimal:
      return {kind, value};
    default:
      throw std::invalid_argument("ComReal: not a real kind");
  }
}

bool ScriptValue::IsNothing() const {
  return IsObject() && ObjectRef() == nullptr;
}

bool ScriptValue::IsNumber() const {
  switch (kind_) {
    case ValueKind::kSmallInt:
    case ValueKind::kInteger:
    case ValueKind::kSingle:
    case ValueKind::kReal:
    case ValueKind::kCurrency:
    case ValueKind::kDate:
    case ValueKind::kBoolean:
    case ValueKind::kDecimal:
    case ValueKind::kSignedByte:
    case ValueKind::kByte:
    case ValueKind::kWord:
    case ValueKind::kUnsignedInt:
    case ValueKind::kInt64:
    case ValueKind::kUInt64:
    case ValueKind::kMachineInt:
    case ValueKind::kMachineUInt:
      return true;
    default:
      return false;
  }
}

ScriptValue& ScriptValue::AssignOther(const ScriptValue& other) {
  if (this == &other)
    return *this;
  if (holds_ != other.holds_) {
    // The source may live inside the value being replaced (an element of the array it
    // holds): it is read in full before anything here ends.
    if (other.holds_ > Holds::kReal) {
      if (MayContain())
        return *this = ScriptValue(other);
      if (holds_ > Holds::kReal)
        Destroy();
      kind_ = ValueKind::kEmpty;  // in case the copy throws
      escapesExpanded_ = false;
      CopyOther(other);
      kind_ = other.kind_;
      escapesExpanded_ = other.escapesExpanded_;
      return *this;
    }
    const ValueKind kind = other.kind_;
    const Holds holds = other.holds_;
    std::int64_t bits = 0;
    std::memcpy(&bits, &other.storage_.integer, sizeof bits);
    if (holds_ > Holds::kReal)
      Destroy();
    std::memcpy(&storage_.integer, &bits, sizeof bits);
    holds_ = holds;
    kind_ = kind;
    escapesExpanded_ = false;
    return *this;
  }
  const ValueKind kind = other.kind_;  // the assignment below may end the source
  const bool escapesExpanded = other.escapesExpanded_;
  switch (holds_) {
    case Holds::kText:
      storage_.text = other.storage_.text;
      break;
    case Holds::kBytes:
      storage_.bytes = other.storage_.bytes;
      break;
    case Holds::kObject:
      storage_.object = other.storage_.object;
      break;
    case Holds::kArray:
      storage_.array = other.storage_.array;
      break;
    default:
      std::memcpy(&storage_.integer, &other.storage_.integer, sizeof(std::int64_t));
      break;
  }
  kind_ = kind;
  escapesExpanded_ = escapesExpanded;
  return *this;
}

ScriptValue& ScriptValue::AssignOther(ScriptValue&& other) noexcept {
  if (this == &other)
    return *this;
  // The same member is move-assigned, which stays right when the source lives inside the
  // value being replaced (an element of the array it holds).
  const ValueKind kind = other.kind_;
  const bool escapesExpanded = other.escapesExpanded_;
  switch (holds_ == other.holds_ ? holds_ : Holds::kNothing) {
    case Holds::kText:
      storage_.text = std::move(other.storage_.text);
      break;
    case Holds::kBytes:
      storage_.bytes = std::move(other.storage_.bytes);
      break;
    case Holds::kObject:
      storage_.object = std::move(other.storage_.object);
      break;
    case Holds::kArray:
      storage_.array = std::move(other.storage_.array);
      break;
    default:
      if (MayContain()) {
        ScriptValue taken(std::move(other));  // before the source can end with this value
        Destroy();
        MoveFrom(taken);
        kind_ = taken.kind_;
        escapesExpanded_ = taken.escapesExpanded_;
        return *this;
      }
      if (holds_ > Holds::kReal)
        Destroy();
      MoveFrom(other);
      break;
  }
  kind_ = kind;
  escapesExpanded_ = escapesExpanded;
  return *this;
}

// The source of a move keeps its kind and a moved-from member (an empty text, a null
// pointer), as a moved-from standard type would.
void ScriptValue::CopyOther(const ScriptValue& other) {
  switch (other.holds_) {
    case Holds::kText:
      new (&storage_.text) SharedText(other.storage_.text);
      break;
    case Holds::kBytes:
      new (&storage_.bytes) std::string(other.storage_.bytes);
      break;
    case Holds::kObject:
      new (&storage_.object) std::shared_ptr<ScriptObject>(other.storage_.object);
      break;
    case Holds::kArray:
      new (&storage_.array) std::shared_ptr<ScriptArray>(other.storage_.array);
      break;
    default:
      std::memcpy(&storage_.integer, &other.storage_.integer, sizeof(std::int64_t));
      break;
  }
  holds_ = other.holds_;
}

void ScriptValue::MoveOther(ScriptValue& other) noexcept {
  switch (other.holds_) {
    case Holds::kText:
      new (&storage_.text) SharedText(std::move(other.storage_.text));
      break;
    case Holds::kBytes:
      new (&storage_.bytes) std::string(std::move(other.storage_.bytes));
      break;
    case Holds::kObject:
      new (&storage_.object) std::shared_ptr<ScriptObject>(std::move(other.storage_.object));
      break;
    case Holds::kArray:
      new (&storage_.array) std::shared_ptr<ScriptArray>(std::move(other.storage_.array));
      break;
    default:
      std::memcpy(&storage_.integer, &other.storage_.integer, sizeof(std::int64_t));
      break;
  }
  holds_ = other.holds_;
}

void ScriptValue::DestroyOther() noexcept {
  switch (holds_) {
    case Holds::kText:
      storage_.text.~SharedText();
      break;
    case Holds::kBytes:
      storage_.bytes.~basic_string();
      break;
    case Holds::kObject:
      storage_.object.~shared_ptr();
      break;
    case Holds::kArray:
      storage_.array.~shared_ptr();
      break;
    default:
      break;
  }
  holds_ = Holds::kNothing;
  storage_.integer = 0;
}

ScriptArray& ScriptValue::MutableArray() {
  Expect(Holds::kArray);
  std::shared_ptr<ScriptArray>& shared = storage_.array;
  if (shared.use_count() != 1)
    shared = std::make_shared<ScriptArray>(*shared);
  return *shared;
}

bool operator==(const ScriptValue& a, const ScriptValue& b) {
  using Holds = ScriptValue::Holds;
  if (a.kind_ != b.kind_ || a.holds_ != b.holds_)
    return false;
  switch (a.holds_) {
    case Holds::kNothing:
      return true;
    case Holds::kInteger:
      return a.storage_.integer == b.storage_.integer;
    case Holds::kReal:
      return a.storage_.real == b.storage_.real;
    case Holds::kText:
      return a.storage_.text.View() == b.storage_.text.View();
    case Holds::kBytes:
      return a.storage_.bytes == b.storage_.bytes;
    case Holds::kObject:
      return a.storage_.object == b.storage_.object;
    case Holds::kArray:
      return a.storage_.array == b.storage_.array || *a.storage_.array == *b.storage_.array;
  }
  return false;
}

ScriptArray::ScriptArray(std::vector<ArrayBounds> dimensions) : dimensions_(std::move(dimensions)) {
  std::size_t total = dimensions_.empty() ? 0 : 1;
  for (const ArrayBounds& bounds : dimensions_) {
    const std::size_t count = bounds.Count();
    if (count != 0 &&
        total > std::numeric_limits<std::size_t>::max() / sizeof(ScriptValue) / count) {
      throw std::length_error("array too large");
    }
    total *= count;
  }
  elements_.resize(total);
}

std::optional<std::size_t> ScriptArray::Offset(std::span<const std::int32_t> indexes) const {
  if (indexes.size() != dimensions_.size() || dimensions_.empty())
    return std::nullopt;
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (std::size_t d = 0; d < dimensions_.size(); ++d) {
    const ArrayBounds& bounds = dimensions_[d];
    if (indexes[d] < bounds.lower || indexes[d] > bounds.upper)
      return std::nullopt;
    offset += static_cast<std::size_t>(std::int64_t{indexes[d]} - bounds.lower) * stride;
    stride *= bounds.Count();
  }
  return offset;
}

const ScriptValue* ScriptArray::At(std::span<const std::int32_t> indexes) const {
  const auto offset = Offset(indexes);
  return offset ? &elements_[*offset] : nullptr;
}

ScriptValue* ScriptArray::At(std::span<const std::int32_t> indexes) {
  const auto offset = Offset(indexes);
  return offset ? &elements_[*offset] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Numeric text

namespace {

template <class CharT>
std::uint32_t Unit(CharT c) {
  if constexpr (sizeof(CharT) == 1) {
    return static_cast<unsigned char>(c);
  } else {
    return static_cast<std::uint32_t>(c);
  }
}

template <class CharT>
std::basic_string_view<CharT> TrimControls(std::basic_string_view<CharT> text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && Unit(text[begin]) <= 0x20)
    ++begin;
  while (end > begin && Unit(text[end - 1]) <= 0x20)
    --end;
  return text.substr(begin, end - begin);
}

// The text as ASCII in a small buffer, or false when it holds anything else.
template <class CharT>
class AsciiCopy {
 public:
  explicit AsciiCopy(std::basic_string_view<CharT> text) {
    if (text.size() > sizeof(fixed_))
      heap_.resize(text.size());
    char* out = text.size() > sizeof(fixed_) ? heap_.data() : fixed_;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (Unit(text[i]) >= 0x80) {
        ok_ = false;
        return;
      }
      out[i] = static_cast<char>(text[i]);
    }
    view_ = std::string_view(out, text.size());
  }
  bool ok() const { return ok_; }
  std::string_view view() const { return view_; }

 private:
  char fixed_[80];
  std::string heap_;
  std::string_view view_;
  bool ok_ = true;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Optional sign, digits with at most one ".", at least one digit, an optional exponent
// with optional sign and at least one digit; the result must be a finite double.
std::optional<double> ParseDecimal(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    negative = s[i++] == '-';
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i]))
    ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i]))
      ++i, ++digits;
  }
  if (digits == 0)
    return std::nullopt;
  bool negativeExponent = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
      negativeExponent = s[i++] == '-';
    std::size_t exponentDigits = 0;
    while (i < s.size() && IsDigit(s[i]))
      ++i, ++exponentDigits;
    if (exponentDigits == 0)
      return std::nullopt;
  }
  if (i != s.size())
    return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(s.data() + start, s.data() + s.size(), value);
  if (result.ec == std::errc::result_out_of_range && negativeExponent) {
    value = 0;  // underflow
  } else if (result.ec != std::errc() || result.ptr != s.data() + s.size() ||
             !std::isfinite(value)) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// "$" and hexadecimal digits whose value fits in 64 bits (read as two's complement).
std::optional<double> ParseHex(std::string_view s) {
  if (s.size() < 2 || s[0] != '$')
    return std::nullopt;
  std::uint64_t value = 0;
  int significant = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    if (value != 0 || digit != 0)
      ++significant;
    if (significant > 16)
      return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return static_cast<double>(static_cast<std::int64_t>(value));
}

// The length limit on numeric texts: at most 32 bytes, or at most 64 with a "." among
// the first 32. Only ASCII texts get this far, so characters are bytes.
bool WithinNumericLength(std::string_view s) {
  if (s.size() <= 32)
    return true;
  if (s.size() > 64)
    return false;
  return s.substr(0, 32).find('.') != std::string_view::npos;
}

// Whether every unit is one a decimal number is written with; stops at the first other one,
// so a long text that is no number costs only the units before it.
template <class CharT>
bool DecimalUnitsOnly(std::basic_string_view<CharT> text) {
  for (const CharT c : text) {
    const auto unit = Unit(c);
    if (!((unit >= '0' && unit <= '9') || unit == '.' || unit == '+' || unit == '-' ||
          unit == 'e' || unit == 'E'))
      return false;
  }
  return true;
}

// A numeric text is never longer than this many units (see WithinNumericLength).
constexpr std::size_t kLongestNumericText = 64;

template <class CharT>
bool IsNumericTextImpl(std::basic_string_view<CharT> text, bool keepSpaces,
                       bool requireExponentSign) {
  if (!keepSpaces)
    text = TrimControls(text);
  if (text.empty() || text.size() > kLongestNumericText)
    return false;
  // Every numeric character is ASCII, so any other character decides at once.
  const AsciiCopy<CharT> ascii(text);
  if (!ascii.ok())
    return false;
  const std::string_view s = ascii.view();
  if (!WithinNumericLength(s))
    return false;
  if (s[0] == '$')
    return ParseHex(s).has_value();
  if (s.find_first_not_of("+-.0123456789Ee") != std::string_view::npos)
    return false;
  if (!ParseDecimal(s))
    return false;
  if (requireExponentSign) {
    const std::size_t e = s.find_last_of("Ee");
    if (e != std::string_view::npos &&
        (e + 1 == s.size() || (s[e + 1] != '+' && s[e + 1] != '-'))) {
      return false;
    }
  }
  return true;
}

template <class CharT>
double TextToNumberImpl(std::basic_string_view<CharT> text) {
  text = TrimControls(text);
  if (text.size() > kLongestNumericText)
    return kTextToNumberFailure;
  const AsciiCopy<CharT> ascii(text);
  if (!ascii.ok() || !WithinNumericLength(ascii.view()))
    return kTextToNumberFailure;
  const std::string_view s = ascii.view();
  const auto value = !s.empty() && s[0] == '$' ? ParseHex(s) : ParseDecimal(s);
  return value.value_or(kTextToNumberFailure);
}

// The standard decimal conversion of a string value, without the length limit.
template <class CharT>
std::optional<double> DecimalOfText(std::basic_string_view<CharT> text) {
  text = TrimControls(text);
  if (!DecimalUnitsOnly(text))
    return std::nullopt;
  const AsciiCopy<CharT> ascii(text);
  if (!ascii.ok())
    return std::nullopt;
  return ParseDecimal(ascii.view());
}

bool IsIntegerKind(ValueKind kind) {
  switch (kind) {
    case ValueKind::kSmallInt:
    case ValueKind::kInteger:
    case ValueKind::kBoolean:
    case ValueKind::kSignedByte:
    case ValueKind::kByte:
    case ValueKind::kWord:
    case ValueKind::kUnsignedInt:
    case ValueKind::kInt64:
    case ValueKind::kMachineInt:
    case ValueKind::kMachineUInt:
      return true;
    default:
      return false;
  }
}

// Numbers as long double: exact for every 64-bit integer and every double on x86.
std::optional<long double> NumberOf(const ScriptValue& value) {
  const ValueKind kind = value.Kind();
  if (IsIntegerKind(kind))
    return static_cast<long double>(value.IntegerPayload());
  switch (kind) {
    case ValueKind::kUInt64:
      return static_cast<long double>(static_cast<std::uint64_t>(value.IntegerPayload()));
    case ValueKind::kCurrency:
      return static_cast<long double>(value.IntegerPayload()) / 10000;
    case ValueKind::kReal:
    case ValueKind::kSingle:
    case ValueKind::kDate:
    case ValueKind::kDecimal:
      return static_cast<long double>(value.RealPayload());
    default:
      return std::nullopt;
  }
}

std::u16string AsciiToText(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The digits of a whole real below 10^15 (what FormatReal gives it), written so that they end
// where the kTextFormScratch units at scratch end; the view of them, or an empty view when the
// real is no such number.
std::u16string_view WholeRealDigits(double real, char16_t* scratch) {
  if (!(std::fabs(real) < 1e15))
    return {};
  const auto whole = static_cast<long long>(real);
  if (static_cast<double>(whole) != real)
    return {};
  unsigned long long rest = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                      : static_cast<unsigned long long>(whole);
  // From the last digit backwards, two at a time.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char16_t* const end = scratch + kTextFormScratch;
  char16_t* at = end;
  while (rest >= 100) {
    const auto pair = static_cast<std::size_t>(rest % 100) * 2;
    rest /= 100;
    *--at = static_cast<char16_t>(kPairs[pair + 1]);
    *--at = static_cast<char16_t>(kPairs[pair]);
  }
  if (rest >= 10) {
    const auto pair = static_cast<std::size_t>(rest) * 2;
    *--at = static_cast<char16_t>(kPairs[pair + 1]);
    *--at = static_cast<char16_t>(kPairs[pair]);
  } else {
    *--at = static_cast<char16_t>(u'0' + rest);
  }
  if (whole < 0)
    *--at = u'-';
  return {at, static_cast<std::size_t>(end - at)};
}

std::string FormatReal(double value, int significantDigits) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  if (value == 0)
    return "0";
  char buffer[64];
  // A whole number with no more digits than asked for is its integer digits (the common
  // "text" + number case), without the costly scientific conversion below.
  if (std::fabs(value) < 1e15 && significantDigits >= 15 && value == std::trunc(value)) {
    const auto whole =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<long long>(value));
    return std::string(buffer, whole.ptr);
  }
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::scientific, significantDigits - 1);
  const std::string_view s(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // s looks like "-d.ddddde+XX".
  const bool negative = s[0] == '-';
  const std::size_t e = s.find('e');
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
    if (s[i] != '.')
      digits.push_back(s[i]);
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  int exponent = 0;
  std::size_t k = e + 1;
  const bool negativeExponent = s[k] == '-';
  if (s[k] == '-' || s[k] == '+')
    ++k;
  std::from_chars(s.data() + k, s.data() + s.size(), exponent);
  if (negativeExponent)
    exponent = -exponent;

  std::string out = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (exponent >= -5 && exponent < significantDigits) {
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i)
        out.push_back(i < count ? digits[i] : '0');
      if (count > exponent + 1) {
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(exponent + 1));
      }
    } else {
      out.append("0.");
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits);
    }
  } else {
    out.push_back(digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('E');
    out.append(std::to_string(exponent));
  }
  return out;
}

// The text form of a number, in ASCII.
std::string NumberText(const ScriptValue& value) {
  const ValueKind kind = value.Kind();
  if (IsIntegerKind(kind))
    return std::to_string(value.IntegerPayload());
  switch (kind) {
    case ValueKind::kUInt64:
      return std::to_string(static_cast<std::uint64_t>(value.IntegerPayload()));
    case ValueKind::kCurrency:
      return FormatReal(static_cast<double>(value.IntegerPayload()) / 10000, 15);
    case ValueKind::kSingle:
      return FormatReal(value.RealPayload(), 7);
    default:
      return FormatReal(value.RealPayload(), 15);
  }
}

std::string AddressText(const void* address) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(address));
}

// IsNumericText of the ANSI form of a text; ASCII texts are their own ANSI form.
bool IsNumericAnsiForm(std::u16string_view text, bool keepSpaces, bool requireExponentSign) {
  // Each character takes at least one byte in the ANSI form, a surrogate pair two units: a
  // text much longer than a number can be is none, and is not converted to find out.
  if (!keepSpaces)
    text = TrimControls(text);
  if (text.size() > 2 * kLongestNumericText)
    return false;
  for (const char16_t c : text) {
    if (c >= 0x80) {
      return IsNumericTextImpl(std::string_view(AnsiCodecInUse().Encode(text)), keepSpaces,
                               requireExponentSign);
    }
  }
  return IsNumericTextImpl(text, keepSpaces, requireExponentSign);
}

}  // namespace

bool IsNumericText(std::u16string_view text, bool keepSpaces, bool requireExponentSign) {
  return IsNumericTextImpl(text, keepSpaces, requireExponentSign);
}

bool IsNumericText(std::string_view bytes, bool keepSpaces, bool requireExponentSign) {
  return IsNumericTextImpl(bytes, keepSpaces, requireExponentSign);
}

double TextToNumber(std::u16string_view text) {
  return TextToNumberImpl(text);
}
double TextToNumber(std::string_view bytes) {
  return TextToNumberImpl(bytes);
}

std::u16string RealToText(double value) {
  return AsciiToText(FormatReal(value, 15));
}

std::optional<std::string> ToByteText(const ScriptValue& value) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
    case ValueKind::kNull:
      return std::string();
    case ValueKind::kString:
      return AnsiCodecInUse().Encode(value.Text());
    case ValueKind::kByteString:
      return value.Bytes();
    case ValueKind::kObject:
      return AddressText(value.ObjectRef().get());
    case ValueKind::kError:
      return std::string("ERROR");
    case ValueKind::kArray:
      return std::nullopt;
    default:
      return NumberText(value);
  }
}

std::optional<std::u16string> ToText(const ScriptValue& value) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
    case ValueKind::kNull:
      return std::u16string();
    case ValueKind::kString:
      return std::u16string(value.Text());
    case ValueKind::kByteString:
      return AnsiCodecInUse().Decode(value.Bytes());
    case ValueKind::kObject:
      return AsciiToText(AddressText(value.ObjectRef().get()));
    case ValueKind::kError:
      return std::u16string(u"ERROR");
    case ValueKind::kArray:
      return std::nullopt;
    case ValueKind::kReal: {
      // The digits of a whole number straight into the text (what FormatReal gives it).
      char16_t scratch[kTextFormScratch];
      if (const std::u16string_view digits = WholeRealDigits(value.RealPayload(), scratch);
          !digits.empty())
        return std::u16string(digits);
      return AsciiToText(NumberText(value));
    }
    default:
      return AsciiToText(NumberText(value));
  }
}

bool WholeRealTextForm(double real, std::span<char16_t, kTextFormScratch> scratch,
                       std::u16string_view& view) {
  const std::u16string_view digits = WholeRealDigits(real, scratch.data());
  if (digits.empty())
    return false;
  view = digits;
  return true;
}

bool AppendTextForm(std::u16string& text, const ScriptValue& value) {
  char16_t scratch[kTextFormScratch];
  if (std::u16string_view view; TextFormView(value, scratch, view)) {
    text.append(view);
    return true;
  }
  const std::optional<std::u16string> form = ToText(value);
  if (!form)
    return false;
  text.append(*form);
  return true;
}

bool IsNumericValue(const ScriptValue& value, bool keepSpaces, bool requireExponentSign) {
  switch (value.Kind()) {
    case ValueKind::kString:
      return IsNumericAnsiForm(value.Text(), keepSpaces, requireExponentSign);
    case ValueKind::kByteString:
      return IsNumericText(std::string_view(value.Bytes()), keepSpaces, requireExponentSign);
    default: {
      const auto bytes = ToByteText(value);
      return bytes && IsNumericText(std::string_view(*bytes), keepSpaces, requireExponentSign);
    }
  }
}

std::optional<double> ToReal(const ScriptValue& value) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      return 0.0;
    case ValueKind::kString:
      return DecimalOfText(std::u16string_view(value.Text()));
    case ValueKind::kByteString:
      return DecimalOfText(std::string_view(value.Bytes()));
    default: {
      const auto number = NumberOf(value);
      if (!number)
        return std::nullopt;
      return static_cast<double>(*number);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Comparison

namespace {

constexpr std::u16string_view kEmptySentinel = u"\u0001__EMPTY__";
constexpr std::u16string_view kNothingSentinel = u"\u0001__NOTHING__";
constexpr std::u16string_view kNullSentinel = u"\u0001__NULL__";
constexpr std::u16string_view kErrorText = u"ERROR";

// One operand after normalisation. Texts refer into the value or a constant.
struct Operand {
  enum class Form { kNumber, kText, kBytes, kArray } form = Form::kText;
  ScriptValue number;  // kNumber: a numeric value, whose text form is its own
  std::u16string_view text;
  std::string_view bytes;
  const ScriptValue* string = nullptr;  // kText of a string: the value holding the text
};

Operand NumberOperand(ScriptValue number) {
  Operand operand;
  operand.form = Operand::Form::kNumber;
  operand.number = std::move(number);
  return operand;
}

Operand TextOperand(std::u16string_view text) {
  Operand operand;
  operand.text = text;
  return operand;
}

ScriptValue AddressValue(const void* address) {
  return ScriptValue::ComInteger(
      ValueKind::kInt64, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(address)));
}

bool IsNumericOperand(const Operand& operand) {
  switch (operand.form) {
    case Operand::Form::kNumber:
      return IsNumericValue(operand.number, true, false);
    case Operand::Form::kText:
      return IsNumericAnsiForm(operand.text, true, false);
    case Operand::Form::kBytes:
      return IsNumericText(operand.bytes, true, false);
    case Operand::Form::kArray:
      return false;
  }
  return false;
}

// otherIsEmpty, otherIsArray: the other operand's kind before normalisation.
// otherIsNumeric: whether the other operand as it stands now (already normalised when it
// is the left one) is numeric; asked only for an empty operand.
template <class OtherIsNumeric>
Operand Normalise(const ScriptValue& value, std::u16string_view firstToken, bool otherIsEmpty,
                  bool otherIsArray, const OtherIsNumeric& otherIsNumeric) {
  switch (value.Kind()) {
    case ValueKind::kEmpty:
      if (firstToken == u"EMPTY" || otherIsEmpty)
        return TextOperand(kEmptySentinel);
      if (otherIsNumeric())
        return NumberOperand(ScriptValue::Byte(0));
      return TextOperand(u"");
    case ValueKind::kObject:
      if (value.ObjectRef() == nullptr)
        return TextOperand(kNothingSentinel);
      return NumberOperand(AddressValue(value.ObjectRef().get()));
    case ValueKind::kNull:
      return TextOperand(kNullSentinel);
    case ValueKind::kError:
      return TextOperand(kErrorText);
    case ValueKind::kArray:
      if (otherIsArray) {
        Operand operand;
        operand.form = Operand::Form::kArray;
        return operand;
      }
      return NumberOperand(AddressValue(&value.ArrayRef()));
    case ValueKind::kString: {
      Operand operand = TextOperand(value.Text());
      operand.string = &value;
      return operand;
    }
    case ValueKind::kByteString: {
      Operand operand;
      operand.form = Operand::Form::kBytes;
      operand.bytes = value.Bytes();
      return operand;
    }
    default:
      return NumberOperand(value);
  }
}

// A byte string that reads as a number is compared as one, unless the other side is text.
void BytesToNumber(Operand& operand, const Operand& other) {
  if (operand.form != Operand::Form::kBytes || other.form == Operand::Form::kText)
    return;
  if (!IsNumericText(operand.bytes))
    return;
  operand.form = Operand::Form::kNumber;
  operand.number = ScriptValue::Real(TextToNumber(operand.bytes));
}

bool IsAscii(std::u16string_view text) {
  char16_t any = 0;
  for (const char16_t c : text)  // no early exit: the loop is vectorised
    any |= c;
  return any < 0x80;
}

int Sign(long long difference) {
  return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// Ordinal comparison of ASCII texts, upper-cased unless sameStr.
int CompareAscii(std::u16string_view a, std::u16string_view b, bool sameStr) {
  const std::size_t n = std::min(a.size(), b.size());
  // Equal stretches are passed over a block at a time.
  constexpr std::size_t kBlock = 1024;
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock * sizeof(char16_t)) == 0)
    i += kBlock;
  for (; i < n; ++i) {
    if (a[i] == b[i])
      continue;
    const char16_t x = sameStr ? a[i] : ToUpperChar(a[i]);
    const char16_t y = sameStr ? b[i] : ToUpperChar(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return Sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

std::u16string OperandText(const Operand& operand) {
  switch (operand.form) {
    case Operand::Form::kText:
      return std::u16string(operand.text);
    case Operand::Form::kBytes:
      return AnsiCodecInUse().Decode(operand.bytes);
    default:
      return ToText(operand.number).value_or(std::u16string());
  }
}

std::string ComparableBytes(const Operand& operand, const ValueOptions& options) {
  std::u16string text = OperandText(operand);
  if (!options.sameStr)
    ToUpperInPlace(text);
  ExpandEscapesInPlace(text, options.specialChar);
  if (IsAscii(text))
    return std::string(text.begin(), text.end());
  return AnsiCodecInUse().Encode(text);
}

// ASCII without an escape: a text that compares unit by unit.
bool IsPlain(const Operand& operand) {
  return operand.form == Operand::Form::kText &&
         (operand.string != nullptr ? operand.string->IsPlainText()
                                    : SharedText::ScanPlain(operand.text));
}

// The order of the two operands as texts; when only equality is asked, any non-zero result
// stands for "differs".
int CompareAsText(const Operand& left, const Operand& right, const ValueOptions& options,
                  bool equalityOnly) {
  if (IsPlain(left) && IsPlain(right)) {
    if (equalityOnly && left.text.size() != right.text.size())
      return 1;  // upper-casing ASCII keeps the length
    return CompareAscii(left.text, right.text, options.sameStr);
  }
  const std::string a = ComparableBytes(left, options);
  const std::string b = ComparableBytes(right, options);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return Sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

bool Holds(CompareOperator op, bool less, bool equal, bool greater) {
  switch (op) {
    case CompareOperator::kEqual:
      return equal;
    case CompareOperator::kNotEqual:
      return !equal;
    case CompareOperator::kLess:
      return less;
    case CompareOperator::kGreater:
      return greater;
    case CompareOperator::kLessEqual:
      return less || equal;
    case CompareOperator::kGreaterEqual:
      return greater || equal;
  }
  return false;
}

}  // namespace

std::optional<ScriptValue> CompareValues(const ScriptValue& left, const ScriptValue& right,
                                         std::u16string_view leftFirstToken,
                                         std::u16string_view rightFirstToken, CompareOperator op,
                                         const ValueOptions& options) {
  Operand a = Normalise(left, leftFirstToken, right.IsEmpty(), right.IsArray(),
                        [&] { return IsNumericValue(right, true, false); });
  Operand b = Normalise(right, rightFirstToken, left.IsEmpty(), left.IsArray(),
                        [&] { return IsNumericOperand(a); });
  BytesToNumber(a, b);
  BytesToNumber(b, a);

  using Form = Operand::Form;
  if (a.form == Form::kText || a.form == Form::kBytes || b.form == Form::kText ||
      b.form == Form::kBytes) {
    const bool equalityOnly = op == CompareOperator::kEqual || op == CompareOperator::kNotEqual;
    const int order = CompareAsText(a, b, options, equalityOnly);
    return ScriptValue::Byte(Holds(op, order<0, order == 0, order> 0) ? 1 : 0);
  }
  if (a.form == Form::kNumber && b.form == Form::kNumber) {
    const long double x = *NumberOf(a.number);
    const long double y = *NumberOf(b.number);
    return ScriptValue::Byte(Holds(op, x<y, x == y, x> y) ? 1 : 0);
  }
  // Two arrays cannot be ordered, and neither converts to a number.
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Finishing an expression

ScriptValue FinishExpressionValue(ScriptValue value, const ValueOptions& options) {
  FinishExpressionValueInPlace(value, options);
  return value;
}

bool FinishingKeeps(const ScriptValue& value, const ValueOptions& options) {
  if (value.Kind() == ValueKind::kReal) {
    const double real = value.RealPayload();
    return options.roundValue || !std::isfinite(real) || real == std::trunc(real);
  }
  return !value.IsString() || value.EscapesExpanded();
}

void FinishExpressionValueInPlace(ScriptValue& value, const ValueOptions& options) {
  if (value.Kind() == ValueKind::kReal) {
    const double real = value.RealPayload();
    if (options.roundValue || !std::isfinite(real) || real == std::trunc(real))
      return;
    constexpr long double kStep = 1e-12L;
    constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
    const long double quotient = real / kStep + (real < 0 ? -0.5L : 0.5L);
    if (quotient > -kLimit && quotient < kLimit) {
      const auto units = static_cast<std::int64_t>(quotient);
      value.SetReal(static_cast<double>(static_cast<long double>(units) * kStep));
      return;
    }
    // Too large for 12 decimals in 64 bits: the 15-digit text round trip instead.
    const std::string text = FormatReal(real, 15);
    value.SetReal(ParseDecimal(text).value_or(real));
    return;
  }
  if (value.IsString() && !value.EscapesExpanded()) {
    // A text without an escape is left where it is: it may be shared, or held in one piece.
    if (value.Text().find(u"<#") != std::u16string_view::npos)
      ExpandEscapesInPlace(value.MutableText(), options.specialChar);
    value.MarkEscapesExpanded();
  }
}

}  // namespace vesk::values
