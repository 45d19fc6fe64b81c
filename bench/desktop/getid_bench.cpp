// Times the window search of GETID over a desktop with many top-level windows: our test
// program opens 300 extra windows, then each kind of pass is timed many times and the
// median and the best are printed (milliseconds per pass).
//
//   tools/wine-run.sh build/h-desk-win/bench/desktop/getid_bench.exe
//       build/h-desk-win/tests/programs/control_window.exe [windows] [passes]
//
// (one command line).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/desktop/bench_support.h"
#include "builtins/dispatch.h"
#include "desktop/desktop_builtins.h"
#include "desktop/desktop_services.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_desktop.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace {

using vesk::bench::BenchContext;
using vesk::bench::Time;
using vesk::bench::Timing;
using vesk::bench::WindowsPath;

using vesk::desktop::DesktopServices;

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: getid_bench <control_window.exe> [windows] [passes]\n", stderr);
    return 2;
  }
  const int windows = argc > 2 ? std::atoi(argv[2]) : 300;
  const int passes = argc > 3 ? std::atoi(argv[3]) : 200;

  std::wstring command = L"\"" + WindowsPath(argv[1]) + L"\" --extra " + std::to_wstring(windows);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", argv[1]);
    return 1;
  }
  CloseHandle(process.hThread);

  vesk::platform::Win32Desktop desktop;
  DesktopServices services(desktop);
  services.StartOfRun();
  const std::u16string last =
      u"VESK EXTRA WINDOW " + vesk::values::Utf8ToUtf16(std::to_string(windows));
  // The test window opens after the extra ones; only that of the started program counts.
  const auto opened = [&] {
    const vesk::platform::WindowHandle window = services.FindTopWindow(u"VESK TEST WINDOW", u"");
    return window != 0 && desktop.ProcessOf(window) == process.dwProcessId;
  };
  for (int waited = 0; !opened(); waited += 100) {
    if (waited > 30000) {
      std::fputs("the test window did not open\n", stderr);
      TerminateProcess(process.hProcess, 1);
      return 1;
    }
    Sleep(100);
  }

  const std::size_t topLevel = desktop.TopLevelWindows().size();
  const std::size_t listed = services.ListTopWindows().size();
  std::printf("top-level windows: %zu (listed for scripts: %zu), passes: %d\n", topLevel, listed,
              passes);

  struct Case {
    const char* name;
    std::function<void()> pass;
  };
  vesk::builtins::BuiltinRegistry registry;
  vesk::desktop::RegisterDesktopBuiltins(registry, services);
  vesk::builtins::BuiltinDispatcher dispatcher(registry);
  BenchContext context;
  const int getId = *vesk::builtins::FindBuiltin(u"GETID");
  const std::u16string farCall = u"\"VESK Extra Window 1\", \"\", 0.001";
  // What the system's calls alone cost: listing the windows and reading each title.
  const auto floor = [] {
    std::vector<HWND> handles;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&handles));
    wchar_t title[256];
    for (HWND window : handles)
      InternalGetWindowText(window, title, 256);
  };
  // The same with the listing that the search uses (one request for the whole list).
  const auto desktopFloor = [&desktop] {
    wchar_t title[256];
    for (const vesk::platform::WindowHandle window : desktop.TopLevelWindows())
      InternalGetWindowText(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), title,
                            256);
  };
  const std::vector<Case> cases = {
      {"floor: EnumWindows and the titles alone", floor},
      {"floor: desktop's listing and the titles", desktopFloor},
      {"search, window in front (exact)",
       [&] { services.FindTopWindow(u"VESK TEST WINDOW", u""); }},
      {"search, window at the back (exact)",
       [&] { services.FindTopWindow(u"VESK EXTRA WINDOW 1", u""); }},
      {"search, no such window", [&] { services.FindTopWindow(u"NO SUCH WINDOW", u""); }},
      {"search, partial title and class",
       [&] { services.FindTopWindow(u"EXTRA WINDOW 15", u"VESKEXTRA"); }},
      {"search, last extra window", [&] { services.FindTopWindow(last, u""); }},
      {"list (GETALLWIN's filter)", [&] { services.ListTopWindows(); }},
      {"GETID call, one try", [&] { dispatcher.Call(getId, farCall, context); }},
  };
  // One round first, while the new windows still settle on the desktop.
  for (const Case& c : cases)
    Time(passes / 4 + 1, c.pass);
  std::printf("%-40s %10s %10s\n", "pass", "median ms", "best ms");
  for (const Case& c : cases) {
    const Timing timing = Time(passes, c.pass);
    std::printf("%-40s %10.3f %10.3f\n", c.name, timing.median, timing.best);
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hProcess);
  return 0;
}
