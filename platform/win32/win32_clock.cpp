#include "platform/win32/win32_clock.h"

#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

// A window that posts messages to itself without end must not keep one call busy forever.
constexpr int kMessagesPerCall = 10000;

}  // namespace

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

void Win32MessagePump::ProcessPending() {
  MSG message{};
  for (int count = 0; count < kMessagesPerCall; ++count) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      return;
    }
    if (message.message == WM_QUIT) {
      // Not ours to take: leave it for the loop that waits for it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace vesk::platform
