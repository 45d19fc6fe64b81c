#include "frontend/build_preparation.h"

#include "frontend/assembler.h"
#include "frontend/create_form_collection.h"
#include "frontend/scramble.h"
#include "platform/file_system.h"
#include "values/bilingual.h"
#include "values/text_file.h"

namespace vesk {

std::u16string BuildOutputFolder(std::u16string_view outputPath) {
  std::u16string folder(outputPath);
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') {
    folder += u'\\';
  }
  return folder;
}

void BuildErrorFile::ReportShellError(std::u16string_view message) {
  host_.dialogs.Beep();
  WriteTextFile(host_, outputFolder_ + std::u16string(kBuildErrorFile), {std::u16string(message)},
                TextEncoding::Ansi, false);
}

bool PrepareBuild(platform::Host& host, std::u16string_view scriptPath,
                  std::u16string_view outputFolder, IncludePathEvaluator& evaluator,
                  ShellErrorSink& errors, int startDigit) {
  const std::u16string folder(outputFolder);
  // A stale forms file would otherwise go into the new executable.
  for (std::u16string_view name : {kBuildScriptFile, kBuildFormsFile, kBuildErrorFile}) {
    host.files.RemoveFile(folder + std::u16string(name));
  }
  std::u16string script = host.files.FullPath(scriptPath);
  if (!host.files.FileExists(script)) {
    errors.ReportShellError(u"FILE Not Found :" + script);
    return false;
  }
  std::size_t slash = script.find_last_of(u"\\/");
  if (slash != std::u16string::npos) {
    std::u16string scriptFolder = script.substr(0, slash);
    if (scriptFolder.empty() || scriptFolder.back() == u':') {
      scriptFolder += script[slash];  // a drive's root
    }
    host.files.SetCurrentDirectory(scriptFolder);
  }
  SourceSlots slots;
  AssemblyResult source =
      AssembleSource(host, AssemblyInput{script, {}, false}, slots, errors, evaluator);
  if (source.Failed() || !CollectCreateForms(host, source.lines, folder, evaluator, errors)) {
    return false;
  }
  std::u16string target = folder + std::u16string(kBuildScriptFile);
  if (!ScrambleToVsk05(source.lines, startDigit) ||
      !WriteTextFile(host, target, source.lines, TextEncoding::Utf16Le, false)) {
    errors.ReportShellError(Bilingual(u"ファイルを書き込めません: ", u"Cannot write the file: ") +
                            target);
    return false;
  }
  return true;
}

}  // namespace vesk
