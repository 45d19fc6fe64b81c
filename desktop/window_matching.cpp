#include "desktop/window_matching.h"

#include <algorithm>
#include <array>
#include <vector>

#include "builtins/locale_mapping.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::desktop {
namespace {

struct IgnoredPair {
  std::u16string_view title;
  std::u16string_view className;
  // Each "#" of the class stands for one hexadecimal digit (an address in the class name).
  bool addressPattern = false;
};

// System components' hidden windows. An empty title matches only an empty title.
constexpr std::array<IgnoredPair, 27> kIgnoredHiddenWindows = {{
    {u"SYSFADER", u"SYSFADER"},
    {u"NETDDE AGENT", u"NDDEAGNT"},
    {u"ACTIVEMOVIE WINDOW", u"VIDEORENDERER"},
    {u"CRTCCLIENT", u"CRTCCLIENT"},
    {u"CRTCIMSERVICE", u"CRTCIMSERVICE"},
    {u"DDE SERVER WINDOW", u"OLEDDEWNDCLASS"},
    {u"MCI COMMAND HANDLING WINDOW", u"#43"},
    {u"DBK", u"BCWDBKSYNCHWND"},
    {u"CONNECTIONS TRAY", u"CONNECTIONS TRAY"},
    {u"MS_WEBCHECKMONITOR", u"MS_WEBCHECKMONITOR"},
    {u"DIEMWIN", u"DIEMWIN"},
    {u"CCAPP", u"CCAPPWINDOW"},
    {u"NISUM WINDOW", u"NISUMWINDOWCLASSNAME"},
    {u"", u"WORKERW"},
    {u"", u"SYSSHADOW"},
    {u"DDE SERVER WINDOW", u"OLEDDEWNDCLASS 0X########", true},
    {u"AGENTCHARACTERPROXYRETURNCLASS", u"AGENTCHARACTERPROXYRETURNCLASS"},
    {u"MARSHALINGWINDOW", u"AGENTCHARACTERSENDWINDOWCLASS"},
    {u"MARSHALINGWINDOW", u"AGENTNOTIFYSINKPROXYWINDOWCLASS"},
    {u"AGENTRETURNCLASS", u"AGENTRETURNCLASS"},
    {u"MARSHALINGWINDOW", u"MAINAGENTSENDWINDOWCLASS"},
    {u"AGENT AUDIO MANAGER WINDOW", u"AUDIOMGRWNDCLASS"},
    {u"PROPERTY SHEET PARENT WINDOW", u"NONTOPMOSTAGENTWINDOWPARENT"},
    {u"AGENTCONTROLHIDDENWINDOW", u"AGENTNOTIFYSINKWINDOW"},
    {u"GDI+ WINDOW", u"GDI+ HOOK WINDOW CLASS"},
    {u"", u"ATL:59558308"},
    {u"", u"ATL:008D66D8"},
}};

constexpr std::u16string_view kPlugAndPlayNotification = u"MSP PNP NOTIFICATION WINDOW";

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// A class of the ignore table. In an address pattern "#" is one hexadecimal digit (upper
// case, as the class was upper-cased).
bool ClassMatches(const IgnoredPair& pair, std::u16string_view className) {
  const std::u16string_view pattern = pair.className;
  if (!pair.addressPattern)
    return pattern == className;
  if (pattern.size() != className.size())
    return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'#') {
      if (!IsHexDigit(className[i]))
        return false;
    } else if (pattern[i] != className[i]) {
      return false;
    }
  }
  return true;
}

// Half-width folding changes only characters from U+2000 on.
bool MayFold(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x2000; });
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != text.npos;
}

// What is read of each window, asked once.
template <class Value>
class Memo {
 public:
  using Source = std::function<Value(std::size_t)>;
  Memo(std::size_t count, const Source& source) : source_(source), values_(count) {}
  const Value& At(std::size_t i) {
    if (!values_[i])
      values_[i] = source_(i);
    return *values_[i];
  }

 private:
  const Source& source_;
  std::vector<std::optional<Value>> values_;
};
using FactsMemo = Memo<WindowFacts>;
using TitleMemo = Memo<WindowTitle>;

// The titles and the foreground window as the passes see them.
struct Titles {
  std::size_t count = 0;
  std::optional<std::size_t> foreground;
  TitleMemo& memo;
};

using TitleTest = bool (*)(Titles&, std::size_t);
using FactsTest = bool (*)(const WindowFacts&);

bool Exact(Titles& titles, std::size_t i) {
  return titles.memo.At(i).match.exact;
}
bool Partial(Titles& titles, std::size_t i) {
  return titles.memo.At(i).match.partial;
}
bool EmptyTitle(Titles& titles, std::size_t i) {
  return titles.memo.At(i).empty;
}
bool AnyTitle(Titles&, std::size_t) {
  return true;
}
bool EligibleAndVisible(const WindowFacts& f) {
  return f.eligible && f.visible;
}
bool Eligible(const WindowFacts& f) {
  return f.eligible;
}

// The first window whose title passes the one test and whose facts pass the other.
std::optional<std::size_t> First(Titles& titles, FactsMemo& memo, TitleTest title,
                                 FactsTest facts) {
  for (std::size_t i = 0; i < titles.count; ++i) {
    if (title(titles, i) && facts(memo.At(i)))
      return i;
  }
  return std::nullopt;
}

// The foreground window, when it passes both tests.
std::optional<std::size_t> Foreground(Titles& titles, FactsMemo& memo, TitleTest title,
                                      FactsTest facts) {
  const std::optional<std::size_t> i = titles.foreground;
  return i && title(titles, *i) && facts(memo.At(*i)) ? i : std::nullopt;
}

// The foreground window of complete records: the first one marked.
std::optional<std::size_t> ForegroundOf(std::span<const TitleCandidate> titles) {
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (titles[i].foreground)
      return i;
  }
  return std::nullopt;
}

WindowTitleSource TitleSourceOf(std::span<const TitleCandidate> titles) {
  return [titles](std::size_t i) { return WindowTitle{titles[i].emptyTitle, titles[i].match}; };
}

std::vector<TitleCandidate> TitlesOf(std::span<const MatchCandidate> candidates) {
  std::vector<TitleCandidate> titles;
  titles.reserve(candidates.size());
  for (const MatchCandidate& c : candidates)
    titles.push_back({c.foreground, c.emptyTitle, c.match});
  return titles;
}

WindowFactsSource FactsOf(std::span<const MatchCandidate> candidates) {
  return [candidates](std::size_t i) {
    return WindowFacts{candidates[i].classFits, candidates[i].visible};
  };
}

}  // namespace

std::u16string SearchText(std::u16string_view text) {
  return values::ToUpperText(values::TrimBlanks(text));
}

std::u16string ToHalfWidth(std::u16string_view text) {
  if (!MayFold(text))
    return std::u16string(text);
  return builtins::MapJapaneseText(text, builtins::kMapHalfWidth).value_or(std::u16string(text));
}

bool ClassFits(std::u16string_view windowClass, std::u16string_view wanted) {
  return wanted.empty() || windowClass.starts_with(wanted);
}

TitleMatch MatchTitle(std::u16string_view windowTitle, std::u16string_view wanted) {
  TitleMatch match;
  const bool fold = MayFold(windowTitle) || MayFold(wanted);
  std::u16string foldedTitle;
  std::u16string foldedWanted;
  if (fold) {
    foldedTitle = ToHalfWidth(windowTitle);
    foldedWanted = ToHalfWidth(wanted);
  }
  match.exact = windowTitle == wanted || (fold && foldedTitle == foldedWanted);
  match.partial = !wanted.empty() &&
                  (Contains(windowTitle, wanted) || (fold && Contains(foldedTitle, foldedWanted)));
  return match;
}

bool IsIgnoredHiddenWindow(std::u16string_view title, std::u16string_view className) {
  if (title == kPlugAndPlayNotification)
    return true;
  return std::any_of(kIgnoredHiddenWindows.begin(), kIgnoredHiddenWindows.end(),
                     [&](const IgnoredPair& pair) {
                       return pair.title == title && ClassMatches(pair, className);
                     });
}

std::optional<std::size_t> ChooseTopWindow(std::span<const TitleCandidate> titles,
                                           std::u16string_view wantedTitle,
                                           std::u16string_view wantedClass,
                                           const WindowFactsSource& facts) {
  return ChooseTopWindow(titles.size(), ForegroundOf(titles), TitleSourceOf(titles), wantedTitle,
                         wantedClass, facts);
}

std::optional<std::size_t> ChooseTopWindow(std::size_t count, std::optional<std::size_t> foreground,
                                           const WindowTitleSource& titleSource,
                                           std::u16string_view wantedTitle,
                                           std::u16string_view wantedClass,
                                           const WindowFactsSource& facts) {
  TitleMemo titleMemo(count, titleSource);
  Titles titles{count, foreground && *foreground < count ? foreground : std::nullopt, titleMemo};
  FactsMemo memo(count, facts);
  for (const TitleTest kind : {Exact, Partial}) {
    if (auto found = Foreground(titles, memo, kind, EligibleAndVisible))
      return found;
    if (auto found = First(titles, memo, kind, EligibleAndVisible))
      return found;
  }
  for (const TitleTest kind : {Exact, Partial}) {
    if (auto found = First(titles, memo, kind, Eligible))
      return found;
  }
  if (wantedClass.empty())
    return std::nullopt;
  if (wantedTitle == kNoTitleMarker)
    return First(titles, memo, EmptyTitle, Eligible);
  if (wantedTitle.empty())
    return First(titles, memo, AnyTitle, Eligible);
  return std::nullopt;
}

std::optional<std::size_t> ChooseChildWindow(std::span<const TitleCandidate> titleRecords,
                                             const WindowFactsSource& facts) {
  const WindowTitleSource titleSource = TitleSourceOf(titleRecords);
  TitleMemo titleMemo(titleRecords.size(), titleSource);
  Titles titles{titleRecords.size(), ForegroundOf(titleRecords), titleMemo};
  FactsMemo memo(titleRecords.size(), facts);
  for (const TitleTest kind : {Exact, Partial}) {
    if (auto found = Foreground(titles, memo, kind, Eligible))
      return found;
    if (auto found = First(titles, memo, kind, EligibleAndVisible))
      return found;
    if (auto found = First(titles, memo, kind, Eligible))
      return found;
  }
  return std::nullopt;
}

std::optional<std::size_t> ChooseTopWindow(std::span<const MatchCandidate> candidates,
                                           std::u16string_view wantedTitle,
                                           std::u16string_view wantedClass) {
  return ChooseTopWindow(TitlesOf(candidates), wantedTitle, wantedClass, FactsOf(candidates));
}

std::optional<std::size_t> ChooseChildWindow(std::span<const MatchCandidate> candidates) {
  return ChooseChildWindow(TitlesOf(candidates), FactsOf(candidates));
}

std::optional<std::size_t> ChooseProcessWindow(std::span<const ProcessCandidate> candidates) {
  const auto first = [&](auto test) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i].ofProcess && test(candidates[i]))
        return i;
    }
    return std::nullopt;
  };
  if (auto found = first([](const ProcessCandidate& c) { return c.visible && !c.emptyRect; }))
    return found;
  if (auto found = first([](const ProcessCandidate& c) { return !c.emptyRect; }))
    return found;
  return first([](const ProcessCandidate&) { return true; });
}

std::u16string NormalizeCaption(std::u16string_view caption) {
  std::u16string_view text = caption.substr(0, caption.find(u'\t'));
  text = values::TrimBlanks(text);
  if (text.size() <= 2)
    return std::u16string(text);
  while (!text.empty() && (text.back() == u':' || text.back() == u'.' || text.back() <= u' ')) {
    text.remove_suffix(1);
  }
  if (text.size() > 3 && text.back() == u')') {
    const std::size_t n = text.size();
    if (text[n - 3] == u'(')
      text.remove_suffix(3);
    else if (text[n - 4] == u'(' && text[n - 3] == u'&')
      text.remove_suffix(4);
  }
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c != u'&')
      out.push_back(c);
  }
  return std::u16string(values::TrimBlanks(out));
}

std::optional<FallbackSearch> TitleFallback(std::u16string_view title,
                                            std::u16string_view className, bool internetExplorer) {
  // The text editor's title ends in "- 秀丸" after the file's path; the window is found by
  // the file's name whatever folder it shows.
  if (Contains(title, u"- 秀丸")) {
    const std::size_t slash = title.rfind(u'\\');
    const std::u16string_view rest = slash == title.npos ? title : title.substr(slash + 1);
    return FallbackSearch{std::u16string(rest), std::u16string(className), false};
  }
  if (internetExplorer) {
    for (const std::u16string_view browser : {std::u16string_view(u"MICROSOFT INTERNET EXPLORER"),
                                              std::u16string_view(u"WINDOWS INTERNET EXPLORER")}) {
      if (Contains(title, browser))
        return FallbackSearch{std::u16string(browser), std::u16string(className), false};
    }
  }
  if ((className.empty() || className == u"CABINETWCLASS") && title == u"エクスプローラ")
    return FallbackSearch{u"マイ コンピュータ", std::u16string(className), false};
  if (className == u"MS_WINHELP" && title == u"WINDOWS ヘルプ")
    return FallbackSearch{std::u16string(), std::u16string(className), true};
  return std::nullopt;
}

}  // namespace vesk::desktop
