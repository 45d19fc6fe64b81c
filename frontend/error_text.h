// Composition of the text a user sees for a script error: prefix, message, and the file and
// line where it happened.
#pragma once

#include <exception>
#include <functional>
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

// Where an error stands in the source files: the include's path (empty in the main file)
// and the line number in that file (0 when the error belongs to no single line).
struct SourcePosition {
  std::u16string includeFile;
  int line = 0;
};

SourcePosition SourcePositionOf(const CompiledScript& script, const ErrorPlace& place);

// Takes script errors instead of the message box (the check for editors and CI): where the
// error is and its message as the box would show it.
using ScriptErrorCollector =
    std::function<void(const SourcePosition& where, std::u16string_view message)>;

// An exception that escaped the program's own code is the script's doing only when memory
// ran out (it asked for more than there is); any other is a fault of the program itself.
bool IsOutOfMemory(const std::exception& error);
std::u16string OutOfMemoryMessage();

// The text as it goes to the log file (before the SyntaxError number is blanked).
std::u16string ComposeScriptErrorText(std::u16string_view message, const CompiledScript& script,
                                      const ErrorPlace& place);

// A fault of the program itself, not of the script: composed like a script error, with a
// heading that says so.
std::u16string ComposeInternalErrorText(std::u16string_view what, const CompiledScript& script,
                                        const ErrorPlace& place);
// Its first line: the heading and what went wrong.
std::u16string InternalErrorMessage(std::u16string_view what);

// "SyntaxError-45" shows as "SyntaxError" and blanks: the number only identifies the raiser.
std::u16string BlankSyntaxErrorNumbers(std::u16string_view text);

// The text for the script message box: the composed text with numbers blanked, trimmed.
std::u16string ScriptErrorDisplayText(std::u16string_view composedText);

}  // namespace vesk
