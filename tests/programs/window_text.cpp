// Prints the text of a window's control, for tests that check what a script typed:
//
//   window_text.exe <part of the window title> <control class>
//
// The first top-level window whose title contains the text (ignoring case) is taken, then
// the first of its descendants of that class; its text (WM_GETTEXT) goes to standard
// output in UTF-8. Keys a script injected may still wait in the target's input queue when
// the script ends, so the text is read until it has stayed the same for half a second (at
// most 5 seconds). Exit code 2 when either is not found.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

struct Search {
  std::wstring text;
  HWND found = nullptr;
};

std::wstring Upper(std::wstring text) {
  if (!text.empty())
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring TextOf(HWND window, bool classNotTitle) {
  wchar_t buffer[512] = {};
  if (classNotTitle)
    GetClassNameW(window, buffer, 512);
  else
    GetWindowTextW(window, buffer, 512);
  return buffer;
}

BOOL CALLBACK FindTop(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (IsWindowVisible(window) &&
      Upper(TextOf(window, false)).find(search->text) != std::wstring::npos) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindChild(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (Upper(TextOf(window, true)) == search->text) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring ControlText(HWND control) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

std::wstring SettledText(HWND control) {
  constexpr DWORD kStable = 500;
  constexpr DWORD kLimit = 5000;
  const DWORD start = GetTickCount();
  std::wstring text = ControlText(control);
  DWORD changed = start;
  while (GetTickCount() - changed < kStable && GetTickCount() - start < kLimit) {
    Sleep(50);
    std::wstring now = ControlText(control);
    if (now != text) {
      text = std::move(now);
      changed = GetTickCount();
    }
  }
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: window_text <title part> <control class>\n", stderr);
    return 1;
  }
  Search top{Upper(argv[1])};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&top));
  if (top.found == nullptr)
    return 2;
  Search child{Upper(argv[2])};
  EnumChildWindows(top.found, FindChild, reinterpret_cast<LPARAM>(&child));
  if (child.found == nullptr)
    return 2;
  const std::wstring text = SettledText(child.found);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
