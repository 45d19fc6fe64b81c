// The platform of the Windows program: one object that owns every Win32 implementation.
#pragma once

#include "platform/host.h"
#include "platform/win32/win32_ansi_codec.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_log_window.h"
#include "platform/win32/win32_message_pump.h"
#include "platform/win32/win32_system.h"

namespace vesk::platform {

struct Win32Platform {
  // console: an unattended run (messages to standard error instead of boxes).
  explicit Win32Platform(bool console);
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Host host();

  Win32System system;
  Win32FileSystem files;
  // The system's ANSI code page (GetACP).
  Win32AnsiCodec ansi;
  Win32Clock clock;
  Win32MessagePump pump;
  Win32Dialogs dialogs;
  Win32LogWindow logWindow;
};

}  // namespace vesk::platform
