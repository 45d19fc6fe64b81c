#include "shell/restart_record.h"

#include <charconv>

#include "values/text_routines.h"

namespace vesk::shell {
namespace {

constexpr int kRecordFields = 7;
// A window place beyond these is not one a screen can show.
constexpr long long kMaxCoordinate = 32767;

std::optional<long long> ParseWholeNumber(std::u16string_view text) {
  text = values::TrimBlanks(text);
  std::string ascii;
  for (char16_t c : text) {
    if (c >= 0x80) {
      return std::nullopt;
    }
    ascii.push_back(static_cast<char>(c));
  }
  long long value = 0;
  const char* end = ascii.data() + ascii.size();
  auto [stop, error] = std::from_chars(ascii.data(), end, value);
  if (ascii.empty() || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

// Line breaks cannot live in a settings value.
std::u16string OnOneLine(std::u16string text) {
  for (char16_t& c : text) {
    if (c == u'\r' || c == u'\n') {
      c = u' ';
    }
  }
  return text;
}

std::optional<platform::WindowBounds> WindowPlace(const std::u16string_view fields[4]) {
  long long numbers[4] = {};
  for (int i = 0; i < 4; ++i) {
    std::optional<long long> number = ParseWholeNumber(fields[i]);
    if (!number || *number < -kMaxCoordinate - 1 || *number > kMaxCoordinate) {
      return std::nullopt;
    }
    numbers[i] = *number;
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) {
    return std::nullopt;
  }
  return platform::WindowBounds{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                                static_cast<int>(numbers[2]), static_cast<int>(numbers[3])};
}

std::u16string Number(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string FormatRestartRecord(const RestartRecord& record) {
  const platform::WindowBounds place = record.logWindow.value_or(platform::WindowBounds{});
  std::u16string caption = OnOneLine(record.logCaption);
  for (char16_t& c : caption) {
    if (c == u',') {
      c = u'\uFF0C';
    }
  }
  return Number(record.playFlag) + u"," + Number(place.left) + u"," + Number(place.top) + u"," +
         Number(place.width) + u"," + Number(place.height) + u"," + caption + u"," +
         OnOneLine(record.scriptSpecification);
}

std::optional<RestartRecord> ParseRestartRecord(std::u16string_view text) {
  std::u16string_view fields[kRecordFields];
  for (int i = 0; i < kRecordFields - 1; ++i) {
    const std::size_t comma = text.find(u',');
    if (comma == std::u16string_view::npos) {
      return std::nullopt;
    }
    fields[i] = text.substr(0, comma);
    text.remove_prefix(comma + 1);
  }
  fields[kRecordFields - 1] = text;
  const std::optional<long long> playFlag = ParseWholeNumber(fields[0]);
  if (!playFlag) {
    return std::nullopt;
  }
  RestartRecord record;
  record.playFlag = *playFlag;
  record.logWindow = WindowPlace(&fields[1]);
  record.logCaption = fields[5];
  record.scriptSpecification = fields[6];
  return record;
}

std::u16string RestartSpecification(const ScriptSelection& script) {
  std::u16string text = script.path;
  for (const std::u16string& parameter : script.parameters) {
    text += u" \"";
    for (char16_t c : parameter) {
      if (c != u'"') {
        text.push_back(c);
      }
    }
    text += u'"';
  }
  if (script.runCount != 0) {
    text += u" -R" + Number(script.runCount);
  }
  return OnOneLine(std::move(text));
}

std::u16string FormatScheduledEntries(std::span<const std::u16string> entries) {
  std::u16string text;
  for (const std::u16string& entry : entries) {
    text += u',';
    text += OnOneLine(entry);
  }
  return text;
}

std::vector<std::u16string> ParseScheduledEntries(std::u16string_view text) {
  std::vector<std::u16string> entries;
  if (text.starts_with(u',')) {
    text.remove_prefix(1);
  }
  while (!text.empty()) {
    const std::size_t comma = text.find(u',');
    entries.emplace_back(text.substr(0, comma));
    text = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma + 1);
  }
  return entries;
}

}  // namespace vesk::shell
