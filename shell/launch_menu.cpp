#include "shell/launch_menu.h"

#include <algorithm>

#include "shell/settings_file.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

std::u16string Numbered(int number, std::u16string_view title) {
  return u"&" + values::DecimalText(number) + u". " + std::u16string(title);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::u16string LaunchTitleKey(int item, int subItem) {
  std::u16string key = u"T" + values::DecimalText(item);
  return subItem > 0 ? key + u"-C" + values::DecimalText(subItem) : key;
}

std::u16string LaunchCommandKey(int item, int subItem) {
  std::u16string key = u"S" + values::DecimalText(item);
  return subItem > 0 ? key + u"-C" + values::DecimalText(subItem) : key;
}

std::u16string LaunchCommandKeyOfTag(int tag) {
  return tag < kLaunchItems ? LaunchCommandKey(tag + 1)
                            : LaunchCommandKey(tag / kLaunchItems, tag % kLaunchItems + 1);
}

std::vector<LaunchMenuEntry> BuildLaunchMenu(const LaunchSettingReader& read) {
  std::vector<LaunchMenuEntry> menu;
  for (int item = 1; item <= kLaunchItems; ++item) {
    LaunchMenuEntry entry{Numbered(item - 1, read(LaunchTitleKey(item))), item - 1, {}};
    std::vector<std::u16string> titles;
    for (int sub = 1; sub <= kLaunchItems; ++sub) {
      titles.push_back(read(LaunchTitleKey(item, sub)));
    }
    std::size_t count = titles.size();
    while (count > 0 && titles[count - 1].empty()) {
      --count;
    }
    for (std::size_t sub = 0; sub < count; ++sub) {
      const int number = static_cast<int>(sub);
      entry.subItems.push_back(
          LaunchMenuEntry{titles[sub].empty() ? std::u16string() : Numbered(number, titles[sub]),
                          item * kLaunchItems + number,
                          {}});
    }
    menu.push_back(std::move(entry));
  }
  return menu;
}

LaunchAction ClassifyLaunchCommand(std::u16string_view command, std::u16string_view programFolder,
                                   const std::function<bool(std::u16string_view)>& fileExists) {
  std::u16string text(values::TrimBlanks(command));
  if (text.empty()) {
    return {};
  }
  const std::u16string upper = values::ToUpperText(text);
  if (upper.find(u".VSK") != std::u16string::npos) {
    return {LaunchAction::Kind::kScript, text};
  }
  std::u16string folder(programFolder);
  if (StartsWith(text, u".\\")) {
    text = folder + text.substr(2);
  } else if (StartsWith(text, u"..\\")) {
    text = folder + text;
  }
  const std::size_t exe = values::ToUpperText(text).find(u".EXE");
  if (exe != std::u16string::npos) {
    std::u16string_view path = std::u16string_view(text).substr(0, exe + 4);
    // A quoted program path is looked up without its quote.
    if (!path.empty() && path.front() == u'"') {
      path.remove_prefix(1);
    }
    if (!fileExists(path)) {
      return {LaunchAction::Kind::kMissingExe, std::u16string(values::TrimBlanks(command))};
    }
  }
  return {LaunchAction::Kind::kProgram, text};
}

PopupPlace LaunchPopupPlace(std::u16string_view position) {
  const std::size_t comma = position.find(u',');
  if (comma == std::u16string_view::npos) {
    return {};
  }
  const std::optional<long long> x =
      ParseSettingInteger(values::TrimBlanks(position.substr(0, comma)));
  const std::optional<long long> y =
      ParseSettingInteger(values::TrimBlanks(position.substr(comma + 1)));
  if (!x || !y || (*x == 0 && *y == 0)) {
    return {};
  }
  if (*x < 0 && *y < 0) {
    return {PopupPlace::Kind::kPointer, 0, 0};
  }
  return {PopupPlace::Kind::kPoint, static_cast<int>(*x), static_cast<int>(*y)};
}

std::vector<std::pair<std::u16string, std::optional<std::u16string>>> LaunchItemWrites(
    int item, const LaunchItemChoice& choice) {
  std::vector<std::pair<std::u16string, std::optional<std::u16string>>> writes;
  for (int sub = 1; sub <= kLaunchItems; ++sub) {
    writes.emplace_back(LaunchTitleKey(item, sub), std::nullopt);
    writes.emplace_back(LaunchCommandKey(item, sub), std::nullopt);
  }
  switch (choice.kind) {
    case LaunchItemChoice::Kind::kNone:
      writes.emplace_back(LaunchTitleKey(item), std::nullopt);
      writes.emplace_back(LaunchCommandKey(item), std::nullopt);
      break;
    case LaunchItemChoice::Kind::kScript:
      writes.emplace_back(LaunchTitleKey(item), choice.title);
      writes.emplace_back(LaunchCommandKey(item), choice.command);
      break;
    case LaunchItemChoice::Kind::kSubMenu: {
      writes.emplace_back(LaunchTitleKey(item), choice.title);
      writes.emplace_back(LaunchCommandKey(item), std::u16string());
      // Each row keeps its place: row m is sub-item m.
      const std::size_t rows = std::min<std::size_t>(choice.rows.size(), kLaunchItems);
      for (std::size_t row = 0; row < rows; ++row) {
        const auto& [title, command] = choice.rows[row];
        if (title.empty() && command.empty()) {
          continue;
        }
        const int sub = static_cast<int>(row) + 1;
        writes.emplace_back(LaunchTitleKey(item, sub), title);
        writes.emplace_back(LaunchCommandKey(item, sub), command);
      }
      break;
    }
  }
  return writes;
}

}  // namespace vesk::shell
