// The math group and the other numeric built-ins: RANDOM, VARTYPE, VAL, CHKNUM.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "builtins/routine_support.h"
#include "builtins/value_builtins.h"
#include "language/constants.h"
#include "values/bilingual.h"
#include "values/unicode.h"

namespace vesk::builtins {
namespace {

using values::ScriptValue;

// -------------------------------------------------------------------------------------
// The math group. Arguments arrive as reals; a result that is not a finite number is a
// script error, as the floating-point unit would raise it.

std::u16string InvalidOperation() {
  return Bilingual(u"浮動小数点数の無効な演算です", u"Invalid floating point operation");
}

std::u16string Overflow() {
  return Bilingual(u"浮動小数点数のオーバーフローです", u"Floating point overflow");
}

double Checked(double result) {
  if (std::isnan(result))
    throw BuiltinError(InvalidOperation());
  if (std::isinf(result))
    throw BuiltinError(Overflow());
  return result;
}

void Require(bool inDomain) {
  if (!inDomain)
    throw BuiltinError(InvalidOperation());
}

// An integer result when it fits the integer kind, else the real.
ScriptValue WholeNumber(double value) {
  Checked(value);
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return ScriptValue::Integer(static_cast<std::int32_t>(value));
  }
  return ScriptValue::Real(value);
}

// Halves go to the even neighbour.
double RoundHalfEven(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;
  if (fraction < 0.5)
    return below;
  if (fraction > 0.5)
    return below + 1;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

template <double (*F)(double)>
void RealOf(BuiltinCall& call) {
  call.result = ScriptValue::Real(Checked(F(call.args.Real(1))));
}

double Truncate(double x) {
  return std::trunc(x);
}
double Absolute(double x) {
  return std::fabs(x);
}
double Sine(double x) {
  return std::sin(x);
}
double Cosine(double x) {
  return std::cos(x);
}
double Tangent(double x) {
  return std::tan(x);
}
double Exponential(double x) {
  return std::exp(x);
}
double ArcTangent(double x) {
  return std::atan(x);
}

void ZCut(BuiltinCall& call) {
  const double x = call.args.Real(1);
  call.result = x >= 0 ? ScriptValue::Real(x) : ScriptValue::Byte(0);
}

void Round(BuiltinCall& call) {
  call.result = WholeNumber(RoundHalfEven(call.args.Real(1)));
}

void Ceil(BuiltinCall& call) {
  call.result = WholeNumber(std::ceil(call.args.Real(1)));
}

void Sqrt(BuiltinCall& call) {
  const double x = call.args.Real(1);
  Require(x >= 0);
  call.result = ScriptValue::Real(std::sqrt(x));
}

void Power(BuiltinCall& call) {
  call.result = ScriptValue::Real(Checked(std::pow(call.args.Real(1), call.args.Real(2))));
}

void Ln(BuiltinCall& call) {
  const double x = call.args.Real(1);
  Require(x > 0);
  call.result = ScriptValue::Real(Checked(std::log(x)));
}

void LogN(BuiltinCall& call) {
  const double base = call.args.Real(1);
  const double x = call.args.Real(2);
  Require(base > 0 && base != 1 && x > 0);
  call.result = ScriptValue::Real(Checked(std::log2(x) / std::log2(base)));
}

void ArcSin(BuiltinCall& call) {
  const double x = call.args.Real(1);
  Require(x >= -1 && x <= 1);
  call.result = ScriptValue::Real(std::asin(x));
}

void ArcCos(BuiltinCall& call) {
  const double x = call.args.Real(1);
  Require(x >= -1 && x <= 1);
  call.result = ScriptValue::Real(std::acos(x));
}

// -------------------------------------------------------------------------------------
// RANDOM, VARTYPE, VAL, CHKNUM

std::mt19937_64& RandomEngine() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

void Random(BuiltinCall& call) {
  if (call.args.count == 0) {
    call.result =
        ScriptValue::Real(std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine()));
    return;
  }
  // An empty range gives 0.
  const std::int64_t n =
      std::min<std::int64_t>(call.args.Integer(1), std::numeric_limits<std::int32_t>::max());
  if (n <= 1) {
    call.result = ScriptValue::Integer(0);
    return;
  }
  std::uniform_int_distribution<std::int32_t> range(0, static_cast<std::int32_t>(n - 1));
  call.result = ScriptValue::Integer(range(RandomEngine()));
}

void VarType(BuiltinCall& call) {
  call.result = ScriptValue::Word(static_cast<std::uint16_t>(call.args.Value(1).KindCode()));
}

constexpr std::int32_t kErrValue = -999999;

void Val(BuiltinCall& call) {
  const BuiltinArguments& args = call.args;
  std::u16string text;
  for (const char16_t c : args.Text(1)) {
    if (c != u',')
      text.push_back(values::ToUpperChar(c));
  }
  if (values::IsNumericText(text, false, false)) {
    call.result = ScriptValue::Real(values::TextToNumber(text));
  } else if (text == u"TRUE") {
    call.result = ScriptValue::Byte(1);
  } else if (text == u"FALSE") {
    call.result = ScriptValue::Byte(0);
  } else if (const double constant = values::NumericConstant(text);
             constant != values::kNoConstant) {
    call.result = ScriptValue::Real(constant);
  } else if (const std::optional<double> real = values::ToReal(args.Value(1))) {
    call.result = ScriptValue::Real(*real);
  } else if (args.count >= 2) {
    call.result = args.Value(2);
  } else {
    call.result = ScriptValue::Integer(kErrValue);
  }
}

void ChkNum(BuiltinCall& call) {
  call.result = ScriptValue::Byte(values::IsNumericText(call.args.Text(1), true, true) ? 1 : 0);
}

}  // namespace

void RegisterMathBuiltins(BuiltinRegistry& registry) {
  registry.RegisterBuiltin(u"INT", RealOf<Truncate>);
  registry.RegisterBuiltin(u"ABS", RealOf<Absolute>);
  registry.RegisterBuiltin(u"ZCUT", ZCut);
  registry.RegisterBuiltin(u"ROUND", Round);
  registry.RegisterBuiltin(u"SQRT", Sqrt);
  registry.RegisterBuiltin(u"POWER", Power);
  registry.RegisterBuiltin(u"SIN", RealOf<Sine>);
  registry.RegisterBuiltin(u"COS", RealOf<Cosine>);
  registry.RegisterBuiltin(u"TAN", RealOf<Tangent>);
  registry.RegisterBuiltin(u"EXP", RealOf<Exponential>);
  registry.RegisterBuiltin(u"LN", Ln);
  registry.RegisterBuiltin(u"LOGN", LogN);
  registry.RegisterBuiltin(u"CEIL", Ceil);
  registry.RegisterBuiltin(u"ARCSIN", ArcSin);
  registry.RegisterBuiltin(u"ARCCOS", ArcCos);
  registry.RegisterBuiltin(u"ARCTAN", RealOf<ArcTangent>);
  registry.RegisterBuiltin(u"RANDOM", Random);
  registry.RegisterBuiltin(u"VARTYPE", VarType);
  registry.RegisterBuiltin(u"VAL", Val);
  registry.RegisterBuiltin(u"CHKNUM", ChkNum);
}

}  // namespace vesk::builtins
