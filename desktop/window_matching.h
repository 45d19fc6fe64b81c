// How scripts name windows: the rules that compare a wanted title and class with the
// windows of the desktop, the order in which matches are preferred, the hidden system
// windows that never take part, and the caption form that controls are named by. Plain
// texts in, choices out; nothing here asks the window system.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk::desktop {

// The title that stands for "a window without title" (GETID with an empty title).
inline constexpr std::u16string_view kNoTitleMarker = u"_DF_NONE_TITLE_";

// A title or class as the search compares it: blanks trimmed, upper case.
std::u16string SearchText(std::u16string_view text);

// Full-width letters, digits and kana in their half-width forms.
std::u16string ToHalfWidth(std::u16string_view text);

// Whether a window's class fits the wanted one: it is empty, or the class begins with it.
bool ClassFits(std::u16string_view windowClass, std::u16string_view wanted);

// How a window's title compares with the wanted title; both are search texts. A title
// that matches exactly also matches partially, unless the wanted title is empty (which
// matches an empty title exactly and nothing partially).
struct TitleMatch {
  bool exact = false;
  bool partial = false;
};
TitleMatch MatchTitle(std::u16string_view windowTitle, std::u16string_view wanted);

// Hidden windows of system components that scripts never see: the pairs of (title,
// class) of the ignore table, search texts compared exactly ("#" in the table's class
// stands for one hexadecimal digit of an address).
bool IsIgnoredHiddenWindow(std::u16string_view title, std::u16string_view className);

// What the choice between windows knows of each window at once: how its title matches.
struct TitleCandidate {
  bool foreground = false;
  bool emptyTitle = false;
  TitleMatch match;
};

// What it asks only for the windows it considers: whether the window is listed for scripts
// and its class fits (both needed to be chosen at all), and whether it is visible.
struct WindowFacts {
  bool eligible = false;
  bool visible = false;
};
using WindowFactsSource = std::function<WindowFacts(std::size_t)>;

// The position of the chosen top-level window among the windows (in Z-order, top first),
// or nullopt. The passes: the foreground window matching exactly, the first visible one
// matching exactly, the same two for partial matches, then the first window at all
// matching exactly, then partially; finally the searches by class alone for the no-title
// marker and for an empty title. The facts of a window are asked at most once, and only
// when a pass gets to it.
std::optional<std::size_t> ChooseTopWindow(std::span<const TitleCandidate> titles,
                                           std::u16string_view wantedTitle,
                                           std::u16string_view wantedClass,
                                           const WindowFactsSource& facts);

// The same choice with the titles read only as a pass gets to them: count windows, the
// position of the foreground window among them (if listed), and how the title of a window
// matches, asked at most once per window. The passes look at the windows front to back, so
// a window found early leaves the titles of the windows behind it unread.
struct WindowTitle {
  bool empty = false;
  TitleMatch match;
};
using WindowTitleSource = std::function<WindowTitle(std::size_t)>;
std::optional<std::size_t> ChooseTopWindow(std::size_t count, std::optional<std::size_t> foreground,
                                           const WindowTitleSource& titles,
                                           std::u16string_view wantedTitle,
                                           std::u16string_view wantedClass,
                                           const WindowFactsSource& facts);

// The position of the chosen child window, by title alone: exact matches before partial
// ones; within each, the foreground child, the first visible child, the first child.
std::optional<std::size_t> ChooseChildWindow(std::span<const TitleCandidate> titles,
                                             const WindowFactsSource& facts);

// Everything known at once: the same choices over complete records.
struct MatchCandidate {
  bool foreground = false;
  bool visible = false;
  bool classFits = false;  // ClassFits with the wanted class (and listed)
  bool emptyTitle = false;
  TitleMatch match;
};
std::optional<std::size_t> ChooseTopWindow(std::span<const MatchCandidate> candidates,
                                           std::u16string_view wantedTitle,
                                           std::u16string_view wantedClass);
std::optional<std::size_t> ChooseChildWindow(std::span<const MatchCandidate> candidates);

// One window of a process as the process search sees it.
struct ProcessCandidate {
  bool ofProcess = false;
  bool visible = false;
  bool emptyRect = false;
};
// The first visible window of the process with a non-empty rectangle, else the first with
// a non-empty rectangle, else the first of the process at all.
std::optional<std::size_t> ChooseProcessWindow(std::span<const ProcessCandidate> candidates);

// A control caption reduced to its words: cut at a tab, trimmed, trailing ":", "." and
// blanks removed, a final "(X)" or "(&X)" accelerator removed, every "&" removed. Texts of
// up to 2 characters only lose the part after a tab and the blanks.
std::u16string NormalizeCaption(std::u16string_view caption);

// The title rules of the fallback searches for windows of some well-known programs whose
// titles change with what they show: the title and class to search instead, nullopt when
// no rule applies. internetExplorer: the search is for the browser frame class.
struct FallbackSearch {
  std::u16string title;
  std::u16string className;
  // The class must equal className (searched among all listed windows), not just fit.
  bool classOnly = false;
};
std::optional<FallbackSearch> TitleFallback(std::u16string_view title,
                                            std::u16string_view className, bool internetExplorer);

}  // namespace vesk::desktop
