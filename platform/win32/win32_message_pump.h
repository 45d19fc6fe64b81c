// The message pump of the Windows program: dispatches the window messages of the calling
// thread's queue, and owns the engine's message-only window, which receives the wake-ups of
// other threads, the program's own messages (the restart, 0x80CC) and the hotkeys registered
// while a script plays.
#pragma once

#include <functional>
#include <map>

#include "platform/host.h"

struct HWND__;

namespace vesk::platform {

class Win32MessagePump final : public MessagePump {
 public:
  static constexpr const wchar_t* kClassName = L"VESK.Engine";

  Win32MessagePump() = default;
  ~Win32MessagePump() override;
  Win32MessagePump(const Win32MessagePump&) = delete;
  Win32MessagePump& operator=(const Win32MessagePump&) = delete;

  void ProcessPending() override;
  void ProcessThreadMessages() override { ProcessPending(); }
  void SetWakeHandler(std::function<void()> handler) override;
  void Wake() override;
  bool RegisterHotKey(int id, unsigned virtualKey, unsigned modifiers,
                      std::function<void()> pressed) override;
  void UnregisterHotKey(int id) override;
  void PostEngineMessage(EngineMessage message, std::intptr_t parameter) override;
  void SetEngineMessageHandler(std::function<void(EngineMessage, std::intptr_t)> handler) override;

  // Called by the window procedure.
  void OnWake();
  void OnHotKey(int id);
  void OnEngineMessage(EngineMessage message, std::intptr_t parameter);

 private:
  // Created on the thread that uses the pump, before any other thread can wake it.
  HWND__* Window();

  HWND__* window_ = nullptr;
  std::function<void()> wakeHandler_;
  std::function<void(EngineMessage, std::intptr_t)> engineMessageHandler_;
  std::map<int, std::function<void()>> hotKeys_;
};

}  // namespace vesk::platform
