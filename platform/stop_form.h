// The stop form: a small window on top of everything with one button, "STOP", shown while a
// script plays. Pressing the button or closing the window asks the play to stop. It has a
// taskbar button and never takes the keyboard focus when it appears.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host.h"

namespace vesk::platform {

class StopFormWindow {
 public:
  virtual ~StopFormWindow() = default;
  // False on a platform without a window system; nothing below is called then.
  virtual bool Available() const = 0;
  // Runs on the thread that processes messages when the button is pressed or the window is
  // closed; the window stays as it is.
  virtual void SetStopAction(std::function<void()> stop) = 0;
  // Shows the form with the caption (its button's hint says the same), at its place.
  virtual void Show(std::u16string_view caption) = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() = 0;
  virtual WindowBounds Bounds() = 0;
  // Moves the form's top left there (its size stays).
  virtual void MoveTo(int left, int top) = 0;
  // The desktop's work area; an empty area without a desktop.
  virtual WindowBounds WorkArea() = 0;
};

// The stop form of this build's platform; made hidden at once.
std::unique_ptr<StopFormWindow> CreatePlatformStopForm();

}  // namespace vesk::platform
