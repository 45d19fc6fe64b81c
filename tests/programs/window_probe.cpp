// Looks at (or presses a button of) the top-level windows of a class, in any process, for
// the tests of the program's own windows:
//
//   window_probe.exe visible <class>          exit code 1 when a window of the class is
//                                             visible, 0 otherwise
//   window_probe.exe count <class>            exit code: the number of windows of the class
//   window_probe.exe click <class> <button>   waits (at most 20 s) for a visible window of
//                                             the class and posts a click to its button of
//                                             that caption; exit code 0, or 2 when none came
//
// Exit code 100 for bad arguments.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

std::vector<HWND> WindowsOfClass(const wchar_t* className) {
  std::vector<HWND> windows;
  HWND after = nullptr;
  while ((after = FindWindowExW(nullptr, after, className, nullptr)) != nullptr) {
    windows.push_back(after);
  }
  return windows;
}

HWND VisibleWindowOfClass(const wchar_t* className) {
  for (HWND window : WindowsOfClass(className)) {
    if (IsWindowVisible(window)) {
      return window;
    }
  }
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    return 100;
  }
  const std::wstring mode = argv[1];
  if (mode == L"visible") {
    return VisibleWindowOfClass(argv[2]) != nullptr ? 1 : 0;
  }
  if (mode == L"count") {
    return static_cast<int>(WindowsOfClass(argv[2]).size());
  }
  if (mode == L"click" && argc >= 4) {
    for (int waited = 0; waited < 20000; waited += 20) {
      if (HWND window = VisibleWindowOfClass(argv[2])) {
        if (HWND button = FindWindowExW(window, nullptr, L"Button", argv[3])) {
          PostMessageW(button, BM_CLICK, 0, 0);
          return 0;
        }
      }
      Sleep(20);
    }
    return 2;
  }
  return 100;
}
