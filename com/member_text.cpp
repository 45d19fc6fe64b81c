// Member texts: chains, components, member calls and their arguments.
#include "com/member_text.h"

namespace vesk::com {
namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Cuts the text at every `c` outside nesting; the pieces untrimmed.
std::vector<std::u16string_view> CutOutsideNesting(std::u16string_view text, char16_t c) {
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = FindOutsideNesting(text, c, start);
    if (at == std::u16string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A name a named argument can have: letters, digits and "_", not starting with a digit.
bool IsArgumentName(std::u16string_view name) {
  if (name.empty() || (name[0] >= u'0' && name[0] <= u'9'))
    return false;
  for (const char16_t c : name) {
    const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                    (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
    if (!ok)
      return false;
  }
  return true;
}

MemberArgument ClassifyArgument(std::u16string_view text) {
  MemberArgument argument;
  if (text.empty()) {
    argument.form = ArgumentForm::kOmitted;
    return argument;
  }
  if (text.size() > 4 && text.substr(0, 3) == u"VAR" && IsBlank(text[3])) {
    argument.form = ArgumentForm::kByReference;
    argument.value = Trim(text.substr(4));
    return argument;
  }
  const std::size_t equals = FindOutsideNesting(text, u'=');
  if (equals != std::u16string_view::npos) {
    std::u16string_view name = Trim(text.substr(0, equals));
    if (!name.empty() && name.back() == u':')
      name = Trim(name.substr(0, name.size() - 1));
    if (IsArgumentName(name)) {
      argument.form = ArgumentForm::kNamed;
      argument.name = name;
      argument.value = Trim(text.substr(equals + 1));
      return argument;
    }
  }
  argument.value = text;
  return argument;
}

}  // namespace

std::size_t FindOutsideNesting(std::u16string_view text, char16_t c, std::size_t from) {
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t at = text[i];
    if (at == u'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted)
      continue;
    if (i >= from && depth == 0 && at == c)
      return i;
    if (at == u'(' || at == u'[')
      ++depth;
    else if ((at == u')' || at == u']') && depth > 0)
      --depth;
  }
  return std::u16string_view::npos;
}

std::vector<std::u16string_view> SplitChain(std::u16string_view chain) {
  std::vector<std::u16string_view> components = CutOutsideNesting(Trim(chain), u'.');
  for (std::u16string_view& component : components)
    component = Trim(component);
  return components;
}

MemberComponent SplitComponent(std::u16string_view component) {
  MemberComponent out;
  component = Trim(component);
  std::size_t open = std::u16string_view::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (component[i] == u'"')
      quoted = !quoted;
    else if (!quoted && (component[i] == u'(' || component[i] == u'[')) {
      open = i;
      break;
    }
  }
  if (open == std::u16string_view::npos) {
    out.name = component;
    return out;
  }
  out.name = Trim(component.substr(0, open));
  out.brackets = component[open] == u'[';
  out.parentheses = !out.brackets;
  const char16_t close = out.brackets ? u']' : u')';
  std::u16string_view inner = component.substr(open + 1);
  out.closed = !inner.empty() && inner.back() == close;
  if (out.closed)
    inner.remove_suffix(1);
  out.arguments = Trim(inner);
  return out;
}

MemberCallText SplitMemberCall(std::u16string_view text) {
  MemberCallText out;
  text = Trim(text);
  // Parentheses must pair up outside quotes; the argument list is the last group, when the
  // text ends with it ("x.Item(1).Add(2)": chain "x.Item(1).Add", arguments "2").
  bool quoted = false;
  int depth = 0;
  std::size_t lastOpen = std::u16string_view::npos;
  std::size_t firstOpen = std::u16string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"')
      quoted = !quoted;
    if (quoted)
      continue;
    if (c == u'(' || c == u'[') {
      if (depth == 0 && c == u'(') {
        lastOpen = i;
        if (firstOpen == std::u16string_view::npos)
          firstOpen = i;
      }
      ++depth;
    } else if ((c == u')' || c == u']') && depth > 0) {
      --depth;
    }
  }
  if (depth != 0 || quoted) {
    out.closed = false;
    out.parentheses = firstOpen != std::u16string_view::npos;
    const std::size_t open = out.parentheses ? firstOpen : text.size();
    out.chain = Trim(text.substr(0, open));
    if (out.parentheses)
      out.arguments = text.substr(open + 1);
    return out;
  }
  if (lastOpen == std::u16string_view::npos || text.back() != u')') {
    out.chain = text;
    return out;
  }
  out.chain = Trim(text.substr(0, lastOpen));
  out.parentheses = true;
  out.arguments = text.substr(lastOpen + 1, text.size() - lastOpen - 2);
  return out;
}

std::vector<MemberArgument> SplitMemberArguments(std::u16string_view text) {
  std::vector<MemberArgument> arguments;
  if (Trim(text).empty())
    return arguments;
  const std::vector<std::u16string_view> pieces = CutOutsideNesting(text, u',');
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::u16string_view piece = Trim(pieces[i]);
    if (piece.empty() && i + 1 == pieces.size())
      break;  // "f(1, )" passes one argument
    arguments.push_back(ClassifyArgument(piece));
  }
  return arguments;
}

bool HasEmptyComponent(std::u16string_view chain) {
  const std::vector<std::u16string_view> components = SplitChain(chain);
  for (std::size_t i = 1; i < components.size(); ++i) {
    if (components[i].empty())
      return true;
  }
  return false;
}

}  // namespace vesk::com
