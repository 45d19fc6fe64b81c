#include "language/constants.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/builtins/fake_builtin_context.h"

namespace vesk::values {
namespace {

using testing::Utf8;

TEST(ConstantsTest, NumericConstantsByFamily) {
  struct Case {
    std::u16string_view name;
    double value;
  };
  const Case cases[] = {
      {u"CLICK", 0},
      {u"WHEEL", 9},
      {u"CLOSE2", 3},
      {u"NOTOPMOST", 10},
      {u"F_EXISTS", 1},
      {u"F_WRITE16", 64},
      {u"F_ALLTEXT", -2},
      {u"F_INSERT", -1},
      {u"P_VESK_REEXEC", 16384},
      {u"ST_PROCESS", 17},
      {u"SC_HIRAGANA", 1048576},
      {u"SC_FULLWIDTH", 8388608},
      {u"VK_LBUTTON", 1},
      {u"VK_RETURN", 13},
      {u"VK_ENTER", 13},
      {u"VK_RRETURN", 901},
      {u"VK_RENTER", 901},
      {u"VK_WIN", 91},
      {u"VK_START", 92},
      {u"VK_RALT", 165},
      {u"VK_LCTRL", 162},
      {u"VK_NUMPAD9", 105},
      {u"VK_F12", 123},
      {u"VK_OEM_102", 226},
      {u"VK_OEM_BACKTAB", 245},
      {u"VK_LAUNCH_APP2", 183},
      {u"VK_A", 65},
      {u"VK_Z", 90},
      {u"VK_0", 48},
      {u"VK_5", 53},
      {u"BTN_IGNORE", 64},
      {u"CLK_LSTVEW", 32},
      {u"CLK_LISTVEW", 32},
      {u"CLK_CONTINUE", 536870912},
      {u"CHK_LSTVEW", 33554432},
      {u"STR_ACC_STATIC", 4},
      {u"ITM_ACCTXT", 268435456},
      {u"TGL_IME", 10004},
      {u"FOM_NOCAPTION", 256},
      {u"ACC_DESCRIPTION", 7},
      {u"CUR_WAIT", 16},
      {u"GET_SLIDER", -10000000},
      {u"ERR_VALUE", -999999},
      {u"CODE_BYTEARRAYW", 5},
      {u"HASH_REMOVEALL", 901},
      {u"HASH_SORT", 8192},
      {u"SLCT_STR", 64},
      {u"SLCT_NUM", 128},
      {u"SLCT_1", 1},
      {u"SLCT_3", 4},
      {u"SLCT_5", 16},
      {u"SLCT_6", 32},
      {u"SLCT_32", 2147483648.0},
      {u"GET_VESK_VER", 4.43},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumericConstant(c.name), c.value) << Utf8(c.name);
}

TEST(ConstantsTest, OtherNamesAreNoNumericConstants) {
  const std::u16string_view names[] = {
      u"VK_a",       u"clk_btn",     u"X",
      u"",           u"VK_",         u"VK_AB",
      u"VK_!",       u"SLCT_",       u"SLCT_X",
      u"SLCT_-1",    u"FOO_BAR",     u"CLICKS",
      u"EMPTYPARAM", u"GET_WIN_DIR", u"GET_ACTIVE_WIN",
      u"VK_F13",
  };
  for (const std::u16string_view name : names)
    EXPECT_EQ(NumericConstant(name), kNoConstant) << Utf8(name);
}

TEST(ConstantsTest, EveryVirtualKeyNameIsThere) {
  const std::u16string_view names[] = {
      u"VK_LBUTTON",
      u"VK_RBUTTON",
      u"VK_MBUTTON",
      u"VK_START",
      u"VK_WIN",
      u"VK_RWIN",
      u"VK_ALT",
      u"VK_RALT",
      u"VK_CTRL",
      u"VK_LCTRL",
      u"VK_RCTRL",
      u"VK_ESC",
      u"VK_BACK",
      u"VK_TAB",
      u"VK_CLEAR",
      u"VK_RETURN",
      u"VK_ENTER",
      u"VK_RRETURN",
      u"VK_RENTER",
      u"VK_SHIFT",
      u"VK_LSHIFT",
      u"VK_RSHIFT",
      u"VK_CONTROL",
      u"VK_RCONTROL",
      u"VK_MENU",
      u"VK_LMENU",
      u"VK_RMENU",
      u"VK_PAUSE",
      u"VK_CAPITAL",
      u"VK_KANA",
      u"VK_FINAL",
      u"VK_KANJI",
      u"VK_CONVERT",
      u"VK_NONCONVERT",
      u"VK_ACCEPT",
      u"VK_MODECHANGE",
      u"VK_ESCAPE",
      u"VK_SPACE",
      u"VK_PRIOR",
      u"VK_NEXT",
      u"VK_END",
      u"VK_HOME",
      u"VK_LEFT",
      u"VK_UP",
      u"VK_RIGHT",
      u"VK_DOWN",
      u"VK_SELECT",
      u"VK_PRINT",
      u"VK_EXECUTE",
      u"VK_SNAPSHOT",
      u"VK_INSERT",
      u"VK_DELETE",
      u"VK_HELP",
      u"VK_APPS",
      u"VK_NUMPAD0",
      u"VK_NUMPAD1",
      u"VK_NUMPAD2",
      u"VK_NUMPAD3",
      u"VK_NUMPAD4",
      u"VK_NUMPAD5",
      u"VK_NUMPAD6",
      u"VK_NUMPAD7",
      u"VK_NUMPAD8",
      u"VK_NUMPAD9",
      u"VK_MULTIPLY",
      u"VK_ADD",
      u"VK_SEPARATOR",
      u"VK_SUBTRACT",
      u"VK_DECIMAL",
      u"VK_DIVIDE",
      u"VK_F1",
      u"VK_F2",
      u"VK_F3",
      u"VK_F4",
      u"VK_F5",
      u"VK_F6",
      u"VK_F7",
      u"VK_F8",
      u"VK_F9",
      u"VK_F10",
      u"VK_F11",
      u"VK_F12",
      u"VK_NUMLOCK",
      u"VK_SCROLL",
      u"VK_PROCESSKEY",
      u"VK_ATTN",
      u"VK_CRSEL",
      u"VK_EXSEL",
      u"VK_EREOF",
      u"VK_PLAY",
      u"VK_ZOOM",
      u"VK_PA1",
      u"VK_OEM_CLEAR",
      u"VK_SLEEP",
      u"VK_BROWSER_BACK",
      u"VK_BROWSER_FORWARD",
      u"VK_BROWSER_REFRESH",
      u"VK_BROWSER_STOP",
      u"VK_BROWSER_SEARCH",
      u"VK_BROWSER_FAVORITES",
      u"VK_BROWSER_HOME",
      u"VK_VOLUME_MUTE",
      u"VK_VOLUME_DOWN",
      u"VK_VOLUME_UP",
      u"VK_MEDIA_NEXT_TRACK",
      u"VK_MEDIA_PREV_TRACK",
      u"VK_MEDIA_STOP",
      u"VK_MEDIA_PLAY_PAUSE",
      u"VK_LAUNCH_MAIL",
      u"VK_LAUNCH_MEDIA_SELECT",
      u"VK_LAUNCH_APP1",
      u"VK_LAUNCH_APP2",
      u"VK_OEM_1",
      u"VK_OEM_PLUS",
      u"VK_OEM_COMMA",
      u"VK_OEM_MINUS",
      u"VK_OEM_PERIOD",
      u"VK_OEM_2",
      u"VK_OEM_3",
      u"VK_OEM_4",
      u"VK_OEM_5",
      u"VK_OEM_6",
      u"VK_OEM_7",
      u"VK_OEM_8",
      u"VK_OEM_AX",
      u"VK_OEM_102",
      u"VK_ICO_HELP",
      u"VK_ICO_00",
      u"VK_ICO_CLEAR",
      u"VK_PACKET",
      u"VK_OEM_RESET",
      u"VK_OEM_JUMP",
      u"VK_OEM_PA1",
      u"VK_OEM_PA2",
      u"VK_OEM_PA3",
      u"VK_OEM_WSCTRL",
      u"VK_OEM_CUSEL",
      u"VK_OEM_ATTN",
      u"VK_OEM_FINISH",
      u"VK_OEM_COPY",
      u"VK_OEM_AUTO",
      u"VK_OEM_ENLW",
      u"VK_OEM_BACKTAB",
  };
  EXPECT_EQ(std::size(names), 143u);
  for (const std::u16string_view name : names) {
    const double value = NumericConstant(name);
    EXPECT_NE(value, kNoConstant) << Utf8(name);
    EXPECT_TRUE(value >= 1 && (value <= 254 || value == 901)) << Utf8(name);
  }
}

TEST(ConstantsTest, TextConstants) {
  struct Case {
    std::u16string_view name;
    std::u16string_view text;
  };
  const Case cases[] = {
      {u"GET_ACTIVE_WIN", u"GET_ACTIVE_WIN"},
      {u"GET_FROMPOINT_WIN", u"GET_FROMPOINT_WIN"},
      {u"GET_MENU_HND", u"GET_MENU_HND"},
      {u"GET_SYSMENU_HND", u"GET_SYSMENU_HND"},
      {u"GET_FROMPOINT_OBJ", u"__GET_FROMPOINT_OBJ__"},
      {u"GET_LOGPRINT_WIN", u"__GET_LOGPRINT_WIN__"},
      {u"GET_THISVESK_WIN", u"__GET_THISVESK_WIN__"},
      {u"GET_FUKIDASI_WIN", u"__GET_FUKIDASI_WIN__"},
      {u"GET_FORM_WIN", u"__GET_FORM_WIN__"},
      {u"EMPTYPARAM", u"__EMPTYPARAM__"},
      {u"GET_NOTHING", u""},
      {u"get_active_win", u""},
      {u"CLK_BTN", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextConstant(c.name), c.text) << Utf8(c.name);
}

class FixedSources final : public ConstantSources {
 public:
  std::u16string programDirectory = u"C:\\Tools\\";
  bool builtExecutable = false;

  int ScreenWidth() override { return 1920; }
  int ScreenHeight() override { return 1080; }
  int ColorDepth() override { return 24; }
  int CursorX() override { return 11; }
  int CursorY() override { return 22; }
  bool ComErrorFlag() override { return true; }
  std::u16string WindowsDirectory() override { return u"D:\\WIN"; }
  std::u16string SystemDirectory() override { return u"D:\\WIN\\SYS"; }
  std::u16string CurrentDirectory() override { return u"E:\\work"; }
  std::u16string ProgramDirectory() override { return programDirectory; }
  std::u16string AppDataDirectory() override { return u"F:\\AppData"; }
  std::u16string MainWindowTitle() override { return u"my script"; }
  bool IsBuiltExecutable() override { return builtExecutable; }
};

class ScopedSources {
 public:
  explicit ScopedSources(ConstantSources& sources) { SetConstantSources(&sources); }
  ~ScopedSources() { SetConstantSources(nullptr); }
  ScopedSources(const ScopedSources&) = delete;
  ScopedSources& operator=(const ScopedSources&) = delete;
};

TEST(ConstantsTest, ComputedConstantsAskTheSources) {
  FixedSources sources;
  const ScopedSources scoped(sources);
  struct Case {
    std::u16string_view name;
    double value;
  };
  const Case numbers[] = {
      {u"G_SCREEN_W", 1920}, {u"G_SCREEN_H", 1080}, {u"G_SCREEN_C", 24},
      {u"G_MOUSE_X", 11},    {u"G_MOUSE_Y", 22},    {u"COM_ERR_FLG", 1},
  };
  for (const Case& c : numbers)
    EXPECT_EQ(NumericConstant(c.name), c.value) << Utf8(c.name);

  EXPECT_EQ(TextConstant(u"GET_WIN_DIR"), u"D:\\WIN");
  EXPECT_EQ(TextConstant(u"GET_SYS_DIR"), u"D:\\WIN\\SYS");
  EXPECT_EQ(TextConstant(u"GET_CUR_DIR"), u"E:\\work");
  EXPECT_EQ(TextConstant(u"GET_APPDATA_DIR"), u"F:\\AppData");
  EXPECT_EQ(TextConstant(u"GET_VESK_DIR"), u"C:\\Tools");
  sources.programDirectory = u"C:\\";
  EXPECT_EQ(TextConstant(u"GET_VESK_DIR"), u"C:\\");
  EXPECT_EQ(TextConstant(u"GET_VESK_NAME"), u"MY SCRIPT");
  sources.builtExecutable = true;
  EXPECT_EQ(TextConstant(u"GET_VESK_NAME"), u"MY SCRIPT.EXE");
}

TEST(ConstantsTest, HeadlessValuesWithoutSources) {
  EXPECT_EQ(NumericConstant(u"COM_ERR_FLG"), 0);
  EXPECT_GT(NumericConstant(u"G_SCREEN_W"), 0);
  EXPECT_FALSE(TextConstant(u"GET_WIN_DIR").empty());
}

TEST(ConstantsTest, ReservedNamesAndVersionNumbers) {
  EXPECT_TRUE(IsBuiltinConstantName(u"CLK_BTN"));
  EXPECT_TRUE(IsBuiltinConstantName(u"VK_Q"));
  EXPECT_TRUE(IsBuiltinConstantName(u"GET_WIN_DIR"));
  EXPECT_TRUE(IsBuiltinConstantName(u"G_SCREEN_W"));
  EXPECT_FALSE(IsBuiltinConstantName(u"MYVAR"));
  EXPECT_FALSE(IsBuiltinConstantName(u"GET_MYVAR"));

  EXPECT_DOUBLE_EQ(VersionNumber(u"4.4c"), 4.43);
  EXPECT_DOUBLE_EQ(VersionNumber(u"4.4"), 4.4);
  EXPECT_DOUBLE_EQ(VersionNumber(u"5.1i"), 5.19);
}

}  // namespace
}  // namespace vesk::values
