// The main window's settings dialogs on Windows: the options dialog and the launch-menu
// set-up with its item dialog, made from empty dialog templates with controls in pixels.
#pragma once

#include <functional>
#include <optional>

#include "platform/main_window.h"

struct HWND__;

namespace vesk::platform::win32 {

std::optional<OptionsDialogState> RunOptionsDialog(HWND__* owner, const OptionsDialogState& current,
                                                   const HotKeyNames& names,
                                                   const SettingsDialogTexts& texts,
                                                   std::u16string_view fontName);

std::optional<HotKeyChoice> RunLaunchSetupDialog(
    HWND__* owner, const HotKeyChoice& hotKey, const HotKeyNames& names,
    const std::function<LaunchSetupItem(int item)>& item,
    const std::function<void(int item, const LaunchSetupItem& chosen)>& store,
    const SettingsDialogTexts& texts, std::u16string_view fontName);

}  // namespace vesk::platform::win32
