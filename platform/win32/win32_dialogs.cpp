#include "platform/win32/win32_dialogs.h"

#include <string>

#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {

using win32::ToWide;
using win32::WideToUtf8;

Win32Dialogs::Win32Dialogs(System& system, bool console) : system_(system), console_(console) {}

void Win32Dialogs::ShowMessage(std::u16string_view text, std::u16string_view title) {
  if (console_) {
    // One line per line of the message, whatever line ends it uses.
    std::wstring lines;
    lines.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      wchar_t c = static_cast<wchar_t>(text[i]);
      if (c == L'\r') {
        lines.push_back(L'\n');
        if (i + 1 < text.size() && text[i + 1] == u'\n') {
          ++i;
        }
      } else {
        lines.push_back(c);
      }
    }
    lines.push_back(L'\n');
    system_.WriteStderr(WideToUtf8(lines));
    return;
  }
  MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(title).c_str(),
              MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
}

void Win32Dialogs::Beep() {
  MessageBeep(MB_OK);
}

}  // namespace vesk::platform
