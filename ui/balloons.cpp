// The balloons of the main script and of each script thread.
#include "ui/balloons.h"

#include <algorithm>

namespace vesk::ui {

Balloons::~Balloons() {
  EndOfRun();
}

std::size_t Balloons::Index(int owner) {
  return static_cast<std::size_t>(std::clamp(owner, kMainScript, kThreadSlots - 1) + 1);
}

void Balloons::Show(int owner, const BalloonRequest& request,
                    const platform::FontChoice& defaultFont) {
  Entry& entry = entries_[Index(owner)];
  if (request.text.empty()) {
    if (entry.window != 0) {
      windows_.Hide(entry.window);
    }
    return;
  }
  if (entry.window == 0) {
    const platform::BalloonHandle made = windows_.Create();
    if (made == 0) {
      return;
    }
    const std::lock_guard lock(mutex_);
    entry.window = made;
  }
  // The look is worked out again only when an argument (or the run's default font) changed.
  if (!entry.last || !(*entry.last == request) || !(entry.lastDefaultFont == defaultFont)) {
    const platform::FontChoice font = BalloonFont(request, defaultFont);
    entry.look = BalloonLookOf(request, font, windows_.MeasureText(request.text, font));
    entry.last = request;
    entry.lastDefaultFont = defaultFont;
  }
  windows_.Show(entry.window, entry.look, platform::BalloonPoint{request.x, request.y});
}

void Balloons::EndOfOwner(int owner) {
  Entry& entry = entries_[Index(owner)];
  platform::BalloonHandle window = 0;
  {
    const std::lock_guard lock(mutex_);
    window = entry.window;
    entry.window = 0;
  }
  if (window != 0) {
    windows_.Hide(window);
    windows_.Destroy(window);
  }
  entry.last.reset();
}

void Balloons::EndOfRun() {
  for (int owner = kMainScript; owner < kThreadSlots; ++owner) {
    EndOfOwner(owner);
  }
}

platform::BalloonHandle Balloons::WindowFor(int owner) const {
  const std::lock_guard lock(mutex_);
  if (const platform::BalloonHandle own = entries_[Index(owner)].window; own != 0) {
    return own;
  }
  return entries_[Index(kMainScript)].window;
}

}  // namespace vesk::ui
