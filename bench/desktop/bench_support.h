// What the desktop benchmarks share: Wine paths, the timer, timing passes, and just enough
// of a script's context to call built-ins with literal arguments.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builtins/builtin_context.h"
#include "platform/win32/win32_clock.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::bench {

// Unix paths as Wine sees them.
inline std::wstring WindowsPath(const char* path) {
  std::wstring out;
  if (path[0] == '/')
    out = L"Z:";
  for (const char* p = path; *p != '\0'; ++p)
    out.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  return out;
}

inline double Now() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Timing {
  double median = 0;
  double best = 0;
};

inline Timing Time(int passes, const std::function<void()>& pass) {
  std::vector<double> times;
  pass();  // warm up
  for (int i = 0; i < passes; ++i) {
    const double start = Now();
    pass();
    times.push_back(Now() - start);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

// Just enough of a script's context for calls with literal arguments.
class BenchContext final : public vesk::builtins::BuiltinContext {
 public:
  std::optional<vesk::values::ScriptValue> Evaluate(std::u16string_view expression) override {
    using vesk::values::ScriptValue;
    const std::u16string_view text = vesk::values::TrimBlanks(expression);
    if (text.size() >= 2 && text.front() == u'"')
      return ScriptValue::String(std::u16string(text.substr(1, text.size() - 2)));
    return ScriptValue::Real(vesk::values::TextToNumber(text));
  }
  void ReportError(std::u16string_view message) override {
    std::fprintf(stderr, "%s\n", vesk::values::Utf16ToUtf8(message).c_str());
  }
  bool Stopping() override { return false; }
  const vesk::values::ValueOptions& Options() override { return options_; }
  std::optional<vesk::builtins::VariableShape> FindVariable(std::u16string_view) override {
    return std::nullopt;
  }
  std::optional<std::size_t> HashTableSize(std::u16string_view) override { return std::nullopt; }
  bool Assign(std::u16string_view, vesk::values::ScriptValue) override { return true; }
  void MarkByteStringConcatenation() override {}
  void SetTimeStamp(const vesk::platform::LocalTime&) override {}
  void SetImagePosition(std::int32_t, std::int32_t) override {}
  std::optional<vesk::values::ScriptValue> RunScriptText(vesk::builtins::ScriptTextForm,
                                                         std::u16string_view) override {
    return std::nullopt;
  }
  vesk::platform::Clock& Clock() override { return clock_; }
  void Wait(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
  void PumpMessages() override {}
  bool Paused() override { return false; }
  void RunOnMainThread(const std::function<void()>& work) override { work(); }

 private:
  vesk::platform::Win32Clock clock_;
  vesk::values::ValueOptions options_;
};

}  // namespace vesk::bench
