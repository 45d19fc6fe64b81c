// What SOUND and CHKSND share: the table of the sound scheme's events, and CHKSND's checks
// of whether a sound file has been read (played) since the last check. A check looks at the
// file's last-access time and then moves its times back, so that only a later read makes
// the next check true. Emptied each time a script is compiled.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound.h"

namespace vesk::desktop {

// One day in file-time units (100 ns).
inline constexpr std::int64_t kFileTimeDay = 864000000000;

class SoundChecks {
 public:
  // A script was compiled at that file time: the table is read again when next needed and
  // the checked files are forgotten.
  void Reset(std::int64_t compileTime);

  // The wave file of the first event of that name (upper-case); nullopt for no such event.
  std::optional<std::u16string> EventFile(platform::Sound& sound, std::u16string_view name);
  bool HasEvent(platform::Sound& sound, std::u16string_view name);
  // CHKSND without a name: the first event whose check is true, else empty.
  std::u16string FirstPlayedEvent(platform::Sound& sound);
  // The events of that name in table order; true at the first true check.
  bool CheckEvents(platform::Sound& sound, std::u16string_view name);
  bool CheckFile(platform::Sound& sound, std::u16string_view file);

 private:
  struct Entry {
    std::u16string name;  // upper-case; empty for a file
    std::u16string file;
    bool checked = false;
  };

  void BuildTable(platform::Sound& sound);
  bool Check(platform::Sound& sound, Entry& entry, std::int64_t now);
  void RetryUnreadable(platform::Sound& sound);

  std::mutex mutex_;
  std::int64_t compileTime_ = 0;
  bool tableBuilt_ = false;
  std::vector<Entry> events_;
  std::map<std::u16string, Entry> files_;                // by upper-case path
  std::map<std::u16string, std::u16string> unreadable_;  // upper-case path, path
};

}  // namespace vesk::desktop
