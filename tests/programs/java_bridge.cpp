// A stand-in for the Java Access Bridge ("WindowsAccessBridge.DLL"), for the tests: it
// exports the bridge's entry points over a fixed tree of Java contexts bound to every
// window of the class "SunAwtFrame" (the control window's --java frame). What a script
// does to the tree is sent to that window as WM_COPYDATA lines, which it writes to its log:
//   do <context> <name>        an action ran ("click" or its Japanese name)
//   focus <name>               a context was asked to take the focus
//   text <name> <text>         a text context got new contents
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/win32/java_access_bridge.h"

namespace {

using namespace vesk::platform::java;

struct Context {
  const wchar_t* name;
  const wchar_t* role;
  std::wstring states;
  const wchar_t* action;  // nullptr: none
  std::wstring text;
};

// Context 1 is the frame; 2 to 7 its children, one row of the frame's client area each.
Context contexts[] = {
    {L"", L"", L"", nullptr, L""},
    {L"VESK Java Frame", L"frame", L"enabled,visible,showing", nullptr, L""},
    {L"Press me", L"push button", L"enabled,focusable,visible,showing", L"click", L""},
    {L"Subscribe", L"check box", L"enabled,focusable,visible,showing,checked", L"click", L""},
    {L"Hidden button", L"push button", L"enabled,focusable", L"click", L""},
    {L"Java label", L"label", L"enabled,visible,showing", nullptr, L""},
    {L"Java text", L"text", L"enabled,editable,focusable,visible,showing,focused", nullptr,
     L"java note"},
    {L"Press me", L"push button", L"enabled,focusable,visible,showing", L"\u30AF\u30EA\u30C3\u30AF",
     L""},
};
constexpr int kContexts = sizeof contexts / sizeof contexts[0];
constexpr int kRowHeight = 25;

HWND frame = nullptr;

bool Valid(JavaObject context) {
  return context >= 1 && context < kContexts;
}

RECT PlaceOf(JavaObject context) {
  RECT rect{};
  GetClientRect(frame, &rect);
  MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  if (context == 1)
    return rect;
  const LONG top = rect.top + 10 + (context - 2) * kRowHeight;
  return RECT{rect.left + 10, top, rect.left + 210, top + kRowHeight - 5};
}

void Tell(const std::wstring& line) {
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(line.size() * sizeof(wchar_t));
  data.lpData = const_cast<wchar_t*>(line.data());
  DWORD_PTR result = 0;
  SendMessageTimeoutW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                      2000, &result);
}

void Copy(wchar_t* target, const std::wstring& text, std::size_t room) {
  wcsncpy(target, text.c_str(), room - 1);
  target[room - 1] = L'\0';
}

bool IsFrame(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return wcscmp(name, L"SunAwtFrame") == 0;
}

}  // namespace

extern "C" {

__declspec(dllexport) void Windows_run() {}

__declspec(dllexport) BOOL isJavaWindow(HWND window) {
  return IsFrame(window) ? TRUE : FALSE;
}

__declspec(dllexport) BOOL
    getAccessibleContextFromHWND(HWND window, MachineId* machine, JavaObject* context) {
  if (!IsFrame(window))
    return FALSE;
  frame = window;
  *machine = 1;
  *context = 1;
  return TRUE;
}

__declspec(dllexport) BOOL getAccessibleContextAt(MachineId, JavaObject parent, std::int32_t x,
                                                  std::int32_t y, JavaObject* context) {
  if (parent != 1 || frame == nullptr)
    return FALSE;
  *context = 1;
  for (JavaObject child = 2; child < kContexts; ++child) {
    const RECT place = PlaceOf(child);
    if (contexts[child].states.find(L"visible") != std::wstring::npos &&
        PtInRect(&place, POINT{x, y}))
      *context = child;
  }
  return TRUE;
}

__declspec(dllexport) BOOL
    getAccessibleContextInfo(MachineId, JavaObject context, ContextInfo* info) {
  if (!Valid(context) || frame == nullptr)
    return FALSE;
  *info = ContextInfo{};
  const Context& c = contexts[context];
  Copy(info->name, c.name, kLongText);
  Copy(info->description, std::wstring(L"Java ") + c.role, kLongText);
  Copy(info->role, c.role, kShortText);
  Copy(info->roleEnglish, c.role, kShortText);
  Copy(info->states, c.states, kShortText);
  Copy(info->statesEnglish, c.states, kShortText);
  info->indexInParent = context == 1 ? -1 : context - 2;
  info->childrenCount = context == 1 ? kContexts - 2 : 0;
  const RECT place = PlaceOf(context);
  info->x = place.left;
  info->y = place.top;
  info->width = place.right - place.left;
  info->height = place.bottom - place.top;
  info->accessibleComponent = TRUE;
  info->accessibleAction = c.action != nullptr;
  info->accessibleText = !c.text.empty();
  return TRUE;
}

__declspec(dllexport) JavaObject
    getAccessibleChildFromContext(MachineId, JavaObject context, std::int32_t index) {
  if (context != 1 || index < 0 || index >= kContexts - 2)
    return 0;
  return index + 2;
}

__declspec(dllexport) BOOL
    getCurrentAccessibleValueFromContext(MachineId, JavaObject, wchar_t*, short) {
  return FALSE;
}

__declspec(dllexport) BOOL
    getAccessibleTextItems(MachineId, JavaObject context, TextItems* items, std::int32_t) {
  if (!Valid(context) || contexts[context].text.empty())
    return FALSE;
  *items = TextItems{};
  Copy(items->sentence, contexts[context].text, kLongText);
  return TRUE;
}

__declspec(dllexport) BOOL setTextContents(MachineId, JavaObject context, const wchar_t* text) {
  if (!Valid(context) || contexts[context].states.find(L"editable") == std::wstring::npos)
    return FALSE;
  contexts[context].text = text;
  Tell(std::wstring(L"text ") + contexts[context].name + L" " + text);
  return TRUE;
}

__declspec(dllexport) BOOL getAccessibleActions(MachineId, JavaObject context, Actions* actions) {
  if (!Valid(context))
    return FALSE;
  actions->count = 0;
  if (contexts[context].action != nullptr) {
    Copy(actions->actions[0].name, contexts[context].action, kShortText);
    actions->count = 1;
  }
  return TRUE;
}

__declspec(dllexport) BOOL
    doAccessibleActions(MachineId, JavaObject context, ActionsToDo* todo, std::int32_t* failure) {
  *failure = -1;
  if (!Valid(context) || contexts[context].action == nullptr || todo->count != 1 ||
      wcscmp(todo->actions[0].name, contexts[context].action) != 0) {
    *failure = 0;
    return FALSE;
  }
  Context& c = contexts[context];
  if (std::wstring(c.role) == L"check box") {
    const std::size_t at = c.states.find(L",checked");
    if (at == std::wstring::npos)
      c.states += L",checked";
    else
      c.states.erase(at, 8);
  }
  Tell(L"do " + std::to_wstring(context) + L" " + c.name);
  return TRUE;
}

__declspec(dllexport) BOOL requestFocus(MachineId, JavaObject context) {
  if (!Valid(context))
    return FALSE;
  Tell(std::wstring(L"focus ") + contexts[context].name);
  return TRUE;
}

}  // extern "C"
