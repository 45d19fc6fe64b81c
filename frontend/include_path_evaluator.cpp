#include "frontend/include_path_evaluator.h"

#include "values/bilingual.h"
#include "values/text_routines.h"

namespace vesk {
namespace {

void SkipBlanks(std::u16string_view& text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) {
    text.remove_prefix(1);
  }
}

}  // namespace

std::optional<std::u16string> JoinStringLiterals(std::u16string_view expression) {
  std::u16string_view rest = values::TrimBlanks(expression);
  if (rest.empty()) {
    return std::nullopt;
  }
  std::u16string joined;
  for (;;) {
    if (rest.empty() || rest.front() != u'"') {
      return std::nullopt;
    }
    std::size_t close = rest.find(u'"', 1);
    if (close == std::u16string_view::npos) {
      return std::nullopt;
    }
    joined += rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    SkipBlanks(rest);
    if (rest.empty()) {
      break;
    }
    if (rest.front() != u'+') {
      return std::nullopt;
    }
    rest.remove_prefix(1);
    SkipBlanks(rest);
  }
  // A finished string value has its escape forms expanded.
  return values::ExpandEscapes(joined, false);
}

std::optional<std::u16string> LiteralPathEvaluator::EvaluateToText(std::u16string_view expression) {
  std::optional<std::u16string> text = JoinStringLiterals(expression);
  if (!text) {
    errors_.ReportShellError(
        Bilingual(u"式を評価できません: ", u"Expression cannot be evaluated: ") +
        std::u16string(expression));
  }
  return text;
}

}  // namespace vesk
