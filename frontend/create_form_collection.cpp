#include "frontend/create_form_collection.h"

#include <unordered_set>

#include "values/bilingual.h"
#include "values/text_file.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

constexpr std::u16string_view kCall = u"CREATEFORM(";
constexpr std::u16string_view kCallMayFollow = u" ,+-*/=<>()!&|^%";

// Index of the next "CREATEFORM(" at or after `from` (which lies outside double quotes) that
// stands outside quotes, at the line's start or after an operator, a blank or a parenthesis;
// npos when there is none.
std::size_t FindCreateForm(std::u16string_view line, std::size_t from) {
  bool inQuotes = false;
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == u'"') {
      inQuotes = !inQuotes;
      continue;
    }
    if (!inQuotes && line.substr(i).starts_with(kCall) &&
        (i == 0 || kCallMayFollow.find(line[i - 1]) != std::u16string_view::npos)) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

// End of the first argument: the first "," or the closing ")" outside quotes and nested
// parentheses, or the end of the line.
std::size_t FirstArgumentEnd(std::u16string_view line, std::size_t start) {
  bool inQuotes = false;
  int depth = 0;
  for (std::size_t i = start; i < line.size(); ++i) {
    char16_t c = line[i];
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      continue;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      if (depth == 0) {
        return i;
      }
      --depth;
    } else if (c == u',' && depth == 0) {
      return i;
    }
  }
  return line.size();
}

bool IsWebAddress(std::u16string_view upper) {
  return (upper.starts_with(u"HTT") && upper.find(u':') != std::u16string_view::npos) ||
         upper == u"ABOUT:BLANK";
}

}  // namespace

bool CollectCreateForms(platform::Host& host, std::vector<std::u16string>& lines,
                        std::u16string_view outputFolder, IncludePathEvaluator& evaluator,
                        ShellErrorSink& errors) {
  std::vector<std::u16string> collection;
  std::unordered_set<std::u16string> collected;
  for (std::u16string& line : lines) {
    for (std::size_t call = FindCreateForm(line, 0); call != std::u16string::npos;) {
      std::size_t start = call + kCall.size();
      std::size_t end = FirstArgumentEnd(line, start);
      std::u16string argument(
          values::TrimBlanks(std::u16string_view(line).substr(start, end - start)));
      std::optional<std::u16string> value = evaluator.EvaluateToText(argument);
      if (!value) {
        return false;
      }
      if (*value == u"0") {
        errors.ReportShellError(Bilingual(u"CREATEFORM関数にてファイルの取り込みが出来ません: ",
                                          u"File cannot be taken by CREATEFORM: ") +
                                line.substr(start) + u" " + argument);
        return false;
      }
      std::size_t next = end;
      if (!IsWebAddress(values::ToUpperText(*value))) {
        std::u16string path = values::ReplaceAll(*value, u"/", u"\\", false);
        std::u16string name = path.substr(path.find_last_of(u'\\') + 1);
        std::u16string quoted = u"\"" + name + u"\"";
        line = line.substr(0, start) + quoted + line.substr(end);
        next = start + quoted.size();
        if (collected.insert(values::ToUpperText(name)).second) {
          std::optional<TextFileContent> file = ReadTextFile(host, path);
          if (!file) {
            errors.ReportShellError(u"Not Found: " + path);
            return false;
          }
          collection.push_back(u"//" + name);
          collection.push_back(u"//" + values::DecimalText(static_cast<int>(file->encoding)));
          collection.insert(collection.end(), file->lines.begin(), file->lines.end());
          collection.emplace_back(u"//CREATEFORM_END");
        }
      }
      call = FindCreateForm(line, next);
    }
  }
  if (collection.empty()) {
    return true;
  }
  std::u16string target = std::u16string(outputFolder) + std::u16string(kBuildFormsFile);
  if (!WriteTextFile(host, target, collection, TextEncoding::Ansi, false)) {
    errors.ReportShellError(Bilingual(u"ファイルを書き込めません: ", u"Cannot write the file: ") +
                            target);
    return false;
  }
  return true;
}

}  // namespace vesk
