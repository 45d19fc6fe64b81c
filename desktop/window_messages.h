// The window messages and key codes that the desktop built-ins post and press. Their
// values are those of the Windows API, which scripts also use as numbers.
#pragma once

#include <cstdint>

namespace vesk::desktop::messages {

inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kKeyUp = 0x0101;
inline constexpr std::uint32_t kSysCommand = 0x0112;
inline constexpr std::uint32_t kQuit = 0x0012;
inline constexpr std::uint32_t kMouseMove = 0x0200;
inline constexpr std::uint32_t kLeftButtonDown = 0x0201;
inline constexpr std::uint32_t kLeftButtonUp = 0x0202;
inline constexpr std::uint32_t kRightButtonDown = 0x0204;
inline constexpr std::uint32_t kRightButtonUp = 0x0205;
inline constexpr std::uint32_t kMiddleButtonDown = 0x0207;
inline constexpr std::uint32_t kMiddleButtonUp = 0x0208;

// WM_SYSCOMMAND's close command.
inline constexpr std::uint64_t kScClose = 0xF060;

// MK_ flags of mouse messages.
inline constexpr std::uint32_t kMkLeftButton = 0x01;
inline constexpr std::uint32_t kMkRightButton = 0x02;
inline constexpr std::uint32_t kMkShift = 0x04;
inline constexpr std::uint32_t kMkControl = 0x08;
inline constexpr std::uint32_t kMkMiddleButton = 0x10;

}  // namespace vesk::desktop::messages

namespace vesk::desktop::keys {

inline constexpr int kLeftButton = 0x01;
inline constexpr int kRightButton = 0x02;
inline constexpr int kMiddleButton = 0x04;
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kMenu = 0x12;  // Alt
inline constexpr int kCapital = 0x14;
inline constexpr int kKana = 0x15;
inline constexpr int kSpace = 0x20;
inline constexpr int kPrior = 0x21;
inline constexpr int kNext = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kLeftWindows = 0x5B;
inline constexpr int kRightWindows = 0x5C;
inline constexpr int kDivide = 0x6F;
inline constexpr int kNumLock = 0x90;
inline constexpr int kScroll = 0x91;
inline constexpr int kLeftShift = 0xA0;
inline constexpr int kRightShift = 0xA1;
inline constexpr int kLeftControl = 0xA2;
inline constexpr int kRightControl = 0xA3;
inline constexpr int kLeftMenu = 0xA4;
inline constexpr int kRightMenu = 0xA5;
// The Enter key of the numeric keypad (VK_RRETURN, VK_RENTER): sent as Return, extended.
inline constexpr int kKeypadEnter = 901;

inline bool IsShift(int key) {
  return key == kShift || key == kLeftShift || key == kRightShift;
}
inline bool IsControl(int key) {
  return key == kControl || key == kLeftControl || key == kRightControl;
}
inline bool IsAlt(int key) {
  return key == kMenu || key == kLeftMenu || key == kRightMenu;
}
// The navigation keys whose keypad twins Num Lock changes.
inline bool IsNavigation(int key) {
  return key >= kPrior && key <= kDown;
}

}  // namespace vesk::desktop::keys
