// The constants that the program itself answers: the main window's title, which names the
// running script (GET_VESK_NAME, and the script's own INI file), and the program's folder
// (GET_VESK_DIR). The run driver sets it
// whenever it takes a script, whatever window exists, so every launch mode sees the same
// name. Every other source is asked of the sources it wraps.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "language/constants.h"

namespace vesk::shell {

class ProgramConstantSources final : public values::ConstantSources {
 public:
  // `rest` must outlive this object.
  explicit ProgramConstantSources(values::ConstantSources& rest) : rest_(rest) {}

  // The title: the script file's name (script threads read it while the main thread may set
  // it again).
  void SetMainWindowTitle(std::u16string_view title) {
    const std::lock_guard lock(mutex_);
    title_ = title;
  }

  // The folder of the executable; until it is set, the folder the sources below answer.
  void SetProgramDirectory(std::u16string_view folder) {
    const std::lock_guard lock(mutex_);
    programDirectory_ = folder;
  }

  int ScreenWidth() override { return rest_.ScreenWidth(); }
  int ScreenHeight() override { return rest_.ScreenHeight(); }
  int ColorDepth() override { return rest_.ColorDepth(); }
  int CursorX() override { return rest_.CursorX(); }
  int CursorY() override { return rest_.CursorY(); }
  bool ComErrorFlag() override { return rest_.ComErrorFlag(); }
  std::u16string WindowsDirectory() override { return rest_.WindowsDirectory(); }
  std::u16string SystemDirectory() override { return rest_.SystemDirectory(); }
  std::u16string CurrentDirectory() override { return rest_.CurrentDirectory(); }
  std::u16string ProgramDirectory() override {
    {
      const std::lock_guard lock(mutex_);
      if (!programDirectory_.empty()) {
        return programDirectory_;
      }
    }
    return rest_.ProgramDirectory();
  }
  std::u16string AppDataDirectory() override { return rest_.AppDataDirectory(); }
  std::u16string MainWindowTitle() override {
    const std::lock_guard lock(mutex_);
    return title_;
  }
  bool IsBuiltExecutable() override { return rest_.IsBuiltExecutable(); }

 private:
  values::ConstantSources& rest_;
  std::mutex mutex_;
  std::u16string title_;
  std::u16string programDirectory_;
};

}  // namespace vesk::shell
