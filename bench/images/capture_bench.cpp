// Times a capture of the whole virtual screen through the Win32 screen (BitBlt into a DIB
// section), the first step of every CHKIMG: milliseconds per capture, best and median.
//
//   tools/wine-run.sh build/win32/bench/images/capture_bench.exe [captures]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/desktop.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
  const int captures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const auto desktop = vesk::platform::CreatePlatformDesktop();
  const auto screen = vesk::platform::CreatePlatformScreen();
  const vesk::platform::ScreenRect rect = desktop->VirtualScreen();
  std::vector<double> times;
  for (int i = 0; i < captures; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto pixels = screen->Capture(rect);
    const auto end = std::chrono::steady_clock::now();
    if (!pixels) {
      std::printf("capture failed\n");
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("screen %dx%d, depth %d: capture best %.2f ms, median %.2f ms (%d captures)\n",
              rect.Width(), rect.Height(), desktop->ColorDepth(), times.front(),
              times[times.size() / 2], captures);
  return 0;
}
