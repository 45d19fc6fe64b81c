// The windows that exist for scripts and the searches over them: the filter that drops
// hidden system windows and the program's own windows, the listing of top-level windows in
// Z-order, and the searches by title and class, by process, and among a window's
// descendants. The list is read afresh on every search.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/window_matching.h"
#include "platform/desktop.h"

namespace vesk::desktop {

using platform::WindowHandle;

// A window that passed the filter; title and class are search texts.
struct ListedWindow {
  WindowHandle handle = 0;
  std::u16string title;
  std::u16string className;
  bool visible = false;
};

class WindowSearch {
 public:
  // ownWindows: the program's own windows, which are never listed.
  WindowSearch(platform::Desktop& desktop, std::span<const WindowHandle> ownWindows)
      : desktop_(desktop), ownWindows_(ownWindows) {}

  // Every listed top-level window, top first.
  std::vector<ListedWindow> ListTopWindows();

  // The window a script names by title and class (search texts; the class may be empty),
  // or 0.
  WindowHandle FindTopWindow(std::u16string_view title, std::u16string_view className);
  // The window of a process that a started program is known by, or 0.
  WindowHandle FindProcessWindow(std::uint32_t process);
  // The descendant of the parent with that title (a search text), or 0.
  WindowHandle FindChildWindow(WindowHandle parent, std::u16string_view title);
  // The first listed top-level window whose class equals the class (a search text), or 0.
  WindowHandle FindByClass(std::u16string_view className);

 private:
  // A window with its title (a search text) and how that matches the wanted title.
  struct Titled {
    WindowHandle handle = 0;
    std::u16string title;
    TitleCandidate candidate;
  };

  // The filter: the window as listed, or nullopt when scripts do not see it.
  std::optional<ListedWindow> Admit(WindowHandle window, std::u16string title,
                                    std::u16string className);
  std::vector<Titled> ReadTitles(std::vector<WindowHandle> windows, std::u16string_view title);
  // Whether the window can be chosen (listed, class fits) and is visible; title: its
  // search text.
  WindowFacts FactsOf(WindowHandle window, const std::u16string& title,
                      std::u16string_view className);
  bool IsOwnWindow(WindowHandle window) const;

  platform::Desktop& desktop_;
  std::span<const WindowHandle> ownWindows_;
};

}  // namespace vesk::desktop
