// A built-in context for unit tests: it evaluates plain literals, keywords, constants,
// variables and one-dimensional array elements, and records what the built-ins ask of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtin_context.h"
#include "builtins/dispatch.h"
#include "builtins/value_builtins.h"
#include "language/constants.h"
#include "tests/unit/support/fake_host.h"
#include "values/bilingual.h"
#include "values/script_value.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::testing {

class FakeBuiltinContext : public builtins::BuiltinContext {
 public:
  std::map<std::u16string, values::ScriptValue> variables;
  // Variables declared with bounds; their values live in `variables`.
  std::map<std::u16string, std::vector<values::ArrayBounds>> declared;
  std::map<std::u16string, std::size_t> hashTables;
  values::ValueOptions options;
  FakeClock clock;

  std::vector<std::u16string> errors;
  std::vector<std::u16string> evaluated;
  std::vector<std::pair<builtins::ScriptTextForm, std::u16string>> scriptTexts;
  std::optional<values::ScriptValue> scriptTextResult;
  std::optional<platform::LocalTime> timeStamp;
  std::pair<std::int32_t, std::int32_t> imagePosition{0, 0};  // G_IMG_X, G_IMG_Y
  int byteMarks = 0;
  int pumps = 0;
  int mainThreadRuns = 0;
  std::vector<int> waits;
  // Asked on every Stopping() and Paused() call.
  std::function<bool()> stopWhen;
  std::function<bool()> pausedWhen;

  std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) override {
    evaluated.emplace_back(expression);
    std::optional<values::ScriptValue> value = Literal(values::TrimBlanks(expression));
    if (!value) {
      errors.push_back(u"It isn't defined: " + std::u16string(expression));
      return std::nullopt;
    }
    return values::FinishExpressionValue(*std::move(value), options);
  }

  void ReportError(std::u16string_view message) override { errors.emplace_back(message); }
  bool Stopping() override { return stopWhen && stopWhen(); }
  const values::ValueOptions& Options() override { return options; }

  std::optional<builtins::VariableShape> FindVariable(std::u16string_view name) override {
    const auto found = variables.find(std::u16string(name));
    if (found == variables.end())
      return std::nullopt;
    builtins::VariableShape shape;
    if (const auto bounds = declared.find(found->first); bounds != declared.end()) {
      shape.bounds = bounds->second;
      shape.declaredBounds = true;
    } else if (found->second.IsArray()) {
      shape.bounds = found->second.ArrayRef().Dimensions();
    }
    return shape;
  }

  std::optional<std::size_t> HashTableSize(std::u16string_view name) override {
    const auto found = hashTables.find(std::u16string(name));
    if (found == hashTables.end())
      return std::nullopt;
    return found->second;
  }

  bool Assign(std::u16string_view target, values::ScriptValue value) override {
    variables[std::u16string(target)] = std::move(value);
    return true;
  }

  void MarkByteStringConcatenation() override { ++byteMarks; }
  void SetTimeStamp(const platform::LocalTime& stamp) override { timeStamp = stamp; }
  void SetImagePosition(std::int32_t x, std::int32_t y) override { imagePosition = {x, y}; }

  std::optional<values::ScriptValue> RunScriptText(builtins::ScriptTextForm form,
                                                   std::u16string_view text) override {
    scriptTexts.emplace_back(form, text);
    if (form == builtins::ScriptTextForm::kExpression)
      return scriptTextResult ? scriptTextResult : Evaluate(text);
    return values::ScriptValue();
  }

  platform::Clock& Clock() override { return clock; }
  void Wait(int milliseconds) override {
    waits.push_back(milliseconds);
    clock.SleepMilliseconds(milliseconds);
  }
  void PumpMessages() override { ++pumps; }
  bool Paused() override { return pausedWhen && pausedWhen(); }
  void RunOnMainThread(const std::function<void()>& work) override {
    ++mainThreadRuns;
    work();
  }

 private:
  std::optional<values::ScriptValue> Literal(std::u16string_view text) {
    using values::ScriptValue;
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
      return ScriptValue::String(
          values::ReplaceAll(text.substr(1, text.size() - 2), u"\"\"", u"\"", false));
    if (values::IsNumericText(text, false, true))
      return ScriptValue::Real(values::TextToNumber(text));
    if (text == u"TRUE")
      return ScriptValue::SmallInt(1);
    if (text == u"FALSE")
      return ScriptValue::SmallInt(0);
    if (text == u"NULL")
      return ScriptValue::Null();
    if (text == u"EMPTY")
      return ScriptValue();
    if (text == u"NOTHING")
      return ScriptValue::Nothing();
    if (const auto found = variables.find(std::u16string(text)); found != variables.end())
      return found->second;
    if (const std::size_t open = text.find(u'['); open != text.npos && text.back() == u']') {
      const auto array = variables.find(std::u16string(text.substr(0, open)));
      const std::u16string_view index = text.substr(open + 1, text.size() - open - 2);
      if (array != variables.end() && array->second.IsArray() && values::IsNumericText(index)) {
        const std::int32_t i = static_cast<std::int32_t>(values::TextToNumber(index));
        if (const ScriptValue* element = array->second.ArrayRef().At(std::span(&i, 1)))
          return *element;
      }
      return std::nullopt;
    }
    if (const double constant = values::NumericConstant(text); constant != values::kNoConstant)
      return ScriptValue::Real(constant);
    if (text.starts_with(u"GET_") || text == u"EMPTYPARAM")
      return ScriptValue::String(values::TextConstant(text));
    return std::nullopt;
  }
};

// A registry with the value built-ins, a dispatcher and a fake context; Run takes a call
// as a script writes it, NAME(arguments).
class BuiltinHarness {
 public:
  BuiltinHarness() { builtins::RegisterValueBuiltins(registry); }

  values::ScriptValue Run(std::u16string_view call) {
    const std::size_t open = call.find(u'(');
    const std::optional<int> number = builtins::FindBuiltin(call.substr(0, open));
    if (!number) {
      ADD_FAILURE() << "not a built-in: " << values::Utf16ToUtf8(call);
      return values::ScriptValue();
    }
    std::u16string_view arguments;
    if (open != call.npos && call.back() == u')')
      arguments = call.substr(open + 1, call.size() - open - 2);
    return dispatcher.Call(*number, arguments, context);
  }

  builtins::BuiltinRegistry registry;
  builtins::BuiltinDispatcher dispatcher{registry};
  FakeBuiltinContext context;
};

// "kind:text", e.g. "8:abc" for a string, "5:1.5" for a real, "0:" for the empty value.
inline std::string Describe(const values::ScriptValue& value) {
  std::string text = std::to_string(value.KindCode()) + ":";
  if (value.IsArray())
    return text + "array";
  return text + values::Utf16ToUtf8(values::ToText(value).value_or(u""));
}

inline std::string Utf8(std::u16string_view text) {
  return values::Utf16ToUtf8(text);
}

// Sets the language for one test and puts English back.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(Language language) { SetLanguage(language); }
  ~ScopedLanguage() { SetLanguage(Language::English); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

}  // namespace vesk::testing
