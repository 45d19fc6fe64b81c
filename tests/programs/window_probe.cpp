// Looks at (or presses a button of) the top-level windows of a class, in any process, for
// the tests of the program's own windows:
//
//   window_probe.exe visible <class>          exit code 1 when a window of the class is
//                                             visible, 0 otherwise
//   window_probe.exe count <class>            exit code: the number of windows of the class
//   window_probe.exe click <class> <button>   waits (at most 20 s) for a visible window of
//                                             the class and posts a click to its button of
//                                             that caption; exit code 0, or 2 when none came
//   window_probe.exe press-when-caption <class> <prefix> <file> <virtual key>...
//                                             waits (at most 20 s) for a visible window of
//                                             the class whose caption starts with the prefix,
//                                             writes the caption to the file (UTF-8) and a
//                                             second later presses the keys in order and
//                                             releases them in reverse order; exit code 0,
//                                             or 2 when none came
//
// Exit code 100 for bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstring>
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

std::wstring Caption(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

bool WriteUtf8(const wchar_t* path, const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(std::strlen(utf8.c_str()));
  utf8 += "\n";
  FILE* file = _wfopen(path, L"wb");
  if (file == nullptr) {
    return false;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), file);
  std::fclose(file);
  return true;
}

void PressKeys(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs(keys.size() * 2);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    INPUT& release = inputs[inputs.size() - 1 - i];
    release.type = INPUT_KEYBOARD;
    release.ki.wVk = keys[i];
    release.ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

int PressWhenCaption(const wchar_t* className, const std::wstring& prefix, const wchar_t* file,
                     const std::vector<WORD>& keys) {
  for (int waited = 0; waited < 20000; waited += 20) {
    for (HWND window : WindowsOfClass(className)) {
      const std::wstring caption = Caption(window);
      if (IsWindowVisible(window) && caption.compare(0, prefix.size(), prefix) == 0) {
        WriteUtf8(file, caption);
        Sleep(1000);
        PressKeys(keys);
        return 0;
      }
    }
    Sleep(20);
  }
  return 2;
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
  if (mode == L"press-when-caption" && argc >= 6) {
    std::vector<WORD> keys;
    for (int i = 5; i < argc; ++i) {
      const unsigned long key = std::wcstoul(argv[i], nullptr, 0);
      if (key == 0 || key > 0xFE) {
        return 100;
      }
      keys.push_back(static_cast<WORD>(key));
    }
    return PressWhenCaption(argv[2], argv[3], argv[4], keys);
  }
  return 100;
}
