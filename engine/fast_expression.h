// The numeric form of an expression, for the lines that loops run millions of times: real
// literals, variables and array elements holding reals, and the operators on them, computed
// on doubles with the variables found through remembered slots.
//
// It gives exactly what the evaluator gives, or nothing: as soon as an operand is anything
// but a real (or the byte of a comparison where the evaluator treats it as a number), a name
// is not a variable, an index is out of range or an operator would fail, it gives up, and
// the evaluator runs the expression from the start. Nothing here can change state or report
// an error, so giving up half-way is always safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/number_operators.h"
#include "language/expression.h"
#include "language/expression_tree.h"
#include "language/variables.h"
#include "values/script_value.h"

namespace vesk::engine {

// Where a name was last found: valid in any frame whose variables carry the same stamp while
// the globals carry theirs (the stamps of VariableScope), which is when the variable layer
// would find it in the same place again. Frames of one function share a stamp as long as
// they hold just its entry variables, so the calls of a recursion all find their names here.
// Shared by every frame and thread that runs the line; read and filled under the engine lock.
struct SlotCache {
  std::uint64_t localStamp = 0;  // 0: nothing remembered (stamps start at 1)
  std::uint64_t globalStamp = 0;
  std::uint32_t slot = 0;
  bool global = false;
};

// The variable a plain name stands for in the frame, as VariableStore::FindVariable finds
// it, or nullptr.
values::Variable* FindSlotSlow(values::VariableStore& store, values::EvalFrame& vars,
                               const values::NameRef& name, SlotCache& cache);
inline values::Variable* FindSlot(values::VariableStore& store, values::EvalFrame& vars,
                                  const values::NameRef& name, SlotCache& cache) {
  values::VariableScope& globals = store.GlobalFrame().variables;
  if (cache.localStamp == vars.variables.Stamp() && cache.globalStamp == globals.Stamp()) {
    return &(cache.global ? globals : vars.variables).At(cache.slot);
  }
  return FindSlotSlow(store, vars, name, cache);
}

// A number given to a parameter: a real, or the byte of a comparison.
struct NumberArgument {
  double value;
  bool byte;
};
inline constexpr std::size_t kMaxNumberArguments = 8;

// Who carries out the calls of a numeric form.
class FastCallHost {
 public:
  enum class Outcome {
    kNotMade,  // nothing happened (the run is stopping)
    kNumber,   // the call gave a real and the evaluation goes on
    kOther,    // the call was made; its result is anything else, or a failure
  };
  // The call of the site with the numbers as its arguments.
  virtual Outcome CallFromNumbers(const values::CallSite& site, values::EvalFrame& vars,
                                  std::span<const NumberArgument> numbers,
                                  values::CallResult& result) = 0;

 protected:
  ~FastCallHost() = default;
};

class FastExpression {
 public:
  // The numeric form of the tree, or nullptr when it uses anything else (strings, dotted
  // names, ...). Calls with numeric arguments are part of it only when a host is given; such
  // a form is run through RunWithCalls alone.
  static std::unique_ptr<FastExpression> Build(const values::ExpressionTree& tree,
                                               FastCallHost* host = nullptr);
  bool HasCalls() const { return calls_; }
  // A name without dots and with well-formed indexes: a variable or an element, if anything.
  static bool IsPlainName(const values::NameNode& name) {
    return name.dots == 0 && name.wellFormed && name.emptyGroups == 0;
  }
  // The finished values of call arguments (at most kMaxNumberArguments), each as
  // EvaluateNumber gives it; false when one has no numeric form or gives up.
  static bool EvaluateArguments(std::span<const std::unique_ptr<FastExpression>> arguments,
                                values::VariableStore& store, values::EvalFrame& vars,
                                std::span<NumberArgument> numbers) {
    for (std::size_t k = 0; k < arguments.size(); ++k) {
      if (!arguments[k] ||
          !arguments[k]->EvaluateNumber(store, vars, numbers[k].value, numbers[k].byte)) {
        return false;
      }
    }
    return true;
  }
  // EvaluateNumber for a form with calls. A form with calls cannot always give up without
  // trace: once a call was made, leaves holds what the evaluation took so far and the
  // evaluator has to finish from there (Evaluator::EvaluateResuming).
  bool RunWithCalls(values::VariableStore& store, values::EvalFrame& vars,
                    values::LeafValues& leaves, double& value, bool& byte) const {
    values::LeafValues* const outer = vars.leafValues;
    vars.leafValues = &leaves;
    vars.byteTextResult = false;
    const bool done = EvaluateNumber(store, vars, value, byte);
    vars.leafValues = outer;
    return done;
  }

  // The finished value (12-decimal rounding as the evaluator applies it), or nullopt. The
  // caller has made sure that the run is not stopping (a stopping run reads every name as
  // the byte 0, which only the evaluator does).
  std::optional<values::ScriptValue> Evaluate(values::VariableStore& store,
                                              values::EvalFrame& vars) const {
    double value = 0;
    bool byte = false;
    if (!EvaluateNumber(store, vars, value, byte)) {
      return std::nullopt;
    }
    return NumberValue(value, byte);
  }

  // The same as Evaluate without building the value: a finished real, or the byte 0 or 1
  // when byte is set. False to give up.
  bool EvaluateNumber(values::VariableStore& store, values::EvalFrame& vars, double& value,
                      bool& byte) const {
    if (!Run(store, vars, value, byte)) {
      return false;
    }
    vars.byteTextResult = false;
    if (!byte && !IsWholeNumber(value)) {  // a whole number has nothing to round
      value = Finished(value, store);
    }
    return true;
  }
  static values::ScriptValue NumberValue(double value, bool byte) {
    return byte ? values::ScriptValue::Byte(value != 0 ? 1 : 0) : values::ScriptValue::Real(value);
  }
  // NumberValue written into a value in place.
  static void SetNumber(values::ScriptValue& slot, double value, bool byte) {
    if (byte) {
      slot = NumberValue(value, true);
    } else {
      slot.SetReal(value);
    }
  }

  // The expression as the condition of IF, WHILE or UNTIL: its finished value compared with
  // 0, or nullopt.
  std::optional<bool> Truth(values::VariableStore& store, values::EvalFrame& vars) const {
    double value = 0;
    bool byte = false;
    if (!Run(store, vars, value, byte)) {
      return std::nullopt;
    }
    vars.byteTextResult = false;
    if (byte || IsWholeNumber(value)) {
      return value != 0;
    }
    // Rounding to 12 decimals may make a tiny value 0.
    return Finished(value, store) != 0;
  }
  // Numbers and operators only: the value never changes.
  bool IsConstant() const;

  // A name with indexes that are numeric expressions: where an assignment writes.
  struct Target {
    const values::NameNode* name = nullptr;
    std::vector<std::unique_ptr<FastExpression>> indexes;
    mutable SlotCache cache;
  };
  // For a plain name or an element of a declared array with numeric indexes; nullptr
  // otherwise.
  static std::unique_ptr<Target> BuildTarget(const values::NameNode& name);
  // Stores as the variable layer would; false (nothing changed) when the general way has to
  // do it.
  static bool Store(const Target& target, values::VariableStore& store, values::EvalFrame& vars,
                    values::ScriptValue& value);
  // `x = x op ...`: the target a plain variable that is also the left operand of the operator
  // at the root, as in counters and running sums.
  bool UpdatesTarget(const Target& target) const;
  // Such an assignment with one lookup of the variable: read, compute, write back, exactly as
  // EvaluateNumber and StoreNumber would. False, with nothing changed, for the general way.
  bool Update(const Target& target, values::VariableStore& store, values::EvalFrame& vars) const {
    values::Variable* variable = FindSlot(store, vars, target.name->ref, target.cache);
    if (variable == nullptr || variable->IsArray()) {
      return false;
    }
    const double* current = variable->At(0).IfReal();
    return current != nullptr && update_(*root_, *current, *variable, store, vars);
  }
  // Store for a value from EvaluateNumber.
  [[gnu::always_inline]] static bool StoreNumber(const Target& target, values::VariableStore& store,
                                                 values::EvalFrame& vars, double value, bool byte) {
    if (vars.exitFlag) {
      return true;  // an abandoned frame writes nothing
    }
    values::ScriptValue* slot = Slot(target, store, vars);
    if (slot == nullptr) {
      return false;
    }
    SetNumber(*slot, value, byte);
    return true;
  }

 private:
  // The expression as a tree of nodes, each computing its value with the function chosen for
  // its shape when the tree was built (an operator with a number or a variable on its right
  // is a node of its own), operands left before right.
  struct Node;
  using NodeRun = bool (*)(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                           double& value, bool& byte);
  struct Node {
    NodeRun run = nullptr;
    NodeRun recorded = nullptr;  // what a leaf whose value is kept runs (RunRecorded)
    std::int32_t treeIndex = -1;
    const values::CallSite* site = nullptr;  // a call, with its arguments in indexes
    FastCallHost* host = nullptr;
    values::BinaryOperator op = values::BinaryOperator::kAdd;
    double number = 0;                       // a number, or the number on the right
    KnownDivisor divisor;                    // MOD by a number: the number
    const values::NameNode* name = nullptr;  // a variable, or the variable on the right
    std::vector<std::unique_ptr<FastExpression>> indexes;  // of an element
    mutable SlotCache cache;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
  };
  static constexpr int kMaxDepth = 16;
  static constexpr std::size_t kMaxNodes = 256;

  struct Building {
    FastCallHost* host = nullptr;
    bool constant = true;
    std::vector<Node*> leaves;  // variables, elements and calls in the order they run
  };
  static std::unique_ptr<Node> BuildNode(const values::ExpressionTree& tree, std::int32_t index,
                                         int depth, Building& building);
  // Marks the leaves a form with calls keeps; false when there are too many.
  static bool KeepLeaves(Node& root, Building& building);
  static void PickBinaryRuns(Node& node);
  // The operator node for the shape of its operands.
  static NodeRun BinaryRun(values::BinaryOperator op, const Node& left, const Node& right);

  // A plain variable holding a real.
  static bool ReadName(const values::NameNode& name, SlotCache& cache, values::VariableStore& store,
                       values::EvalFrame& vars, double& value) {
    const values::Variable* variable = FindSlot(store, vars, name.ref, cache);
    if (variable == nullptr || variable->IsArray()) {
      return false;
    }
    const double* real = variable->At(0).IfReal();
    if (real == nullptr) {
      return false;
    }
    value = *real;
    return true;
  }
  // What an operand of an operator node is: any node, a plain variable, a number.
  enum class Operand : std::uint8_t { kAny, kName, kNumber };
  template <Operand Left, Operand Right, values::BinaryOperator Op>
  static bool RunBinary(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                        double& value, bool& byte);
  // The rest of Update once the variable held the real x.
  using UpdateRun = bool (*)(const Node& root, double x, values::Variable& variable,
                             values::VariableStore& store, values::EvalFrame& vars);
  template <Operand Right, values::BinaryOperator Op>
  static bool RunUpdate(const Node& root, double x, values::Variable& variable,
                        values::VariableStore& store, values::EvalFrame& vars);
  static UpdateRun PickUpdate(values::BinaryOperator op, const Node& right);
  static bool RunNumber(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                        double& value, bool& byte);
  static bool RunName(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                      double& value, bool& byte);
  static bool RunElement(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                         double& value, bool& byte);
  // An element of a one-dimensional array indexed by a variable, the most frequent element.
  static bool RunElementByName(const Node& node, values::VariableStore& store,
                               values::EvalFrame& vars, double& value, bool& byte);
  static bool RunCall(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                      double& value, bool& byte);
  static bool RunRecorded(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                          double& value, bool& byte);
  static bool RunNegate(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                        double& value, bool& byte);
  static bool RunNot(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                     double& value, bool& byte);
  static bool RunBits(const Node& node, values::VariableStore& store, values::EvalFrame& vars,
                      double& value, bool& byte);

  // The unfinished value; false to give up.
  bool Run(values::VariableStore& store, values::EvalFrame& vars, double& value, bool& byte) const {
    return root_->run(*root_, store, vars, value, byte);
  }
  // An index as the variable layer reads it: the finished value, truncated to 32 bits.
  std::optional<std::int32_t> Index(values::VariableStore& store, values::EvalFrame& vars) const;
  // The element an assignment to the target writes, or nullptr for the general way.
  [[gnu::always_inline]] static values::ScriptValue* Slot(const Target& target,
                                                          values::VariableStore& store,
                                                          values::EvalFrame& vars) {
    values::Variable* variable = FindSlot(store, vars, target.name->ref, target.cache);
    if (variable == nullptr) {
      return nullptr;
    }
    if (target.indexes.empty()) {
      return variable->Size() == 0 ? nullptr : &variable->MutableAt(0);
    }
    return ElementSlot(target, *variable, store, vars);
  }
  static values::ScriptValue* ElementSlot(const Target& target, values::Variable& variable,
                                          values::VariableStore& store, values::EvalFrame& vars);
  static double Finished(double value, const values::VariableStore& store) {
    return FinishedReal(value, store.Rules().values);
  }
  // The offset of array[index] for an index that is a plain variable: a whole number within
  // the bounds of a one-dimensional array; false for the general way.
  static bool NameIndexOffset(const values::Variable& variable, const FastExpression& index,
                              values::VariableStore& store, values::EvalFrame& vars,
                              std::size_t& offset) {
    const std::vector<std::int32_t>& bounds = variable.Bounds();
    double real = 0;
    if (bounds.size() != 1 ||
        !ReadName(*index.root_->name, index.root_->cache, store, vars, real) ||
        !IsWholeNumber(real) || real < 0 || real > bounds[0]) {
      return false;
    }
    vars.byteTextResult = false;  // as after evaluating the index
    offset = static_cast<std::size_t>(static_cast<std::int32_t>(real));  // within the bounds
    return true;
  }
  static std::optional<std::size_t> ElementOffset(
      const values::Variable& variable, const std::vector<std::unique_ptr<FastExpression>>& indexes,
      values::VariableStore& store, values::EvalFrame& vars);

  std::unique_ptr<Node> root_;
  UpdateRun update_ = nullptr;  // the root is an operator Update can take
  bool constant_ = false;       // no variables
  bool name_ = false;           // a plain variable alone
  bool calls_ = false;
};

}  // namespace vesk::engine
