// How fast a play stops: starts vesk.exe on a script that waits in a busy loop, in SLEEP or
// in MSGBOX, presses the stop hotkey (the Windows key with F2) or posts a click to the stop
// form's STOP, and measures the time until the play has ended (the stop form goes out of
// sight) and until the process has exited. The target for the first is 50 ms. Prints
// figures; asserts nothing.
//
//   stop_hotkey_bench.exe <vesk.exe> <work folder> [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/desktop/bench_support.h"

namespace {

using vesk::bench::Now;

struct Waiting {
  const char* name;
  const wchar_t* body;  // what the script does after it has written its ready file
};

const Waiting kWaits[] = {
    {"busy loop", L"n = 0\r\nWHILE TRUE\r\n  n = n + 1\r\nWEND\r\n"},
    {"SLEEP", L"SLEEP(600)\r\n"},
    {"MSGBOX", L"MSGBOX(\"Nobody answers\")\r\n"},
};

enum class Stopper { kHotKey, kStopButton };

// A Unix path as Wine sees it; a Windows path as it is.
std::wstring WindowsPath(const wchar_t* path) {
  std::wstring out = path[0] == L'/' ? L"Z:" : L"";
  for (const wchar_t* p = path; *p != L'\0'; ++p) {
    out.push_back(*p == L'/' ? L'\\' : *p);
  }
  return out;
}

bool WriteScript(const std::wstring& path, const std::wstring& ready, const wchar_t* body) {
  std::wstring text = L"f = FOPEN(\"" + ready +
                      L"\", F_WRITE)\r\nFPUT(f, \"ready\")\r\nFCLOSE(f)\r\n" + body +
                      L"PRINT \"never\"\r\n";
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) {
    return false;
  }
  const unsigned char mark[] = {0xFF, 0xFE};
  std::fwrite(mark, 1, 2, file);
  std::fwrite(text.data(), sizeof(wchar_t), text.size(), file);
  std::fclose(file);
  return true;
}

HWND VisibleStopForm() {
  HWND after = nullptr;
  while ((after = FindWindowExW(nullptr, after, L"VESK.StopForm", nullptr)) != nullptr) {
    if (IsWindowVisible(after)) {
      return after;
    }
  }
  return nullptr;
}

void PressStopHotKey() {
  INPUT inputs[4] = {};
  const WORD keys[2] = {VK_LWIN, VK_F2};
  for (int i = 0; i < 2; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[3 - i].type = INPUT_KEYBOARD;
    inputs[3 - i].ki.wVk = keys[i];
    inputs[3 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(4, inputs, sizeof(INPUT));
}

struct Round {
  double stopped = -1;  // ms from the press to the end of the play
  double exited = -1;   // ms from the press to the end of the process
};

Round RunOnce(const std::wstring& program, const std::wstring& script, const std::wstring& ready,
              Stopper stopper) {
  DeleteFileW(ready.c_str());
  std::wstring command = L"\"" + program + L"\" /console \"" + script + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return {};
  }
  Round round;
  for (int waited = 0;
       waited < 30000 && GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES;
       waited += 5) {
    Sleep(5);
  }
  // The script is in its wait by now.
  Sleep(300);
  HWND form = VisibleStopForm();
  const double start = Now();
  if (stopper == Stopper::kHotKey) {
    PressStopHotKey();
  } else if (form != nullptr) {
    if (HWND button = FindWindowExW(form, nullptr, L"Button", L"STOP")) {
      PostMessageW(button, BM_CLICK, 0, 0);
    }
  }
  while (Now() - start < 10000) {
    if (round.stopped < 0 && form != nullptr && !IsWindowVisible(form)) {
      round.stopped = Now() - start;
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      round.exited = Now() - start;
      break;
    }
    Sleep(0);
  }
  if (round.exited < 0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return round;
}

void Print(const char* what, std::vector<double> times) {
  times.erase(std::remove_if(times.begin(), times.end(), [](double t) { return t < 0; }),
              times.end());
  if (times.empty()) {
    std::printf("  %-22s no figure (did not stop within 10 s)\n", what);
    return;
  }
  std::sort(times.begin(), times.end());
  std::printf("  %-22s median %7.1f ms  best %7.1f ms  worst %7.1f ms  (%zu rounds)\n", what,
              times[times.size() / 2], times.front(), times.back(), times.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stop_hotkey_bench.exe <vesk.exe> <work folder> [rounds]\n");
    return 1;
  }
  const std::wstring program = WindowsPath(argv[1]);
  const std::wstring folder = WindowsPath(argv[2]);
  const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 5;
  CreateDirectoryW(folder.c_str(), nullptr);
  std::printf(
      "stop of a play: time from the stop to the end of the play (target 50 ms), and to "
      "the end of the process\n");
  for (const Stopper stopper : {Stopper::kHotKey, Stopper::kStopButton}) {
    std::printf("%s\n", stopper == Stopper::kHotKey ? "stop hotkey (Windows key + F2)"
                                                    : "stop form's STOP button");
    int index = 0;
    for (const Waiting& waiting : kWaits) {
      const std::wstring script = folder + L"\\stop_" + std::to_wstring(index) + L".vsk";
      const std::wstring ready = folder + L"\\ready_" + std::to_wstring(index) + L".txt";
      ++index;
      if (!WriteScript(script, ready, waiting.body)) {
        std::fprintf(stderr, "cannot write %ls\n", script.c_str());
        return 1;
      }
      std::vector<double> stopped;
      std::vector<double> exited;
      for (int round = 0; round < rounds; ++round) {
        const Round result = RunOnce(program, script, ready, stopper);
        stopped.push_back(result.stopped);
        exited.push_back(result.exited);
      }
      std::printf(" %s\n", waiting.name);
      Print("play ended", stopped);
      Print("process exited", exited);
    }
  }
  return 0;
}
