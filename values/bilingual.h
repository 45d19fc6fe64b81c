// The one switch that picks Japanese or English for every text the program shows.
#pragma once

#include <string>
#include <string_view>

namespace vesk {

enum class Language { English, Japanese };

// Primary language id 0x11 of the system default language means Japanese.
Language LanguageFromLangId(int systemDefaultLangId);

// Set once at start-up, before any script runs; read everywhere afterwards.
void SetLanguage(Language language);
Language CurrentLanguage();
inline bool IsJapanese() {
  return CurrentLanguage() == Language::Japanese;
}

// The text of the current language.
std::u16string Bilingual(std::u16string_view japanese, std::u16string_view english);

}  // namespace vesk
