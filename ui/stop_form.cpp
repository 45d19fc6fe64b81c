// The stop form's modes, captions and place.
#include "ui/stop_form.h"

#include "values/bilingual.h"

namespace vesk::ui {

bool StopFormHiddenBySetting(std::u16string_view setting) {
  const std::size_t end = setting.find_first_of(u" ;/");
  return setting.substr(0, end) == u"1";
}

std::u16string PausedCaption(std::u16string_view caption, bool japanese) {
  return (japanese ? std::u16string(u"\u4E00\u6642\u505C\u6B62...") : std::u16string(u"Pause...")) +
         std::u16string(caption);
}

StopForm::StopForm(platform::StopFormWindow& window, bool hiddenBySetting)
    : window_(window), hiddenBySetting_(hiddenBySetting) {}

std::u16string StopForm::MainCaption() const {
  return caption_ ? caption_() : std::u16string(u"VESK");
}

void StopForm::Place() {
  if (mainWindowLocator_) {
    if (const std::optional<platform::WindowBounds> main = mainWindowLocator_()) {
      window_.MoveTo(main->left, main->top);
      placed_ = true;
      return;
    }
  }
  if (placed_) {
    return;
  }
  const platform::WindowBounds area = window_.WorkArea();
  if (area.width > 0 && area.height > 0) {
    window_.MoveTo(area.left + area.width - window_.Bounds().width, area.top);
  }
  placed_ = true;
}

void StopForm::ShowStopForm(StopFormMode mode) {
  if (mode == StopFormMode::kHidden) {
    HideStopForm();
    return;
  }
  mode_ = mode;
  if (!window_.Available()) {
    return;
  }
  Place();
  shownCaption_ =
      mode == StopFormMode::kPaused ? PausedCaption(MainCaption(), IsJapanese()) : MainCaption();
  if (mode == StopFormMode::kRecording || !hiddenBySetting_) {
    window_.Show(shownCaption_);
  } else {
    window_.Hide();
  }
}

void StopForm::HideStopForm() {
  mode_ = StopFormMode::kHidden;
  if (window_.Available()) {
    window_.Hide();
  }
}

void StopForm::ShowByScript(bool show) {
  if (!window_.Available()) {
    return;
  }
  if (!show) {
    window_.Hide();
    return;
  }
  Place();
  window_.Show(shownCaption_.empty() || mode_ == StopFormMode::kHidden ? MainCaption()
                                                                       : shownCaption_);
}

void StopForm::HideWhileCapturing(bool hide) {
  if (!window_.Available()) {
    return;
  }
  if (hide) {
    hiddenForCapture_ = window_.IsVisible();
    if (hiddenForCapture_) {
      window_.Hide();
    }
  } else if (hiddenForCapture_) {
    hiddenForCapture_ = false;
    window_.Show(shownCaption_.empty() ? MainCaption() : shownCaption_);
  }
}

}  // namespace vesk::ui
