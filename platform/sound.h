// What SOUND and CHKSND ask of the system: the sound events of the user's sound scheme,
// playing a sound file, the plain beep, and the access and write times of sound files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

// One event of the scheme: the application (".DEFAULT" for the system's own events), the
// event and the wave file its ".Current" value names (may be empty).
struct SchemeSound {
  std::u16string application;
  std::u16string event;
  std::u16string file;
};

// File times in 100 ns units since 1601 (Windows file times).
struct SoundFileTimes {
  std::int64_t access = 0;
  std::int64_t write = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;
  // False on a platform that cannot play sounds; SOUND then fails with a script error.
  virtual bool Available() = 0;
  virtual std::vector<SchemeSound> SchemeSounds() = 0;
  // The Windows folder, without a trailing separator.
  virtual std::u16string WindowsFolder() = 0;
  // Starts playing the file, stopping what played before; false when it cannot.
  virtual bool Play(std::u16string_view file) = 0;
  virtual bool Playing() = 0;
  virtual void Stop() = 0;
  virtual void Beep() = 0;

  // The file opened for reading and writing, shared; nullopt when that fails (a file in
  // use, a missing file).
  virtual std::optional<SoundFileTimes> ReadTimes(std::u16string_view file) = 0;
  // access or write nullopt: left as it is.
  virtual bool SetTimes(std::u16string_view file, std::optional<std::int64_t> access,
                        std::optional<std::int64_t> write) = 0;
  // Now as a file time.
  virtual std::int64_t Now() = 0;
};

std::unique_ptr<Sound> CreatePlatformSound();

}  // namespace vesk::platform
