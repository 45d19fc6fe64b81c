#include "desktop/window_matching.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "values/unicode.h"

namespace vesk::desktop {
namespace {

std::string Utf8(std::u16string_view text) {
  return values::Utf16ToUtf8(text);
}

TEST(SearchText, TrimsAndUpperCases) {
  EXPECT_EQ(SearchText(u"  Untitled - Notepad \t"), u"UNTITLED - NOTEPAD");
  EXPECT_EQ(SearchText(u""), u"");
}

TEST(MatchTitle, ExactPartialAndWidthFolding) {
  struct Row {
    std::u16string window;
    std::u16string wanted;
    bool exact;
    bool partial;
  };
  const std::vector<Row> rows = {
      {u"UNTITLED - NOTEPAD", u"UNTITLED - NOTEPAD", true, true},
      {u"UNTITLED - NOTEPAD", u"NOTEPAD", false, true},
      {u"UNTITLED - NOTEPAD", u"NOTEPADX", false, false},
      {u"NOTEPAD", u"UNTITLED - NOTEPAD", false, false},
      // An empty title matches only an empty title, and never partially.
      {u"", u"", true, false},
      {u"NOTEPAD", u"", false, false},
      // Full-width capitals name the same word in half-width letters.
      {u"MEMO", u"ＭＥＭＯ", true, true},
      {u"MY MEMO PAD", u"ＭＥＭＯ", false, true},
      {u"ＭＥＭＯ", u"MEMO", true, true},
      // Half-width katakana against full-width katakana.
      {u"ﾃｽﾄ", u"テスト", true, true},
      {u"ﾃﾞｰﾀ ﾋﾞｭｰｱ", u"データ", false, true},
  };
  for (const Row& row : rows) {
    const TitleMatch match = MatchTitle(row.window, row.wanted);
    EXPECT_EQ(match.exact, row.exact) << Utf8(row.window) << " / " << Utf8(row.wanted);
    EXPECT_EQ(match.partial, row.partial) << Utf8(row.window) << " / " << Utf8(row.wanted);
  }
}

TEST(MatchTitle, FullWidthCapitalsFindHalfWidthSmallLettersOnceUpperCased) {
  // The search upper-cases both sides before comparing.
  EXPECT_TRUE(MatchTitle(SearchText(u"memo"), SearchText(u"ＭＥＭＯ")).exact);
  EXPECT_TRUE(MatchTitle(SearchText(u"ｍｅｍｏ"), SearchText(u"MEMO")).exact);
}

TEST(ClassFits, IsAPrefixTest) {
  struct Row {
    std::u16string windowClass;
    std::u16string wanted;
    bool fits;
  };
  const std::vector<Row> rows = {
      {u"NOTEPAD", u"", true},       {u"NOTEPAD", u"NOTEPAD", true}, {u"EDITWND", u"EDIT", true},
      {u"RICHEDIT", u"EDIT", false}, {u"EDIT", u"EDITWND", false},   {u"", u"EDIT", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ClassFits(row.windowClass, row.wanted), row.fits) << Utf8(row.windowClass);
}

TEST(IgnoredHiddenWindows, PairsMatchExactlyAndAddressesByPattern) {
  struct Row {
    std::u16string title;
    std::u16string className;
    bool ignored;
  };
  const std::vector<Row> rows = {
      {u"SYSFADER", u"SYSFADER", true},
      {u"SYSFADER", u"SYSFADERX", false},
      {u"NETDDE AGENT", u"NDDEAGNT", true},
      {u"MCI COMMAND HANDLING WINDOW", u"#43", true},
      {u"", u"WORKERW", true},
      {u"DESKTOP", u"WORKERW", false},
      {u"", u"SYSSHADOW", true},
      {u"DDE SERVER WINDOW", u"OLEDDEWNDCLASS", true},
      {u"DDE SERVER WINDOW", u"OLEDDEWNDCLASS 0X0040A1F0", true},
      {u"DDE SERVER WINDOW", u"OLEDDEWNDCLASS 0X0040A1G0", false},
      {u"DDE SERVER WINDOW", u"OLEDDEWNDCLASS 0X########", false},
      {u"", u"ATL:59558308", true},
      {u"", u"ATL:59558309", false},
      {u"GDI+ WINDOW", u"GDI+ HOOK WINDOW CLASS", true},
      {u"MSP PNP NOTIFICATION WINDOW", u"ANYTHING", true},
      {u"UNTITLED - NOTEPAD", u"NOTEPAD", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsIgnoredHiddenWindow(row.title, row.className), row.ignored)
        << Utf8(row.title) << " / " << Utf8(row.className);
  }
}

// Candidates from a compact description: F foreground, V visible, C class fits and
// listed, E exact, P partial, 0 empty title.
MatchCandidate Candidate(std::string_view flags) {
  MatchCandidate c;
  c.foreground = flags.find('F') != flags.npos;
  c.visible = flags.find('V') != flags.npos;
  c.classFits = flags.find('C') != flags.npos;
  c.match.exact = flags.find('E') != flags.npos;
  c.match.partial = flags.find('P') != flags.npos || c.match.exact;
  c.emptyTitle = flags.find('0') != flags.npos;
  return c;
}

TEST(ChooseTopWindow, PassesInTheirOrder) {
  struct Row {
    const char* name;
    std::vector<std::string> candidates;
    std::u16string title;
    std::u16string className;
    std::optional<std::size_t> chosen;
  };
  const std::vector<Row> rows = {
      {"nothing matches", {"VC", "VC"}, u"X", u"", std::nullopt},
      {"first visible exact", {"VCP", "VCE", "VCE"}, u"X", u"", 1},
      {"foreground exact before an earlier visible exact", {"VCE", "FVCE"}, u"X", u"", 1},
      {"foreground must be visible", {"FCE", "VCE"}, u"X", u"", 1},
      {"visible exact before foreground partial", {"FVCP", "VCE"}, u"X", u"", 1},
      {"foreground partial before an earlier visible partial", {"VCP", "FVCP"}, u"X", u"", 1},
      {"visible partial before hidden exact", {"CE", "VCP"}, u"X", u"", 1},
      {"hidden exact before hidden partial", {"CP", "CE"}, u"X", u"", 1},
      {"hidden partial at last", {"V", "CP"}, u"X", u"", 1},
      {"class must fit", {"VE", "VCP"}, u"X", u"", 1},
      {"no-title marker by class", {"VC", "C0"}, u"_DF_NONE_TITLE_", u"EDIT", 1},
      {"no-title marker needs a class", {"VC0"}, u"_DF_NONE_TITLE_", u"", std::nullopt},
      {"empty title with class takes the first that fits", {"V", "C", "VC"}, u"", u"EDIT", 1},
      {"empty title exact on an empty window title first", {"C", "VCE0"}, u"", u"EDIT", 1},
  };
  for (const Row& row : rows) {
    std::vector<MatchCandidate> candidates;
    for (const std::string& flags : row.candidates)
      candidates.push_back(Candidate(flags));
    EXPECT_EQ(ChooseTopWindow(candidates, row.title, row.className), row.chosen) << row.name;
    // The same choice when the titles are read only as the passes get to them.
    std::optional<std::size_t> foreground;
    for (std::size_t i = candidates.size(); i-- > 0;) {
      if (candidates[i].foreground)
        foreground = i;
    }
    const auto lazy = ChooseTopWindow(
        candidates.size(), foreground,
        [&](std::size_t i) {
          return WindowTitle{candidates[i].emptyTitle, candidates[i].match};
        },
        row.title, row.className,
        [&](std::size_t i) {
          return WindowFacts{candidates[i].classFits, candidates[i].visible};
        });
    EXPECT_EQ(lazy, row.chosen) << row.name << " (titles read as needed)";
  }
}

TEST(ChooseChildWindow, ExactBeforePartialThenForegroundVisibleAny) {
  struct Row {
    const char* name;
    std::vector<std::string> candidates;
    std::optional<std::size_t> chosen;
  };
  const std::vector<Row> rows = {
      {"none", {"V", "C"}, std::nullopt},
      {"hidden exact before visible partial", {"VCP", "CE"}, 1},
      {"visible exact before hidden exact", {"CE", "VCE"}, 1},
      {"foreground partial before visible partial", {"VCP", "FCP"}, 1},
      {"first partial", {"CP", "CP"}, 0},
      {"only windows that are listed", {"VE", "CE"}, 1},
  };
  for (const Row& row : rows) {
    std::vector<MatchCandidate> candidates;
    for (const std::string& flags : row.candidates)
      candidates.push_back(Candidate(flags));
    EXPECT_EQ(ChooseChildWindow(candidates), row.chosen) << row.name;
  }
}

TEST(ChooseTopWindow, AsksForTheFactsOfOnlyTheWindowsAPassGetsTo) {
  struct Row {
    const char* name;
    std::vector<std::string> candidates;  // flags as above; facts come from V and C
    std::u16string title;
    std::u16string className;
    std::optional<std::size_t> chosen;
    std::vector<std::size_t> asked;
  };
  const std::vector<Row> rows = {
      {"no title matches", {"VC", "VC", "VC"}, u"X", u"", std::nullopt, {}},
      {"the exact match only", {"VC", "VCP", "VCE"}, u"X", u"", 2, {2}},
      {"a hidden exact match, then the partial ones", {"CE", "VCP", "VCP"}, u"X", u"", 1, {0, 1}},
      {"the foreground window first", {"VCE", "FVCE"}, u"X", u"", 1, {1}},
      {"by class alone, in order until one fits",
       {"V", "V", "VC", "VC"},
       u"",
       u"EDIT",
       2,
       {0, 1, 2}},
  };
  for (const Row& row : rows) {
    std::vector<MatchCandidate> full;
    std::vector<TitleCandidate> titles;
    for (const std::string& flags : row.candidates) {
      full.push_back(Candidate(flags));
      titles.push_back({full.back().foreground, full.back().emptyTitle, full.back().match});
    }
    std::vector<std::size_t> asked;
    const auto chosen = ChooseTopWindow(titles, row.title, row.className, [&](std::size_t i) {
      asked.push_back(i);
      return WindowFacts{full[i].classFits, full[i].visible};
    });
    EXPECT_EQ(chosen, row.chosen) << row.name;
    EXPECT_EQ(asked, row.asked) << row.name;
  }
}

TEST(ChooseTopWindow, ReadsTheTitlesOfOnlyTheWindowsAPassGetsTo) {
  struct Row {
    const char* name;
    std::vector<std::string> candidates;  // flags as above
    std::optional<std::size_t> chosen;
    std::vector<std::size_t> read;  // the titles read, in order
  };
  const std::vector<Row> rows = {
      {"the foreground window matches exactly", {"VCE", "FVCE", "VCP"}, 1, {1}},
      {"the first visible exact match", {"VCP", "VCE", "VCE"}, 1, {0, 1}},
      {"the foreground window first, then from the front", {"VCE", "FVCP"}, 0, {1, 0}},
      {"an exact match whose class does not fit", {"VE", "VC", "VCE"}, 2, {0, 1, 2}},
      {"an exact match that is hidden", {"CE", "VC", "VC"}, 0, {0, 1, 2}},
      {"a partial match", {"VCP", "FVC", "VC"}, 0, {1, 0, 2}},
      {"no match", {"VC", "VC", "VC"}, std::nullopt, {0, 1, 2}},
      {"no windows", {}, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    std::vector<MatchCandidate> full;
    std::optional<std::size_t> foreground;
    for (const std::string& flags : row.candidates) {
      full.push_back(Candidate(flags));
      if (full.back().foreground)
        foreground = full.size() - 1;
    }
    std::vector<std::size_t> read;
    const auto chosen = ChooseTopWindow(
        full.size(), foreground,
        [&](std::size_t i) {
          read.push_back(i);
          return WindowTitle{full[i].emptyTitle, full[i].match};
        },
        u"X", u"",
        [&](std::size_t i) {
          return WindowFacts{full[i].classFits, full[i].visible};
        });
    EXPECT_EQ(chosen, row.chosen) << row.name;
    EXPECT_EQ(read, row.read) << row.name;
  }
}

TEST(ChooseProcessWindow, VisibleWithAreaThenAreaThenAny) {
  const auto c = [](bool of, bool visible, bool empty) {
    return ProcessCandidate{of, visible, empty};
  };
  EXPECT_EQ(ChooseProcessWindow(
                std::vector{c(false, true, false), c(true, false, false), c(true, true, false)}),
            2U);
  EXPECT_EQ(ChooseProcessWindow(std::vector{c(true, true, true), c(true, false, false)}), 1U);
  EXPECT_EQ(ChooseProcessWindow(std::vector{c(false, true, false), c(true, true, true)}), 1U);
  EXPECT_EQ(ChooseProcessWindow(std::vector{c(false, true, false)}), std::nullopt);
}

TEST(NormalizeCaption, ReducesMenuAndButtonCaptionsToTheirWords) {
  const std::vector<std::pair<std::u16string, std::u16string>> rows = {
      {u"&Open...\tCtrl+O", u"Open"},
      {u"ファイルを開く(&O)...\tCtrl+O", u"ファイルを開く"},
      {u"Save &As (A)", u"Save As"},
      {u"Name:", u"Name"},
      {u"  OK  ", u"OK"},
      {u"&OK", u"OK"},
      {u"&O", u"&O"},  // two characters: left as they are
      {u"A:", u"A:"},
      {u"(&X)", u""},
      {u"Print (P):", u"Print"},
      {u"Fish & Chips", u"Fish  Chips"},
      {u"Total (sum)", u"Total (sum)"},
  };
  for (const auto& [caption, normal] : rows)
    EXPECT_EQ(NormalizeCaption(caption), normal) << Utf8(caption);
}

TEST(TitleFallback, RulesForProgramsWhoseTitlesChange) {
  struct Row {
    std::u16string title;
    std::u16string className;
    bool internetExplorer;
    std::optional<std::u16string> searchTitle;
    bool classOnly;
  };
  const std::vector<Row> rows = {
      {u"C:\\DOCS\\NOTE.TXT - 秀丸", u"", false, u"NOTE.TXT - 秀丸", false},
      {u"NOTE.TXT - 秀丸", u"", false, u"NOTE.TXT - 秀丸", false},
      {u"START - MICROSOFT INTERNET EXPLORER", u"IEFRAME", true, u"MICROSOFT INTERNET EXPLORER",
       false},
      {u"START - MICROSOFT INTERNET EXPLORER", u"IEFRAME", false, std::nullopt, false},
      {u"PAGE - WINDOWS INTERNET EXPLORER", u"IEFRAME", true, u"WINDOWS INTERNET EXPLORER", false},
      {u"エクスプローラ", u"", false, u"マイ コンピュータ", false},
      {u"エクスプローラ", u"CABINETWCLASS", false, u"マイ コンピュータ", false},
      {u"エクスプローラ", u"OTHER", false, std::nullopt, false},
      {u"WINDOWS ヘルプ", u"MS_WINHELP", false, u"", true},
      {u"NOTEPAD", u"", false, std::nullopt, false},
  };
  for (const Row& row : rows) {
    const std::optional<FallbackSearch> search =
        TitleFallback(row.title, row.className, row.internetExplorer);
    ASSERT_EQ(search.has_value(), row.searchTitle.has_value()) << Utf8(row.title);
    if (search) {
      EXPECT_EQ(search->title, *row.searchTitle) << Utf8(row.title);
      EXPECT_EQ(search->className, row.className) << Utf8(row.title);
      EXPECT_EQ(search->classOnly, row.classOnly) << Utf8(row.title);
    }
  }
}

}  // namespace
}  // namespace vesk::desktop
