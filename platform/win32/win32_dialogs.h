// Message boxes and the beep; an unattended run writes its messages to standard error.
#pragma once

#include "platform/host.h"

namespace vesk::platform {

class Win32Dialogs final : public Dialogs {
 public:
  // console: no box, the text goes to standard error through system.
  Win32Dialogs(System& system, bool console);

  void ShowMessage(std::u16string_view text, std::u16string_view title) override;
  void Beep() override;

 private:
  System& system_;
  bool console_;
};

}  // namespace vesk::platform
