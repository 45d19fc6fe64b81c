// Language, program paths and the standard handles, from the Windows API.
#pragma once

#include <mutex>

#include "platform/host.h"

namespace vesk::platform {

class Win32System final : public System {
 public:
  // console: an unattended run; when the program has no standard handles (a GUI program
  // started from a console), it attaches to the console of the process that started it.
  explicit Win32System(bool console);
  ~Win32System() override;
  Win32System(const Win32System&) = delete;
  Win32System& operator=(const Win32System&) = delete;

  int SystemDefaultLanguageId() override;
  std::u16string ExecutablePath() override;
  std::u16string AppDataFolder() override;
  bool WriteStdout(std::string_view utf8) override;
  bool WriteStderr(std::string_view utf8) override;
  bool StartOwnExecutable(const std::vector<std::u16string>& arguments) override;

 private:
  // The handle for STD_OUTPUT_HANDLE or STD_ERROR_HANDLE; nullptr when there is none.
  void* Handle(unsigned long which);
  bool Write(unsigned long which, std::string_view utf8);

  bool console_;
  std::mutex mutex_;
  bool attachTried_ = false;
  // CONOUT$ of an attached console, opened when the standard handles stay empty.
  void* consoleOutput_ = nullptr;
};

}  // namespace vesk::platform
