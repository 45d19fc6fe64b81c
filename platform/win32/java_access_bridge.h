// The Java Access Bridge's entry points and records as the 32-bit "WindowsAccessBridge.DLL"
// exports them (C calling convention; a Java object is a 32-bit reference, valid in its
// virtual machine, named by the machine's number).
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <cstdint>

namespace vesk::platform::java {

using JavaObject = std::int32_t;
using MachineId = long;

inline constexpr int kLongText = 1024;
inline constexpr int kShortText = 256;

struct ContextInfo {
  wchar_t name[kLongText];
  wchar_t description[kLongText];
  wchar_t role[kShortText];
  wchar_t roleEnglish[kShortText];
  wchar_t states[kShortText];
  wchar_t statesEnglish[kShortText];
  std::int32_t indexInParent;
  std::int32_t childrenCount;
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  BOOL accessibleComponent;
  BOOL accessibleAction;
  BOOL accessibleSelection;
  BOOL accessibleText;
  BOOL accessibleInterfaces;
};

struct ActionInfo {
  wchar_t name[kShortText];
};

struct Actions {
  std::int32_t count;
  ActionInfo actions[256];
};

struct ActionsToDo {
  std::int32_t count;
  ActionInfo actions[32];
};

struct TextItems {
  wchar_t letter;
  wchar_t word[kShortText];
  wchar_t sentence[kLongText];
};

extern "C" {
using WindowsRun = void(__cdecl*)();
using IsJavaWindow = BOOL(__cdecl*)(HWND window);
using ContextFromWindow = BOOL(__cdecl*)(HWND window, MachineId* machine, JavaObject* context);
using ContextAt = BOOL(__cdecl*)(MachineId machine, JavaObject parent, std::int32_t x,
                                 std::int32_t y, JavaObject* context);
using GetContextInfo = BOOL(__cdecl*)(MachineId machine, JavaObject context, ContextInfo* info);
using CurrentValue = BOOL(__cdecl*)(MachineId machine, JavaObject context, wchar_t* value,
                                    short length);
using GetTextItems = BOOL(__cdecl*)(MachineId machine, JavaObject context, TextItems* items,
                                    std::int32_t index);
using SetTextContents = BOOL(__cdecl*)(MachineId machine, JavaObject context, const wchar_t* text);
using ChildOfContext = JavaObject(__cdecl*)(MachineId machine, JavaObject context,
                                            std::int32_t index);
using GetActions = BOOL(__cdecl*)(MachineId machine, JavaObject context, Actions* actions);
using DoActions = BOOL(__cdecl*)(MachineId machine, JavaObject context, ActionsToDo* actions,
                                 std::int32_t* failure);
using RequestFocus = BOOL(__cdecl*)(MachineId machine, JavaObject context);
}

}  // namespace vesk::platform::java
