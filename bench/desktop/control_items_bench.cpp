// Times CLKITEM and GETITEM on a list view of 10,000 rows in another process: our test
// program's control zoo with extra rows. Each call is timed several times and the median
// and the best are printed (milliseconds per call, and microseconds per row for the calls
// that read every row).
//
//   tools/wine-run.sh build/win32/bench/desktop/control_items_bench.exe
//       build/win32/tests/programs/control_window.exe [rows] [passes]
//
// (one command line).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/desktop/bench_support.h"
#include "builtins/dispatch.h"
#include "desktop/control_builtins.h"
#include "desktop/desktop_builtins.h"
#include "desktop/desktop_services.h"
#include "platform/controls.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: control_items_bench <control_window.exe> [rows] [passes]\n", stderr);
    return 2;
  }
  const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int passes = argc > 3 ? std::atoi(argv[3]) : 5;

  std::wstring command =
      L"\"" + WindowsPath(argv[1]) + L"\" --zoo --rows " + std::to_wstring(rows - 3);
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
  const std::unique_ptr<vesk::platform::Controls> controls =
      vesk::platform::CreatePlatformControls();
  const std::unique_ptr<vesk::platform::Accessibility> accessibility =
      vesk::platform::CreatePlatformAccessibility();
  const std::unique_ptr<vesk::platform::DrawnText> drawnText =
      vesk::platform::CreatePlatformDrawnText();
  vesk::desktop::AccessibleMemory accessibleMemory;
  DesktopServices services(desktop);
  vesk::desktop::ControlServices controlServices{services, *controls, *accessibility,
                                                 accessibleMemory, *drawnText};
  services.StartOfRun();
  vesk::platform::WindowHandle zoo = 0;
  for (int waited = 0; zoo == 0 || desktop.ProcessOf(zoo) != process.dwProcessId; waited += 100) {
    if (waited > 60000) {
      std::fputs("the control zoo did not open\n", stderr);
      TerminateProcess(process.hProcess, 1);
      return 1;
    }
    Sleep(100);
    zoo = services.FindTopWindow(u"VESK CONTROL ZOO", u"");
    // Shown once every row is in.
    if (zoo != 0 && !desktop.IsVisible(zoo))
      zoo = 0;
  }
  const std::u16string id =
      vesk::values::Utf8ToUtf16(std::to_string(services.Ids().IdOfWindow(zoo)));

  vesk::builtins::BuiltinRegistry registry;
  vesk::desktop::RegisterDesktopBuiltins(registry, services);
  vesk::desktop::RegisterControlBuiltins(registry, controlServices);
  vesk::builtins::BuiltinDispatcher dispatcher(registry);
  BenchContext context;
  const int getItem = *vesk::builtins::FindBuiltin(u"GETITEM");
  const int clickItem = *vesk::builtins::FindBuiltin(u"CLKITEM");
  // The result of each case's last call, printed beside its time.
  std::u16string result;
  const auto call = [&](int builtin, const std::u16string& arguments) {
    return [&dispatcher, &context, &result, builtin, arguments] {
      result = vesk::values::ToText(dispatcher.Call(builtin, arguments, context)).value_or(u"?");
    };
  };
  // CLK_LSTVEW + CLK_BACK, check FALSE: selected, not opened, the window left where it is.
  const std::u16string back = u", 544, 0";
  struct Case {
    const char* name;
    std::function<void()> pass;
    bool everyRow;
  };
  const std::vector<Case> cases = {
      {"GETITEM, every row's first column", call(getItem, id + u", 32, 1, 1"), true},
      {"GETITEM, every row's second column", call(getItem, id + u", 32, 1, 2"), true},
      {"GETITEM, the column headers", call(getItem, id + u", 32, 1, -1"), false},
      {"CLKITEM, the first row", call(clickItem, id + u", \"alpha\"" + back), false},
      {"CLKITEM, the last row",
       call(clickItem,
            id + u", \"row " + vesk::values::Utf8ToUtf16(std::to_string(rows - 3)) + u"\"" + back),
       true},
      {"CLKITEM, no such row", call(clickItem, id + u", \"no such row\"" + back), true},
  };
  std::printf("list view rows: %d, passes: %d\n", rows, passes);
  std::printf("%-40s %10s %10s %12s %8s\n", "call", "median ms", "best ms", "us per row", "result");
  for (const Case& c : cases) {
    const Timing timing = Time(passes, c.pass);
    const std::string shown = vesk::values::Utf16ToUtf8(result);
    if (c.everyRow)
      std::printf("%-40s %10.1f %10.1f %12.1f %8s\n", c.name, timing.median, timing.best,
                  timing.median * 1000.0 / rows, shown.c_str());
    else
      std::printf("%-40s %10.1f %10.1f %12s %8s\n", c.name, timing.median, timing.best, "",
                  shown.c_str());
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hProcess);
  return 0;
}
