// What the small system queries read: the operating system's version, the processors' busy
// and idle times, the mouse cursor's shape, and the key states that GETKEYSTATE reads
// beyond those of the desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::platform {

// GetVersionEx's numbers.
struct OsVersion {
  int major = 0;
  int minor = 0;
  int build = 0;
  int platformId = 0;  // 1 Windows 9x, 2 NT
};

// Times of all processors together, in 100 ns units since some start; the total includes
// the idle time.
struct CpuTimes {
  std::uint64_t idle = 0;
  std::uint64_t total = 0;
};

// The key state GetAsyncKeyState reports.
struct AsyncKey {
  bool down = false;
  bool pressedSinceLastRead = false;
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual OsVersion Version() = 0;
  // nullopt when the system does not say.
  virtual std::optional<CpuTimes> ReadCpuTimes() = 0;

  // --- Cursor (false from CursorsAvailable on a platform without one)
  virtual bool CursorsAvailable() = 0;
  // The cursor the window under the mouse shows; 0 for none.
  virtual std::uint64_t CurrentCursor() = 0;
  // The system cursors in the order of the CUR_ constants (IDC_APPSTARTING, IDC_ARROW,
  // IDC_CROSS, IDC_HAND, IDC_HELP, IDC_IBEAM, IDC_ICON, IDC_NO, IDC_SIZE, IDC_SIZEALL,
  // IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT).
  virtual std::vector<std::uint64_t> StandardCursors() = 0;

  // --- Keys
  virtual AsyncKey ReadAsyncKey(int key) = 0;
  // Clears the key in this thread's keyboard state.
  virtual void ClearThreadKey(int key) = 0;
  // Whether the input method of the foreground window is open.
  virtual bool InputMethodOpen() = 0;
};

std::unique_ptr<SystemInfo> CreatePlatformSystemInfo();

}  // namespace vesk::platform
