// The stop form's state: hidden, recording, playing or paused, its caption in each, where it
// goes, and the setting that keeps it out of sight while a script plays. Only the main
// thread uses it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/stop_form.h"

namespace vesk::ui {

enum class StopFormMode { kHidden = 0, kRecording = 1, kPlaying = 2, kPaused = 3 };

// The "StopForm" setting: its first token (split at blanks, ";" and "/") "1" hides the form
// while a script plays.
bool StopFormHiddenBySetting(std::u16string_view setting);

// "Pause..." (Japanese "一時停止...") followed by the caption.
std::u16string PausedCaption(std::u16string_view caption, bool japanese);

class StopForm {
 public:
  StopForm(platform::StopFormWindow& window, bool hiddenBySetting);

  // The main window's caption (the application title), which the form takes.
  void SetCaptionSource(std::function<std::u16string()> caption) { caption_ = std::move(caption); }
  // Where the main window is; none while it is not on the desktop (the form then goes to
  // the desktop's top right corner when first shown, and stays where the user puts it).
  void SetMainWindowLocator(std::function<std::optional<platform::WindowBounds>()> locator) {
    mainWindowLocator_ = std::move(locator);
  }

  // The engine's operations: a mode shows the form (playing and paused only unless the
  // setting hides it), HideStopForm hides it and sets the mode hidden.
  void ShowStopForm(StopFormMode mode);
  void HideStopForm();
  // STOPFORM: shows or hides the form whatever the setting says.
  void ShowByScript(bool show);
  // Out of sight while the screen is captured, back as it was afterwards.
  void HideWhileCapturing(bool hide);

  bool Available() const { return window_.Available(); }
  StopFormMode Mode() const { return mode_; }

 private:
  std::u16string MainCaption() const;
  void Place();

  platform::StopFormWindow& window_;
  bool hiddenBySetting_;
  StopFormMode mode_ = StopFormMode::kHidden;
  bool placed_ = false;
  bool hiddenForCapture_ = false;
  std::function<std::u16string()> caption_;
  std::function<std::optional<platform::WindowBounds>()> mainWindowLocator_;
  std::u16string shownCaption_;
};

}  // namespace vesk::ui
