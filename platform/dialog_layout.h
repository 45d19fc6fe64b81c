// The sizes and places of the script's dialogs, the same on every platform that draws them:
// the button row of the message box and the width of the selection box, from the measured
// sizes of their texts.
#pragma once

#include <algorithm>

namespace vesk::platform::layout {

// Message box buttons: 73 x 23 pixels, 80 pixels from one left edge to the next.
inline constexpr int kButtonWidth = 73;
inline constexpr int kButtonHeight = 23;
inline constexpr int kButtonPitch = 80;

struct ButtonRow {
  int clientWidth = 0;  // the box's client width, widened for the row when needed
  int firstLeft = 0;    // the left edge of the first button
};

// A row of n buttons needs 16 + 80 n pixels: a box narrower than that plus 10 widens to it
// and the row starts at 16; otherwise the row is centred.
inline ButtonRow MessageButtonRow(int clientWidth, int buttons) {
  const int row = 16 + kButtonPitch * buttons;
  if (clientWidth < row + 10) {
    return ButtonRow{row + 10, 16};
  }
  return ButtonRow{clientWidth, (clientWidth + 20 - row) / 2};
}

// The message box's client area holds the label with 32 pixels of width and 48 of height to
// spare.
inline int MessageClientWidth(int labelWidth) {
  return labelWidth + 32;
}

// The selection box's width: the widest item with "WW" beside it, at least 160 pixels, plus
// 20; at least the prompt's width plus 16.
inline int SelectionClientWidth(int widestItemWithWW, int promptWidth) {
  return std::max(std::max(widestItemWithWW, 160) + 20, promptWidth + 16);
}

// The selection box's list: the font height for each item and one more, at least 100
// pixels, at most half the screen.
inline int SelectionListHeight(int fontHeight, int items, int screenHeight) {
  return std::min(std::max(fontHeight * (items + 1), 100), std::max(screenHeight / 2, 100));
}

// Pixels between two check boxes, radio buttons or item buttons of the selection box.
inline constexpr int kSelectionPitch = 27;

}  // namespace vesk::platform::layout
