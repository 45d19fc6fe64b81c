#include "values/bilingual.h"

#include <atomic>

namespace vesk {
namespace {
std::atomic<Language> currentLanguage{Language::English};
}  // namespace

Language LanguageFromLangId(int systemDefaultLangId) {
  constexpr int kPrimaryLanguageMask = 0x3FF;
  constexpr int kJapanese = 0x11;
  return (systemDefaultLangId & kPrimaryLanguageMask) == kJapanese ? Language::Japanese
                                                                   : Language::English;
}

void SetLanguage(Language language) {
  currentLanguage.store(language);
}

Language CurrentLanguage() {
  return currentLanguage.load();
}

std::u16string Bilingual(std::u16string_view japanese, std::u16string_view english) {
  return std::u16string(IsJapanese() ? japanese : english);
}

}  // namespace vesk
