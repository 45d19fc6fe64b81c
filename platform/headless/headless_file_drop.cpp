// Without a window system there is nothing to drop files on: DROPFILE fails with a script
// error.
#include "platform/file_drop.h"

namespace vesk::platform {
namespace {

class HeadlessFileDrop final : public FileDrop {
 public:
  bool Available() override { return false; }
  bool Drop(std::u16string_view, const std::vector<std::u16string>&, ScreenPoint) override {
    return false;
  }
};

}  // namespace

std::unique_ptr<FileDrop> CreatePlatformFileDrop() {
  return std::make_unique<HeadlessFileDrop>();
}

}  // namespace vesk::platform
