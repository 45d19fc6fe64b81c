// The open-file table of a program, over the platform it is built for.
#include "builtins/file_builtins.h"

namespace vesk::builtins {

std::unique_ptr<FileTable> FileTable::ForHost(platform::Host& host) {
  std::unique_ptr<platform::DirectoryListing> listing = platform::MakeSystemDirectoryListing();
  auto table = std::make_unique<FileTable>(
      FileBuiltinServices{host.files, host.ansi, host.clock, host.pump, *listing, {}});
  table->ownedListing_ = std::move(listing);
  return table;
}

}  // namespace vesk::builtins
