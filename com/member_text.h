// How member texts split: a member chain into its components, a component into its name and
// argument list, a member call into chain and arguments, and the arguments into their forms
// (omitted, by reference, named). Only text is read here; nothing is evaluated.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vesk::com {

// At most this many arguments reach a member call.
inline constexpr std::size_t kMaxMemberArguments = 16;

// The position of the first `c` outside double quotes, parentheses and brackets; npos when
// there is none.
std::size_t FindOutsideNesting(std::u16string_view text, char16_t c, std::size_t from = 0);

// The components of "obj.Items[2].Name": cut at "." outside quotes, parentheses and brackets,
// each trimmed. A leading "." gives an empty first component.
std::vector<std::u16string_view> SplitChain(std::u16string_view chain);

// One component: "Items[2]" or "Item(2)" or "Name".
struct MemberComponent {
  std::u16string_view name;       // trimmed, without its argument list
  std::u16string_view arguments;  // the text between the brackets or parentheses
  bool brackets = false;          // written with "[...]"
  bool parentheses = false;       // written with "(...)"
  bool closed = true;             // the list ends with its closing character
};
MemberComponent SplitComponent(std::u16string_view component);

// A member call statement or call token: "obj.Items[1].Add(x, y)", "m.Item(0).Delete()".
struct MemberCallText {
  std::u16string_view chain;      // before the argument list
  std::u16string_view arguments;  // the last parenthesized group, when the text ends with it
  bool parentheses = false;       // written with an argument list
  bool closed = true;             // false: parentheses or brackets that do not pair up
};
MemberCallText SplitMemberCall(std::u16string_view text);

enum class ArgumentForm {
  kValue,        // an expression
  kOmitted,      // nothing written: an omitted optional argument
  kByReference,  // "VAR name": the callee may change the variable
  kNamed,        // "name := value" or "name = value"
};

struct MemberArgument {
  ArgumentForm form = ArgumentForm::kValue;
  std::u16string_view name;   // kNamed: the argument's name
  std::u16string_view value;  // the expression text (kByReference: the variable)
};

// The arguments of a member call, cut at "," outside quotes, parentheses and brackets. An
// empty argument is omitted unless it is the last one; "f()" has none.
std::vector<MemberArgument> SplitMemberArguments(std::u16string_view text);

// A chain holding ".." (an empty component after the first).
bool HasEmptyComponent(std::u16string_view chain);

}  // namespace vesk::com
