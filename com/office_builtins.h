// The built-ins of running applications and Excel: GETACTIVEOLEOBJ (a running object by
// ProgID, window title or recent document) and XLOPEN, XLCLOSE, XLACTIVATE, XLSHEET,
// XLGETDATA and XLSETDATA, which drive an Excel application object through automation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "builtins/dispatch.h"
#include "com/com_session.h"

namespace vesk::com {

// What these built-ins need of the desktop and the file system.
class OfficeHost {
 public:
  virtual ~OfficeHost() = default;
  // Looks a top-level window up by title as GETID does and brings it to the foreground;
  // false when there is none.
  virtual bool BringTitledWindowForward(std::u16string_view title,
                                        builtins::BuiltinContext& context) = 0;
  // The first top-level window of the class, 0 when there is none.
  virtual std::int64_t WindowOfClass(std::u16string_view className) = 0;
  // Posts a key's WM_KEYDOWN and WM_KEYUP to the window.
  virtual void PostKey(std::int64_t window, int key) = 0;
  virtual bool FileExists(std::u16string_view path) = 0;
  virtual std::u16string CurrentDirectory() = 0;
};

// The session must outlive the registry's use; the routines keep the host. `objectObtained`
// runs whenever GETACTIVEOLEOBJ or XLOPEN ran (the engine's ComRestartFlag).
void RegisterOfficeBuiltins(builtins::BuiltinRegistry& registry, ComSession& session,
                            std::shared_ptr<OfficeHost> host, std::function<void()> objectObtained);

// GETACTIVEOLEOBJ's title: upper-cased, cut at " - MICROSOFT" and " - WINDOWS ", trimmed.
std::u16string ActiveObjectTitle(std::u16string_view title);
// The title of an Office document: the decorations "MICROSOFT EXCEL -", "- MICROSOFT WORD"
// and their kin removed, trimmed.
std::u16string DocumentTitle(std::u16string_view upperTitle);
// Whether a file of the recent-documents folder names the document: its upper-cased name
// without ".LNK" contains the title.
bool RecentFileMatches(std::u16string_view fileName, std::u16string_view documentTitle);

}  // namespace vesk::com
