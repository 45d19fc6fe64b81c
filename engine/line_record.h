// What a compiled line means, worked out the first time it runs and reused on every later
// run: the statement kind, the operand texts, the parsed expressions and names, the call
// site, and the decoded fields of a block marker. The line text itself stays as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/fast_expression.h"
#include "engine/loop_body.h"
#include "language/expression.h"
#include "language/expression_tree.h"

namespace vesk::engine {

enum class LineOp : std::uint8_t {
  kNothing,  // empty line, ENDTRY, and the closing markers that only serve as jump targets
  kPrint,
  kThread,
  kDefDll,
  kDim,
  kHashTable,
  kBreak,
  kContinue,
  kExit,
  kCallFile,  // CALL
  kTry,       // "6~"
  kFinally,   // "7~"
  kExcept,    // "8~"
  kWith,
  kEndWith,
  kComErrorIgnore,
  kComErrorReturn,
  kExitExit,
  kComStatement,   // a member of a COM object called as a statement
  kCallStatement,  // a user function, built-in or DLL function called as a statement
  kAssign,
  kIf,  // "1#"
  kIfBlock,
  kSelect,
  kFor,
  kWhile,
  kRepeat,
};

// A shortcut of a line that did not apply this many times in a row is not tried again.
inline constexpr int kMissesBeforeGivingUp = 4;

// s = s + "x" and s = s + t: the string grows in place when s holds a string.
struct AppendForm {
  bool matches = false;
  mutable int misses = 0;
  const values::NameNode* source = nullptr;      // the right operand when it is a name
  const values::ScriptValue* literal = nullptr;  // the right operand when it is a literal
  // Any other right operand, parsed on its own (its text is what follows "s +").
  const values::ExpressionTree* operand = nullptr;
  std::u16string_view operandText;
  mutable SlotCache targetSlot;  // where the target variable was found
};

struct CaseField {
  int offset = 0;
  const values::ExpressionTree* value = nullptr;
  std::unique_ptr<FastExpression> fast;
  // A CASE value that is a literal or a computation on numbers only, evaluated once (in the
  // form SELECT compares it).
  std::optional<values::ScriptValue> constant;
};

struct LineRecord {
  LineOp op = LineOp::kNothing;
  std::u16string_view text;  // the statement
  std::u16string_view rest;  // the operand after the first word
  // PRINT, EXITEXIT and assignment value, the condition of IF, IFB, WHILE and REPEAT, the
  // SELECT selector, the FOR start.
  const values::ExpressionTree* expression = nullptr;
  const values::ExpressionTree* limit = nullptr;  // FOR end
  const values::ExpressionTree* step = nullptr;   // FOR step
  const values::NameNode* target = nullptr;       // assignment target, FOR variable
  // The numeric forms of expression and target, when they have one.
  std::unique_ptr<FastExpression> fast;
  std::unique_ptr<FastExpression::Target> fastTarget;
  bool updatesTarget = false;  // fast->Update can run the assignment
  // An assignment value with calls: its numeric form with them (fast has none then), and the
  // tries in a row that gave up before a call.
  std::unique_ptr<FastExpression> fastCalls;
  mutable int fastCallsMisses = 0;
  mutable SlotCache loopSlot;  // the FOR variable
  // FOR: the flat form of the body, tried once when the loop first runs.
  mutable std::unique_ptr<LoopBody> loopBody;
  mutable bool loopBodyTried = false;
  std::unique_ptr<values::CallSite> call;  // call statements and CALL
  // A statement beginning with "." is a module member or a COM member depending on the
  // WITH target of the moment: it is classified on every run.
  bool withDependent = false;
  bool comTarget = false;  // the assignment sets a COM property
  AppendForm append;
  int count = 1;  // BREAK n, CONTINUE n
  // IFB: first ELSEIF, ELSE, ENDIF; TRY: handler type, offset, length; FOR, WHILE and
  // REPEAT: the closing line in [0]. Offsets count from the marker line.
  int fields[3] = {0, 0, 0};
  // SELECT
  std::vector<CaseField> cases;
  bool casesAllReal = false;    // every CASE value is a constant real
  std::vector<bool> caseLines;  // by offset: the line is a CASE line
  bool IsCaseLine(int offset) const {
    const auto at = static_cast<std::size_t>(offset);
    return at < caseLines.size() && caseLines[at];
  }
  int defaultOffset = 0;  // 0: no DEFAULT
  int selendOffset = 0;
  // Single-line IF
  std::unique_ptr<LineRecord> thenPart;
  std::unique_ptr<LineRecord> elsePart;
};

}  // namespace vesk::engine
