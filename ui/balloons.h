// The balloons of a run: the main script and every script thread each have their own
// (FUKIDASI). Each is made on its owner's first call with a text and goes when the owner's
// thread ends, or at the end of the run. Only the main thread changes them; the window of
// an owner can be asked for from any thread (GETID).
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/balloon.h"
#include "ui/balloon_layout.h"

namespace vesk::ui {

class Balloons {
 public:
  // The owner of the main script's balloon; script threads own those of their slots.
  static constexpr int kMainScript = -1;
  static constexpr int kThreadSlots = 16;

  explicit Balloons(platform::Balloons& windows) : windows_(windows) {}
  ~Balloons();
  Balloons(const Balloons&) = delete;
  Balloons& operator=(const Balloons&) = delete;

  bool Available() const { return windows_.Available(); }
  // FUKIDASI of an owner: an empty text hides its balloon (and makes none); otherwise the
  // balloon shows the text as asked. Unchanged arguments only show and move it again.
  void Show(int owner, const BalloonRequest& request, const platform::FontChoice& defaultFont);
  // The owner's thread ended: its balloon goes.
  void EndOfOwner(int owner);
  // The end of a run: every balloon goes.
  void EndOfRun();
  // The owner's balloon window, else the main script's; 0 when there is none.
  platform::BalloonHandle WindowFor(int owner) const;

 private:
  struct Entry {
    platform::BalloonHandle window = 0;
    std::optional<BalloonRequest> last;
    platform::FontChoice lastDefaultFont;
    platform::BalloonLook look;
  };
  static std::size_t Index(int owner);

  platform::Balloons& windows_;
  mutable std::mutex mutex_;  // guards the handles, which other threads read
  std::array<Entry, kThreadSlots + 1> entries_;
};

}  // namespace vesk::ui
