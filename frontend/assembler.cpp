#include "frontend/assembler.h"

#include "frontend/compiled_script.h"
#include "frontend/language.h"
#include "frontend/text_file.h"
#include "platform/file_system.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk {
namespace {

std::u16string FirstWord(std::u16string_view line) {
  std::size_t end = line.find_first_of(u" ;");
  return values::ToUpperText(line.substr(0, end));
}

bool StartsBodyOfOwnFunction(std::u16string_view normalised) {
  std::u16string word = FirstWord(normalised);
  return word == u"FUNCTION" || word == u"PROCEDURE" || word == u"MODULE" || word == u"CLASS";
}

// Compares the file's time with its slot; a missing slot counts as time 0.
bool UpdateSlot(SourceSlots& slots, std::size_t slot, std::int64_t time) {
  if (slots.times.size() <= slot) {
    slots.times.resize(slot + 1, 0);
  }
  bool changed = time > slots.times[slot] || time == 0;
  slots.times[slot] = time;
  return changed;
}

}  // namespace

std::u16string NormaliseLine(std::u16string_view line) {
  std::u16string text(line);
  std::size_t comment = values::SearchPosition(u"//", text, false, 1, false);
  if (comment > 0) {
    text.resize(comment - 1);
  }
  text = std::u16string(values::TrimBlanks(text));
  bool inQuotes = false;
  for (char16_t& c : text) {
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && c >= u'a' && c <= u'z') {
      c = static_cast<char16_t>(c - u'a' + u'A');
    }
  }
  return text;
}

AssemblyResult AssembleSource(platform::Host& host, std::u16string_view mainFile,
                              SourceSlots& slots, ShellErrorSink& errors) {
  AssemblyResult result;
  std::optional<TextFileContent> content = ReadTextFile(host, mainFile);
  if (!content) {
    errors.ReportShellError(u"FILE Not Found :" + std::u16string(mainFile));
    result.failed = true;
    return result;
  }
  result.changed =
      UpdateSlot(slots, 0, host.files.ModificationTime(mainFile).value_or(0));

  result.lines.push_back(u"PROCEDURE " + std::u16string(kMainProcedureName) + u"()");
  bool fendInserted = false;
  for (const std::u16string& raw : content->lines) {
    std::u16string line = NormaliseLine(raw);
    if (!fendInserted && FirstWord(line) == kEndOfBody) {
      errors.ReportShellError(Bilingual(u"FEND文の位置がおかしい",
                                        u"Position of the FEND sentence is strange"));
      result.failed = true;
      return result;
    }
    if (!fendInserted && StartsBodyOfOwnFunction(line)) {
      result.lines.emplace_back(kEndOfBody);
      fendInserted = true;
    }
    result.lines.push_back(std::move(line));
  }
  if (!fendInserted) {
    result.lines.emplace_back(kEndOfBody);
  }
  return result;
}

}  // namespace vesk
