// The parsed form of one expression text: built once by ParseExpression and then only read,
// so one tree serves every evaluation of the same text, on any thread. Views in a tree point
// into its own copy of the text; the trees of its calls' arguments and of its indexes point
// into that copy too, so a parse costs memory in proportion to the text, however deeply it
// nests. Trees are therefore never moved or copied.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/variables.h"
#include "values/script_value.h"

namespace vesk::values {

class ExpressionTree;

// How deeply parentheses, calls and indexes may nest inside one expression. A deeper
// expression is a script error (ExpressionTree::tooDeep), so that evaluating and checking
// it stay within the native stack on every thread.
inline constexpr int kMaxExpressionNesting = 100;

// The state of one parse, shared by the trees of the arguments and indexes inside it.
struct ParseContext {
  int depth = 0;
  bool tooDeep = false;
};

// What a call site resolved to, defined by the engine (a user function, a built-in, a COM
// member, a DLL function). Kept alive by the ExpressionCache (Adopt).
class CallTarget {
 public:
  virtual ~CallTarget() = default;
};

// One argument of a call as written, with its parsed tree (never null).
struct ArgumentText {
  std::u16string_view text;
  const ExpressionTree* tree = nullptr;
};

// A call token "F(1, 2)" or "obj.Method(x)", or a dotted name that is not a module member
// (a COM property read such as "obj.Name").
class CallSite {
 public:
  enum class Kind { kCall, kMember };

  CallSite(Kind kind, std::u16string_view text);
  // Inside a parse: text lies in the parsed tree's text, which outlives the site.
  CallSite(Kind kind, std::u16string_view text, ParseContext& context);
  CallSite(const CallSite&) = delete;
  CallSite& operator=(const CallSite&) = delete;

  Kind GetKind() const { return kind_; }
  // The whole token as written.
  std::u16string_view Text() const { return text_; }
  // Calls: the trimmed text before "("; members: the whole text.
  std::u16string_view Name() const { return name_; }
  // Calls: the arguments between the parentheses, cut at commas outside quotes, parentheses
  // and brackets, trimmed; "F()" and "F( )" have none.
  const std::vector<ArgumentText>& Arguments() const { return arguments_; }
  // The position of the argument written as that text, searched from `from` on and then from
  // the start (callers pass the arguments in order, mostly as the site's own views);
  // nullopt when no argument is written so.
  std::optional<std::size_t> FindArgument(std::u16string_view text, std::size_t from) const;

  // A target the engine resolved for this site, published for every thread. The engine
  // checks that it still applies (a text may occur in several modules).
  const CallTarget* Target() const { return target_.load(std::memory_order_acquire); }
  void SetTarget(const CallTarget* target) const {
    target_.store(target, std::memory_order_release);
  }

 private:
  void Split(ParseContext& context);

  Kind kind_;
  std::u16string owned_;  // empty for a site inside a parse
  std::u16string_view text_;
  std::u16string_view name_;
  std::vector<ArgumentText> arguments_;
  std::vector<std::unique_ptr<ExpressionTree>> argumentTrees_;
  mutable std::atomic<const CallTarget*> target_{nullptr};
};

enum class BinaryOperator : std::uint8_t {
  kOr,
  kXor,
  kAnd,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kMod,
};

struct ExpressionNode {
  enum class Kind : std::uint8_t {
    kLiteral,  // ref: literal
    kName,     // ref: name
    kCall,     // ref: call site
    kNegate,   // left: operand
    kNot,      // left: operand
    kBinary,   // left, right
    kFail,     // an operand that cannot be evaluated (a sign before "(", a missing operand)
  };
  Kind kind = Kind::kFail;
  BinaryOperator op = BinaryOperator::kAdd;
  // The subtree may run script code or external calls, or change a table, so a value
  // borrowed before it is evaluated has to be copied first.
  bool mayCallOut = false;
  std::int32_t left = -1;
  std::int32_t right = -1;
  std::int32_t ref = -1;
  // The binary node whose left operand this is, so that a long chain such as 1 + 1 + ... is
  // evaluated from its first operand upwards by a loop rather than by recursion.
  std::int32_t leftOf = -1;
  // The text of the first token of the operand, for the EMPTY rule of comparisons.
  std::u16string_view firstToken;
};

// A name token: variable, constant, special name, module member or COM member, with its
// index expressions.
struct NameNode {
  explicit NameNode(std::u16string_view text);
  // Inside a parse: text lies in the parsed tree's text, which outlives the name.
  NameNode(std::u16string_view text, ParseContext& context);
  NameNode(const NameNode&) = delete;
  NameNode& operator=(const NameNode&) = delete;

 private:
  std::u16string owned_;  // empty for a name inside a parse
  void Split(ParseContext& context);

 public:
  std::u16string_view text;  // the token as written, index suffix included
  NameRef ref;               // the name without its suffix
  std::vector<std::unique_ptr<ExpressionTree>> indexes;
  bool wellFormed = true;            // the index suffix
  int emptyGroups = 0;               // "[]" pairs
  int dots = 0;                      // "." outside quotes and brackets
  std::u16string beforeDot;          // upper-cased text before the first such "."
  std::unique_ptr<CallSite> member;  // dotted names: the COM property read
  bool tooDeep = false;              // an index nests deeper than kMaxExpressionNesting
};

class ExpressionTree {
 public:
  explicit ExpressionTree(std::u16string_view text) : owned_(text), source(owned_) {}
  // A tree inside a parse (a call's argument, an index): its text lies in the outer text.
  struct Borrowed {};
  ExpressionTree(std::u16string_view text, Borrowed) : source(text) {}
  ExpressionTree(const ExpressionTree&) = delete;
  ExpressionTree& operator=(const ExpressionTree&) = delete;

  std::u16string_view Text() const { return source; }
  bool IsEmpty() const { return source.empty(); }
  // The whole expression is one call token: statements use its call site directly.
  const CallSite* SingleCall() const;
  bool MayCallOut() const;

  // What is left after the expression when the parse ends early.
  enum class Leftover : std::uint8_t {
    kNone,
    kIndex,  // "[i]...": indexes the value (f(x)[2], (expr)[1])
    kOther,  // an error unless an error came first
  };

  // Built by the parser.
 private:
  std::u16string owned_;  // empty for a tree inside a parse

 public:
  std::u16string_view source;
  std::vector<ExpressionNode> nodes;
  std::vector<ScriptValue> literals;
  std::vector<std::unique_ptr<NameNode>> names;
  std::vector<std::unique_ptr<CallSite>> calls;
  std::deque<std::u16string> ownedTexts;  // token texts that are not a part of source
  std::int32_t root = -1;
  bool syntaxError = false;  // a malformed token or a missing ")"
  // Parentheses, calls or indexes nest deeper than kMaxExpressionNesting: the parse
  // stopped there, and the expression fails with its own message.
  bool tooDeep = false;
  Leftover leftover = Leftover::kNone;
  std::vector<std::unique_ptr<ExpressionTree>> trailingIndexes;
};

// Parses an expression text; never fails (errors are kept in the tree and reported when it
// is evaluated).
std::unique_ptr<ExpressionTree> ParseExpression(std::u16string_view text);

// The text between the first "(" of a call (outside quotes) and its closing ")"; empty for a
// call without parentheses.
std::u16string_view CallArgumentText(std::u16string_view call);
// The arguments of that text, cut at "," outside quotes, brackets and parentheses and
// trimmed: none for a blank text, and an empty last one after a trailing ",".
std::vector<std::u16string_view> SplitCallArguments(std::u16string_view argumentText);

// A name with its index suffix, as an assignment target or a declaration item.
std::unique_ptr<NameNode> ParseName(std::u16string_view text);

}  // namespace vesk::values
