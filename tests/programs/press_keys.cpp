// Presses a key combination once a file appears, for tests of hotkeys:
//
//   press_keys.exe --when <file> <virtual key> [<virtual key>...]
//
// Waits (at most 60 s) until the file exists, then presses the keys in order (numbers,
// decimal or 0x-hex) and releases them in reverse order. Exit code 2 when the file never
// appears, 1 for bad arguments.
#include <windows.h>

#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4 || std::wcscmp(argv[1], L"--when") != 0) {
    return 1;
  }
  std::vector<WORD> keys;
  for (int i = 3; i < argc; ++i) {
    const unsigned long key = std::wcstoul(argv[i], nullptr, 0);
    if (key == 0 || key > 0xFE) {
      return 1;
    }
    keys.push_back(static_cast<WORD>(key));
  }
  int waited = 0;
  while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
    if (waited >= 60000) {
      return 2;
    }
    Sleep(20);
    waited += 20;
  }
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
  return 0;
}
