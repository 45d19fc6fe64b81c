#include "engine/select_compare.h"

#include <string>

#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

bool IsTextValue(const values::ScriptValue& value) {
  return value.IsString() || value.IsByteString();
}

}  // namespace

values::ScriptValue SelectForm(values::ScriptValue value, bool sameStr) {
  if (IsTextValue(value)) {
    std::u16string text = values::ToText(value).value_or(std::u16string());
    return values::ScriptValue::String(sameStr ? std::move(text) : values::ToUpperText(text));
  }
  if (value.IsNothing()) {
    return values::ScriptValue::String(u"\u0001__NOTHING__");
  }
  return value;
}

std::optional<bool> VariantEqual(const values::ScriptValue& a, const values::ScriptValue& b) {
  using values::ValueKind;
  if (a.Kind() == ValueKind::kReal && b.Kind() == ValueKind::kReal) {
    return a.RealPayload() == b.RealPayload();
  }
  const bool aNull = a.Kind() == ValueKind::kNull;
  const bool bNull = b.Kind() == ValueKind::kNull;
  if (aNull || bNull) {
    return aNull && bNull;
  }
  if (a.IsArray() || b.IsArray() || a.IsObject() || b.IsObject()) {
    return std::nullopt;
  }
  if (a.IsEmpty() && b.IsEmpty()) {
    return true;
  }
  if (IsTextValue(a) && IsTextValue(b)) {
    return values::ToText(a) == values::ToText(b);
  }
  if ((a.IsEmpty() && IsTextValue(b)) || (b.IsEmpty() && IsTextValue(a))) {
    return values::ToText(a).value_or(u"").empty() && values::ToText(b).value_or(u"").empty();
  }
  const std::optional<double> x = values::ToReal(a);
  const std::optional<double> y = values::ToReal(b);
  if (!x || !y) {
    return std::nullopt;
  }
  return *x == *y;
}

}  // namespace vesk::engine
