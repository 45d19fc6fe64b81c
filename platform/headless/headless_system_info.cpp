// System queries of the native build: the kernel's version (as numbers of no Windows
// platform, so KINDOFOS's code is 0) and the processors' times from /proc/stat. There is no
// cursor and no keyboard to ask.
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/system_info.h"

namespace vesk::platform {
namespace {

// USER_HZ ticks of /proc/stat in 100 ns units.
std::uint64_t FileTimeUnits(std::uint64_t ticks) {
  return ticks * 100000;
}

class HeadlessSystemInfo final : public SystemInfo {
 public:
  OsVersion Version() override {
    OsVersion version;
    utsname name{};
    if (uname(&name) == 0)
      std::sscanf(name.release, "%d.%d.%d", &version.major, &version.minor, &version.build);
    return version;
  }

  std::optional<CpuTimes> ReadCpuTimes() override {
    std::ifstream stat("/proc/stat");
    std::string line;
    if (!std::getline(stat, line) || !line.starts_with("cpu "))
      return std::nullopt;
    std::istringstream fields(line.substr(4));
    CpuTimes times;
    std::uint64_t value = 0;
    for (int field = 0; fields >> value; ++field) {
      times.total += FileTimeUnits(value);
      if (field == 3 || field == 4)  // idle, iowait
        times.idle += FileTimeUnits(value);
    }
    return times;
  }

  bool CursorsAvailable() override { return false; }
  std::uint64_t CurrentCursor() override { return 0; }
  std::vector<std::uint64_t> StandardCursors() override { return {}; }
  AsyncKey ReadAsyncKey(int) override { return {}; }
  void ClearThreadKey(int) override {}
  bool InputMethodOpen() override { return false; }
};

}  // namespace

std::unique_ptr<SystemInfo> CreatePlatformSystemInfo() {
  return std::make_unique<HeadlessSystemInfo>();
}

}  // namespace vesk::platform
