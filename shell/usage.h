// What the program says about itself: the usage text of --help and the version of
// --version, answered before anything else starts (no settings or log file is touched).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace vesk::shell {

inline constexpr std::u16string_view kHelpOption = u"--help";
inline constexpr std::u16string_view kVersionOption = u"--version";

std::u16string UsageText();
std::u16string VersionText();

// The answer when the first argument asks for help or the version.
std::optional<std::u16string> InformationRequested(const std::vector<std::u16string>& arguments);

// To standard output; a message box when the program has none (a desktop start of vesk.exe).
void WriteInformation(platform::Host& host, std::u16string_view text);

}  // namespace vesk::shell
