// INI files as the program and its scripts use them: sections in brackets and key=value
// lines, edited the way Windows' profile functions edit them (names compared without regard
// to case, the first match wins, a missing key goes to the end of its section, a missing
// section to the end of the file, every other line kept), with CR LF line ends.
//
// Encoding: a file is ANSI or UTF-8 without mark, and may mix both line by line. A leading
// UTF-8 mark is dropped (and the file rewritten without it) before the file is used. Names
// are looked up UTF-8 encoded first, then ANSI encoded; a value is UTF-8 when its bytes are
// well-formed UTF-8, otherwise ANSI. Every read and write follows the file retry rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ansi_codec.h"
#include "platform/file_system.h"
#include "platform/host.h"

namespace vesk {

struct IniServices {
  platform::FileSystem& files;
  const platform::AnsiCodec& ansi;
  platform::Clock& clock;
  platform::MessagePump& pump;

  static IniServices Of(platform::Host& host) {
    return {host.files, host.ansi, host.clock, host.pump};
  }
};

// How new text goes into a file.
enum class IniTextEncoding {
  // Always UTF-8: the program's own settings file.
  Utf8,
  // ANSI while the file is ANSI (or missing) and the text comes back unchanged when read;
  // otherwise the file's ANSI lines are first turned into UTF-8 and the text written UTF-8.
  // Files named by scripts.
  AnsiWhenSafe,
};

class IniFile {
 public:
  IniFile(const IniServices& services, std::u16string path, IniTextEncoding encoding);

  const std::u16string& Path() const { return path_; }
  bool Exists() const;

  // nullopt when the file, the section or the key is missing, or the file stays unreadable.
  // A value enclosed in a pair of equal quotes (" or ') comes without them.
  std::optional<std::u16string> Read(std::u16string_view section, std::u16string_view key) const;

  // Each returns whether the file now holds what was asked. Names and values that cannot be
  // stored as one line (line breaks, NUL, "=" in a key, "]" in a section, empty names) are
  // refused. Deleting from a missing file or a missing key succeeds without writing; every
  // change of a path that names no file (platform::IsUsablePath) fails.
  bool Write(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool DeleteKey(std::u16string_view section, std::u16string_view key);
  bool EraseSection(std::u16string_view section);

  // Whether Write would accept these names and this value (blanks around names do not count).
  static bool IsStorable(std::u16string_view section, std::u16string_view key,
                         std::u16string_view value);

 private:
  IniServices services_;
  std::u16string path_;
  IniTextEncoding encoding_;
};

}  // namespace vesk
