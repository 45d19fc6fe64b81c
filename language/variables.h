// Named values of a script: execution frames with their variables and hash tables, the
// engine-wide tables (globals, constants, text constants, module names, special names), and
// the rules for reading, writing and declaring names.
//
// Names arrive here with their index expressions already evaluated; the evaluator
// (language/expression.h) takes index suffixes apart and evaluates them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/constants.h"
#include "values/hash_table.h"
#include "values/script_value.h"
#include "values/value_options.h"

namespace vesk::values {

class EvalFrame;
struct LeafValues;

// A name takes at most this many indexes: a[i][j]... or a[i, j, ...].
inline constexpr int kMaxIndexCount = 15;
inline constexpr std::u16string_view kEmptyParamText = u"__EMPTYPARAM__";

// The built-in constants as the variable layer sees them.
class ConstantLookup {
 public:
  virtual ~ConstantLookup() = default;
  // The value of a built-in numeric constant (names match exactly, upper case), or
  // kNoConstant.
  virtual double NumericConstant(std::u16string_view name) const = 0;
  // The text of a text constant (GET_ names), or the empty text.
  virtual std::u16string TextConstant(std::u16string_view name) const = 0;
};

// The constants table of language/constants.h.
class BuiltinConstantLookup final : public ConstantLookup {
 public:
  double NumericConstant(std::u16string_view name) const override {
    return values::NumericConstant(name);
  }
  std::u16string TextConstant(std::u16string_view name) const override {
    return values::TextConstant(name);
  }
};

// What the variable layer and the evaluator need from the engine.
class EvalHost {
 public:
  virtual ~EvalHost() = default;
  // A script error at the frame's current line.
  virtual void ReportError(EvalFrame& frame, std::u16string_view message) = 0;
  // A stop request or an abort is pending: name reads yield the byte 0 from then on.
  virtual bool Stopping() const = 0;
  // Which text of a message to use.
  virtual bool Japanese() const = 0;
};

// The OPTION settings the variable layer and the evaluator follow; reset for every run.
struct RunRules {
  ValueOptions values;                // SAMESTR, ROUNDVALUE, SPECIALCHAR
  bool explicitDeclarations = false;  // EXPLICIT
  bool optPublic = false;             // OPTPUBLIC
};

// One variable: a scalar (no bounds, one element) or an array declared with upper bounds
// (lower bounds are 0), its elements row-major in one vector. The vector is shared between
// copies of the variable until one of them writes.
class Variable {
 public:
  // Throws std::length_error when the element count does not fit.
  Variable(std::u16string name, std::vector<std::int32_t> upperBounds);

  const std::u16string& Name() const { return name_; }
  const std::vector<std::int32_t>& Bounds() const { return bounds_; }
  bool IsArray() const { return !bounds_.empty(); }
  std::size_t Size() const { return storage_->size(); }
  const ScriptValue& At(std::size_t offset) const { return (*storage_)[offset]; }
  ScriptValue& MutableAt(std::size_t offset) { return Mutable()[offset]; }
  const std::vector<ScriptValue>& Elements() const { return *storage_; }
  // The elements as they are now, shared: while the share is held, a write to the variable
  // detaches it first, so the holder keeps the old elements and can tell (StillShares)
  // whether anything was written meanwhile.
  std::shared_ptr<const std::vector<ScriptValue>> ShareElements() const { return storage_; }
  bool StillShares(const std::shared_ptr<const std::vector<ScriptValue>>& elements) const {
    return storage_ == elements;
  }
  std::vector<ScriptValue>& MutableElements() { return Mutable(); }
  // Takes the bounds and the elements of the other variable, the elements shared until one
  // of the two writes (a copy that costs the same whatever the size).
  void ShareFrom(const Variable& other) {
    bounds_ = other.bounds_;
    storage_ = other.storage_;
  }

  // New bounds; the storage is resized to match, elements keep their offsets and new ones
  // are empty. Throws std::length_error when the element count does not fit.
  void SetBounds(std::vector<std::int32_t> upperBounds);
  // One-dimensional arrays: the upper bound grows by one.
  void Append(ScriptValue value);

  // Product of (upper bound + 1); an upper bound below -1 counts as -1.
  static std::size_t ElementCount(std::span<const std::int32_t> upperBounds);

 private:
  std::vector<ScriptValue>& Mutable() {
    if (storage_.use_count() > 1)
      Detach();
    return *storage_;
  }
  void Detach();

  std::u16string name_;
  std::vector<std::int32_t> bounds_;
  std::shared_ptr<std::vector<ScriptValue>> storage_;
};

// Variables by name, case-insensitive. The position of a name is its slot. The stamp
// changes whenever the set of names changes (and for copies), so a slot remembered
// together with the stamp stays valid while the stamp does. Two scopes share a stamp only
// when they hold the same names in the same slots (see AdoptLayoutStamp).
class VariableScope {
 public:
  VariableScope();
  VariableScope(const VariableScope& other);
  VariableScope& operator=(const VariableScope& other);
  VariableScope(VariableScope&& other) noexcept;
  VariableScope& operator=(VariableScope&& other) noexcept;
  ~VariableScope() = default;

  // The key is the upper-cased name.
  std::optional<std::uint32_t> FindKey(std::u16string_view upperKey) const;
  std::optional<std::uint32_t> Find(std::u16string_view name) const;
  // The name must not exist yet. Throws std::length_error as Variable does.
  std::uint32_t Add(std::u16string name, std::vector<std::int32_t> upperBounds);

  Variable& At(std::uint32_t slot) { return variables_[slot]; }
  const Variable& At(std::uint32_t slot) const { return variables_[slot]; }
  std::size_t Size() const { return variables_.size(); }
  std::uint64_t Stamp() const { return stamp_; }
  // A stamp for a layout: names in fixed slots that many scopes hold in turn (the entry
  // variables of a function, one scope per call). A scope holding exactly that layout adopts
  // its stamp, so what was remembered in one of them is valid in all; the next change of
  // names gives the scope a stamp of its own again.
  static std::uint64_t NewLayoutStamp();
  void AdoptLayoutStamp(std::uint64_t stamp) { stamp_ = stamp; }
  void Clear();

 private:
  std::vector<Variable> variables_;
  std::unordered_map<std::u16string, std::uint32_t, TextHash, std::equal_to<>> slots_;
  std::uint64_t stamp_;
};

enum class NamePrefix : std::uint8_t {
  kNone,
  kWith,    // ".X": a member of the WITH target
  kThis,    // "THIS.X"
  kGlobal,  // "GLOBAL.X"
};

// A name without its index suffix, prepared once for repeated lookups.
struct NameRef {
  // memoize: remember where the name was found, per frame (names parsed once and kept).
  explicit NameRef(std::u16string_view name, bool memoize = true);

  std::u16string base;  // as written
  std::u16string key;   // upper case
  NamePrefix prefix = NamePrefix::kNone;
  bool dotted = false;   // a "." outside quotes and brackets
  std::uint32_t id = 0;  // 0: not remembered
};

// A name taken apart: "A[1][2]" and "A[1, 2]" both give base A and indexes 1 and 2.
struct IndexSuffix {
  std::u16string_view base;                  // trimmed
  std::vector<std::u16string_view> indexes;  // trimmed texts, in order
  int groups = 0;                            // bracket pairs
  int emptyGroups = 0;                       // pairs with nothing inside ("A[]")
  std::vector<int> groupSizes;               // indexes per pair, 0 for an empty one
  bool wellFormed = true;  // balanced, nothing after the last "]", no empty index, <= 15
};
IndexSuffix SplitIndexSuffix(std::u16string_view name);

// An index value as an integer: its text form read as a decimal integer, else as a real
// truncated toward zero. nullopt when neither works or it does not fit 32 bits.
std::optional<std::int32_t> IndexToInteger(const ScriptValue& value);

// Nothing of " ,+-*/=<>()!?" in it, and not empty.
bool IsPlainIdentifier(std::u16string_view name);

// The date-time of GETTIME: days since 1899-12-30 with the time as fraction, and the
// milliseconds.
struct TimeStamp {
  double dateTime = 0;
  std::int32_t milliseconds = 0;
};

// One execution frame: the main program, a module constructor run, a user function call or
// an event handler run. The engine's frame type extends it. A frame belongs to one script
// thread; the global frame is shared and relies on the engine lock.
class EvalFrame {
 public:
  VariableScope variables;
  HashTableList hashTables;
  std::u16string moduleName;  // upper case; empty outside modules
  ScriptValue withTarget;     // top of the WITH stack, or empty
  std::u16string tryMessage;  // TRY_ERRMSG
  std::int32_t imageX = 0;    // G_IMG_X
  std::int32_t imageY = 0;    // G_IMG_Y
  TimeStamp timeStamp;        // G_TIME_ names
  // Line being executed; an evaluation during which it changes ends silently with 0.
  int currentLine = 0;
  // The frame is being abandoned (EXIT, stop, an error caught by a caller): writes do
  // nothing.
  bool exitFlag = false;
  // COPYB or CHRB produced a result since the last start of an evaluation in this frame;
  // "+" then concatenates two numeric byte strings instead of adding them.
  bool byteTextResult = false;
  // Where a numeric evaluation of an expression with calls keeps the leaves it took (set
  // while it runs).
  LeafValues* leafValues = nullptr;

 private:
  friend class VariableStore;
  struct NameMemo {
    std::uint32_t id = 0;
    std::uint32_t slot = 0;  // high bit: in the global scope; all bits: no variable
    std::uint64_t localStamp = 0;
    std::uint64_t globalStamp = 0;
    // For a name that is no variable: the hash table it gives (or nullptr), valid while
    // the stamps above and these two of the frame's and the global hash table lists hold.
    TSZHash* table = nullptr;
    std::uint64_t localTables = 0;  // 0: not remembered (stamps start at 1)
    std::uint64_t globalTables = 0;
  };
  static constexpr std::size_t kMemoSize = 32;
  std::array<NameMemo, kMemoSize> memo_{};
};

// Names the engine and the desktop fill in, read through a callback (besides TRY_ERRMSG,
// G_IMG_X, G_IMG_Y and the G_TIME_ names, which come from the frame).
class SpecialVariables {
 public:
  using Reader = std::function<ScriptValue(const EvalFrame&)>;
  // reserved: the name may not be declared as a variable.
  void Register(std::u16string name, Reader reader, bool reserved = true);
  const Reader* Find(std::u16string_view name) const;
  bool IsReserved(std::u16string_view name) const;
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    Reader reader;
    bool reserved = true;
  };
  std::unordered_map<std::u16string, Entry, TextHash, std::equal_to<>> entries_;
};

// A value that is borrowed from storage (a variable, a table entry, a literal), owned, or a
// real or byte held inline (arithmetic results never build a ScriptValue until asked). A
// borrowed value must be used before anything can change the storage.
class ValueRef {
 public:
  void Borrow(const ScriptValue& value) {
    form_ = Form::kBorrowed;
    borrowed_ = &value;
  }
  void Own(ScriptValue&& value) {
    owned_.emplace(std::move(value));
    form_ = Form::kOwned;
  }
  void Own(const ScriptValue& value) {
    ScriptValue copy(value);  // the value may be the one held here
    Own(std::move(copy));
  }
  // Owns the string made of the text, without a value in between.
  void OwnText(std::u16string&& text) {
    owned_.emplace(ScriptValue::String(std::move(text)));
    form_ = Form::kOwned;
  }
  void SetReal(double value) {
    Reset();
    form_ = Form::kReal;
    number_ = value;
  }
  void SetByte(std::uint8_t value) {
    Reset();
    form_ = Form::kByte;
    number_ = value;
  }

  // The value is a real (kind 5); Real() gives it without building a ScriptValue.
  bool IsReal() const {
    return form_ == Form::kReal || (form_ != Form::kByte && Get().Kind() == ValueKind::kReal);
  }
  double Real() const { return form_ == Form::kReal ? number_ : Get().RealPayload(); }

  const ScriptValue& Get() const {
    if (form_ == Form::kBorrowed)
      return *borrowed_;
    if (form_ == Form::kOwned)
      return *owned_;
    return Made();
  }
  bool IsBorrowed() const { return form_ == Form::kBorrowed; }
  // The value to change where it is: a borrowed or inline one becomes an owned copy first.
  ScriptValue& Mutable() {
    if (form_ != Form::kOwned)
      Own(Take());
    return *owned_;
  }
  // Turns a borrowed value into an owned copy.
  void Materialize() {
    if (form_ == Form::kBorrowed) {
      owned_.emplace(*borrowed_);  // borrowed values are never the one held here
      form_ = Form::kOwned;
    }
  }
  ScriptValue Take() {
    switch (form_) {
      case Form::kReal:
        return ScriptValue::Real(number_);
      case Form::kByte:
        return ScriptValue::Byte(static_cast<std::uint8_t>(number_));
      case Form::kOwned:
        return std::move(*owned_);
      default:
        return Get();
    }
  }

 private:
  enum class Form : std::uint8_t { kNone, kBorrowed, kOwned, kReal, kByte };
  // Get for a real or byte held inline (made into a value once) and for nothing.
  const ScriptValue& Made() const;
  void Reset() {
    if (owned_)
      owned_.reset();
  }

  Form form_ = Form::kNone;
  double number_ = 0;
  const ScriptValue* borrowed_ = nullptr;
  mutable std::optional<ScriptValue> owned_;
};

struct WriteFlags {
  bool linear = false;     // the first index is an offset into the storage
  bool noDeclare = false;  // a missing variable is not created
};

// The engine-wide tables and the rules over all frames. Script errors go to the host; a
// routine that reported one returns false (or nullopt).
class VariableStore {
 public:
  VariableStore(EvalHost& host, const ConstantLookup& constants);

  EvalHost& Host() const { return host_; }
  const ConstantLookup& Constants() const { return constants_; }
  const RunRules& Rules() const { return rules_; }
  void SetRules(const RunRules& rules) { rules_ = rules; }
  // The frame of PUBLIC variables, of the main script body and of module members (stored
  // under "MODULE.NAME").
  EvalFrame& GlobalFrame() { return global_; }
  SpecialVariables& Specials() { return specials_; }

  // Everything of the previous play goes; special-name readers stay.
  void Clear();

  void AddModuleName(std::u16string_view name);
  bool IsModuleName(std::u16string_view name) const;
  // Text constants of the preprocessor; names ignore case.
  void DefineTextConstant(std::u16string_view name, std::u16string text);
  const std::u16string* FindTextConstant(std::u16string_view name) const;
  // CONST values; names ignore case. Add replaces.
  void AddConstant(std::u16string_view name, ScriptValue value);
  const ScriptValue* FindConstant(std::u16string_view name) const;

  // The value of a name with its evaluated indexes, in the order locals, TRUE/FALSE,
  // globals, hash tables, built-in constants, GET_ texts, keywords and special names, text
  // constants, CONST. Borrowed values point into variables or tables.
  bool Read(EvalFrame& frame, const NameRef& name, std::span<const ScriptValue> indexes,
            ValueRef& out);
  // Stores into a variable, a hash table entry, or a new local variable.
  bool Write(EvalFrame& frame, const NameRef& name, std::span<const ScriptValue> indexes,
             ScriptValue value, WriteFlags flags = {});
  // Check mode: whether a read name is known; reports "It isn't defined: " otherwise.
  bool CheckRead(EvalFrame& frame, const NameRef& name, bool hasIndexes);
  // Check mode: the target of an assignment; declares it in the check frame when allowed.
  bool CheckAssign(EvalFrame& frame, const NameRef& name, bool hasIndexes);

  // A local variable of the frame, else a global one (qualified name first).
  Variable* FindVariable(EvalFrame& frame, const NameRef& name);
  Variable* FindVariable(EvalFrame& frame, std::u16string_view name);
  // A hash table of the frame, else a global one (qualified name first).
  TSZHash* FindHashTable(EvalFrame& frame, std::u16string_view name);
  // Creates the variable in the frame with empty elements, or gives an existing one the new
  // bounds (elements keep their offsets). Throws std::length_error for impossible sizes.
  Variable& DeclareVariable(EvalFrame& frame, std::u16string_view name,
                            std::vector<std::int32_t> upperBounds);
  // System arrays that built-ins fill (GETDIR_FILES, ALL_WIN_ID, ...): an empty
  // one-dimensional array, then one value appended at a time.
  void ResetSystemArray(EvalFrame& frame, std::u16string_view name);
  void AppendSystemArray(EvalFrame& frame, std::u16string_view name, ScriptValue value);
  // The message for a name that may not be declared, or nullopt.
  std::optional<std::u16string> IsReservedName(std::u16string_view name) const;

  // RESIZE(a), RESIZE(a[0]) ...: the upper bound of dimension k+1 for k index groups.
  std::optional<std::int32_t> UpperBound(EvalFrame& frame, std::u16string_view nameText);
  // RESIZE(a, n): the first dimension gets the upper bound n (at least -1).
  std::optional<std::int32_t> Resize(EvalFrame& frame, std::u16string_view nameText,
                                     std::int32_t upper);
  // SETCLEAR(a, value): every element becomes the value.
  bool SetClear(EvalFrame& frame, std::u16string_view nameText, const ScriptValue& value);

  // Globals saved before the first repetition of a run and put back before the others.
  struct GlobalSnapshot {
    VariableScope variables;
    HashTableList hashTables;
  };
  GlobalSnapshot SnapshotGlobals() const;
  void RestoreGlobals(const GlobalSnapshot& snapshot);

  // The text of the current language.
  std::u16string Message(std::u16string_view japanese, std::u16string_view english) const;
  void Report(EvalFrame& frame, std::u16string_view message) { host_.ReportError(frame, message); }

 private:
  enum class Found { kNone, kLocal, kGlobal };

  // The name a global lookup tries first (upper case, or as written for the case-sensitive
  // hash table names), or nullopt when only the plain name applies.
  std::optional<std::u16string> QualifiedKey(const EvalFrame& frame, const NameRef& name,
                                             bool keepCase = false) const;
  // GLOBAL.X inside a module stands for X.
  static bool ViaGlobal(const EvalFrame& frame, const NameRef& name);
  static std::u16string_view PlainKey(const EvalFrame& frame, const NameRef& name);
  static std::u16string_view PlainBase(const EvalFrame& frame, const NameRef& name);
  TSZHash* FindHashTableFor(EvalFrame& frame, const NameRef& name);
  TSZHash* LookUpHashTable(EvalFrame& frame, const NameRef& name);
  // The variable FindVariable remembered for the name in this frame while that still
  // holds; nullptr otherwise (nothing remembered, or no variable).
  Variable* RememberedVariable(EvalFrame& frame, const NameRef& name);
  const ScriptValue* FindConstantFor(const EvalFrame& frame, const NameRef& name) const;

  bool ReadElement(EvalFrame& frame, const Variable& variable, const NameRef& name,
                   std::span<const ScriptValue> indexes, ValueRef& out);
  bool WriteElement(EvalFrame& frame, Variable& variable, const NameRef& name,
                    std::span<const ScriptValue> indexes, ScriptValue value, WriteFlags flags);
  bool ReadHash(EvalFrame& frame, TSZHash& table, const NameRef& name,
                std::span<const ScriptValue> indexes, ValueRef& out);
  bool WriteHash(EvalFrame& frame, TSZHash& table, const NameRef& name,
                 std::span<const ScriptValue> indexes, ScriptValue value);
  // Keywords, special names and the frame's fields (steps after the constants).
  std::optional<ScriptValue> SpecialValue(const EvalFrame& frame, std::u16string_view key) const;
  bool IsKnownSpecialName(std::u16string_view key) const;

  std::u16string ArrayOverflowMessage(std::u16string_view name) const;
  std::u16string DimensionMessage(std::u16string_view name) const;
  std::u16string UndefinedMessage(std::u16string_view name) const;

  EvalHost& host_;
  const ConstantLookup& constants_;
  RunRules rules_;
  EvalFrame global_;
  SpecialVariables specials_;
  std::unordered_map<std::u16string, ScriptValue, TextHash, std::equal_to<>> userConstants_;
  std::unordered_map<std::u16string, std::u16string, TextHash, std::equal_to<>> textConstants_;
  std::unordered_map<std::u16string, bool, TextHash, std::equal_to<>> moduleNames_;
};

}  // namespace vesk::values
