// READINI, WRITEINI and DELETEINI: INI files named by scripts, through the program's INI
// primitives (encoding rule and retries of IniFile).
#include <string>
#include <string_view>

#include "builtins/file_builtins.h"
#include "builtins/ini_file.h"
#include "language/constants.h"
#include "values/ansi.h"
#include "values/script_value.h"

namespace vesk::builtins {
namespace {

using values::ScriptValue;

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// The part after the last folder separator.
std::size_t NameStart(std::u16string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1]))
      return i;
  }
  return 0;
}

std::u16string ScriptName(const FileBuiltinServices& services) {
  if (services.scriptName)
    return services.scriptName();
  values::ConstantSources& sources = values::ConstantSourcesInUse();
  return sources.IsBuiltExecutable() ? std::u16string() : sources.MainWindowTitle();
}

// The INI file an INI call names (its last argument): an empty name means the running
// script's name with the extension ".INI"; a name without "." gets ".INI". Empty when there
// is no file to use (an executable built from a script has no INI file of its own).
std::u16string IniPath(const FileBuiltinServices& services, std::u16string_view file) {
  std::u16string path(file);
  if (path.empty()) {
    path = ScriptName(services);
    if (path.empty())
      return path;
    const std::size_t dot = path.rfind(u'.');
    if (dot != std::u16string::npos && dot >= NameStart(path))
      path.erase(dot);
    return path + u".INI";
  }
  if (path.find(u'.', NameStart(path)) == std::u16string::npos)
    path += u".INI";
  return path;
}

IniFile FileOf(const FileBuiltinServices& services, std::u16string path) {
  const IniServices ini{services.files, services.ansi, services.clock, services.pump};
  return IniFile(ini, std::move(path), IniTextEncoding::AnsiWhenSafe);
}

void ReadIni(BuiltinCall& call, const FileBuiltinServices& services) {
  call.result = ScriptValue::String(std::u16string());
  std::u16string path = IniPath(services, call.args.Text(3));
  if (path.empty())
    return;
  const std::optional<std::u16string> value =
      FileOf(services, std::move(path)).Read(call.args.Text(1), call.args.Text(2));
  if (!value)
    return;
  if (values::IsNumericText(*value, true, false))
    call.result = ScriptValue::ByteString(values::AnsiCodecInUse().Encode(*value));
  else
    call.result = ScriptValue::String(*value);
}

// The byte 1 when the file now holds what was asked, else the byte 0.
void WriteIni(BuiltinCall& call, const FileBuiltinServices& services) {
  std::u16string path = IniPath(services, call.args.Text(4));
  const bool written =
      !path.empty() && FileOf(services, std::move(path))
                           .Write(call.args.Text(1), call.args.Text(2), call.args.Text(3));
  call.result = ScriptValue::Byte(written ? 1 : 0);
}

void DeleteIni(BuiltinCall& call, const FileBuiltinServices& services) {
  std::u16string path = IniPath(services, call.args.Text(3));
  const bool deleted =
      !path.empty() &&
      FileOf(services, std::move(path)).DeleteKey(call.args.Text(1), call.args.Text(2));
  call.result = ScriptValue::Byte(deleted ? 1 : 0);
}

}  // namespace

void RegisterIniBuiltins(BuiltinRegistry& registry, const FileBuiltinServices& services) {
  registry.RegisterBuiltin(u"READINI", [&services](BuiltinCall& call) { ReadIni(call, services); });
  registry.RegisterBuiltin(u"WRITEINI",
                           [&services](BuiltinCall& call) { WriteIni(call, services); });
  registry.RegisterBuiltin(u"DELETEINI",
                           [&services](BuiltinCall& call) { DeleteIni(call, services); });
}

}  // namespace vesk::builtins
