// Sound on the native build: nothing plays (SOUND fails with a script error), but the times
// of files are real, so CHKSND's checks of files work.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/sound.h"
#include "values/unicode.h"

namespace vesk::platform {
namespace {

// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr std::int64_t kEpochOffset = 116444736000000000;

std::int64_t ToFileTime(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 10000000 + time.tv_nsec / 100 + kEpochOffset;
}

timespec FromFileTime(std::int64_t fileTime) {
  const std::int64_t units = fileTime - kEpochOffset;
  std::int64_t seconds = units / 10000000;
  std::int64_t rest = units % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return {static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

std::string NativePath(std::u16string_view path) {
  std::string native = values::Utf16ToUtf8(path);
  for (char& c : native) {
    if (c == '\\')
      c = '/';
  }
  return native;
}

class HeadlessSound final : public Sound {
 public:
  bool Available() override { return false; }
  std::vector<SchemeSound> SchemeSounds() override { return {}; }
  std::u16string WindowsFolder() override { return {}; }
  bool Play(std::u16string_view) override { return false; }
  bool Playing() override { return false; }
  void Stop() override {}
  void Beep() override {}

  std::optional<SoundFileTimes> ReadTimes(std::u16string_view file) override {
    struct stat status {};
    if (stat(NativePath(file).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
      return std::nullopt;
    return SoundFileTimes{ToFileTime(status.st_atim), ToFileTime(status.st_mtim)};
  }

  bool SetTimes(std::u16string_view file, std::optional<std::int64_t> access,
                std::optional<std::int64_t> write) override {
    timespec times[2];
    times[0] = access ? FromFileTime(*access) : timespec{0, UTIME_OMIT};
    times[1] = write ? FromFileTime(*write) : timespec{0, UTIME_OMIT};
    return utimensat(AT_FDCWD, NativePath(file).c_str(), times, 0) == 0;
  }

  std::int64_t Now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ToFileTime(now);
  }
};

}  // namespace

std::unique_ptr<Sound> CreatePlatformSound() {
  return std::make_unique<HeadlessSound>();
}

}  // namespace vesk::platform
