// The script's dialogs of the native build: there is nobody to answer them. MSGBOX, INPUT,
// SLCTBOX and POPUPMENU see Available() false and are not available on this platform.
#include "platform/script_dialogs.h"

namespace vesk::platform {
namespace {

class HeadlessScriptDialogs final : public ScriptDialogs {
 public:
  bool Available() const override { return false; }
  int ShowMessageBox(const MessageBoxRequest&) override { return 0; }
  std::optional<std::u16string> ShowInputBox(const InputBoxRequest&) override {
    return std::nullopt;
  }
  SelectionOutcome ShowSelectionBox(const SelectionBoxRequest&) override { return {}; }
  int ShowPopupMenu(const PopupMenuRequest&) override { return -1; }
};

}  // namespace

std::unique_ptr<ScriptDialogs> CreatePlatformScriptDialogs() {
  return std::make_unique<HeadlessScriptDialogs>();
}

}  // namespace vesk::platform
