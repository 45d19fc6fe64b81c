// The pictures CHKIMG has read in a run, kept by file and modification time.
#include "desktop/screen_images.h"

#include "desktop/bitmap_file.h"
#include "values/unicode.h"

namespace vesk::desktop {

std::variant<const PixelBuffer*, PictureFailure> ScreenImages::Picture(std::u16string_view path) {
  const std::optional<std::int64_t> modified = files_.ModificationTime(path);
  if (!modified || !files_.FileExists(path))
    return PictureFailure::kMissing;
  const std::u16string key = values::ToUpperText(files_.FullPath(path));
  const std::lock_guard lock(mutex_);
  if (const auto found = pictures_.find(key);
      found != pictures_.end() && found->second.modified == *modified) {
    return &found->second.picture;
  }
  pictures_.erase(key);
  const std::optional<std::string> bytes = files_.ReadAll(path);
  if (!bytes)
    return PictureFailure::kUnreadable;
  std::optional<PixelBuffer> picture = ReadBitmap(*bytes);
  if (!picture)
    return PictureFailure::kUnreadable;
  CachedPicture& cached = pictures_[key];
  cached.picture = std::move(*picture);
  cached.modified = *modified;
  return &cached.picture;
}

void ScreenImages::EndOfRun() {
  const std::lock_guard lock(mutex_);
  pictures_.clear();
}

}  // namespace vesk::desktop
