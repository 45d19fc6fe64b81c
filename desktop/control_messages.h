// The messages, styles and flags of the standard and common controls that the control
// built-ins send and read. Their values are those of the Windows API.
#pragma once

#include <cstdint>

namespace vesk::desktop::controls {

using Message = std::uint32_t;

// Windows.
inline constexpr Message kNull = 0x0000;
inline constexpr Message kSetText = 0x000C;
inline constexpr Message kGetText = 0x000D;
inline constexpr Message kGetTextLength = 0x000E;
inline constexpr Message kNotify = 0x004E;
inline constexpr Message kKeyDown = 0x0100;
inline constexpr Message kKeyUp = 0x0101;
inline constexpr Message kChar = 0x0102;
inline constexpr Message kCommand = 0x0111;
inline constexpr Message kHScroll = 0x0114;
inline constexpr Message kVScroll = 0x0115;
inline constexpr Message kInitMenu = 0x0116;
inline constexpr Message kInitMenuPopup = 0x0117;
inline constexpr Message kLeftButtonDown = 0x0201;
inline constexpr Message kLeftButtonUp = 0x0202;
inline constexpr Message kLeftButtonDoubleClick = 0x0203;
inline constexpr Message kRightButtonDown = 0x0204;
inline constexpr Message kRightButtonUp = 0x0205;
inline constexpr Message kRightButtonDoubleClick = 0x0206;
inline constexpr Message kImeChar = 0x0286;
inline constexpr std::uint32_t kStyleHScroll = 0x00100000;
inline constexpr std::uint32_t kStyleVScroll = 0x00200000;
inline constexpr std::uint32_t kClassVRedraw = 0x0001;
inline constexpr std::uint32_t kClassHRedraw = 0x0002;
inline constexpr std::uint64_t kThumbPosition = 4;

// Edits and buttons.
inline constexpr Message kEditSetModify = 0x00B9;
inline constexpr Message kButtonGetCheck = 0x00F0;

// Scroll bars and trackbars.
inline constexpr Message kScrollBarSetPos = 0x00E0;
inline constexpr Message kScrollBarGetPos = 0x00E1;
inline constexpr Message kTrackbarGetPos = 0x0400;
inline constexpr Message kTrackbarSetPos = 0x0405;

// List boxes.
inline constexpr Message kListSetSel = 0x0185;
inline constexpr Message kListSetCurSel = 0x0186;
inline constexpr Message kListGetSel = 0x0187;
inline constexpr Message kListGetCurSel = 0x0188;
inline constexpr Message kListGetText = 0x0189;
inline constexpr Message kListGetTextLen = 0x018A;
inline constexpr Message kListGetCount = 0x018B;
inline constexpr Message kListGetTopIndex = 0x018E;
inline constexpr Message kListSetTopIndex = 0x0197;
inline constexpr Message kListGetItemHeight = 0x01A1;
inline constexpr std::uint32_t kListMultipleSel = 0x0008;
inline constexpr std::uint32_t kListExtendedSel = 0x0800;

// Combo boxes.
inline constexpr Message kComboGetCurSel = 0x0147;
inline constexpr Message kComboGetLbText = 0x0148;
inline constexpr Message kComboGetLbTextLen = 0x0149;
inline constexpr Message kComboGetCount = 0x0146;
inline constexpr Message kComboSetCurSel = 0x014E;
inline constexpr Message kComboShowDropDown = 0x014F;

// Tabs.
inline constexpr Message kTabGetItemCount = 0x1304;
inline constexpr Message kTabGetItemRect = 0x130A;
inline constexpr Message kTabGetCurSel = 0x130B;
inline constexpr Message kTabSetCurSel = 0x130C;
inline constexpr Message kTabSetCurFocus = 0x1330;
inline constexpr Message kTabGetItem = 0x133C;  // TCM_GETITEMW
inline constexpr std::uint32_t kTabText = 0x0001;
inline constexpr std::uint32_t kTabSelChange = static_cast<std::uint32_t>(-551);
inline constexpr std::uint32_t kTabSelChanging = static_cast<std::uint32_t>(-552);

// Tree views.
inline constexpr Message kTreeExpand = 0x1102;
inline constexpr Message kTreeGetItemRect = 0x1104;
inline constexpr Message kTreeGetNextItem = 0x110A;
inline constexpr Message kTreeSelectItem = 0x110B;
inline constexpr Message kTreeEnsureVisible = 0x1114;
inline constexpr Message kTreeGetItem = 0x113E;  // TVM_GETITEMW
inline constexpr std::uint64_t kTreeRoot = 0x0;
inline constexpr std::uint64_t kTreeNext = 0x1;
inline constexpr std::uint64_t kTreeParent = 0x3;
inline constexpr std::uint64_t kTreeChild = 0x4;
inline constexpr std::uint64_t kTreeCaret = 0x9;
inline constexpr std::uint32_t kTreeItemText = 0x0001;
inline constexpr std::uint32_t kTreeItemState = 0x0008;
inline constexpr std::uint32_t kTreeItemHandle = 0x0010;
inline constexpr std::uint32_t kTreeItemChildren = 0x0040;
inline constexpr std::uint32_t kTreeExpanded = 0x0020;
inline constexpr std::uint32_t kStateImageMask = 0xF000;

// List views.
inline constexpr Message kListViewGetItemCount = 0x1004;
inline constexpr Message kListViewGetNextItem = 0x100C;
inline constexpr Message kListViewGetItemPosition = 0x1010;
inline constexpr Message kListViewEnsureVisible = 0x1013;
inline constexpr Message kListViewScroll = 0x1014;
inline constexpr Message kListViewGetColumnWidth = 0x101D;
inline constexpr Message kListViewGetViewRect = 0x1022;
inline constexpr Message kListViewSetItemState = 0x102B;
inline constexpr Message kListViewGetItemState = 0x102C;
inline constexpr Message kListViewGetColumn = 0x105F;    // LVM_GETCOLUMNW
inline constexpr Message kListViewGetItemText = 0x1073;  // LVM_GETITEMTEXTW
inline constexpr Message kListViewGetView = 0x108F;
inline constexpr std::uint32_t kListViewFocused = 0x0001;
inline constexpr std::uint32_t kListViewSelected = 0x0002;
inline constexpr std::uint32_t kColumnText = 0x0004;
inline constexpr std::uint32_t kListViewReport = 1;
inline constexpr std::uint32_t kListViewTypeMask = 0x0003;

// Toolbars.
inline constexpr Message kToolbarCheckButton = 0x0402;
inline constexpr Message kToolbarPressButton = 0x0403;
inline constexpr Message kToolbarHideButton = 0x0404;
inline constexpr Message kToolbarGetButton = 0x0417;
inline constexpr Message kToolbarButtonCount = 0x0418;
inline constexpr Message kToolbarGetItemRect = 0x041D;
inline constexpr Message kToolbarSetHotItem = 0x0448;
inline constexpr Message kToolbarGetButtonText = 0x044B;  // TB_GETBUTTONTEXTW
inline constexpr std::uint8_t kToolbarChecked = 0x01;
inline constexpr std::uint8_t kToolbarPressed = 0x02;
inline constexpr std::uint8_t kToolbarEnabled = 0x04;
inline constexpr std::uint8_t kToolbarHidden = 0x08;

// Status bars.
inline constexpr Message kStatusGetParts = 0x0406;
inline constexpr Message kStatusGetTextLength = 0x040C;  // SB_GETTEXTLENGTHW
inline constexpr Message kStatusGetText = 0x040D;        // SB_GETTEXTW

}  // namespace vesk::desktop::controls
