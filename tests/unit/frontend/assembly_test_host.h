// A host with in-memory files for the front-end tests of assembly and the scrambled forms.
#pragma once

#include <string>
#include <vector>

#include "frontend/shell_error_sink.h"
#include "platform/host.h"
#include "tests/unit/support/fake_host.h"
#include "tests/unit/support/memory_file_system.h"
#include "tests/unit/values/test_codec.h"
#include "values/unicode.h"

namespace vesk::testing {

class RecordingErrors : public ShellErrorSink {
 public:
  void ReportShellError(std::u16string_view message) override { messages.emplace_back(message); }
  std::vector<std::u16string> messages;
};

class QuietSystem : public platform::System {
 public:
  int SystemDefaultLanguageId() override { return 0x409; }
  std::u16string ExecutablePath() override { return u"C:\\PROG\\VESK.EXE"; }
  std::u16string AppDataFolder() override { return u"C:\\APPDATA"; }
  bool WriteStdout(std::string_view) override { return true; }
  bool WriteStderr(std::string_view) override { return true; }
  bool StartOwnExecutable(const std::vector<std::u16string>& arguments) override {
    starts.push_back(arguments);
    return startSucceeds;
  }
  std::vector<std::vector<std::u16string>> starts;
  bool startSucceeds = true;
};

class RecordingDialogs : public platform::Dialogs {
 public:
  void ShowMessage(std::u16string_view text, std::u16string_view) override {
    messages.emplace_back(text);
  }
  void Beep() override { ++beeps; }
  std::vector<std::u16string> messages;
  int beeps = 0;
};

// Files live on drive C:, the current directory is C:\WORK; the ANSI code page is 932.
struct AssemblyTestHost {
  explicit AssemblyTestHost(int codePage = 932) : files(u"C:\\WORK"), ansi(TestCodec(codePage)) {}

  void AddText(std::u16string_view path, std::string_view utf8) {
    files.AddFile(path, ansi.Encode(values::Utf8ToUtf16(utf8)));
  }

  QuietSystem system;
  MemoryFileSystem files;
  const platform::AnsiCodec& ansi;
  FakeClock clock;
  CountingMessagePump pump;
  RecordingDialogs dialogs;
  LinesLogWindow logWindow;
  platform::Host host{system, files, ansi, clock, pump, dialogs, logWindow};
};

}  // namespace vesk::testing
