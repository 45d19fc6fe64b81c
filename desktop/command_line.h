// How EXEC and DOSCMD read a command line: the program's folder that becomes the working
// directory, the program's name and extension that choose how EXEC finds its window, and
// the command line that hands a command to the Windows command interpreter.
#pragma once

#include <string>
#include <string_view>

namespace vesk::desktop {

// Programs that hand their work to another process, so EXEC looks for the window at the
// front instead of one of the started process.
enum class HandOver {
  kNone,
  kExplorer,      // the program EXPLORER
  kControlPanel,  // a ".CPL" command
  kHelp,          // a ".HLP" command
};

struct ExecCommand {
  // The folder of the program path (the command up to its first "."), without quotes;
  // empty when the path names none. Used as the working directory when it exists.
  std::u16string folder;
  // The program's file name, upper-case, cut at the first blank ("NOTEPAD").
  std::u16string baseName;
  // The first four characters of the command from its first ".", upper-case (".EXE").
  std::u16string extension;
  HandOver handOver = HandOver::kNone;
};

ExecCommand ReadExecCommand(std::u16string_view command);

// The command line of CMD for a command: "CMD /C " and the command, which is put in double
// quotes when it holds a blank and does not begin with two double quotes (CMD then takes
// the quoted text whole).
std::u16string InterpreterCommandLine(std::u16string_view command);

}  // namespace vesk::desktop
