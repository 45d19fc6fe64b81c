// Two panels of the control zoo that have no classic child controls: one that answers
// accessibility requests with a tree of its own (buttons, a check box, list items, a text,
// an editable text and a link, each row of the panel one element), and one that only draws
// known texts (DrawTextW and ExtTextOutW), for drawn-text capture.
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <string>

namespace zoo {

using LogFunction = void (*)(const std::string& line);

// Registers the panels' window classes; log lines go to the function.
bool RegisterPanels(LogFunction log);
HWND CreateAccessiblePanel(HWND parent, int id, int x, int y, int width, int height);
HWND CreateDrawnArea(HWND parent, int id, int x, int y, int width, int height);

}  // namespace zoo
