// Tokenizer and recursive-descent parser of expressions. The tree mirrors what a walk over
// the tokens evaluates: the same operands, in the same order, with the same error points.

#include <algorithm>
#include <utility>

#include "language/expression_tree.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::values {
namespace {

enum class TokenKind : std::uint8_t {
  kEnd = 0,  // end of text, or a delimiter that is no operator (its text kept)
  kString = 1,
  kParen = 2,
  kNumber = 3,
  kCall = 4,
  kName = 5,
  kPlus = 10,
  kMinus = 11,
  kTimes = 12,
  kDivide = 13,
  kNot = 14,
  kGreater = 20,
  kLess = 21,
  kEqual = 22,
  kGreaterEqual = 23,
  kLessEqual = 24,
  kNotEqual = 25,
  kAnd = 30,
  kOr = 31,
  kXor = 32,
  kMod = 33,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::u16string_view text;  // cleared for operators
};

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool IsHexish(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || c == u'$';
}

bool IsExponentMark(char16_t c) {
  return c == u'E' || c == u'e';
}

bool IsSign(char16_t c) {
  return c == u'+' || c == u'-';
}

class Tokenizer {
 public:
  Tokenizer(std::u16string_view text, ExpressionTree& tree) : rest_(text), tree_(tree) {}

  Token Next() {
    rest_ = TrimBlanks(rest_);
    if (rest_.empty())
      return {};
    const char16_t c = rest_[0];
    if (c == u'"')
      return StringLiteral();
    if (c == u'(' || c == u')') {
      const Token token{TokenKind::kParen, rest_.substr(0, 1)};
      rest_.remove_prefix(1);
      return token;
    }
    if (IsDigit(c) || c == u'$')
      return Number();
    return Word();
  }

 private:
  Token StringLiteral() {
    const std::size_t close = rest_.find(u'"', 1);
    if (close == std::u16string_view::npos) {
      tree_.syntaxError = true;
      const Token token{TokenKind::kString, rest_.substr(1)};
      rest_ = {};
      return token;
    }
    std::u16string_view literal = rest_.substr(1, close - 1);
    rest_.remove_prefix(close + 1);
    if (!rest_.empty() && rest_[0] == u'"') {
      std::u16string& owned = tree_.ownedTexts.emplace_back(literal);
      while (!rest_.empty() && rest_[0] == u'"') {
        owned.push_back(u'"');
        rest_.remove_prefix(1);
      }
      literal = owned;
    }
    return {TokenKind::kString, literal};
  }

  // Characters are taken while the one just taken and its neighbours still look like a
  // part of a number: hexadecimal digits, a decimal point between digits, an exponent sign.
  Token Number() {
    std::size_t i = 0;
    for (;;) {
      const char16_t current = rest_[i];
      const char16_t next = i + 1 < rest_.size() ? rest_[i + 1] : char16_t{0};
      const char16_t previous = i > 0 ? rest_[i - 1] : char16_t{0};
      const bool more = (IsHexish(current) && IsHexish(next)) ||
                        (current == u'.' && IsDigit(next)) || (next == u'.' && IsDigit(current)) ||
                        (IsExponentMark(current) && IsSign(next) && IsDigit(previous)) ||
                        (IsExponentMark(previous) && IsSign(current) && IsDigit(next));
      ++i;
      if (!more || i >= rest_.size())
        break;
    }
    const std::u16string_view literal = rest_.substr(0, i);
    rest_.remove_prefix(i);
    if (!IsNumericText(literal, false, true))
      tree_.syntaxError = true;
    return {TokenKind::kNumber, literal};
  }

  // The length of ".Name", ".Item(1).Name[2]"... right after a call: up to the first
  // delimiter outside quotes, parentheses and brackets; 0 when no "." and name follow.
  static std::size_t ChainAfterCall(std::u16string_view text) {
    if (text.size() < 2 || text[0] != u'.' || IsDigit(text[1]) || text[1] == u' ')
      return 0;
    bool quoted = false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'"')
        quoted = !quoted;
      if (quoted)
        continue;
      if (c == u'(' || c == u'[') {
        ++depth;
      } else if (c == u')' || c == u']') {
        if (depth == 0)
          return i;
        --depth;
      } else if (depth == 0 &&
                 std::u16string_view(u" ,+-*/=<>!").find(c) != std::u16string_view::npos) {
        return i;
      }
    }
    return quoted || depth != 0 ? 0 : text.size();
  }

  // The rest after a cut, with the delimiter put back in front unless it was a blank.
  static std::u16string_view PutBack(std::u16string_view after, char16_t cut) {
    if (cut == 0 || cut == u' ')
      return after;
    return {after.data() - 1, after.size() + 1};
  }

  Token Word() {
    std::u16string_view after = rest_;
    char16_t cut = 0;
    std::u16string_view token =
        TokenSplitterWithDelimiter(after, u"() ,+-*/=<>!", true, true, false, false, cut);
    const TokenKind word = token == u"AND"   ? TokenKind::kAnd
                           : token == u"OR"  ? TokenKind::kOr
                           : token == u"XOR" ? TokenKind::kXor
                           : token == u"MOD" ? TokenKind::kMod
                                             : TokenKind::kEnd;
    if (word != TokenKind::kEnd) {
      rest_ = PutBack(after, cut);
      return {word, {}};
    }
    if (cut == u'(') {
      // A call: the name, "(" and everything up to the matching ")".
      after = rest_;
      token = TokenSplitterWithDelimiter(after, u") ,+-*/=<>!", true, true, true, false, cut);
    }
    if (!token.empty()) {
      if (cut == u')' && token.find(u'(') != std::u16string_view::npos) {
        // A member chain may go on after the call: "m.Item(0).Value", "x.Item(1).Add(2)".
        const std::size_t more = ChainAfterCall(after);
        const std::size_t length = static_cast<std::size_t>(after.data() - rest_.data()) + more;
        const std::u16string_view text = rest_.substr(0, length);
        rest_ = after.substr(more);
        return {text.back() == u')' ? TokenKind::kCall : TokenKind::kName, text};
      }
      rest_ = PutBack(after, cut);
      return {TokenKind::kName, token};
    }
    // The text began with a delimiter: the delimiter is the token.
    const std::u16string_view delimiter = rest_.substr(0, 1);
    rest_ = after;
    const auto take = [&](char16_t second) {
      if (!rest_.empty() && rest_[0] == second) {
        rest_.remove_prefix(1);
        return true;
      }
      return false;
    };
    switch (cut) {
      case u'+':
        return {TokenKind::kPlus, {}};
      case u'-':
        return {TokenKind::kMinus, {}};
      case u'*':
        return {TokenKind::kTimes, {}};
      case u'/':
        return {TokenKind::kDivide, {}};
      case u'!':
        return {TokenKind::kNot, {}};
      case u'=':
        return {TokenKind::kEqual, {}};
      case u'>':
        return {take(u'=') ? TokenKind::kGreaterEqual : TokenKind::kGreater, {}};
      case u'<':
        if (take(u'='))
          return {TokenKind::kLessEqual, {}};
        return {take(u'>') ? TokenKind::kNotEqual : TokenKind::kLess, {}};
      default:
        return {TokenKind::kEnd, delimiter};
    }
  }

  std::u16string_view rest_;
  ExpressionTree& tree_;
};

bool IsOpenParen(const Token& token) {
  return token.kind == TokenKind::kParen && token.text == u"(";
}

bool IsCloseParen(const Token& token) {
  return token.kind == TokenKind::kParen && token.text == u")";
}

std::unique_ptr<ExpressionTree> ParseNested(std::u16string_view text, ParseContext& context);

class Parser {
 public:
  Parser(ExpressionTree& tree, ParseContext& context)
      : tree_(tree), context_(context), tokens_(tree.source, tree) {
    Advance();
  }

  void Run() {
    if (token_.kind == TokenKind::kEnd && token_.text.empty()) {
      // Only blanks: the single (empty) token as text.
      tree_.root = Literal(ScriptValue::String(u""));
      return;
    }
    tree_.root = Level1();
    if (token_.kind == TokenKind::kEnd && token_.text.empty())
      return;
    tree_.leftover = ExpressionTree::Leftover::kOther;
    const std::u16string_view text = token_.text;
    if (token_.kind != TokenKind::kName || text.size() < 3 || text.front() != u'[' ||
        text.back() != u']') {
      return;
    }
    const IndexSuffix suffix = SplitIndexSuffix(text);
    if (!suffix.base.empty() || !suffix.wellFormed || suffix.emptyGroups != 0)
      return;
    for (const std::u16string_view index : suffix.indexes)
      tree_.trailingIndexes.push_back(ParseNested(index, context_));
    Advance();
    // Nothing may follow the index: the rest would otherwise be dropped unseen.
    if (token_.kind == TokenKind::kEnd && token_.text.empty())
      tree_.leftover = ExpressionTree::Leftover::kIndex;
  }

 private:
  // Once the nesting is too deep, the parse ends: every level sees the end of the text.
  void Advance() { token_ = context_.tooDeep ? Token{} : tokens_.Next(); }

  std::int32_t Add(ExpressionNode node) {
    tree_.nodes.push_back(node);
    return static_cast<std::int32_t>(tree_.nodes.size() - 1);
  }

  std::int32_t Binary(BinaryOperator op, std::int32_t left, std::int32_t right) {
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::kBinary;
    node.op = op;
    node.left = left;
    node.right = right;
    node.mayCallOut = tree_.nodes[left].mayCallOut || tree_.nodes[right].mayCallOut;
    node.firstToken = tree_.nodes[left].firstToken;
    const std::int32_t index = Add(node);
    tree_.nodes[left].leftOf = index;
    return index;
  }

  template <class Next, class Match>
  std::int32_t Level(Next next, Match match) {
    std::int32_t node = (this->*next)();
    for (auto op = match(token_.kind); op; op = match(token_.kind)) {
      Advance();
      const std::int32_t right = (this->*next)();
      node = Binary(*op, node, right);
    }
    return node;
  }

  static std::optional<BinaryOperator> OrOps(TokenKind kind) {
    if (kind == TokenKind::kOr)
      return BinaryOperator::kOr;
    if (kind == TokenKind::kXor)
      return BinaryOperator::kXor;
    return std::nullopt;
  }
  static std::optional<BinaryOperator> AndOps(TokenKind kind) {
    if (kind == TokenKind::kAnd)
      return BinaryOperator::kAnd;
    return std::nullopt;
  }
  static std::optional<BinaryOperator> CompareOps(TokenKind kind) {
    switch (kind) {
      case TokenKind::kEqual:
        return BinaryOperator::kEqual;
      case TokenKind::kNotEqual:
        return BinaryOperator::kNotEqual;
      case TokenKind::kLess:
        return BinaryOperator::kLess;
      case TokenKind::kGreater:
        return BinaryOperator::kGreater;
      case TokenKind::kLessEqual:
        return BinaryOperator::kLessEqual;
      case TokenKind::kGreaterEqual:
        return BinaryOperator::kGreaterEqual;
      default:
        return std::nullopt;
    }
  }
  static std::optional<BinaryOperator> AddOps(TokenKind kind) {
    if (kind == TokenKind::kPlus)
      return BinaryOperator::kAdd;
    if (kind == TokenKind::kMinus)
      return BinaryOperator::kSubtract;
    return std::nullopt;
  }
  static std::optional<BinaryOperator> MultiplyOps(TokenKind kind) {
    if (kind == TokenKind::kTimes)
      return BinaryOperator::kMultiply;
    if (kind == TokenKind::kDivide)
      return BinaryOperator::kDivide;
    if (kind == TokenKind::kMod)
      return BinaryOperator::kMod;
    return std::nullopt;
  }

  std::int32_t Level1() { return Level(&Parser::Level2, OrOps); }
  std::int32_t Level2() { return Level(&Parser::Level3, AndOps); }
  std::int32_t Level3() { return Level(&Parser::Level4, CompareOps); }
  std::int32_t Level4() { return Level(&Parser::Level5, AddOps); }
  std::int32_t Level5() { return Level(&Parser::Level6, MultiplyOps); }

  // "!" takes one primary: !a = b is (!a) = b.
  std::int32_t Level6() {
    if (token_.kind != TokenKind::kNot)
      return Primary();
    Advance();
    const std::int32_t operand = Primary();
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::kNot;
    node.left = operand;
    node.mayCallOut = tree_.nodes[operand].mayCallOut;
    return Add(node);
  }

  std::int32_t Primary() {
    if (token_.kind == TokenKind::kCall) {
      const std::int32_t node = CallNode(CallSite::Kind::kCall, token_.text);
      Advance();
      return node;
    }
    if (IsOpenParen(token_)) {
      const std::u16string_view open = token_.text;
      if (++context_.depth > kMaxExpressionNesting) {
        context_.tooDeep = true;
        --context_.depth;
        Advance();
        return Fail();
      }
      Advance();
      const std::int32_t inner = Level1();
      --context_.depth;
      if (IsCloseParen(token_))
        Advance();
      else
        tree_.syntaxError = true;
      tree_.nodes[inner].firstToken = open;
      return inner;
    }
    return Atom();
  }

  // An optional sign and one token. A sign binds only to a number, a string or a name; a
  // token that is no operand (an operator, "(", ")", the end) fails.
  std::int32_t Atom() {
    const Token first = token_;
    const bool minus = token_.kind == TokenKind::kMinus;
    if (minus || token_.kind == TokenKind::kPlus)
      Advance();
    const Token operand = token_;
    Advance();
    std::int32_t node = -1;
    switch (operand.kind) {
      case TokenKind::kNumber: {
        const double number = TextToNumber(operand.text);
        node = Literal(ScriptValue::Real(minus ? -number : number));
        break;
      }
      case TokenKind::kString:
        if (!minus) {
          node = Literal(ScriptValue::String(std::u16string(operand.text)));
        } else if (IsNumericText(operand.text)) {
          node = Literal(ScriptValue::Real(-TextToNumber(operand.text)));
        } else {
          node = Fail();
        }
        break;
      case TokenKind::kName:
        node = NameReference(operand.text);
        if (minus) {
          ExpressionNode negate;
          negate.kind = ExpressionNode::Kind::kNegate;
          negate.left = node;
          negate.mayCallOut = tree_.nodes[node].mayCallOut;
          node = Add(negate);
        }
        break;
      default:
        node = Fail();
        break;
    }
    tree_.nodes[node].firstToken = first.text;
    return node;
  }

  std::int32_t Literal(ScriptValue value) {
    tree_.literals.push_back(std::move(value));
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::kLiteral;
    node.ref = static_cast<std::int32_t>(tree_.literals.size() - 1);
    return Add(node);
  }

  std::int32_t Fail() {
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::kFail;
    return Add(node);
  }

  std::int32_t NameReference(std::u16string_view text) {
    auto name = std::make_unique<NameNode>(text, context_);
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::kName;
    // A dotted name may turn out to be a COM member; a second index may be HASH_REMOVE.
    node.mayCallOut = name->dots > 0 || name->indexes.size() >= 2 ||
                      std::any_of(name->indexes.begin(), name->indexes.end(),
                                  [](const auto& index) { return index->MayCallOut(); });
    tree_.names.push_back(std::move(name));
    node.ref = static_cast<std::int32_t>(tree_.names.size() - 1);
    return Add(node);
  }

  std::int32_t CallNode(CallSite::Kind kind, std::u16string_view text) {
    tree_.calls.push_back(std::make_unique<CallSite>(kind, text, context_));
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::kCall;
    node.ref = static_cast<std::int32_t>(tree_.calls.size() - 1);
    node.mayCallOut = true;
    node.firstToken = text;
    return Add(node);
  }

  ExpressionTree& tree_;
  ParseContext& context_;
  Tokenizer tokens_;
  Token token_;
};

// The tree of an argument or an index inside a parse, one level deeper.
std::unique_ptr<ExpressionTree> ParseNested(std::u16string_view text, ParseContext& context) {
  auto tree = std::make_unique<ExpressionTree>(text, ExpressionTree::Borrowed{});
  if (tree->IsEmpty())
    return tree;
  if (context.depth >= kMaxExpressionNesting) {
    context.tooDeep = true;
  } else {
    ++context.depth;
    Parser(*tree, context).Run();
    --context.depth;
  }
  tree->tooDeep = context.tooDeep;
  return tree;
}

int CountDots(std::u16string_view name, std::size_t& first) {
  int dots = 0;
  bool quoted = false;
  int brackets = 0;
  first = std::u16string_view::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == u'"')
      quoted = !quoted;
    if (quoted)
      continue;
    if (c == u'[')
      ++brackets;
    else if (c == u']')
      --brackets;
    else if (c == u'.' && brackets <= 0 && dots++ == 0)
      first = i;
  }
  return dots;
}

}  // namespace

std::u16string_view CallArgumentText(std::u16string_view call) {
  const std::size_t open = SearchPosition(u"(", call, false, 1, true);
  if (open == 0)
    return {};
  std::u16string_view inner = call.substr(open);
  if (!inner.empty() && inner.back() == u')')
    inner.remove_suffix(1);
  return inner;
}

std::vector<std::u16string_view> SplitCallArguments(std::u16string_view argumentText) {
  std::vector<std::u16string_view> arguments;
  if (TrimBlanks(argumentText).empty())
    return arguments;
  for (;;) {
    char16_t cut = 0;
    arguments.push_back(
        TrimBlanks(TokenSplitterWithDelimiter(argumentText, u",", true, true, true, false, cut)));
    if (cut == 0)
      return arguments;
  }
}

CallSite::CallSite(Kind kind, std::u16string_view text) : kind_(kind), owned_(text), text_(owned_) {
  ParseContext context;
  Split(context);
}

CallSite::CallSite(Kind kind, std::u16string_view text, ParseContext& context)
    : kind_(kind), text_(text) {
  Split(context);
}

std::optional<std::size_t> CallSite::FindArgument(std::u16string_view text,
                                                  std::size_t from) const {
  const std::size_t count = arguments_.size();
  std::size_t at = from < count ? from : 0;
  for (std::size_t k = 0; k < count; ++k, at = at + 1 < count ? at + 1 : 0) {
    const std::u16string_view written = arguments_[at].text;
    if ((written.data() == text.data() && written.size() == text.size()) || written == text)
      return at;
  }
  return std::nullopt;
}

void CallSite::Split(ParseContext& context) {
  const std::u16string_view whole = text_;
  if (kind_ == Kind::kMember) {
    name_ = whole;
    return;
  }
  const std::size_t open = SearchPosition(u"(", whole, false, 1, true);
  if (open == 0) {
    name_ = whole;
    return;
  }
  name_ = TrimBlanks(whole.substr(0, open - 1));
  for (const std::u16string_view argument : SplitCallArguments(CallArgumentText(whole))) {
    argumentTrees_.push_back(ParseNested(argument, context));
    arguments_.push_back({argument, argumentTrees_.back().get()});
    if (context.tooDeep)
      return;
  }
}

NameNode::NameNode(std::u16string_view name)
    : owned_(name), text(owned_), ref(SplitIndexSuffix(name).base) {
  ParseContext context;
  Split(context);
}

NameNode::NameNode(std::u16string_view name, ParseContext& context)
    : text(name), ref(SplitIndexSuffix(name).base) {
  Split(context);
}

void NameNode::Split(ParseContext& context) {
  const IndexSuffix suffix = SplitIndexSuffix(text);
  wellFormed = suffix.wellFormed;
  emptyGroups = suffix.emptyGroups;
  for (const std::u16string_view index : suffix.indexes) {
    indexes.push_back(ParseNested(index, context));
    if (context.tooDeep)
      break;
  }
  tooDeep = context.tooDeep;
  // Dots after an index count too: "ALL_OLE_ITEM[0].Value" reads a member of an element.
  std::size_t firstDot = 0;
  dots = CountDots(text, firstDot);
  if (dots > 0) {
    beforeDot = ToUpperText(TrimBlanks(text.substr(0, firstDot)));
    member = std::make_unique<CallSite>(CallSite::Kind::kMember, text, context);
  }
}

const CallSite* ExpressionTree::SingleCall() const {
  if (root < 0 || syntaxError || leftover != Leftover::kNone)
    return nullptr;
  const ExpressionNode& node = nodes[static_cast<std::size_t>(root)];
  if (node.kind != ExpressionNode::Kind::kCall)
    return nullptr;
  return calls[static_cast<std::size_t>(node.ref)].get();
}

bool ExpressionTree::MayCallOut() const {
  if (root >= 0 && nodes[static_cast<std::size_t>(root)].mayCallOut)
    return true;
  return std::any_of(trailingIndexes.begin(), trailingIndexes.end(),
                     [](const auto& index) { return index->MayCallOut(); });
}

std::unique_ptr<ExpressionTree> ParseExpression(std::u16string_view text) {
  auto tree = std::make_unique<ExpressionTree>(text);
  if (!tree->IsEmpty()) {
    ParseContext context;
    Parser(*tree, context).Run();
    tree->tooDeep = context.tooDeep;
  }
  return tree;
}

std::unique_ptr<NameNode> ParseName(std::u16string_view text) {
  return std::make_unique<NameNode>(text);
}

}  // namespace vesk::values
