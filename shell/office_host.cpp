// The Excel functions' windows through the desktop services, their files through the
// file system.
#include "shell/office_host.h"

#include "desktop/desktop_services.h"
#include "platform/file_system.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

constexpr std::uint32_t kKeyDown = 0x0100;        // WM_KEYDOWN
constexpr std::uint32_t kKeyUp = 0x0101;          // WM_KEYUP
constexpr std::int64_t kKeyUpFlags = 0xC0000000;  // previous state down, being released

class DesktopOfficeHost final : public com::OfficeHost {
 public:
  DesktopOfficeHost(desktop::DesktopServices& desktop, platform::FileSystem& files)
      : desktop_(desktop), files_(files) {}

  bool BringTitledWindowForward(std::u16string_view title,
                                builtins::BuiltinContext& context) override {
    const desktop::WindowHandle window = desktop_.FindTopWindow(title, {});
    if (window == 0)
      return false;
    desktop_.ForceForeground(window, &context);
    return true;
  }
  std::int64_t WindowOfClass(std::u16string_view className) override {
    for (const desktop::ListedWindow& window : desktop_.ListTopWindows()) {
      if (values::EqualsIgnoreCase(window.className, className))
        return static_cast<std::int64_t>(window.handle);
    }
    return 0;
  }
  void PostKey(std::int64_t window, int key) override {
    const auto handle = static_cast<desktop::WindowHandle>(window);
    desktop_.Desktop().Post(handle, kKeyDown, static_cast<std::uint64_t>(key), 0);
    desktop_.Desktop().Post(handle, kKeyUp, static_cast<std::uint64_t>(key), kKeyUpFlags);
  }
  bool FileExists(std::u16string_view path) override { return files_.FileExists(path); }
  std::u16string CurrentDirectory() override { return files_.CurrentDirectory(); }

 private:
  desktop::DesktopServices& desktop_;
  platform::FileSystem& files_;
};

}  // namespace

std::shared_ptr<com::OfficeHost> MakeOfficeHost(desktop::DesktopServices& desktop,
                                                platform::FileSystem& files) {
  return std::make_shared<DesktopOfficeHost>(desktop, files);
}

}  // namespace vesk::shell
