// The expression evaluator: operators, precedence, the typing rules of the language, check
// mode, and the cache of parsed expressions.
//
// Every operand of every operator is evaluated, left before right (no short-circuit). Only
// the value of a whole expression is finished (12-decimal rounding, escape expansion); a
// failure anywhere makes the whole expression fail with one message.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/expression_tree.h"
#include "language/variables.h"
#include "values/script_value.h"

namespace vesk::values {

enum class EvalMode {
  kRun,
  kCheck,  // the check pass: names and calls are verified, not run, and yield the byte 1
};

struct EvalResult {
  ScriptValue value;
  // Set only together with a reported error, or silently when the frame's line changed
  // during the evaluation (a nested call jumped away or stopped the script).
  bool error = false;
};

enum class CallStatus {
  kOk,
  kFailed,    // the expression fails with its own message
  kReported,  // the callee reported the error already
};

struct CallResult {
  ScriptValue value;
  CallStatus status = CallStatus::kOk;
};

// What a numeric evaluation took from an expression's leaves (variables, elements, calls)
// before it handed the expression over half-way: the evaluator takes these values instead of
// evaluating those nodes again, so that no call is made twice and a variable read before a
// call keeps the value it had then.
struct LeafValues {
  static constexpr int kCapacity = 16;
  struct Leaf {
    std::int32_t node;
    double number;
    bool byte;
  };
  std::array<Leaf, kCapacity> leaves;  // the first count are set
  int count = 0;
  // The call whose result was no number, or that failed.
  std::int32_t otherNode = -1;
  CallResult other;
  bool called = false;  // a call was made

  void Add(std::int32_t node, double number, bool byte) {
    if (count < kCapacity) {
      leaves[static_cast<std::size_t>(count++)] = Leaf{node, number, byte};
    }
  }
};

// Calls and member reads inside expressions, which the engine carries out: user functions,
// built-ins, COM members and DLL functions in the engine's order. The resolver evaluates
// arguments itself (some built-ins take names or texts unevaluated); each ArgumentText
// carries a parsed tree for Evaluator::Evaluate. A site may keep the resolved target
// (CallSite::SetTarget) with its lifetime handed to ExpressionCache::Adopt.
class CallResolver {
 public:
  virtual ~CallResolver() = default;
  // A call token: F(1, 2), MODULE.F(x), obj.Method(y).
  virtual CallResult Call(const CallSite& site, EvalFrame& frame) = 0;
  // A dotted name that is not a module member: a COM property read. A failed read that
  // COM_ERR_IGN silenced yields the COM layer's no-value marker with kOk.
  virtual CallResult ReadMember(const CallSite& site, EvalFrame& frame) = 0;
  // Check mode: false after the resolver reported what is wrong.
  virtual bool CheckCall(const CallSite& site, EvalFrame& frame) = 0;
  virtual bool CheckMember(const CallSite& site, EvalFrame& frame) = 0;
};

// Parsed expressions by their exact text, and parsed names by theirs, for as long as one
// compiled script runs. Lookups and inserts lock; the trees themselves are immutable, so
// callers may keep the references (the engine keeps them in its per-line records).
class ExpressionCache {
 public:
  const ExpressionTree& Tree(std::u16string_view text);
  const NameNode& Name(std::u16string_view text);
  // Keeps a call target alive as long as the cache; returns it.
  const CallTarget* Adopt(std::unique_ptr<CallTarget> target);
  std::size_t Size() const;
  // Only while no evaluation runs: every reference handed out becomes invalid.
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::u16string, std::unique_ptr<ExpressionTree>, TextHash, std::equal_to<>>
      trees_;
  std::unordered_map<std::u16string, std::unique_ptr<NameNode>, TextHash, std::equal_to<>> names_;
  std::vector<std::unique_ptr<CallTarget>> targets_;
};

// Stateless apart from its references: one evaluator serves every frame and thread.
class Evaluator {
 public:
  Evaluator(VariableStore& store, CallResolver& resolver, ExpressionCache& cache)
      : store_(store), resolver_(resolver), cache_(cache) {}

  VariableStore& Store() const { return store_; }
  CallResolver& Resolver() const { return resolver_; }
  ExpressionCache& Cache() const { return cache_; }

  // An empty text yields the empty value without error. Errors are reported to the host.
  EvalResult Evaluate(std::u16string_view text, EvalFrame& frame, EvalMode mode = EvalMode::kRun);
  EvalResult Evaluate(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode = EvalMode::kRun);
  // The value of an operand that is not a whole expression: evaluated the same way, but not
  // finished (no 12-decimal rounding, no escape expansion).
  EvalResult EvaluateOperand(const ExpressionTree& tree, EvalFrame& frame);
  // Evaluate for an expression whose numeric evaluation gave up after it had made calls: the
  // leaves it took are not evaluated again. line is the frame's line when that evaluation
  // started.
  EvalResult EvaluateResuming(const ExpressionTree& tree, EvalFrame& frame, LeafValues& leaves,
                              int line);
  // The same, the value left in out (borrowed where it is, as EvaluateInPlace leaves it);
  // false when an error was reported (or the frame's line changed), out holding the byte 0.
  bool EvaluateOperand(const ExpressionTree& tree, EvalFrame& frame, ValueRef& out);
  // Evaluate without taking the value out: it stays borrowed from where it is (a variable,
  // a table entry, a literal) when finishing leaves it as it is, so a long text is not
  // copied. Use it before anything can change that place. False when an error was
  // reported (out holds the byte 0 then).
  bool EvaluateInPlace(const ExpressionTree& tree, EvalFrame& frame, ValueRef& out,
                       EvalMode mode = EvalMode::kRun);

  // The target of an assignment: a name with an optional index suffix; the indexes are
  // evaluated first. False when an error was reported.
  bool Assign(std::u16string_view target, ScriptValue value, EvalFrame& frame,
              WriteFlags flags = {});
  bool Assign(const NameNode& target, ScriptValue value, EvalFrame& frame, WriteFlags flags = {});
  // Check mode for an assignment target (constants, reserved names, EXPLICIT, indexes).
  bool CheckAssignTarget(std::u16string_view target, EvalFrame& frame);

  // The indexes of a name, evaluated; false when one failed (and was reported).
  bool EvaluateIndexes(const NameNode& name, EvalFrame& frame, EvalMode mode,
                       std::vector<ScriptValue>& out);

  // A dotted name that the variable layer serves: one "." outside quotes and brackets and
  // a module before it, or THIS./GLOBAL. inside a module, or ".X" in a WITH on a module.
  bool IsModuleMember(std::u16string_view name, const EvalFrame& frame) const;
  bool IsModuleMember(const NameNode& name, const EvalFrame& frame) const;

  // The message for a failed expression.
  std::u16string FailureMessage(EvalMode mode) const;
  // The message for an expression that nests deeper than kMaxExpressionNesting.
  std::u16string NestingMessage() const;

 private:
  EvalResult EvaluateOperand(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode);
  // The unfinished value into out; false after a failure (reported, or silent when the
  // frame's line changed), out then holding the byte 0.
  bool Walk(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode, ValueRef& out);
  bool Walk(const ExpressionTree& tree, EvalFrame& frame, EvalMode mode, ValueRef& out,
            LeafValues* leaves, int line);

  VariableStore& store_;
  CallResolver& resolver_;
  ExpressionCache& cache_;
};

}  // namespace vesk::values
