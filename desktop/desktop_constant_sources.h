// The computed constants that the desktop answers: G_SCREEN_W, G_SCREEN_H, G_SCREEN_C,
// G_MOUSE_X and G_MOUSE_Y. Every other source is asked of the sources it wraps. Without a
// desktop the wrapped sources answer these too.
#pragma once

#include <string>

#include "language/constants.h"
#include "platform/desktop.h"

namespace vesk::desktop {

class DesktopConstantSources final : public values::ConstantSources {
 public:
  // Both must outlive this object.
  DesktopConstantSources(platform::Desktop& desktop, values::ConstantSources& rest)
      : desktop_(desktop), rest_(rest) {}

  int ScreenWidth() override {
    return desktop_.Available() ? desktop_.VirtualScreen().Width() : rest_.ScreenWidth();
  }
  int ScreenHeight() override {
    return desktop_.Available() ? desktop_.VirtualScreen().Height() : rest_.ScreenHeight();
  }
  int ColorDepth() override {
    return desktop_.Available() ? desktop_.ColorDepth() : rest_.ColorDepth();
  }
  int CursorX() override {
    return desktop_.Available() ? desktop_.CursorPosition().x : rest_.CursorX();
  }
  int CursorY() override {
    return desktop_.Available() ? desktop_.CursorPosition().y : rest_.CursorY();
  }
  bool ComErrorFlag() override { return rest_.ComErrorFlag(); }
  std::u16string WindowsDirectory() override { return rest_.WindowsDirectory(); }
  std::u16string SystemDirectory() override { return rest_.SystemDirectory(); }
  std::u16string CurrentDirectory() override { return rest_.CurrentDirectory(); }
  std::u16string ProgramDirectory() override { return rest_.ProgramDirectory(); }
  std::u16string AppDataDirectory() override { return rest_.AppDataDirectory(); }
  std::u16string MainWindowTitle() override { return rest_.MainWindowTitle(); }
  bool IsBuiltExecutable() override { return rest_.IsBuiltExecutable(); }

 private:
  platform::Desktop& desktop_;
  values::ConstantSources& rest_;
};

}  // namespace vesk::desktop
