// What the desktop built-ins share: the availability check, the waits that go through the
// calling script's context, and the argument conversions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "builtins/dispatch.h"
#include "desktop/desktop_services.h"

namespace vesk::desktop::support {

// Throws the script error for a platform without a desktop.
void RequireDesktop(DesktopServices& services, std::u16string_view builtinName);
// The message of that error.
std::u16string NotAvailableMessage(std::u16string_view builtinName);

// A wait of that many milliseconds in short slices that pump messages and end early on a
// stop request.
void Wait(builtins::BuiltinContext& context, std::int64_t milliseconds);

// The delay rule of the recorded built-ins: the delay less the time since the previous
// built-in call is waited; a remainder from -9 to 0 waits 1 ms.
void RecordedDelay(const builtins::BuiltinCall& call, int position);

// A whole number that must fit in the range, else the range error.
std::int64_t CheckedRange(std::int64_t value, std::int64_t low, std::int64_t high);

// The message of a value outside its range.
std::u16string RangeErrorMessage();

// An argument as a window ID or number (its integer form); 0 when absent.
inline std::int64_t Number(const builtins::BuiltinCall& call, int position) {
  return call.args.Integer(position);
}

inline int ClampToInt(std::int64_t value) {
  constexpr std::int64_t kMax = 2147483647;
  return static_cast<int>(value > kMax ? kMax : value < -kMax - 1 ? -kMax - 1 : value);
}

// A built-in's routine that takes the desktop services along with the call.
struct Binding {
  std::u16string_view name;
  void (*routine)(DesktopServices&, builtins::BuiltinCall&);
};

inline void Bind(builtins::BuiltinRegistry& registry, DesktopServices& services,
                 std::initializer_list<Binding> bindings) {
  for (const Binding& binding : bindings) {
    registry.RegisterBuiltin(binding.name,
                             [&services, routine = binding.routine](builtins::BuiltinCall& call) {
                               routine(services, call);
                             });
  }
}

}  // namespace vesk::desktop::support
