#include "frontend/assembler.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "frontend/compiled_script.h"
#include "frontend/include_resolution.h"
#include "frontend/line_normaliser.h"
#include "frontend/scramble.h"
#include "platform/file_system.h"
#include "values/bilingual.h"
#include "values/text_file.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

bool OpensOwnBody(std::u16string_view word) {
  return word == u"FUNCTION" || word == u"PROCEDURE" || word == u"MODULE" || word == u"CLASS";
}

// The second word of a MODULE or CLASS line: the name.
std::u16string SecondWord(std::u16string_view line) {
  std::size_t start = line.find_first_of(u" ;");
  if (start == std::u16string_view::npos) {
    return {};
  }
  start = line.find_first_not_of(u' ', start + 1);
  if (start == std::u16string_view::npos) {
    return {};
  }
  std::size_t end = line.find_first_of(u" ;(", start);
  return std::u16string(line.substr(start, end == std::u16string_view::npos ? end : end - start));
}

class Assembler {
 public:
  Assembler(platform::Host& host, SourceSlots& slots, ShellErrorSink& errors,
            IncludePathEvaluator& evaluator)
      : host_(host), slots_(slots), errors_(errors), evaluator_(evaluator) {}

  AssemblyResult Run(const AssemblyInput& input) {
    AssemblyResult result;
    if (!Assemble(input, result)) {
      result.failure = failure_;
    }
    if (!result.Failed() && !input.embedded) {
      slots_.times = std::move(times_);
    }
    return result;
  }

 private:
  bool Assemble(const AssemblyInput& input, AssemblyResult& result) {
    std::vector<std::u16string> mainLines;
    if (input.lines) {
      mainLines = *input.lines;
      if (Unscramble(mainLines, std::nullopt, host_.ansi, errors_) == UnscrambleOutcome::Refused) {
        return false;
      }
      if (input.embedded) {
        result.lines = std::move(mainLines);
        return true;
      }
      times_.push_back(0);  // nothing on disk to compare with next time
      changed_ = true;
    } else if (!ReadScript(input.mainFile, mainLines, AssemblyFailure::kMissingScript)) {
      return false;
    }
    if (!Wrap(mainLines, kMainProcedureName)) {
      return false;
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      NormalisedLine line = normaliser_.Normalise(lines_[i]);
      if (!line.textBlockContent) {
        AppendModuleOrdinal(line.text);
        if (headers_.count(i) == 0 && !ResolveIncludes(line.text)) {
          return false;
        }
      }
      lines_[i] = std::move(line.text);
    }
    result.lines = std::move(lines_);
    result.changed = changed_;
    return true;
  }

  // Reads and unscrambles a script file and compares its time with its slot. missing: the
  // failure when the file cannot be read.
  bool ReadScript(std::u16string_view path, std::vector<std::u16string>& lines,
                  AssemblyFailure missing) {
    std::optional<std::string> bytes = ReadFileBytes(host_, path);
    if (!bytes) {
      errors_.ReportShellError(u"FILE Not Found :" + std::u16string(path));
      failure_ = missing;
      return false;
    }
    lines = DecodeTextFile(*bytes, host_.ansi).lines;
    if (Unscramble(lines, *bytes, host_.ansi, errors_) == UnscrambleOutcome::Refused) {
      return false;
    }
    std::int64_t time = host_.files.ModificationTime(path).value_or(0);
    std::size_t slot = times_.size();
    if (slot >= slots_.times.size() || slots_.times[slot] != time || time == 0) {
      changed_ = true;
    }
    times_.push_back(time);
    return true;
  }

  // Appends the file's lines as the procedure `name`: its header first, and "FEND" before
  // the first line that opens a body of its own, or at the end.
  bool Wrap(const std::vector<std::u16string>& file, std::u16string_view name) {
    LineNormaliser scan;
    std::size_t fendAt = file.size();
    for (std::size_t i = 0; i < file.size() && fendAt == file.size(); ++i) {
      NormalisedLine line = scan.Normalise(file[i]);
      if (line.textBlockContent) {
        continue;
      }
      std::u16string word = FirstWordUpper(line.text);
      if (word == kEndOfBody) {
        errors_.ReportShellError(
            Bilingual(u"FEND文の位置がおかしい", u"Position of the FEND sentence is strange"));
        return false;
      }
      if (OpensOwnBody(word)) {
        fendAt = i;
      }
    }
    headers_.insert(lines_.size());
    lines_.push_back(u"PROCEDURE " + std::u16string(name) + u"()");
    lines_.insert(lines_.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(fendAt));
    lines_.emplace_back(kEndOfBody);
    lines_.insert(lines_.end(), file.begin() + static_cast<std::ptrdiff_t>(fendAt), file.end());
    return true;
  }

  void AppendModuleOrdinal(std::u16string& line) {
    std::u16string word = FirstWordUpper(line);
    if (word != u"MODULE" && word != u"CLASS") {
      return;
    }
    std::u16string name = SecondWord(line);
    if (name.empty()) {
      return;
    }
    auto [entry, added] = moduleOrdinals_.try_emplace(name, moduleOrdinals_.size());
    line += u" " + values::DecimalText(static_cast<int>(entry->second));
  }

  // Rewrites every "CALL file" of the line to call the file's procedure, appending files
  // not met before.
  bool ResolveIncludes(std::u16string& line) {
    std::size_t searchFrom = 0;
    for (;;) {
      std::optional<IncludeCall> call =
          FindIncludeCall(std::u16string_view(line).substr(searchFrom));
      if (!call) {
        return true;
      }
      std::u16string filePart = call->filePart;
      if (filePart.find(u'"') != std::u16string::npos) {
        std::optional<std::u16string> evaluated = evaluator_.EvaluateToText(filePart);
        if (!evaluated) {
          return false;
        }
        filePart = values::ToUpperText(*evaluated);
      }
      IncludeTarget target = ResolveIncludeTarget(filePart, host_.files);
      std::u16string rewritten = line.substr(0, searchFrom + call->fileStart) +
                                 IncludeProcedureName(target.path) + target.arguments;
      if (call->rest) {
        rewritten += u";";
        searchFrom = rewritten.size();
        rewritten += *call->rest;
      }
      line = std::move(rewritten);
      if (!Include(target.path)) {
        return false;
      }
      if (!call->rest) {
        return true;
      }
    }
  }

  bool Include(const std::u16string& path) {
    if (!included_.insert(path).second) {
      return true;
    }
    std::vector<std::u16string> lines;
    return ReadScript(path, lines, AssemblyFailure::kMissingInclude) &&
           Wrap(lines, IncludeProcedureName(path));
  }

  platform::Host& host_;
  SourceSlots& slots_;
  ShellErrorSink& errors_;
  IncludePathEvaluator& evaluator_;
  std::vector<std::u16string> lines_;
  std::unordered_set<std::size_t> headers_;  // the wrapper lines "PROCEDURE name()"
  LineNormaliser normaliser_;
  std::unordered_map<std::u16string, std::size_t> moduleOrdinals_;
  std::unordered_set<std::u16string> included_;
  std::vector<std::int64_t> times_;
  bool changed_ = false;
  // What a failed assembly reports: an error in the source unless a file was missing.
  AssemblyFailure failure_ = AssemblyFailure::kSourceError;
};

}  // namespace

AssemblyResult AssembleSource(platform::Host& host, const AssemblyInput& input, SourceSlots& slots,
                              ShellErrorSink& errors, IncludePathEvaluator& evaluator) {
  try {
    return Assembler(host, slots, errors, evaluator).Run(input);
  } catch (const std::exception& error) {
    errors.ReportShellError(u"creVscrptFil:" + values::Utf8ToUtf16(error.what()));
    AssemblyResult failed;
    failed.failure = AssemblyFailure::kFault;
    return failed;
  }
}

}  // namespace vesk
