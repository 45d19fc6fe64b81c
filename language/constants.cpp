#include "language/constants.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "values/unicode.h"

namespace vesk::values {
namespace {

struct NamedValue {
  std::u16string_view name;
  double value;
};

// Every fixed numeric constant. Plain words have no "_"; the others form families by
// prefix.
constexpr NamedValue kNumericConstants[] = {
    // Plain words: mouse actions and buttons, window actions.
    {u"CLICK", 0},
    {u"DOWN", 1},
    {u"UP", 2},
    {u"LEFT", 0},
    {u"RIGHT", 1},
    {u"MIDDLE", 2},
    {u"WHEEL", 9},
    {u"ACTIVATE", 1},
    {u"CLOSE", 2},
    {u"CLOSE2", 3},
    {u"HIDE", 4},
    {u"SHOW", 5},
    {u"MIN", 6},
    {u"MAX", 7},
    {u"NORMAL", 8},
    {u"TOPMOST", 9},
    {u"NOTOPMOST", 10},
    // File access.
    {u"F_EXISTS", 1},
    {u"F_READ", 2},
    {u"F_WRITE", 4},
    {u"F_WRITE1", 8},
    {u"F_WRITE8", 16},
    {u"F_WRITE8B", 32},
    {u"F_WRITE16", 64},
    {u"F_NOCR", 128},
    {u"F_TAB", 256},
    {u"F_LINECOUNT", -1},
    {u"F_ALLTEXT", -2},
    {u"F_INSERT", -1},
    // Power and logoff.
    {u"P_FORCE", 8},
    {u"P_POWEROFF", 16},
    {u"P_SHUTDOWN", 32},
    {u"P_REBOOT", 64},
    {u"P_LOGOFF", 128},
    {u"P_SUSPEND", 256},
    {u"P_SUSPEND2", 512},
    {u"P_MONIPOWER", 1024},
    {u"P_MONIPOWER2", 2048},
    {u"P_MONIPOWER3", 4096},
    {u"P_SCREENSAVE", 8192},
    {u"P_VESK_REEXEC", 16384},
    // Window status items.
    {u"ST_X", 1},
    {u"ST_Y", 2},
    {u"ST_WIDTH", 3},
    {u"ST_HEIGHT", 4},
    {u"ST_CLX", 5},
    {u"ST_CLY", 6},
    {u"ST_CLWIDTH", 7},
    {u"ST_CLHEIGHT", 8},
    {u"ST_TITLE", 9},
    {u"ST_ICON", 10},
    {u"ST_VISIBLE", 11},
    {u"ST_ACTIVE", 12},
    {u"ST_CLASS", 13},
    {u"ST_BUSY", 14},
    {u"ST_PARENT", 15},
    {u"ST_PATH", 16},
    {u"ST_PROCESS", 17},
    // String conversion flags (the locale mapping flags of Windows).
    {u"SC_LOWERCASE", 256},
    {u"SC_UPPERCASE", 512},
    {u"SC_HIRAGANA", 1048576},
    {u"SC_KATAKANA", 2097152},
    {u"SC_HALFWIDTH", 4194304},
    {u"SC_FULLWIDTH", 8388608},
    // Virtual keys: the Windows codes, our aliases, and the keypad Enter (901).
    {u"VK_LBUTTON", 1},
    {u"VK_RBUTTON", 2},
    {u"VK_MBUTTON", 4},
    {u"VK_START", 92},
    {u"VK_WIN", 91},
    {u"VK_RWIN", 92},
    {u"VK_ALT", 18},
    {u"VK_RALT", 165},
    {u"VK_CTRL", 17},
    {u"VK_LCTRL", 162},
    {u"VK_RCTRL", 163},
    {u"VK_ESC", 27},
    {u"VK_BACK", 8},
    {u"VK_TAB", 9},
    {u"VK_CLEAR", 12},
    {u"VK_RETURN", 13},
    {u"VK_ENTER", 13},
    {u"VK_RRETURN", 901},
    {u"VK_RENTER", 901},
    {u"VK_SHIFT", 16},
    {u"VK_LSHIFT", 160},
    {u"VK_RSHIFT", 161},
    {u"VK_CONTROL", 17},
    {u"VK_RCONTROL", 163},
    {u"VK_MENU", 18},
    {u"VK_LMENU", 164},
    {u"VK_RMENU", 165},
    {u"VK_PAUSE", 19},
    {u"VK_CAPITAL", 20},
    {u"VK_KANA", 21},
    {u"VK_FINAL", 24},
    {u"VK_KANJI", 25},
    {u"VK_CONVERT", 28},
    {u"VK_NONCONVERT", 29},
    {u"VK_ACCEPT", 30},
    {u"VK_MODECHANGE", 31},
    {u"VK_ESCAPE", 27},
    {u"VK_SPACE", 32},
    {u"VK_PRIOR", 33},
    {u"VK_NEXT", 34},
    {u"VK_END", 35},
    {u"VK_HOME", 36},
    {u"VK_LEFT", 37},
    {u"VK_UP", 38},
    {u"VK_RIGHT", 39},
    {u"VK_DOWN", 40},
    {u"VK_SELECT", 41},
    {u"VK_PRINT", 42},
    {u"VK_EXECUTE", 43},
    {u"VK_SNAPSHOT", 44},
    {u"VK_INSERT", 45},
    {u"VK_DELETE", 46},
    {u"VK_HELP", 47},
    {u"VK_APPS", 93},
    {u"VK_NUMPAD0", 96},
    {u"VK_NUMPAD1", 97},
    {u"VK_NUMPAD2", 98},
    {u"VK_NUMPAD3", 99},
    {u"VK_NUMPAD4", 100},
    {u"VK_NUMPAD5", 101},
    {u"VK_NUMPAD6", 102},
    {u"VK_NUMPAD7", 103},
    {u"VK_NUMPAD8", 104},
    {u"VK_NUMPAD9", 105},
    {u"VK_MULTIPLY", 106},
    {u"VK_ADD", 107},
    {u"VK_SEPARATOR", 108},
    {u"VK_SUBTRACT", 109},
    {u"VK_DECIMAL", 110},
    {u"VK_DIVIDE", 111},
    {u"VK_F1", 112},
    {u"VK_F2", 113},
    {u"VK_F3", 114},
    {u"VK_F4", 115},
    {u"VK_F5", 116},
    {u"VK_F6", 117},
    {u"VK_F7", 118},
    {u"VK_F8", 119},
    {u"VK_F9", 120},
    {u"VK_F10", 121},
    {u"VK_F11", 122},
    {u"VK_F12", 123},
    {u"VK_NUMLOCK", 144},
    {u"VK_SCROLL", 145},
    {u"VK_PROCESSKEY", 229},
    {u"VK_ATTN", 246},
    {u"VK_CRSEL", 247},
    {u"VK_EXSEL", 248},
    {u"VK_EREOF", 249},
    {u"VK_PLAY", 250},
    {u"VK_ZOOM", 251},
    {u"VK_PA1", 253},
    {u"VK_OEM_CLEAR", 254},
    {u"VK_SLEEP", 95},
    {u"VK_BROWSER_BACK", 166},
    {u"VK_BROWSER_FORWARD", 167},
    {u"VK_BROWSER_REFRESH", 168},
    {u"VK_BROWSER_STOP", 169},
    {u"VK_BROWSER_SEARCH", 170},
    {u"VK_BROWSER_FAVORITES", 171},
    {u"VK_BROWSER_HOME", 172},
    {u"VK_VOLUME_MUTE", 173},
    {u"VK_VOLUME_DOWN", 174},
    {u"VK_VOLUME_UP", 175},
    {u"VK_MEDIA_NEXT_TRACK", 176},
    {u"VK_MEDIA_PREV_TRACK", 177},
    {u"VK_MEDIA_STOP", 178},
    {u"VK_MEDIA_PLAY_PAUSE", 179},
    {u"VK_LAUNCH_MAIL", 180},
    {u"VK_LAUNCH_MEDIA_SELECT", 181},
    {u"VK_LAUNCH_APP1", 182},
    {u"VK_LAUNCH_APP2", 183},
    {u"VK_OEM_1", 186},
    {u"VK_OEM_PLUS", 187},
    {u"VK_OEM_COMMA", 188},
    {u"VK_OEM_MINUS", 189},
    {u"VK_OEM_PERIOD", 190},
    {u"VK_OEM_2", 191},
    {u"VK_OEM_3", 192},
    {u"VK_OEM_4", 219},
    {u"VK_OEM_5", 220},
    {u"VK_OEM_6", 221},
    {u"VK_OEM_7", 222},
    {u"VK_OEM_8", 223},
    {u"VK_OEM_AX", 225},
    {u"VK_OEM_102", 226},
    {u"VK_ICO_HELP", 227},
    {u"VK_ICO_00", 228},
    {u"VK_ICO_CLEAR", 230},
    {u"VK_PACKET", 231},
    {u"VK_OEM_RESET", 233},
    {u"VK_OEM_JUMP", 234},
    {u"VK_OEM_PA1", 235},
    {u"VK_OEM_PA2", 236},
    {u"VK_OEM_PA3", 237},
    {u"VK_OEM_WSCTRL", 238},
    {u"VK_OEM_CUSEL", 239},
    {u"VK_OEM_ATTN", 240},
    {u"VK_OEM_FINISH", 241},
    {u"VK_OEM_COPY", 242},
    {u"VK_OEM_AUTO", 243},
    {u"VK_OEM_ENLW", 244},
    {u"VK_OEM_BACKTAB", 245},
    // Message box buttons.
    {u"BTN_OK", 1},
    {u"BTN_CANCEL", 2},
    {u"BTN_YES", 4},
    {u"BTN_NO", 8},
    {u"BTN_ABORT", 16},
    {u"BTN_RETRY", 32},
    {u"BTN_IGNORE", 64},
    // Click targets and modifiers.
    {u"CLK_BTN", 1},
    {u"CLK_LIST", 2},
    {u"CLK_MENU", 4},
    {u"CLK_TAB", 8},
    {u"CLK_TREEVEW", 16},
    {u"CLK_LSTVEW", 32},
    {u"CLK_LISTVEW", 32},
    {u"CLK_TOOLBAR", 64},
    {u"CLK_SHORT", 256},
    {u"CLK_BACK", 512},
    {u"CLK_MUSMOVE", 1024},
    {u"CLK_LEFTCLK", 2048},
    {u"CLK_RIGHTCLK", 4096},
    {u"CLK_DBLCLK", 8192},
    {u"CLK_OFTHIS", 16384},
    {u"CLK_ACC", 32768},
    {u"CLK_FROMLAST", 65536},
    {u"CLK_CONTINUE", 536870912},
    // Check-state targets.
    {u"CHK_BTN", 4194304},
    {u"CHK_MENU", 8388608},
    {u"CHK_TREEVEW", 16777216},
    {u"CHK_LSTVEW", 33554432},
    // Text sources.
    {u"STR_EDIT", 0},
    {u"STR_STATIC", 1},
    {u"STR_STATUS", 2},
    {u"STR_ACC_EDIT", 3},
    {u"STR_ACC_STATIC", 4},
    // Item kinds.
    {u"ITM_BTN", 1},
    {u"ITM_LIST", 2},
    {u"ITM_MENU", 4},
    {u"ITM_TAB", 8},
    {u"ITM_TREEVEW", 16},
    {u"ITM_LSTVEW", 32},
    {u"ITM_LISTVEW", 32},
    {u"ITM_TOOLBAR", 64},
    {u"ITM_BACK", 512},
    {u"ITM_EDIT", 131072},
    {u"ITM_STATIC", 262144},
    {u"ITM_STATUSBAR", 524288},
    {u"ITM_ACCCLK", 134217728},
    {u"ITM_ACCTXT", 268435456},
    // Toggle keys.
    {u"TGL_NUMLOCK", 10000},
    {u"TGL_CAPSLOCK", 10001},
    {u"TGL_SCROLLLOCK", 10002},
    {u"TGL_KANALOCK", 10003},
    {u"TGL_IME", 10004},
    // HTML form window options.
    {u"FOM_NOICON", 1},
    {u"FOM_NOHIDE", 2},
    {u"FOM_NOSUBMIT", 4},
    {u"FOM_NORESIZE", 8},
    {u"FOM_NOTOPMOST", 16},
    {u"FOM_NOLUNA", 32},
    {u"FOM_BROWSER", 64},
    {u"FOM_MINIMIZE", 128},
    {u"FOM_NOCAPTION", 256},
    // Accessibility access modes.
    {u"ACC_ACCAPI", 0},
    {u"ACC_ACC", 1},
    {u"ACC_API", 2},
    {u"ACC_NAME", 3},
    {u"ACC_VALUE", 4},
    {u"ACC_ROLE", 5},
    {u"ACC_STATE", 6},
    {u"ACC_DESCRIPTION", 7},
    // Cursor shapes.
    {u"CUR_APPSTARTING", 1},
    {u"CUR_ARROW", 2},
    {u"CUR_CROSS", 3},
    {u"CUR_HAND", 4},
    {u"CUR_HELP", 5},
    {u"CUR_IBEAM", 6},
    {u"CUR_ICON", 7},
    {u"CUR_NO", 8},
    {u"CUR_SIZE", 9},
    {u"CUR_SIZEALL", 10},
    {u"CUR_SIZENESW", 11},
    {u"CUR_SIZENS", 12},
    {u"CUR_SIZENWSE", 13},
    {u"CUR_SIZEWE", 14},
    {u"CUR_UPARROW", 15},
    {u"CUR_WAIT", 16},
    // Numeric GET_ constants (GET_VESK_VER is computed).
    {u"GET_SLIDER", -10000000},
    // The value a failed COM property read yields.
    {u"ERR_VALUE", -999999},
    // Encodings.
    {u"CODE_ANSI", 1},
    {u"CODE_BYTEARRAY", 2},
    {u"CODE_URL", 3},
    {u"CODE_UTF8", 4},
    {u"CODE_BYTEARRAYW", 5},
    // Hash table options.
    {u"HASH_KEY", 101},
    {u"HASH_VAL", 102},
    {u"HASH_EXISTS", 103},
    {u"HASH_REMOVE", 104},
    {u"HASH_REMOVEALL", 901},
    {u"HASH_CASECARE", 4096},
    {u"HASH_SORT", 8192},
    // Selection box kinds; other SLCT_n are computed.
    {u"SLCT_BTN", 1},
    {u"SLCT_CHK", 2},
    {u"SLCT_RDO", 4},
    {u"SLCT_CMB", 8},
    {u"SLCT_LST", 16},
    {u"SLCT_STR", 64},
    {u"SLCT_NUM", 128},
};

// Names whose value is asked for at the moment of reading.
enum class Computed {
  kScreenWidth,
  kScreenHeight,
  kColorDepth,
  kMouseX,
  kMouseY,
  kComErrorFlag,
  kVersion,
};

constexpr std::pair<std::u16string_view, Computed> kComputedConstants[] = {
    {u"G_SCREEN_W", Computed::kScreenWidth}, {u"G_SCREEN_H", Computed::kScreenHeight},
    {u"G_SCREEN_C", Computed::kColorDepth},  {u"G_MOUSE_X", Computed::kMouseX},
    {u"G_MOUSE_Y", Computed::kMouseY},       {u"COM_ERR_FLG", Computed::kComErrorFlag},
    {u"GET_VESK_VER", Computed::kVersion},
};

enum class TextSource {
  kWindowsDir,
  kSystemDir,
  kCurrentDir,
  kProgramDir,
  kAppDataDir,
  kVeskName,
  kFixed,
};

struct TextEntry {
  TextSource source;
  std::u16string_view fixedText;
};

constexpr std::pair<std::u16string_view, TextEntry> kTextConstants[] = {
    {u"GET_WIN_DIR", {TextSource::kWindowsDir, {}}},
    {u"GET_SYS_DIR", {TextSource::kSystemDir, {}}},
    {u"GET_CUR_DIR", {TextSource::kCurrentDir, {}}},
    {u"GET_VESK_DIR", {TextSource::kProgramDir, {}}},
    {u"GET_APPDATA_DIR", {TextSource::kAppDataDir, {}}},
    {u"GET_VESK_NAME", {TextSource::kVeskName, {}}},
    // The window built-ins recognise these texts as arguments.
    {u"GET_ACTIVE_WIN", {TextSource::kFixed, u"GET_ACTIVE_WIN"}},
    {u"GET_FROMPOINT_WIN", {TextSource::kFixed, u"GET_FROMPOINT_WIN"}},
    {u"GET_MENU_HND", {TextSource::kFixed, u"GET_MENU_HND"}},
    {u"GET_SYSMENU_HND", {TextSource::kFixed, u"GET_SYSMENU_HND"}},
    {u"GET_FROMPOINT_OBJ", {TextSource::kFixed, u"__GET_FROMPOINT_OBJ__"}},
    {u"GET_LOGPRINT_WIN", {TextSource::kFixed, u"__GET_LOGPRINT_WIN__"}},
    {u"GET_THISVESK_WIN", {TextSource::kFixed, u"__GET_THISVESK_WIN__"}},
    {u"GET_FUKIDASI_WIN", {TextSource::kFixed, u"__GET_FUKIDASI_WIN__"}},
    {u"GET_FORM_WIN", {TextSource::kFixed, u"__GET_FORM_WIN__"}},
    {u"EMPTYPARAM", {TextSource::kFixed, u"__EMPTYPARAM__"}},
};

template <class Value, std::size_t N>
std::unordered_map<std::u16string_view, Value> MapOf(
    const std::pair<std::u16string_view, Value> (&entries)[N]) {
  std::unordered_map<std::u16string_view, Value> map;
  map.reserve(N);
  for (const auto& [name, value] : entries)
    map.emplace(name, value);
  return map;
}

const std::unordered_map<std::u16string_view, double>& FixedNumbers() {
  static const auto map = [] {
    std::unordered_map<std::u16string_view, double> m;
    m.reserve(std::size(kNumericConstants));
    for (const auto& entry : kNumericConstants)
      m.emplace(entry.name, entry.value);
    return m;
  }();
  return map;
}

const std::unordered_map<std::u16string_view, Computed>& ComputedNumbers() {
  static const auto map = MapOf(kComputedConstants);
  return map;
}

const std::unordered_map<std::u16string_view, TextEntry>& Texts() {
  static const auto map = MapOf(kTextConstants);
  return map;
}

// VK_ and one digit or upper-case letter: the character's code.
std::optional<double> OneCharacterKey(std::u16string_view name) {
  if (name.size() != 4 || !name.starts_with(u"VK_"))
    return std::nullopt;
  const char16_t c = name[3];
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
    return static_cast<double>(c);
  return std::nullopt;
}

// SLCT_ and a number n: the n-th selection bit, 2 to the power n-1.
std::optional<double> SelectionBit(std::u16string_view name) {
  constexpr std::u16string_view kPrefix = u"SLCT_";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size())
    return std::nullopt;
  int n = 0;
  for (const char16_t c : name.substr(kPrefix.size())) {
    if (c < u'0' || c > u'9')
      return std::nullopt;
    n = n * 10 + (c - u'0');
    if (n > 1024)  // beyond the range of a real
      return std::nullopt;
  }
  return std::ldexp(1.0, n - 1);
}

double ComputedValue(Computed which) {
  ConstantSources& sources = ConstantSourcesInUse();
  switch (which) {
    case Computed::kScreenWidth:
      return sources.ScreenWidth();
    case Computed::kScreenHeight:
      return sources.ScreenHeight();
    case Computed::kColorDepth:
      return sources.ColorDepth();
    case Computed::kMouseX:
      return sources.CursorX();
    case Computed::kMouseY:
      return sources.CursorY();
    case Computed::kComErrorFlag:
      return sources.ComErrorFlag() ? 1 : 0;
    case Computed::kVersion:
      return VersionNumber(kVeskVersionText);
  }
  return kNoConstant;
}

// "C:\Tools\" is "C:\Tools"; a drive root keeps its separator.
std::u16string WithoutTrailingSeparator(std::u16string folder) {
  while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/') &&
         !(folder.size() == 3 && folder[1] == u':')) {
    folder.pop_back();
  }
  return folder;
}

class HeadlessSources final : public ConstantSources {
 public:
  int ScreenWidth() override { return 1024; }
  int ScreenHeight() override { return 768; }
  int ColorDepth() override { return 32; }
  int CursorX() override { return 0; }
  int CursorY() override { return 0; }
  bool ComErrorFlag() override { return false; }
  std::u16string WindowsDirectory() override { return u"C:\\Windows"; }
  std::u16string SystemDirectory() override { return u"C:\\Windows\\system32"; }
  std::u16string CurrentDirectory() override {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    if (error)
      return std::u16string();
    return path.u16string();
  }
  std::u16string ProgramDirectory() override { return CurrentDirectory(); }
  std::u16string AppDataDirectory() override { return u"C:\\Users\\User\\AppData\\Roaming"; }
  std::u16string MainWindowTitle() override { return std::u16string(); }
  bool IsBuiltExecutable() override { return false; }
};

HeadlessSources headlessSources;
std::atomic<ConstantSources*> installedSources{nullptr};

}  // namespace

void SetConstantSources(ConstantSources* sources) {
  installedSources.store(sources);
}

ConstantSources& ConstantSourcesInUse() {
  ConstantSources* sources = installedSources.load();
  return sources != nullptr ? *sources : headlessSources;
}

double NumericConstant(std::u16string_view name) {
  if (name.size() < 2)
    return kNoConstant;
  const auto& fixed = FixedNumbers();
  if (const auto found = fixed.find(name); found != fixed.end())
    return found->second;
  if (name.find(u'_') == name.npos)
    return kNoConstant;
  const auto& computed = ComputedNumbers();
  if (const auto found = computed.find(name); found != computed.end())
    return ComputedValue(found->second);
  if (const auto key = OneCharacterKey(name))
    return *key;
  if (const auto bit = SelectionBit(name))
    return *bit;
  return kNoConstant;
}

std::u16string TextConstant(std::u16string_view name) {
  const auto& texts = Texts();
  const auto found = texts.find(name);
  if (found == texts.end())
    return std::u16string();
  ConstantSources& sources = ConstantSourcesInUse();
  switch (found->second.source) {
    case TextSource::kWindowsDir:
      return sources.WindowsDirectory();
    case TextSource::kSystemDir:
      return sources.SystemDirectory();
    case TextSource::kCurrentDir:
      return sources.CurrentDirectory();
    case TextSource::kProgramDir:
      return WithoutTrailingSeparator(sources.ProgramDirectory());
    case TextSource::kAppDataDir:
      return sources.AppDataDirectory();
    case TextSource::kVeskName: {
      std::u16string title = ToUpperText(sources.MainWindowTitle());
      if (sources.IsBuiltExecutable())
        title += u".EXE";
      return title;
    }
    case TextSource::kFixed:
      return std::u16string(found->second.fixedText);
  }
  return std::u16string();
}

bool IsBuiltinConstantName(std::u16string_view name) {
  return NumericConstant(name) != kNoConstant || Texts().contains(name);
}

std::vector<std::u16string_view> BuiltinConstantNames() {
  std::vector<std::u16string_view> names;
  for (const auto& entry : kNumericConstants)
    names.push_back(entry.name);
  for (const auto& [name, computed] : kComputedConstants)
    names.push_back(name);
  for (const auto& [name, entry] : kTextConstants)
    names.push_back(name);
  return names;
}

double VersionNumber(std::u16string_view versionText) {
  std::string digits;
  for (const char16_t c : ToUpperText(versionText)) {
    if (c >= u'A' && c <= u'I')
      digits.push_back(static_cast<char>('1' + (c - u'A')));
    else if (c < 0x80)
      digits.push_back(static_cast<char>(c));
    else
      return 0;
  }
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
    return 0;
  return value;
}

}  // namespace vesk::values
