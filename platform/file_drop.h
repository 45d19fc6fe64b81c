// DROPFILE's drag and drop: files of one folder dropped on a window as if dragged there
// from Explorer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace vesk::platform {

class FileDrop {
 public:
  virtual ~FileDrop() = default;
  // False on a platform without drag and drop.
  virtual bool Available() = 0;
  // Drags the files (names relative to the folder) to the point and drops them there at
  // once; the cursor is put back afterwards. False when the shell could not make the
  // files' data object or the drop did not happen.
  virtual bool Drop(std::u16string_view folder, const std::vector<std::u16string>& names,
                    ScreenPoint point) = 0;
};

std::unique_ptr<FileDrop> CreatePlatformFileDrop();

}  // namespace vesk::platform
