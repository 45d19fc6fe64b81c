// The fonts of the program's own windows: the log window keeps its Japanese font in both
// languages, the dialogs and balloons take "Times New Roman" with the English interface, and
// OPTION DEFAULTFONT of the running script replaces name or size (or both) of either.
#pragma once

#include <optional>
#include <string_view>

#include "platform/host.h"

namespace vesk::ui {

// "ＭＳ Ｐゴシック" at 13 pixels.
inline constexpr std::u16string_view kJapaneseUiFont =
    u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
inline constexpr std::u16string_view kEnglishUiFont = u"Times New Roman";
inline constexpr int kUiFontSize = 13;

// The option's name when it has one, its size when that is a positive number.
platform::FontChoice LogWindowFont(const std::optional<platform::FontChoice>& option);
platform::FontChoice DialogFont(const std::optional<platform::FontChoice>& option, bool english);

}  // namespace vesk::ui
