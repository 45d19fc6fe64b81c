// DLL functions on the headless platform: there are no Windows DLLs to load, so every
// DEF_DLL call ends with the message for a DLL that cannot be loaded.
#include "platform/dll.h"

namespace vesk::platform {
namespace {

class HeadlessDllLibraries final : public DllLibraries {
 public:
  std::uintptr_t Load(std::u16string_view) override { return 0; }
  void Free(std::uintptr_t) override {}
  std::uintptr_t Find(std::uintptr_t, std::string_view) override { return 0; }
  ForeignResult Call(std::uintptr_t, ForeignCall&) override { return {}; }
  bool Read(ForeignAddress, std::span<std::uint8_t>) override { return false; }
  void ClearVariant(std::span<std::uint8_t, 16>) override {}
};

}  // namespace

std::unique_ptr<DllLibraries> CreatePlatformDllLibraries() {
  return std::make_unique<HeadlessDllLibraries>();
}

}  // namespace vesk::platform
