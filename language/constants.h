// The built-in constants of the script language: option numbers for the built-ins
// (CLK_BTN, F_READ, VK_RETURN, ...), families by prefix, a few computed names, and the
// GET_ texts. Names match exactly, in upper case; scripts cannot change them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesk::values {

// What NumericConstant gives for a name that is not a numeric constant. No constant has
// this value.
inline constexpr double kNoConstant = -888888.0;

// The program's version text, the source of GET_VESK_VER (4.4c reads as 4.43).
inline constexpr std::u16string_view kVeskVersionText = u"4.4c";

// Where the computed constants come from: the desktop, the engine and the program. The
// shell installs one that asks the platform; until then headless values are used (a
// 1024 x 768 desktop with 32-bit colour, the cursor at 0,0, no COM error, Windows-style
// folders under "C:\Windows", the process's current directory).
class ConstantSources {
 public:
  virtual ~ConstantSources() = default;
  // The virtual desktop in pixels and the display's planes times bits per pixel.
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual int ColorDepth() = 0;
  virtual int CursorX() = 0;
  virtual int CursorY() = 0;
  // A COM error has occurred and the engine's COM error flag is set.
  virtual bool ComErrorFlag() = 0;
  virtual std::u16string WindowsDirectory() = 0;
  virtual std::u16string SystemDirectory() = 0;
  virtual std::u16string CurrentDirectory() = 0;
  // The folder of the program's executable, with or without a trailing separator.
  virtual std::u16string ProgramDirectory() = 0;
  virtual std::u16string AppDataDirectory() = 0;
  // The main window's title (the running script's name) and whether the program is an
  // executable built from a script.
  virtual std::u16string MainWindowTitle() = 0;
  virtual bool IsBuiltExecutable() = 0;
};

// Installs the sources for the whole process; they must outlive their use. nullptr goes
// back to the headless values.
void SetConstantSources(ConstantSources* sources);
ConstantSources& ConstantSourcesInUse();

// The value of a numeric constant (always a real to scripts), or kNoConstant.
double NumericConstant(std::u16string_view name);

// The text of a GET_ text constant or of EMPTYPARAM; the empty text for any other name.
std::u16string TextConstant(std::u16string_view name);

// Whether the name is a built-in constant, numeric or text; such names cannot be declared.
bool IsBuiltinConstantName(std::u16string_view name);

// Every name of a built-in constant, numeric or text, in table order; of the computed names
// only the fixed ones (not VK_ with one character, not the numbered SLCT_ names). For
// listings that must stay complete, such as the documentation's.
std::vector<std::u16string_view> BuiltinConstantNames();

// GET_VESK_VER: the version text upper-cased, the letters A to I read as the digits 1 to
// 9, the result read as a number.
double VersionNumber(std::u16string_view versionText);

}  // namespace vesk::values
