// What other instances know of the main window on Windows: its class, by which a second
// instance finds it, and the message that hands it a script.
#pragma once

#include "platform/win32/windows_api.h"

namespace vesk::platform::win32 {

inline constexpr const wchar_t* kMainWindowClass = L"TFOYA.UNICODECLASS";
// wParam: the launch mode that handed the script over (1 play it, 3 load it).
inline constexpr UINT kHandOverMessage = 0x800A;

}  // namespace vesk::platform::win32
