// The build-preparation launch mode: the script assembled, its HTML forms collected and the
// result written in the VSK05 form for the builder, which puts it into an executable.
#pragma once

#include <string>
#include <string_view>

#include "frontend/include_path_evaluator.h"
#include "frontend/shell_error_sink.h"
#include "platform/host.h"

namespace vesk {

inline constexpr std::u16string_view kBuildScriptFile = u"$VSK_TEMP$.VSK";
inline constexpr std::u16string_view kBuildErrorFile = u"$VSK_TEMP$.ERR";

// The output path with a trailing "\".
std::u16string BuildOutputFolder(std::u16string_view outputPath);

// In this mode errors are not shown: each is written as the only line of
// outputFolder + "$VSK_TEMP$.ERR".
class BuildErrorFile : public ShellErrorSink {
 public:
  BuildErrorFile(platform::Host& host, std::u16string outputFolder)
      : host_(host), outputFolder_(std::move(outputFolder)) {}
  void ReportShellError(std::u16string_view message) override;

 private:
  platform::Host& host_;
  std::u16string outputFolder_;
};

// Assembles the script (its folder becomes the current directory), collects its forms and
// writes outputFolder + "$VSK_TEMP$.VSK". Files of an earlier preparation in the folder are
// removed first. False after an error was reported.
bool PrepareBuild(platform::Host& host, std::u16string_view scriptPath,
                  std::u16string_view outputFolder, IncludePathEvaluator& evaluator,
                  ShellErrorSink& errors, int startDigit);

}  // namespace vesk
