// Reference names: prints every built-in of the table with its owning library and every
// built-in constant name, so the documentation's checks and the editor grammar are derived
// from the program itself. With "check NAME...", prints the names that are no constant.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "builtins/builtin_table.h"
#include "language/constants.h"
#include "values/unicode.h"

namespace {

using vesk::builtins::BuiltinOwner;

const char* OwnerName(BuiltinOwner owner) {
  switch (owner) {
    case BuiltinOwner::kValues:
      return "values";
    case BuiltinOwner::kFiles:
      return "files";
    case BuiltinOwner::kVariables:
      return "variables";
    case BuiltinOwner::kWindowIds:
      return "window-ids";
    case BuiltinOwner::kWindowControl:
      return "window-control";
    case BuiltinOwner::kControlItems:
      return "control-items";
    case BuiltinOwner::kInput:
      return "input";
    case BuiltinOwner::kScreenImages:
      return "screen-images";
    case BuiltinOwner::kAccessibility:
      return "accessibility";
    case BuiltinOwner::kProcesses:
      return "processes";
    case BuiltinOwner::kControlTexts:
      return "control-texts";
    case BuiltinOwner::kCom:
      return "com";
    case BuiltinOwner::kComEvents:
      return "com-events";
    case BuiltinOwner::kOfficeApps:
      return "office-apps";
    case BuiltinOwner::kDialogs:
      return "dialogs";
    case BuiltinOwner::kLog:
      return "log";
    case BuiltinOwner::kBalloon:
      return "balloon";
    case BuiltinOwner::kHtmlForms:
      return "html-forms";
    case BuiltinOwner::kBrowser:
      return "browser";
    case BuiltinOwner::kSpeech:
      return "speech";
  }
  return "unknown";
}

std::string Narrow(std::u16string_view text) {
  return vesk::values::Utf16ToUtf8(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "check") == 0) {
    for (int i = 2; i < argc; ++i) {
      const std::u16string name = vesk::values::Utf8ToUtf16(argv[i]);
      if (!vesk::values::IsBuiltinConstantName(name))
        std::printf("%s\n", argv[i]);
    }
    return 0;
  }
  for (const auto& spec : vesk::builtins::BuiltinTable())
    std::printf("builtin %s %s %d\n", Narrow(spec.name).c_str(), OwnerName(spec.owner),
                spec.minArguments);
  for (const std::u16string_view name : vesk::values::BuiltinConstantNames())
    std::printf("constant %s\n", Narrow(name).c_str());
  return 0;
}
