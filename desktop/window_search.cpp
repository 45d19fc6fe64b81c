#include "desktop/window_search.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "desktop/window_matching.h"

namespace vesk::desktop {
namespace {

bool IsNeverListedClass(std::u16string_view className) {
  return className == u"THINTWINDOW" || className == u"TOOLTIPS_CLASS32";
}

}  // namespace

bool WindowSearch::IsOwnWindow(WindowHandle window) const {
  return std::find(ownWindows_.begin(), ownWindows_.end(), window) != ownWindows_.end();
}

std::optional<ListedWindow> WindowSearch::Admit(WindowHandle window, std::u16string title,
                                                std::u16string className) {
  ListedWindow listed{window, std::move(title), std::move(className), desktop_.IsVisible(window)};
  if (listed.title.empty()) {
    if (!listed.visible && desktop_.Parent(window) != 0)
      return std::nullopt;
    if (listed.className == u"SYSSHADOW" || listed.className == u"MS_WINNOTE")
      return std::nullopt;
    const platform::ScreenRect rect = desktop_.WindowRect(window);
    if (rect.Width() == 0 || rect.Height() == 0)
      return std::nullopt;
  }
  if (IsOwnWindow(window))
    return std::nullopt;
  if (!listed.visible) {
    if (!desktop_.IsEnabled(window))
      return std::nullopt;
    if (desktop_.Owner(window) != 0 && !desktop_.HasChild(window))
      return std::nullopt;
    if (IsIgnoredHiddenWindow(listed.title, listed.className))
      return std::nullopt;
  }
  if (IsNeverListedClass(listed.className))
    return std::nullopt;
  return listed;
}

std::vector<ListedWindow> WindowSearch::ListTopWindows() {
  std::vector<ListedWindow> listed;
  for (const WindowHandle window : desktop_.TopLevelWindows()) {
    if (auto admitted = Admit(window, SearchText(desktop_.Title(window)),
                              SearchText(desktop_.ClassName(window))))
      listed.push_back(*std::move(admitted));
  }
  return listed;
}

std::vector<WindowSearch::Titled> WindowSearch::ReadTitles(std::vector<WindowHandle> windows,
                                                           std::u16string_view title) {
  const WindowHandle foreground = desktop_.Foreground();
  std::vector<Titled> titled;
  titled.reserve(windows.size());
  for (const WindowHandle window : windows) {
    Titled entry{window, SearchText(desktop_.Title(window)), {}};
    entry.candidate.foreground = window == foreground;
    entry.candidate.emptyTitle = entry.title.empty();
    entry.candidate.match = MatchTitle(entry.title, title);
    titled.push_back(std::move(entry));
  }
  return titled;
}

WindowFacts WindowSearch::FactsOf(WindowHandle window, const std::u16string& title,
                                  std::u16string_view className) {
  std::u16string windowClass = SearchText(desktop_.ClassName(window));
  if (!ClassFits(windowClass, className))
    return {};
  const std::optional<ListedWindow> listed = Admit(window, title, std::move(windowClass));
  return listed ? WindowFacts{true, listed->visible} : WindowFacts{};
}

WindowHandle WindowSearch::FindTopWindow(std::u16string_view title, std::u16string_view className) {
  const std::vector<WindowHandle> windows = desktop_.TopLevelWindows();
  const auto foregroundAt = std::find(windows.begin(), windows.end(), desktop_.Foreground());
  const std::optional<std::size_t> foreground =
      foregroundAt == windows.end()
          ? std::nullopt
          : std::optional(static_cast<std::size_t>(foregroundAt - windows.begin()));
  // Each title is read when a pass first gets to its window (one question to the window
  // system per window), so a window found early spares the reading of those behind it.
  // Class, visibility and the rest of the filter are read only for the windows whose
  // title a pass accepts.
  std::vector<std::optional<std::u16string>> titles(windows.size());
  const auto titleAt = [&](std::size_t i) -> const std::u16string& {
    if (!titles[i])
      titles[i] = SearchText(desktop_.Title(windows[i]));
    return *titles[i];
  };
  const std::optional<std::size_t> chosen = ChooseTopWindow(
      windows.size(), foreground,
      [&](std::size_t i) {
        const std::u16string& windowTitle = titleAt(i);
        return WindowTitle{windowTitle.empty(), MatchTitle(windowTitle, title)};
      },
      title, className, [&](std::size_t i) { return FactsOf(windows[i], titleAt(i), className); });
  return chosen ? windows[*chosen] : 0;
}

WindowHandle WindowSearch::FindProcessWindow(std::uint32_t process) {
  std::vector<ListedWindow> listed = ListTopWindows();
  std::vector<ProcessCandidate> candidates;
  candidates.reserve(listed.size());
  for (const ListedWindow& window : listed) {
    ProcessCandidate candidate;
    candidate.ofProcess = desktop_.ProcessOf(window.handle) == process;
    if (candidate.ofProcess) {
      const platform::ScreenRect rect = desktop_.WindowRect(window.handle);
      candidate.visible = window.visible;
      candidate.emptyRect = rect.Width() <= 0 || rect.Height() <= 0;
    }
    candidates.push_back(candidate);
  }
  const std::optional<std::size_t> chosen = ChooseProcessWindow(candidates);
  return chosen ? listed[*chosen].handle : 0;
}

WindowHandle WindowSearch::FindChildWindow(WindowHandle parent, std::u16string_view title) {
  const std::vector<Titled> titled = ReadTitles(desktop_.DescendantWindows(parent), title);
  std::vector<TitleCandidate> candidates;
  candidates.reserve(titled.size());
  for (const Titled& entry : titled)
    candidates.push_back(entry.candidate);
  const std::optional<std::size_t> chosen = ChooseChildWindow(
      candidates, [&](std::size_t i) { return FactsOf(titled[i].handle, titled[i].title, u""); });
  return chosen ? titled[*chosen].handle : 0;
}

WindowHandle WindowSearch::FindByClass(std::u16string_view className) {
  for (const ListedWindow& window : ListTopWindows()) {
    if (window.className == className)
      return window.handle;
  }
  return 0;
}

}  // namespace vesk::desktop
