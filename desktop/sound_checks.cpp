#include "desktop/sound_checks.h"

#include <algorithm>

#include "values/unicode.h"

namespace vesk::desktop {

void SoundChecks::Reset(std::int64_t compileTime) {
  const std::lock_guard lock(mutex_);
  compileTime_ = compileTime;
  tableBuilt_ = false;
  events_.clear();
  files_.clear();
}

void SoundChecks::BuildTable(platform::Sound& sound) {
  if (tableBuilt_)
    return;
  tableBuilt_ = true;
  for (const platform::SchemeSound& scheme : sound.SchemeSounds()) {
    std::u16string name = values::ToUpperText(scheme.event);
    if (values::ToUpperText(scheme.application) != u".DEFAULT")
      name = values::ToUpperText(scheme.application) + u"\\" + name;
    events_.push_back({std::move(name), scheme.file, false});
  }
}

std::optional<std::u16string> SoundChecks::EventFile(platform::Sound& sound,
                                                     std::u16string_view name) {
  const std::lock_guard lock(mutex_);
  BuildTable(sound);
  for (const Entry& event : events_) {
    if (event.name == name)
      return event.file;
  }
  return std::nullopt;
}

bool SoundChecks::HasEvent(platform::Sound& sound, std::u16string_view name) {
  return EventFile(sound, name).has_value();
}

std::u16string SoundChecks::FirstPlayedEvent(platform::Sound& sound) {
  const std::lock_guard lock(mutex_);
  BuildTable(sound);
  const std::int64_t now = sound.Now();
  for (Entry& event : events_) {
    if (Check(sound, event, now))
      return event.name;
  }
  return {};
}

bool SoundChecks::CheckEvents(platform::Sound& sound, std::u16string_view name) {
  const std::lock_guard lock(mutex_);
  BuildTable(sound);
  const std::int64_t now = sound.Now();
  for (Entry& event : events_) {
    if (event.name == name && Check(sound, event, now))
      return true;
  }
  return false;
}

bool SoundChecks::CheckFile(platform::Sound& sound, std::u16string_view file) {
  const std::lock_guard lock(mutex_);
  const std::u16string key = values::ToUpperText(file);
  auto [entry, added] = files_.try_emplace(key, Entry{{}, std::u16string(file), false});
  return Check(sound, entry->second, sound.Now());
}

bool SoundChecks::Check(platform::Sound& sound, Entry& entry, std::int64_t now) {
  if (entry.file.empty())
    return false;
  const std::u16string key = values::ToUpperText(entry.file);
  if (unreadable_.contains(key))
    RetryUnreadable(sound);
  const std::optional<platform::SoundFileTimes> times = sound.ReadTimes(entry.file);
  bool played = false;
  if (!entry.checked) {
    played = times && times->access > compileTime_;
  } else if (times || unreadable_.contains(key)) {
    played = times && times->access > now - 15 * kFileTimeDay;
  } else {
    // A file in use cannot be read: it is being played.
    unreadable_.emplace(key, entry.file);
    played = true;
  }
  if (times) {
    const std::int64_t back = std::min(times->write, now - 20 * kFileTimeDay) + 1;
    if (!entry.checked || played) {
      sound.SetTimes(entry.file, back, back);
      entry.checked = true;
    } else {
      sound.SetTimes(entry.file, back, std::nullopt);
    }
  }
  return played;
}

void SoundChecks::RetryUnreadable(platform::Sound& sound) {
  for (auto file = unreadable_.begin(); file != unreadable_.end();) {
    if (const std::optional<platform::SoundFileTimes> times = sound.ReadTimes(file->second)) {
      sound.SetTimes(file->second, times->write + 1, times->write + 1);
      file = unreadable_.erase(file);
    } else {
      ++file;
    }
  }
}

}  // namespace vesk::desktop
