// Calls of DEF_DLL functions: the definition read, the DLL found in the run's handle cache
// (loaded on first use, released at the end of the run), the arguments laid out, the
// function called, its result and the VAR arguments converted back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "com/dll_definition.h"
#include "com/dll_layout.h"
#include "platform/dll.h"
#include "values/script_value.h"

namespace vesk::com {

struct DllCallOutcome {
  values::ScriptValue result;
  // New values of the caller's variables, by argument position.
  std::vector<WrittenBack> writtenBack;
  std::optional<DllMessage> error;
  // Shown to the user in a message box; not a script error.
  std::optional<DllMessage> notice;
};

class DllCaller {
 public:
  explicit DllCaller(platform::DllLibraries& libraries) : libraries_(libraries) {}
  ~DllCaller() { ReleaseAll(); }
  DllCaller(const DllCaller&) = delete;
  DllCaller& operator=(const DllCaller&) = delete;

  // definition: the text after the function's name and its "("; name: the function's name as
  // the definition writes it (the export's name), without a module. foreignCall runs the
  // call itself: the engine lets its lock go there.
  DllCallOutcome Call(std::u16string_view definition, std::u16string_view name,
                      std::span<const DllArgument> arguments, bool specialChar,
                      const std::function<void(const std::function<void()>&)>& foreignCall);

  // The end of a run: every DLL loaded during it is released, unless a call is still
  // inside one (a script thread left behind in a function that does not return): then they
  // stay loaded, since freeing one would pull its code from under that call.
  void ReleaseAll();

 private:
  // The DLL's handle from the cache, loaded on first use; 0 when it cannot be loaded.
  std::uintptr_t Library(const std::u16string& file);

  struct CachedLibrary {
    std::u16string file;
    std::uintptr_t handle = 0;
  };
  platform::DllLibraries& libraries_;
  std::vector<CachedLibrary> cache_;
  std::atomic<int> callsInProgress_{0};
};

}  // namespace vesk::com
