#include "desktop/command_line.h"

#include "values/unicode.h"

namespace vesk::desktop {
namespace {

std::u16string WithoutQuotes(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c != u'"')
      out.push_back(c);
  }
  return out;
}

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/' || c == u':';
}

}  // namespace

ExecCommand ReadExecCommand(std::u16string_view command) {
  ExecCommand parts;
  const std::size_t dot = command.find(u'.');
  const std::u16string path =
      WithoutQuotes(dot == std::u16string_view::npos ? command : command.substr(0, dot));
  std::size_t nameStart = path.size();
  while (nameStart > 0 && !IsSeparator(path[nameStart - 1]))
    --nameStart;
  if (nameStart > 0) {
    // "C:\" stays a root; "C:\Tools\" loses its last separator.
    std::size_t folderEnd = nameStart;
    if (folderEnd > 1 && path[folderEnd - 1] != u':' && path[folderEnd - 2] != u':')
      --folderEnd;
    parts.folder = path.substr(0, folderEnd);
  }
  std::u16string name = path.substr(nameStart);
  if (const std::size_t blank = name.find(u' '); blank != std::u16string::npos)
    name.resize(blank);
  parts.baseName = values::ToUpperText(name);
  if (dot != std::u16string_view::npos)
    parts.extension = values::ToUpperText(command.substr(dot, 4));

  if (parts.baseName == u"EXPLORER")
    parts.handOver = HandOver::kExplorer;
  else if (parts.extension == u".CPL")
    parts.handOver = HandOver::kControlPanel;
  else if (parts.extension == u".HLP")
    parts.handOver = HandOver::kHelp;
  return parts;
}

std::u16string InterpreterCommandLine(std::u16string_view command) {
  std::u16string line = u"CMD /C ";
  if (command.find(u' ') != std::u16string_view::npos && !command.starts_with(u"\"\"")) {
    line += u'"';
    line += command;
    line += u'"';
  } else {
    line += command;
  }
  return line;
}

}  // namespace vesk::desktop
