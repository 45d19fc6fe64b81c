// What the program asks of the operating system besides files: clock, message pump,
// language, standard handles, message boxes and the log window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  virtual std::uint64_t TickMilliseconds() = 0;
  virtual void SleepMilliseconds(int ms) = 0;
};

// The program's private messages to the thread that processes messages (the messages of the
// engine's window). They are posted from any thread and handled on that thread at its next
// message processing, never inside the call that posts them.
enum class EngineMessage : unsigned {
  // The program starts itself again; the parameter 1 plays the script again at once.
  kRestart = 0x80CC,
};

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // Processes the window messages that are pending and returns at once.
  virtual void ProcessPending() = 0;
  // The pending messages of the calling thread when it is not the one that processes the
  // program's messages (a script thread: calls into the objects of its apartment and their
  // events). Nothing on a platform without windows.
  virtual void ProcessThreadMessages() {}
  // Work other threads hand to the thread that processes messages: after Wake (from any
  // thread) that thread runs the handler soon, also while a modal window of it runs. A
  // platform without windows leaves it to the waits of that thread.
  virtual void SetWakeHandler(std::function<void()> handler) { (void)handler; }
  virtual void Wake() {}
  // A system-wide hotkey (virtual key, MOD_ flags of RegisterHotKey); pressed runs on the
  // thread that processes messages. False when the system refused it.
  virtual bool RegisterHotKey(int id, unsigned virtualKey, unsigned modifiers,
                              std::function<void()> pressed) {
    (void)id, (void)virtualKey, (void)modifiers, (void)pressed;
    return false;
  }
  virtual void UnregisterHotKey(int id) { (void)id; }
  // Queues the message for the thread that processes messages; safe from any thread.
  virtual void PostEngineMessage(EngineMessage message, std::intptr_t parameter) = 0;
  // Set on the thread that processes messages before anything is posted; an empty handler
  // drops what comes.
  virtual void SetEngineMessageHandler(
      std::function<void(EngineMessage, std::intptr_t)> handler) = 0;
  // After a play: eleven short sleeps with message processing, so that windows settle.
  virtual void Settle(Clock& clock) {
    for (int round = 0; round < 11; ++round) {
      clock.SleepMilliseconds(20);
      ProcessPending();
    }
  }
};

// A top-level window's place on the screen: its outer frame, in pixels.
struct WindowBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// A font by name and height in pixels, as the program's windows take it.
struct FontChoice {
  std::u16string name;
  int size = 0;
  bool operator==(const FontChoice&) const = default;
};

// The log window: the face of the log that a person sees. Showing it or adding lines never
// takes the keyboard focus or the foreground from the window a script works on.
class LogWindow {
 public:
  virtual ~LogWindow() = default;
  // Makes the window now, hidden, so that it exists (and can be found) for the program's
  // whole life. A platform without windows has nothing to make.
  virtual void Create() {}
  virtual void AppendLine(std::u16string_view text) = 0;
  virtual void ReplaceLines(const std::u16string* lines, std::size_t count) = 0;
  virtual void Clear() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
  // Where the window is (or would be when shown), and its caption; a restart of the program
  // carries both over.
  virtual WindowBounds Bounds() = 0;
  virtual void SetBounds(const WindowBounds& bounds) = 0;
  virtual std::u16string Caption() = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  // The font of the lines.
  virtual void SetFont(const FontChoice& font) { (void)font; }
  // The desktop's work area, where the window is placed when first shown; an empty area
  // when the platform has no desktop.
  virtual WindowBounds WorkArea() { return {}; }
};

enum class MessageBoxResult { Ok, Cancel, Yes, No };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A modal OK box; unattended runs write the text to standard error instead.
  virtual void ShowMessage(std::u16string_view text, std::u16string_view title) = 0;
  virtual void Beep() = 0;
};

class System {
 public:
  virtual ~System() = default;
  // The primary language of the system default language (0x11 Japanese).
  virtual int SystemDefaultLanguageId() = 0;
  virtual std::u16string ExecutablePath() = 0;
  // The user's application-data folder, without trailing separator.
  virtual std::u16string AppDataFolder() = 0;
  // Standard handles (UTF-8). Return false when the handle is not there.
  virtual bool WriteStdout(std::string_view utf8) = 0;
  virtual bool WriteStderr(std::string_view utf8) = 0;
  // Starts this program's own executable (its module path, never a path from elsewhere) as
  // a new process with these arguments and does not wait for it. False when it could not.
  virtual bool StartOwnExecutable(const std::vector<std::u16string>& arguments) = 0;
};

class AnsiCodec;
class FileSystem;

// Everything the core needs from one platform, owned by the program's main.
struct Host {
  System& system;
  FileSystem& files;
  const AnsiCodec& ansi;
  Clock& clock;
  MessagePump& pump;
  Dialogs& dialogs;
  LogWindow& logWindow;
};

}  // namespace vesk::platform
