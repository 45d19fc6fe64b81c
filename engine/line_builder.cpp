// Line records: the classification of a statement and the decoding of a block marker, done
// once per line and kept for the run.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/interpreter.h"
#include "engine/select_compare.h"
#include "frontend/block_compiler.h"
#include "frontend/statement_text.h"
#include "values/text_routines.h"

namespace vesk::engine {
namespace {

using values::TrimBlanks;

struct WordSplit {
  std::u16string_view word;
  std::u16string_view rest;
};

// The first word is cut at the first blank; the rest is trimmed.
WordSplit SplitFirstWord(std::u16string_view text) {
  const std::size_t blank = text.find(u' ');
  if (blank == std::u16string_view::npos) {
    return {text, {}};
  }
  return {text.substr(0, blank), TrimBlanks(text.substr(blank + 1))};
}

// A decimal integer with an optional sign; 0 for anything else.
int ParseInteger(std::u16string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      return 0;
    }
    value = std::min<std::int64_t>(value * 10 + (c - u'0'), INT32_MAX);
  }
  return static_cast<int>(negative ? -value : value);
}

// The fields of a marker line, cut at the separator outside double quotes.
std::vector<std::u16string_view> MarkerFields(std::u16string_view text) {
  std::vector<std::u16string_view> fields;
  std::u16string_view source = text;
  const std::u16string_view separator(&kFieldSeparator, 1);
  while (!source.empty()) {
    fields.push_back(
        TrimBlanks(values::TokenSplitter(source, separator, false, true, false, false)));
  }
  return fields;
}

std::u16string_view FieldAt(const std::vector<std::u16string_view>& fields, std::size_t index) {
  return index < fields.size() ? fields[index] : std::u16string_view();
}

bool IsPlainName(const values::NameNode& name) {
  return name.indexes.empty() && name.dots == 0 && name.emptyGroups == 0 && name.wellFormed;
}

// s = s + "x" and s = s + t, with s a plain name: the string can grow in place.
AppendForm FindAppendForm(const values::NameNode& target, const values::ExpressionTree& tree) {
  AppendForm form;
  if (!IsPlainName(target) || tree.syntaxError || tree.root < 0 ||
      tree.leftover != values::ExpressionTree::Leftover::kNone) {
    return form;
  }
  const values::ExpressionNode& root = tree.nodes[static_cast<std::size_t>(tree.root)];
  if (root.kind != values::ExpressionNode::Kind::kBinary ||
      root.op != values::BinaryOperator::kAdd) {
    return form;
  }
  const values::ExpressionNode& left = tree.nodes[static_cast<std::size_t>(root.left)];
  const values::ExpressionNode& right = tree.nodes[static_cast<std::size_t>(root.right)];
  if (left.kind != values::ExpressionNode::Kind::kName) {
    return form;
  }
  const values::NameNode& head = *tree.names[static_cast<std::size_t>(left.ref)];
  if (!IsPlainName(head) || head.ref.key != target.ref.key) {
    return form;
  }
  if (right.kind == values::ExpressionNode::Kind::kLiteral) {
    const values::ScriptValue& literal = tree.literals[static_cast<std::size_t>(right.ref)];
    if (literal.IsString()) {
      form.literal = &literal;
      form.matches = true;
    }
  } else if (right.kind == values::ExpressionNode::Kind::kName &&
             IsPlainName(*tree.names[static_cast<std::size_t>(right.ref)])) {
    form.source = tree.names[static_cast<std::size_t>(right.ref)].get();
    form.matches = true;
  } else {
    // The root is the only "+" at its level and s its first token, so the right operand is
    // exactly the text after that "+", and parses the same on its own.
    std::u16string_view rest = TrimBlanks(tree.Text());
    if (rest.starts_with(head.text)) {
      rest = TrimBlanks(rest.substr(head.text.size()));
      if (rest.starts_with(u'+')) {
        form.operandText = TrimBlanks(rest.substr(1));
        form.matches = !form.operandText.empty();
      }
    }
  }
  return form;
}

}  // namespace

// A CASE value that needs no evaluation at run time: a single literal, or numbers and
// operators only. Evaluating them can neither fail nor change anything, so once is enough.
std::optional<values::ScriptValue> Interpreter::ConstantCase(const values::ExpressionTree& tree,
                                                             const FastExpression* fast) {
  std::optional<values::ScriptValue> value;
  if (fast != nullptr && fast->IsConstant()) {
    value = fast->Evaluate(store_, store_.GlobalFrame());
  } else if (!tree.syntaxError && tree.root >= 0 &&
             tree.leftover == values::ExpressionTree::Leftover::kNone &&
             tree.nodes[static_cast<std::size_t>(tree.root)].kind ==
                 values::ExpressionNode::Kind::kLiteral) {
    value = values::FinishExpressionValue(tree.literals[static_cast<std::size_t>(
                                              tree.nodes[static_cast<std::size_t>(tree.root)].ref)],
                                          store_.Rules().values);
  }
  if (!value) {
    return std::nullopt;
  }
  return SelectForm(std::move(*value), store_.Rules().values.sameStr);
}

const LineRecord* Interpreter::RecordAhead(Frame& frame, int bodyLine) {
  const auto index = static_cast<std::size_t>(frame.headerLine + 1 + bodyLine);
  if (bodyLine < 0 || index >= records_.size()) {
    return nullptr;
  }
  if (records_[index] == nullptr) {
    // A statement beginning with "." is a member of the WITH target of the moment. Only a
    // "." after a digit (in a number) surely begins none.
    const std::u16string_view line = script_.programLines.at(index);
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line[k] == u'.' && (k == 0 || line[k - 1] < u'0' || line[k - 1] > u'9')) {
        return nullptr;
      }
    }
  }
  return &RecordAt(frame, bodyLine);
}

const values::ExpressionTree& Interpreter::Tree(std::u16string_view text) {
  return cache_.Tree(text);
}

bool Interpreter::IsModuleMemberText(std::u16string_view text, const values::EvalFrame& vars) {
  int dots = 0;
  std::size_t first = std::u16string_view::npos;
  int parens = 0;
  int brackets = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      quoted = !quoted;
    }
    if (quoted) {
      continue;
    }
    if (c == u'(') {
      ++parens;
    } else if (c == u')') {
      --parens;
    } else if (c == u'[') {
      ++brackets;
    } else if (c == u']') {
      --brackets;
    } else if (c == u'.' && parens <= 0 && brackets <= 0 && dots++ == 0) {
      first = i;
    }
  }
  if (dots == 0) {
    return true;
  }
  if (dots > 1) {
    return false;
  }
  if (first == 0) {
    return vars.withTarget.IsString() && store_.IsModuleName(vars.withTarget.Text());
  }
  if (text.starts_with(u"GLOBAL.") || (!vars.moduleName.empty() && text.starts_with(u"THIS."))) {
    return true;
  }
  return store_.IsModuleName(text.substr(0, first));
}

std::unique_ptr<LineRecord> Interpreter::BuildRecord(std::u16string_view text, Frame& frame) {
  auto record = std::make_unique<LineRecord>();
  record->text = text;
  if (text.empty()) {
    return record;
  }
  const WordSplit split = SplitFirstWord(text);
  if (IsMarkerLine(text) && split.word.size() == 2) {
    BuildMarker(*record, split.word, text.size() > 3 ? text.substr(3) : std::u16string_view(),
                frame);
  } else {
    BuildStatement(*record, text, frame);
  }
  return record;
}

// The classification of a plain statement: the first word, compared case-sensitively,
// decides; a statement without a keyword is a COM member, a call or an assignment.
void Interpreter::BuildStatement(LineRecord& record, std::u16string_view text, Frame& frame) {
  record.text = text;
  if (text.empty()) {
    record.op = LineOp::kNothing;
    return;
  }
  const auto [word, rest] = SplitFirstWord(text);
  record.rest = rest;
  const auto countOf = [](std::u16string_view operand) {
    return operand.empty() ? 1 : ParseInteger(operand);
  };
  if (word == u"PRINT") {
    record.op = LineOp::kPrint;
    record.expression = &Tree(rest);
  } else if (word == u"THREAD") {
    record.op = LineOp::kThread;
    record.call = std::make_unique<values::CallSite>(values::CallSite::Kind::kCall, rest);
  } else if (word == u"DEF_DLL") {
    record.op = LineOp::kDefDll;
  } else if (word == u"DIM") {
    record.op = LineOp::kDim;
  } else if (word == u"HASHTBL") {
    record.op = LineOp::kHashTable;
  } else if (word == u"BREAK") {
    record.op = LineOp::kBreak;
    record.count = countOf(rest);
  } else if (word == u"CONTINUE") {
    record.op = LineOp::kContinue;
    record.count = countOf(rest);
  } else if (word == u"EXIT") {
    record.op = LineOp::kExit;
  } else if (word == u"CALL") {
    record.op = LineOp::kCallFile;
    record.call = std::make_unique<values::CallSite>(values::CallSite::Kind::kCall, rest);
  } else if (word == u"9~") {
    record.op = LineOp::kNothing;
  } else if (word == u"6~" || word == u"7~" || word == u"8~") {
    record.op = word == u"6~" ? LineOp::kTry : word == u"7~" ? LineOp::kFinally : LineOp::kExcept;
    if (record.op == LineOp::kTry) {
      // "6~ type offset length"
      std::u16string_view source = rest;
      for (int& field : record.fields) {
        field = ParseInteger(values::TokenSplitter(source, u" ", true, false, false, false));
      }
    }
  } else if (word == u"WITH" || word == u"ENDWITH") {
    record.op = word == u"WITH" ? LineOp::kWith : LineOp::kEndWith;
  } else if (text == u"COM_ERR_IGN" || text == u"COM_ERR_RET") {
    record.op = text == u"COM_ERR_IGN" ? LineOp::kComErrorIgnore : LineOp::kComErrorReturn;
  } else if (word == u"EXITEXIT") {
    record.op = LineOp::kExitExit;
    record.expression = &Tree(rest);
  } else if (values::SearchPosition(u"=", text, true, 1, false) == 0) {
    record.withDependent = text.starts_with(u'.');
    const bool dotted = values::SearchPosition(u".", text, true, 1, true) != 0;
    record.op = dotted && !IsModuleMemberText(text, *frame.vars) ? LineOp::kComStatement
                                                                 : LineOp::kCallStatement;
    record.call = std::make_unique<values::CallSite>(values::CallSite::Kind::kCall, text);
  } else {
    record.op = LineOp::kAssign;
    const std::size_t equals = values::SearchPosition(u"=", text, true, 1, false) - 1;
    const std::u16string_view left = TrimBlanks(text.substr(0, equals));
    record.rest = TrimBlanks(text.substr(equals + 1));
    record.target = &cache_.Name(left);
    record.expression = &Tree(record.rest);
    record.withDependent = left.starts_with(u'.');
    record.comTarget = values::SearchPosition(u".", left, true, 1, true) != 0 &&
                       !IsModuleMemberText(left, *frame.vars);
    record.append = FindAppendForm(*record.target, *record.expression);
    if (record.append.matches && !record.append.operandText.empty()) {
      record.append.operand = &Tree(record.append.operandText);
    }
    if (!record.comTarget && !record.withDependent) {
      record.fast = FastExpression::Build(*record.expression);
      record.fastTarget = FastExpression::BuildTarget(*record.target);
      record.updatesTarget =
          record.fast && record.fastTarget && record.fast->UpdatesTarget(*record.fastTarget);
      if (!record.fast) {
        record.fastCalls = FastExpression::Build(*record.expression, this);
      }
    }
  }
}

void Interpreter::BuildMarker(LineRecord& record, std::u16string_view word,
                              std::u16string_view fieldsText, Frame& frame) {
  if (word == u"1#") {
    // "condition 1# then-statement 4# else-statement"
    record.op = LineOp::kIf;
    const std::size_t then = FindOutsideQuotes(fieldsText, u"1#");
    record.thenPart = std::make_unique<LineRecord>();
    record.elsePart = std::make_unique<LineRecord>();
    if (then == std::u16string_view::npos) {
      record.expression = &Tree(TrimBlanks(fieldsText));
      return;
    }
    record.expression = &Tree(TrimBlanks(fieldsText.substr(0, then)));
    record.fast = FastExpression::Build(*record.expression);
    std::u16string_view parts = fieldsText.substr(std::min(fieldsText.size(), then + 3));
    std::u16string_view otherwise;
    const std::size_t elseAt = FindOutsideQuotes(parts, u"4#");
    if (elseAt != std::u16string_view::npos) {
      otherwise = parts.substr(std::min(parts.size(), elseAt + 3));
      parts = parts.substr(0, elseAt);
    }
    BuildStatement(*record.thenPart, TrimBlanks(parts), frame);
    BuildStatement(*record.elsePart, TrimBlanks(otherwise), frame);
    return;
  }
  const std::vector<std::u16string_view> fields = MarkerFields(fieldsText);
  if (word == u"2#") {
    record.op = LineOp::kIfBlock;
    record.expression = &Tree(FieldAt(fields, 0));
    record.fast = FastExpression::Build(*record.expression);
    for (std::size_t k = 0; k < 3; ++k) {
      record.fields[k] = ParseInteger(FieldAt(fields, k + 1));
    }
  } else if (word == u"2~") {
    record.op = LineOp::kSelect;
    record.expression = &Tree(FieldAt(fields, 0));
    record.fast = FastExpression::Build(*record.expression);
    for (std::size_t k = 1; k < fields.size(); ++k) {
      const std::u16string_view field = fields[k];
      const std::size_t comma = field.find(u',');
      const int offset = ParseInteger(field.substr(0, comma));
      const std::u16string_view value =
          comma == std::u16string_view::npos ? std::u16string_view() : field.substr(comma + 1);
      if (value == u"DEFAULT") {
        record.defaultOffset = offset;
      } else if (value == u"SELEND") {
        record.selendOffset = offset;
      } else {
        const values::ExpressionTree& tree = Tree(TrimBlanks(value));
        CaseField entry{offset, &tree, FastExpression::Build(tree), std::nullopt};
        entry.constant = ConstantCase(tree, entry.fast.get());
        record.cases.push_back(std::move(entry));
      }
    }
    for (const CaseField& entry : record.cases) {
      if (entry.offset > 0) {
        const auto at = static_cast<std::size_t>(entry.offset);
        record.caseLines.resize(std::max(record.caseLines.size(), at + 1));
        record.caseLines[at] = true;
      }
    }
    record.casesAllReal =
        std::all_of(record.cases.begin(), record.cases.end(), [](const CaseField& entry) {
          return entry.constant && entry.constant->Kind() == values::ValueKind::kReal;
        });
  } else if (word == u"5#") {
    record.op = LineOp::kFor;
    record.target = &cache_.Name(FieldAt(fields, 0));
    record.expression = &Tree(FieldAt(fields, 1));
    record.limit = &Tree(FieldAt(fields, 2));
    record.step = &Tree(FieldAt(fields, 3));
    record.fields[0] = ParseInteger(FieldAt(fields, 4));
  } else if (word == u"7#" || word == u"9#") {
    record.op = word == u"7#" ? LineOp::kWhile : LineOp::kRepeat;
    record.expression = &Tree(FieldAt(fields, 0));
    record.fast = FastExpression::Build(*record.expression);
    record.fields[0] = ParseInteger(FieldAt(fields, 1));
  } else if (word == u"6~" || word == u"7~" || word == u"8~" || word == u"9~") {
    BuildStatement(record, record.text, frame);
  } else {
    // ELSE, ENDIF, CASE, DEFAULT, SELEND, NEXT, WEND, UNTIL: jump targets only.
    record.op = LineOp::kNothing;
  }
}

}  // namespace vesk::engine
