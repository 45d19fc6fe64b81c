// A variable store and an evaluator over a host that records errors and a call resolver
// with a handful of test functions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "language/expression.h"
#include "language/variables.h"
#include "values/unicode.h"

namespace vesk::values::testing {

class RecordingHost : public EvalHost {
 public:
  void ReportError(EvalFrame&, std::u16string_view message) override {
    errors.emplace_back(message);
  }
  bool Stopping() const override { return stopping; }
  bool Japanese() const override { return japanese; }

  std::vector<std::u16string> errors;
  bool stopping = false;
  bool japanese = false;
};

class TestTarget : public CallTarget {
 public:
  explicit TestTarget(std::u16string functionName) : name(std::move(functionName)) {}
  std::u16string name;
};

// Test functions:
//   LOG(n)      records n, returns n
//   SUM(a, b)   a + b as reals
//   ARR()       a one-dimensional array 10, 20, 30 (bounds 0..2)
//   GRID()      a two-dimensional array, element [i][j] = 10 * i + j (bounds 0..1, 0..2)
//   FAILS()     fails; the expression reports
//   REPORTS()   reports its own error
//   JUMP()      moves the frame to another line
//   SETA(v)     assigns v to A, returns the empty string
//   MARKB(t)    a byte string, as COPYB gives it (sets the frame's byte-text flag)
//   UNKNOWN(x)  unknown in check mode
// Dotted names that are no module members read as "member:" followed by the name.
class TestResolver : public CallResolver {
 public:
  CallResult Call(const CallSite& site, EvalFrame& frame) override {
    calls.emplace_back(site.Name());
    if (site.Target() == nullptr)
      site.SetTarget(cache->Adopt(std::make_unique<TestTarget>(std::u16string(site.Name()))));
    const std::u16string_view name = static_cast<const TestTarget*>(site.Target())->name;
    std::vector<ScriptValue> args;
    for (const ArgumentText& argument : site.Arguments()) {
      EvalResult value = evaluator->Evaluate(*argument.tree, frame);
      if (value.error)
        return {ScriptValue(), CallStatus::kReported};
      args.push_back(std::move(value.value));
    }
    if (name == u"LOG") {
      logged.push_back(ToText(args.at(0)).value_or(u"?"));
      return {args.at(0)};
    }
    if (name == u"SUM")
      return {ScriptValue::Real(ToReal(args.at(0)).value() + ToReal(args.at(1)).value())};
    if (name == u"ARR") {
      ScriptArray array({{0, 2}});
      for (int i = 0; i < 3; ++i)
        array.Elements()[static_cast<std::size_t>(i)] = ScriptValue::Real(10.0 * (i + 1));
      return {ScriptValue::Array(std::move(array))};
    }
    if (name == u"GRID") {
      ScriptArray array({{0, 1}, {0, 2}});
      for (std::int32_t i = 0; i <= 1; ++i) {
        for (std::int32_t j = 0; j <= 2; ++j) {
          const std::int32_t at[] = {i, j};
          *array.At(at) = ScriptValue::Real(10.0 * i + j);
        }
      }
      return {ScriptValue::Array(std::move(array))};
    }
    if (name == u"FAILS")
      return {ScriptValue(), CallStatus::kFailed};
    if (name == u"REPORTS") {
      evaluator->Store().Report(frame, u"reported by the call");
      return {ScriptValue(), CallStatus::kReported};
    }
    if (name == u"JUMP") {
      frame.currentLine += 5;
      return {ScriptValue::Real(1)};
    }
    if (name == u"SETA") {
      evaluator->Assign(u"A", args.at(0), frame);
      return {ScriptValue::String(u"")};
    }
    if (name == u"MARKB") {
      frame.byteTextResult = true;
      return {ScriptValue::ByteString(Utf16ToUtf8(ToText(args.at(0)).value()))};
    }
    return {ScriptValue(), CallStatus::kFailed};
  }

  CallResult ReadMember(const CallSite& site, EvalFrame&) override {
    members.emplace_back(site.Name());
    return {ScriptValue::String(u"member:" + std::u16string(site.Name()))};
  }

  bool CheckCall(const CallSite& site, EvalFrame& frame) override {
    checkedCalls.emplace_back(site.Name());
    if (site.Name() == u"UNKNOWN") {
      evaluator->Store().Report(frame, u"unknown function");
      return false;
    }
    return true;
  }

  bool CheckMember(const CallSite& site, EvalFrame&) override {
    members.emplace_back(site.Name());
    return true;
  }

  Evaluator* evaluator = nullptr;
  ExpressionCache* cache = nullptr;
  std::vector<std::u16string> calls;
  std::vector<std::u16string> checkedCalls;
  std::vector<std::u16string> logged;
  std::vector<std::u16string> members;
};

inline constexpr std::u16string_view kRunFailure = u"a type isn't correct. or overflow.";
inline constexpr std::u16string_view kCheckFailure =
    u"expression is wrong. or a type isn't correct.";

class EvalTest : public ::testing::Test {
 protected:
  EvalTest() {
    resolver.evaluator = &evaluator;
    resolver.cache = &cache;
  }

  EvalFrame& Global() { return store.GlobalFrame(); }

  EvalResult Run(std::u16string_view text, EvalFrame* frame = nullptr,
                 EvalMode mode = EvalMode::kRun) {
    return evaluator.Evaluate(text, frame ? *frame : Global(), mode);
  }

  // The text form of the value, or "array".
  static std::u16string TextOf(const ScriptValue& value) {
    return ToText(value).value_or(u"array");
  }

  void Set(std::u16string_view name, ScriptValue value, EvalFrame* frame = nullptr) {
    ASSERT_TRUE(evaluator.Assign(name, std::move(value), frame ? *frame : Global()));
  }

  ScriptValue Get(std::u16string_view name, EvalFrame* frame = nullptr) {
    const EvalResult result = Run(name, frame);
    EXPECT_FALSE(result.error) << Utf16ToUtf8(name);
    return result.value;
  }

  std::string Errors() const {
    std::string all;
    for (const auto& e : host.errors)
      all += Utf16ToUtf8(e) + "|";
    return all;
  }

  RecordingHost host;
  BuiltinConstantLookup constants;
  VariableStore store{host, constants};
  ExpressionCache cache;
  TestResolver resolver;
  Evaluator evaluator{store, resolver, cache};
};

}  // namespace vesk::values::testing
