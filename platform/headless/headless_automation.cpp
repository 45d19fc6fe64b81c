// Automation without a system that offers it: every creation and attachment fails.
#include "platform/automation.h"

namespace vesk::platform {
namespace {

class HeadlessAutomation final : public Automation {
 public:
  AutomationStatus Create(std::u16string_view, std::shared_ptr<AutomationObject>&) override {
    return NotAvailable();
  }
  AutomationStatus GetActive(std::u16string_view, std::shared_ptr<AutomationObject>&) override {
    return NotAvailable();
  }
  AutomationStatus BindFile(std::u16string_view, std::shared_ptr<AutomationObject>&) override {
    return NotAvailable();
  }
  AutomationStatus ShortcutTarget(std::u16string_view, std::u16string&) override {
    return NotAvailable();
  }

 private:
  static AutomationStatus NotAvailable() {
    return AutomationStatus::Failure(0, u"COM automation is not available on this platform");
  }
};

}  // namespace

std::unique_ptr<Automation> CreatePlatformAutomation() {
  return std::make_unique<HeadlessAutomation>();
}

}  // namespace vesk::platform
