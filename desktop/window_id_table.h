// Window IDs: the small numbers scripts hold instead of window handles. An ID is the
// 1-based position of a handle in the table; entries are never removed or reordered
// during a run, so an ID names the same window for the whole run (and no window at all
// once that one is closed). ID 0 is the foreground window at each use, -1 no window.
// Shared by the main script and its threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/desktop.h"

namespace vesk::desktop {

using platform::WindowHandle;

inline constexpr int kNoWindowId = -1;
inline constexpr int kForegroundWindowId = 0;

class WindowIdTable {
 public:
  explicit WindowIdTable(platform::Desktop& desktop) : desktop_(desktop) {}

  // The ID of a window, which is added when it has none yet; -1 for no window.
  int IdOfWindow(WindowHandle window);
  // The window of an ID: the foreground window for 0, the table's entry while that window
  // lives, else 0.
  WindowHandle WindowOfId(std::int64_t id);
  // A value that a script gives as a window ID or as a handle: an ID of the table that
  // names a live window, else the value itself when it is a window, else 0.
  WindowHandle WindowOfIdOrHandle(std::int64_t value);
  // The ID names another window from now on (a wizard's next page); its number stays. A
  // window that has an ID already keeps answering IdOfWindow with that one.
  void Repoint(std::int64_t id, WindowHandle window);
  // Emptied when a run starts.
  void Clear();
  std::size_t Size() const;

 private:
  platform::Desktop& desktop_;
  mutable std::mutex mutex_;
  std::vector<WindowHandle> handles_;
  std::unordered_map<WindowHandle, int> ids_;
};

// A script number as a handle value; 0 for what cannot be one.
WindowHandle HandleOfNumber(std::int64_t value);

}  // namespace vesk::desktop
