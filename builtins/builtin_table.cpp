#include "builtins/builtin_table.h"

#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "values/unicode.h"

namespace vesk::builtins {
namespace {

using O = BuiltinOwner;

// One row: name, minimum arguments, text-only positions, positions that accept non-numeric
// text, owner; then what sets the built-in apart.
struct Row : BuiltinSpec {
  consteval Row(std::u16string_view builtinName, int minimum, std::string_view textOnlyList,
                std::string_view nonNumericList, BuiltinOwner builtinOwner)
      : BuiltinSpec{builtinName,
                    minimum,
                    Positions(textOnlyList),
                    Positions(nonNumericList),
                    builtinOwner,
                    ArgumentHandling::kProtocol,
                    ArgumentPositions{},
                    false,
                    false,
                    ArgumentPositions{},
                    false,
                    ArgumentPositions{}} {}
  // Arguments evaluated and converted to reals.
  consteval Row Math() const {
    Row row = *this;
    row.handling = ArgumentHandling::kMath;
    return row;
  }
  consteval Row EmptyTextAt(std::string_view list) const {
    Row row = *this;
    row.emptyText = Positions(list);
    return row;
  }
  // Shows windows, touches the user's input or open files: runs on the main thread.
  consteval Row OnMainThread() const {
    Row row = *this;
    row.mainThread = true;
    return row;
  }
  // Waits before acting, less the time the script has spent since the previous built-in.
  consteval Row WaitsLessIdle() const {
    Row row = *this;
    row.waitsLessIdle = true;
    return row;
  }
  // A single character at these positions names a key (A for VK_A).
  consteval Row KeyLettersAt(std::string_view list) const {
    Row row = *this;
    row.keyLetters = Positions(list);
    return row;
  }
  // Reads the values of its arguments, never their texts.
  consteval Row ValuesOnly() const {
    Row row = *this;
    row.valuesOnly = true;
    return row;
  }
  // Assigns to the variables named at these text-only positions: a constant is an error.
  consteval Row NoConstantAt(std::string_view list) const {
    Row row = *this;
    row.noConstant = Positions(list);
    return row;
  }
};

constexpr std::array<BuiltinSpec, kBuiltinCount> kTable = {
    Row(u"INT", 1, "", "", O::kValues).Math(),
    Row(u"ABS", 1, "", "", O::kValues).Math(),
    Row(u"ZCUT", 1, "", "", O::kValues).Math(),
    Row(u"ROUND", 1, "", "", O::kValues).Math(),
    Row(u"SQRT", 1, "", "", O::kValues).Math(),
    Row(u"POWER", 1, "", "", O::kValues).Math(),
    Row(u"SIN", 1, "", "", O::kValues).Math(),
    Row(u"COS", 1, "", "", O::kValues).Math(),
    Row(u"TAN", 1, "", "", O::kValues).Math(),
    Row(u"EXP", 1, "", "", O::kValues).Math(),
    Row(u"LN", 1, "", "", O::kValues).Math(),
    Row(u"LOGN", 1, "", "", O::kValues).Math(),
    Row(u"GETID", 1, "", "1,2,3,4..", O::kWindowIds),
    Row(u"EXEC", 1, "", "1", O::kProcesses),
    Row(u"MSGBOX", 1, "", "1,3,4..", O::kDialogs).OnMainThread(),
    Row(u"CTRLWIN", 2, "", "", O::kWindowControl),
    Row(u"SLEEP", 0, "", "", O::kValues),
    Row(u"SENDSTR", 2, "", "2", O::kControlTexts),
    Row(u"MMV", 2, "", "", O::kInput).WaitsLessIdle(),
    Row(u"BTN", 1, "", "", O::kInput).OnMainThread().WaitsLessIdle(),
    Row(u"KBD", 1, "", "", O::kInput).OnMainThread(),
    Row(u"ACW", 1, "", "2,3", O::kWindowControl).WaitsLessIdle(),
    Row(u"FUKIDASI", 0, "", "1,4..", O::kBalloon).OnMainThread(),
    Row(u"CLKITEM", 2, "", "2", O::kControlItems).EmptyTextAt("3").OnMainThread(),
    Row(u"DOSCMD", 1, "", "1", O::kProcesses),
    Row(u"SCKEY", 2, "", "2,3,4..", O::kInput).KeyLettersAt("2.."),
    Row(u"SOUND", 0, "", "1", O::kProcesses).OnMainThread(),
    Row(u"INPUT", 0, "", "1,2,3", O::kDialogs).OnMainThread(),
    Row(u"COPY", 3, "", "1", O::kValues),
    Row(u"LENGTH", 1, "1", "1", O::kValues),
    Row(u"POS", 2, "", "1,2", O::kValues),
    Row(u"GETSTR", 1, "", "", O::kControlTexts),
    Row(u"CHKNUM", 1, "", "1", O::kValues),
    Row(u"SETSLIDER", 2, "", "", O::kControlItems),
    Row(u"STATUS", 2, "", "", O::kWindowControl),
    Row(u"GETALLWIN", 0, "", "", O::kWindowIds),
    Row(u"GETTIME", 0, "", "2", O::kValues),  // the date text, as GETTIME reads it
    Row(u"LOGPRINT", 0, "", "", O::kLog).OnMainThread(),
    Row(u"VAL", 1, "", "1,2", O::kValues),
    Row(u"FOPEN", 1, "", "1", O::kFiles).OnMainThread(),
    Row(u"FCLOSE", 1, "", "", O::kFiles).OnMainThread(),
    Row(u"FGET", 2, "", "", O::kFiles).OnMainThread(),
    Row(u"FPUT", 2, "", "2", O::kFiles).OnMainThread(),
    Row(u"SETCLEAR", 2, "1", "1,2", O::kVariables),
    Row(u"FORMAT", 2, "", "1", O::kValues),
    Row(u"STOPFORM", 0, "", "", O::kBalloon).OnMainThread(),
    Row(u"CHGMOJ", 3, "", "1,2,3", O::kValues),
    Row(u"POFF", 1, "", "", O::kProcesses),
    Row(u"CHKBTN", 2, "", "2", O::kControlItems).OnMainThread(),
    Row(u"SLCTBOX", 3, "3..", "3,4..", O::kDialogs).OnMainThread(),
    Row(u"MOUSEORG", 0, "", "", O::kInput),
    Row(u"TRIM", 1, "", "1", O::kValues),
    Row(u"GETITEM", 2, "", "3,4..", O::kControlTexts),
    Row(u"PEEKCOLOR", 2, "", "", O::kScreenImages),
    Row(u"CHKIMG", 1, "", "1", O::kScreenImages).OnMainThread(),
    Row(u"SAVEIMG", 1, "", "1,2,3,4..", O::kScreenImages),
    Row(u"KINDOFOS", 0, "", "", O::kProcesses),
    Row(u"CHR", 1, "", "", O::kValues),
    Row(u"ASC", 1, "", "1", O::kValues),
    Row(u"GETKEYSTATE", 1, "", "", O::kProcesses),
    Row(u"RANDOM", 0, "", "", O::kValues),
    Row(u"LOCKHARD", 0, "", "", O::kInput).OnMainThread(),
    Row(u"GETDIR", 1, "", "1,2", O::kFiles),
    Row(u"GETOLEITEM", 1, "1", "1", O::kCom),
    Row(u"MUSCUR", 0, "", "", O::kProcesses),
    Row(u"GETCTLHND", 2, "", "2", O::kWindowIds),
    Row(u"IDTOHND", 1, "", "", O::kWindowIds),
    Row(u"HNDTOID", 1, "", "", O::kWindowIds),
    Row(u"TOKEN", 2, "2", "1,2", O::kValues).NoConstantAt("2"),
    Row(u"CPUUSERATE", 0, "", "", O::kProcesses),
    Row(u"RESIZE", 1, "1", "1", O::kVariables),
    Row(u"POSACC", 3, "", "", O::kAccessibility).OnMainThread(),
    Row(u"SPEAK", 0, "", "1", O::kSpeech),
    Row(u"RECOSTATE", 0, "2..", "2,3,4..", O::kSpeech),
    Row(u"DICTATE", 0, "", "", O::kSpeech),
    Row(u"CHKSND", 0, "", "1", O::kProcesses),
    Row(u"CREATEFORM", 1, "", "1,2,4..", O::kHtmlForms).OnMainThread(),
    Row(u"GETFORMDATA", 1, "", "1,2", O::kHtmlForms).OnMainThread(),
    Row(u"GETHTMLDOC", 1, "", "", O::kBrowser),
    Row(u"CREATEOLEOBJ", 1, "", "1", O::kCom),
    Row(u"GETACTIVEOLEOBJ", 1, "", "1,2", O::kOfficeApps),
    Row(u"LENGTHB", 1, "", "1", O::kValues),
    Row(u"COPYB", 3, "", "1", O::kValues),
    Row(u"POSB", 2, "", "1,2", O::kValues),
    Row(u"BYTETYPE", 2, "", "1", O::kValues),
    Row(u"POPUPMENU", 1, "1", "1", O::kDialogs).OnMainThread(),
    Row(u"ISUNICODE", 1, "", "1", O::kValues),
    Row(u"FDELLINE", 2, "", "", O::kFiles).OnMainThread(),
    Row(u"CEIL", 1, "", "", O::kValues).Math(),
    Row(u"ARCSIN", 1, "", "", O::kValues).Math(),
    Row(u"ARCCOS", 1, "", "", O::kValues).Math(),
    Row(u"ARCTAN", 1, "", "", O::kValues).Math(),
    Row(u"DROPFILE", 3, "3..", "2,3,4..", O::kProcesses).OnMainThread(),
    Row(u"STRCONV", 2, "", "1", O::kValues),
    Row(u"IEGETDATA", 2, "", "1,2,3", O::kBrowser),
    Row(u"IESETDATA", 3, "", "1,2,3,4..", O::kBrowser),
    Row(u"SETFORMDATA", 2, "", "1,2,3", O::kHtmlForms).OnMainThread(),
    Row(u"IELINK", 1, "", "1,2", O::kBrowser),
    Row(u"ENCODE", 1, "", "1", O::kValues),
    Row(u"DECODE", 1, "", "1", O::kValues),
    Row(u"OLEEVENT", 3, "", "1,2,3,4..", O::kComEvents),
    Row(u"REPLACE", 3, "", "1,2,3", O::kValues),
    Row(u"ASCB", 1, "", "1", O::kValues),
    Row(u"XLGETDATA", 1, "", "1,2,3,4..", O::kOfficeApps),
    Row(u"XLSETDATA", 2, "2", "1,2,3,4..", O::kOfficeApps),
    Row(u"XLACTIVATE", 2, "", "1,2,3", O::kOfficeApps),
    Row(u"XLSHEET", 2, "", "1,2", O::kOfficeApps),
    Row(u"XLOPEN", 0, "", "1,2", O::kOfficeApps),
    Row(u"XLCLOSE", 1, "", "1,2", O::kOfficeApps),
    Row(u"VARTYPE", 1, "", "1", O::kValues).ValuesOnly(),
    Row(u"READINI", 2, "", "1,2,3", O::kFiles),
    Row(u"WRITEINI", 3, "", "1,2,3,4..", O::kFiles),
    Row(u"DELETEINI", 2, "", "1,2,3", O::kFiles),
    Row(u"IEGETSRC", 2, "", "1,2", O::kBrowser),
    Row(u"BETWEENSTR", 3, "", "1,2,3", O::kValues),
    Row(u"EVAL", 1, "", "1", O::kValues),
    Row(u"GETSLCTLST", 1, "", "", O::kControlTexts),
    Row(u"CHRB", 1, "", "", O::kValues),
};

static_assert(kTable[0].name == u"INT" && kTable[117].name == u"CHRB");
static_assert(kTable[23].name == u"CLKITEM" && kTable[23].emptyText.Contains(3));
static_assert(kTable[49].textOnly.Contains(3) && kTable[49].textOnly.Contains(34));

}  // namespace

std::span<const BuiltinSpec, kBuiltinCount> BuiltinTable() {
  return kTable;
}

const BuiltinSpec& BuiltinSpecOf(int number) {
  if (number < 0 || number >= kBuiltinCount)
    throw std::out_of_range("built-in number out of range");
  return kTable[static_cast<std::size_t>(number)];
}

std::optional<int> FindBuiltin(std::u16string_view name) {
  static const auto index = [] {
    std::unordered_map<std::u16string, int> map;
    map.reserve(kBuiltinCount);
    for (int number = 0; number < kBuiltinCount; ++number)
      map.emplace(kTable[static_cast<std::size_t>(number)].name, number);
    return map;
  }();
  constexpr std::u16string_view kGlobalPrefix = u"GLOBAL.";
  if (name.starts_with(kGlobalPrefix))
    name.remove_prefix(kGlobalPrefix.size());
  const auto found = index.find(values::ToUpperText(name));
  if (found == index.end())
    return std::nullopt;
  return found->second;
}

}  // namespace vesk::builtins
