#include "desktop/builtin_support.h"

#include <algorithm>

#include "values/bilingual.h"

namespace vesk::desktop::support {

using builtins::BuiltinError;

void RequireDesktop(DesktopServices& services, std::u16string_view builtinName) {
  if (services.Desktop().Available())
    return;
  throw BuiltinError(NotAvailableMessage(builtinName));
}

std::u16string NotAvailableMessage(std::u16string_view builtinName) {
  std::u16string message(builtinName);
  message +=
      IsJapanese() ? u": このプラットフォームでは使えません" : u": not available on this platform";
  return message;
}

void Wait(builtins::BuiltinContext& context, std::int64_t milliseconds) {
  constexpr std::int64_t kSlice = 50;
  platform::Clock& clock = context.Clock();
  const std::uint64_t start = clock.TickMilliseconds();
  for (;;) {
    const auto waited = static_cast<std::int64_t>(clock.TickMilliseconds() - start);
    const std::int64_t left = milliseconds - waited;
    if (left <= 0)
      return;
    context.Wait(static_cast<int>(std::min(left, kSlice)));
    if (left > kSlice) {
      context.PumpMessages();
      if (context.Stopping())
        return;
    }
  }
}

void RecordedDelay(const builtins::BuiltinCall& call, int position) {
  const std::int64_t rest = call.args.Integer(position) - call.idleMilliseconds;
  if (rest > 0)
    Wait(call.context, rest);
  else if (rest >= -9)
    call.context.Wait(1);
}

std::u16string RangeErrorMessage() {
  return Bilingual(u"範囲チェックエラー", u"Range check error");
}

std::int64_t CheckedRange(std::int64_t value, std::int64_t low, std::int64_t high) {
  if (value < low || value > high)
    throw BuiltinError(RangeErrorMessage());
  return value;
}

}  // namespace vesk::desktop::support
