// Small helpers that the routines of the value built-ins share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "builtins/dispatch.h"
#include "values/ansi.h"
#include "values/script_value.h"

namespace vesk::builtins::support {

inline std::u16string Concat(std::initializer_list<std::u16string_view> parts) {
  std::u16string text;
  for (const std::u16string_view part : parts)
    text += part;
  return text;
}

// A count or position as an integer result.
inline values::ScriptValue IntegerResult(std::int64_t n) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  return values::ScriptValue::Integer(static_cast<std::int32_t>(n > kMax   ? kMax
                                                                : n < kMin ? kMin
                                                                           : n));
}

// The byte-string form of an argument in the ANSI code page: its full value converted,
// or its text when the value has no byte-string form.
inline std::string AnsiBytesOf(const BuiltinArguments& args, int position) {
  if (std::optional<std::string> bytes = values::ToByteText(args.Value(position)))
    return *std::move(bytes);
  return values::AnsiCodecInUse().Encode(args.Text(position));
}

// COPY and COPYB: count units from the 1-based start; a start below 1 counts as 1, a count
// past the end stops at the end, a count of 0 or less gives nothing.
template <class CharT>
std::basic_string<CharT> CopyPart(std::basic_string_view<CharT> text, std::int64_t start,
                                  std::int64_t count) {
  if (start < 1)
    start = 1;
  if (count <= 0 || start > static_cast<std::int64_t>(text.size()))
    return {};
  return std::basic_string<CharT>(
      text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

}  // namespace vesk::builtins::support
