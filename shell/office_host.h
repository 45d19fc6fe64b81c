// The desktop and file system as GETACTIVEOLEOBJ and the Excel functions see them.
#pragma once

#include <memory>

#include "com/office_builtins.h"

namespace vesk::desktop {
class DesktopServices;
}

namespace vesk::platform {
class FileSystem;
}

namespace vesk::shell {

// Both must outlive the host.
std::shared_ptr<com::OfficeHost> MakeOfficeHost(desktop::DesktopServices& desktop,
                                                platform::FileSystem& files);

}  // namespace vesk::shell
