#include "platform/win32/win32_clock.h"

#include "platform/win32/windows_api.h"

namespace vesk::platform {

LocalTime Win32Clock::Now() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return LocalTime{time.wYear,   time.wMonth,  time.wDay,         time.wHour,
                   time.wMinute, time.wSecond, time.wMilliseconds};
}

std::uint64_t Win32Clock::TickMilliseconds() {
  return GetTickCount64();
}

void Win32Clock::SleepMilliseconds(int ms) {
  Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0);
}

}  // namespace vesk::platform
