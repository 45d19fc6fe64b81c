// What the screen image built-ins (CHKIMG, PEEKCOLOR, SAVEIMG) share: the screen, the
// files, the desktop's services (mouse origin, activation), the pictures CHKIMG has read
// in this run, and PEEKCOLOR's turn.
//
// The program owns one object for its whole life; EndOfRun frees the pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/desktop_services.h"
#include "desktop/pixel_buffer.h"
#include "platform/file_system.h"
#include "platform/screen.h"

namespace vesk::desktop {

// Why a picture file gave no picture.
enum class PictureFailure {
  kMissing,     // no such file
  kUnreadable,  // not a picture this program reads, or not readable
};

class ScreenImages {
 public:
  ScreenImages(DesktopServices& services, platform::Screen& screen, platform::FileSystem& files)
      : services_(services), screen_(screen), files_(files) {}
  ScreenImages(const ScreenImages&) = delete;
  ScreenImages& operator=(const ScreenImages&) = delete;

  DesktopServices& Services() { return services_; }
  platform::Screen& Screen() { return screen_; }
  platform::FileSystem& Files() { return files_; }

  // The picture of a BMP file. A file read before in this run is not read again while its
  // modification time stays the same. The picture stays valid until the next call.
  std::variant<const PixelBuffer*, PictureFailure> Picture(std::u16string_view path);
  // The pictures are freed.
  void EndOfRun();

  // PEEKCOLOR runs one at a time in the whole program.
  OneAtATime& PeekGate() { return peekGate_; }

  // The stop form keeps out of captures: whoever owns it sets this to hide it (true) and
  // bring it back (false). Without a stop form it stays empty.
  void SetStopFormHider(std::function<void(bool hide)> hider) { stopFormHider_ = std::move(hider); }
  void HideStopForm(bool hide) {
    if (stopFormHider_)
      stopFormHider_(hide);
  }

 private:
  struct CachedPicture {
    PixelBuffer picture;
    std::int64_t modified = 0;
  };

  DesktopServices& services_;
  platform::Screen& screen_;
  platform::FileSystem& files_;
  std::mutex mutex_;
  std::map<std::u16string, CachedPicture> pictures_;  // by full path, upper case
  OneAtATime peekGate_;
  std::function<void(bool)> stopFormHider_;
};

}  // namespace vesk::desktop
