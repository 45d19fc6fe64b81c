// Composition of the text a user sees for a script error: prefix, message, and the file and
// line where it happened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/compiled_script.h"

namespace vesk {

// Where a running frame stands: its header's internal line and the current body line.
struct FrameLines {
  int headerLine = 0;
  int bodyLine = 0;
};

struct ErrorPlace {
  std::optional<FrameLines> frame;  // none while compiling a line or outside any function
  std::u16string currentLineText;   // stands in for the source line when there is no frame
  bool embeddedScript = false;      // a built executable shows only the include's file name
};

// The text as it goes to the log file (before the SyntaxError number is blanked).
std::u16string ComposeScriptErrorText(std::u16string_view message, const CompiledScript& script,
                                      const ErrorPlace& place);

// "SyntaxError-45" shows as "SyntaxError" and blanks: the number only identifies the raiser.
std::u16string BlankSyntaxErrorNumbers(std::u16string_view text);

// The text for the script message box: the composed text with numbers blanked, trimmed.
std::u16string ScriptErrorDisplayText(std::u16string_view composedText);

}  // namespace vesk
