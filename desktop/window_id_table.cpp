#include "desktop/window_id_table.h"

#include <limits>

namespace vesk::desktop {

WindowHandle HandleOfNumber(std::int64_t value) {
  return value > 0 ? static_cast<WindowHandle>(value) : 0;
}

int WindowIdTable::IdOfWindow(WindowHandle window) {
  if (window == 0)
    return kNoWindowId;
  const std::lock_guard lock(mutex_);
  if (const auto found = ids_.find(window); found != ids_.end())
    return found->second;
  if (handles_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return kNoWindowId;
  handles_.push_back(window);
  const int id = static_cast<int>(handles_.size());
  ids_.emplace(window, id);
  return id;
}

WindowHandle WindowIdTable::WindowOfId(std::int64_t id) {
  if (id == kForegroundWindowId)
    return desktop_.Foreground();
  WindowHandle window = 0;
  {
    const std::lock_guard lock(mutex_);
    if (id < 0 || id > static_cast<std::int64_t>(handles_.size()))
      return 0;
    window = handles_[static_cast<std::size_t>(id - 1)];
  }
  return desktop_.IsWindow(window) ? window : 0;
}

WindowHandle WindowIdTable::WindowOfIdOrHandle(std::int64_t value) {
  if (value == kNoWindowId)
    return 0;
  if (value >= 0 && value <= static_cast<std::int64_t>(Size())) {
    if (const WindowHandle window = WindowOfId(value))
      return window;
  }
  const WindowHandle handle = HandleOfNumber(value);
  return handle != 0 && desktop_.IsWindow(handle) ? handle : 0;
}

void WindowIdTable::Repoint(std::int64_t id, WindowHandle window) {
  const std::lock_guard lock(mutex_);
  if (window == 0 || id < 1 || id > static_cast<std::int64_t>(handles_.size()))
    return;
  WindowHandle& entry = handles_[static_cast<std::size_t>(id - 1)];
  if (const auto old = ids_.find(entry); old != ids_.end() && old->second == id)
    ids_.erase(old);
  entry = window;
  ids_.emplace(window, static_cast<int>(id));
}

void WindowIdTable::Clear() {
  const std::lock_guard lock(mutex_);
  handles_.clear();
  ids_.clear();
}

std::size_t WindowIdTable::Size() const {
  const std::lock_guard lock(mutex_);
  return handles_.size();
}

}  // namespace vesk::desktop
