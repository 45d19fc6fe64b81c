#include "ui/window_fonts.h"

namespace vesk::ui {
namespace {

platform::FontChoice Chosen(const std::optional<platform::FontChoice>& option,
                            std::u16string_view defaultName) {
  platform::FontChoice font{std::u16string(defaultName), kUiFontSize};
  if (option) {
    if (!option->name.empty()) {
      font.name = option->name;
    }
    if (option->size > 0) {
      font.size = option->size;
    }
  }
  return font;
}

}  // namespace

platform::FontChoice LogWindowFont(const std::optional<platform::FontChoice>& option) {
  return Chosen(option, kJapaneseUiFont);
}

platform::FontChoice DialogFont(const std::optional<platform::FontChoice>& option, bool english) {
  return Chosen(option, english ? kEnglishUiFont : kJapaneseUiFont);
}

}  // namespace vesk::ui
