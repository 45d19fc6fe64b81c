#include "language/declarations.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "values/text_routines.h"

namespace vesk::values {
namespace {

// One item of a DIM or PUBLIC list.
struct Item {
  std::u16string_view name;  // with its bracket suffix
  bool initialised = false;
  std::vector<std::u16string_view> values;
  bool badTail = false;  // an initial value followed by "="
};

std::u16string_view Cut(std::u16string_view& rest, char16_t& cut) {
  return TrimBlanks(TokenSplitterWithDelimiter(rest, u",=", true, true, true, false, cut));
}

std::vector<Item> SplitItems(std::u16string_view items) {
  std::vector<Item> out;
  std::u16string_view rest = items;
  while (!TrimBlanks(rest).empty()) {
    Item item;
    char16_t cut = 0;
    item.name = Cut(rest, cut);
    if (cut == u'=') {
      item.initialised = true;
      const bool array = SplitIndexSuffix(item.name).groups > 0;
      do {
        item.values.push_back(Cut(rest, cut));
        item.badTail = cut == u'=';
      } while (array && cut == u',' && !item.badTail);
    }
    const bool stop = item.badTail;
    out.push_back(std::move(item));
    if (stop)
      break;
  }
  return out;
}

std::u16string Qualified(std::u16string_view qualifier, std::u16string_view name) {
  if (qualifier.empty())
    return std::u16string(name);
  return std::u16string(qualifier) + u"." + std::u16string(name);
}

bool Fail(VariableStore& store, EvalFrame& frame, std::u16string_view message) {
  store.Report(frame, message);
  return false;
}

std::u16string DefinedMessage(const VariableStore& store, std::u16string_view name) {
  const std::u16string n(name);
  return store.Message(u"変数: " + n + u" は既に定義されています",
                       u"It has already been defined: " + n);
}

bool IsConstantName(const VariableStore& store, std::u16string_view name) {
  return store.FindConstant(name) != nullptr || store.FindTextConstant(name) != nullptr;
}

// The upper bounds of "NAME[a][b, c]"; one empty pair takes its size from the number of
// initial values.
bool EvaluateBounds(Evaluator& evaluator, const IndexSuffix& suffix, std::size_t valueCount,
                    EvalFrame& frame, std::vector<std::int32_t>& bounds) {
  VariableStore& store = evaluator.Store();
  std::size_t emptyAt = suffix.groupSizes.size();
  std::size_t next = 0;
  for (std::size_t group = 0; group < suffix.groupSizes.size(); ++group) {
    if (suffix.groupSizes[group] == 0) {
      emptyAt = bounds.size();
      bounds.push_back(-1);
      continue;
    }
    for (int i = 0; i < suffix.groupSizes[group]; ++i) {
      const EvalResult result = evaluator.Evaluate(suffix.indexes[next++], frame);
      if (result.error)
        return false;
      const auto upper = IndexToInteger(result.value);
      if (!upper)
        return Fail(store, frame, evaluator.FailureMessage(EvalMode::kRun));
      bounds.push_back(std::max(*upper, -1));
    }
  }
  if (emptyAt < bounds.size()) {
    std::size_t others = 1;
    for (std::size_t k = 0; k < bounds.size(); ++k) {
      if (k != emptyAt)
        others *= static_cast<std::size_t>(bounds[k]) + 1;
    }
    if (others != 0 && valueCount != 0)
      bounds[emptyAt] = static_cast<std::int32_t>((valueCount + others - 1) / others) - 1;
  }
  return true;
}

}  // namespace

bool DeclareVariables(Evaluator& evaluator, std::u16string_view items, DeclarationKind kind,
                      EvalFrame& frame, std::u16string_view qualifier) {
  VariableStore& store = evaluator.Store();
  EvalFrame& target = kind == DeclarationKind::kPublic ? store.GlobalFrame() : frame;
  for (const Item& item : SplitItems(items)) {
    const IndexSuffix suffix = SplitIndexSuffix(item.name);
    if (suffix.emptyGroups > 1)
      return Fail(store, frame, u"SyntaxError-5");
    if (!suffix.wellFormed || !IsPlainIdentifier(suffix.base))
      return Fail(store, frame, u"SyntaxError-6");
    if (item.badTail)
      return Fail(store, frame, u"SyntaxError-7");
    if (auto reserved = store.IsReservedName(suffix.base))
      return Fail(store, frame, *reserved);
    const std::u16string name = Qualified(qualifier, suffix.base);
    if (IsConstantName(store, name) || store.GlobalFrame().hashTables.Find(name) != nullptr)
      return Fail(store, frame, DefinedMessage(store, name));

    std::vector<std::int32_t> bounds;
    if (!EvaluateBounds(evaluator, suffix, item.values.size(), frame, bounds))
      return false;
    if (kind == DeclarationKind::kPublic) {
      if (const auto slot = target.variables.Find(name)) {
        const std::u16string english = u"It has already been defined: " + name;
        if (store.Rules().optPublic)
          return Fail(
              store, frame,
              store.Message(u"グローバル変数: " + name + u" は既に定義されています", english));
        if (target.variables.At(*slot).Bounds().size() != bounds.size())
          return Fail(
              store, frame,
              store.Message(u"グローバル変数: " + name + u" は既に定義されています(次元数が違う)",
                            english));
      }
    }
    const bool array = !bounds.empty();
    try {
      store.DeclareVariable(target, name, std::move(bounds));
    } catch (const std::length_error&) {
      return Fail(store, frame,
                  store.Message(u"変数: " + name + u" 配列をオーバーしてます",
                                u"It exceeded arrangement: " + name));
    }
    if (!item.initialised)
      continue;
    const NameRef ref(name, false);
    for (std::size_t i = 0; i < item.values.size(); ++i) {
      EvalResult value = evaluator.Evaluate(item.values[i], frame);
      if (value.error)
        return false;
      const ScriptValue offset = ScriptValue::Real(static_cast<double>(i));
      const bool written = array ? store.Write(target, ref, std::span(&offset, 1),
                                               std::move(value.value), WriteFlags{.linear = true})
                                 : store.Write(target, ref, {}, std::move(value.value));
      if (!written)
        return false;
    }
  }
  return true;
}

bool DeclareConstant(Evaluator& evaluator, std::u16string_view text,
                     std::u16string_view qualifier) {
  VariableStore& store = evaluator.Store();
  EvalFrame& global = store.GlobalFrame();
  const auto outside = [&](std::u16string_view needle) {
    return SearchPosition(needle, text, false, 1, false) != 0;
  };
  if (!outside(u"=") || outside(u",") || outside(u"["))
    return Fail(store, global, u"SyntaxError-1");
  const std::size_t equals = SearchPosition(u"=", text, false, 1, false);
  const std::u16string_view plain = TrimBlanks(text.substr(0, equals - 1));
  const std::u16string_view expression = TrimBlanks(text.substr(equals));
  if (!IsPlainIdentifier(plain))
    return Fail(store, global, u"SyntaxError-2");
  const std::u16string name = Qualified(qualifier, plain);
  if (global.variables.Find(name) || store.FindTextConstant(name) != nullptr ||
      global.hashTables.Find(name) != nullptr) {
    return Fail(
        store, global,
        store.Message(name + u" は既に定義されています", u"It has already been defined: " + name));
  }
  if (auto reserved = store.IsReservedName(plain))
    return Fail(store, global, *reserved);
  EvalResult value = evaluator.Evaluate(expression, global);
  if (value.error)
    return false;
  if (const ScriptValue* existing = store.FindConstant(name)) {
    if (*existing == value.value)
      return true;
    return Fail(store, global,
                store.Message(name + u": 多重定義です", u"It is multiplex definition: " + name));
  }
  store.AddConstant(name, std::move(value.value));
  return true;
}

bool DeclareHashTables(Evaluator& evaluator, std::u16string_view items, EvalFrame& frame,
                       bool global, std::u16string_view qualifier) {
  VariableStore& store = evaluator.Store();
  std::u16string_view rest = items;
  while (!TrimBlanks(rest).empty()) {
    char16_t cut = 0;
    const std::u16string_view item = Cut(rest, cut);
    int options = 0;
    if (cut == u'=') {
      const std::u16string_view optionText = Cut(rest, cut);
      const EvalResult value = evaluator.Evaluate(optionText, frame);
      if (value.error)
        return false;
      const auto bits = IndexToInteger(value.value);
      if (!bits || (*bits & ~kHashOptionMask) != 0) {
        const std::u16string t(optionText);
        return Fail(store, frame,
                    store.Message(t + u"：指定が間違っています", t + u": Specification is wrong"));
      }
      options = *bits;
    }
    if (!global) {
      frame.hashTables.Declare(item, options);
      continue;
    }
    if (!IsPlainIdentifier(item) || item.find_first_of(u"[]") != std::u16string_view::npos)
      return Fail(store, frame, u"SyntaxError-37");
    const std::u16string name = Qualified(qualifier, item);
    EvalFrame& globalFrame = store.GlobalFrame();
    if (IsConstantName(store, name) || globalFrame.variables.Find(name)) {
      return Fail(store, frame,
                  store.Message(name + u" は既に定義されています",
                                u"It has already been defined: " + name));
    }
    globalFrame.hashTables.Declare(name, options);
  }
  return true;
}

namespace {

// The checks a DIM item and a local HASHTBL name share.
bool CheckDeclaredName(VariableStore& store, std::u16string_view name, EvalFrame& checkFrame) {
  if (auto reserved = store.IsReservedName(name))
    return Fail(store, checkFrame, *reserved);
  if (checkFrame.variables.Find(name) || IsConstantName(store, name))
    return Fail(store, checkFrame, DefinedMessage(store, name));
  if (!IsPlainIdentifier(name)) {
    const std::u16string n(name);
    return Fail(
        store, checkFrame,
        store.Message(u"正しくない変数名です: " + n, u"variable name which is not right: " + n));
  }
  return true;
}

}  // namespace

bool CheckDimStatement(Evaluator& evaluator, std::u16string_view items, EvalFrame& checkFrame) {
  VariableStore& store = evaluator.Store();
  for (const Item& item : SplitItems(items)) {
    const IndexSuffix suffix = SplitIndexSuffix(item.name);
    if (!CheckDeclaredName(store, suffix.base, checkFrame))
      return false;
    if (!suffix.wellFormed) {
      return Fail(store, checkFrame,
                  store.Message(u"[ ]内の構文が間違っています", u"SyntaxError of [ ]"));
    }
    if (suffix.emptyGroups > 1)
      return Fail(store, checkFrame, u"SyntaxError-5");
    if (item.initialised && (item.values.empty() || item.values.back().empty()))
      return Fail(store, checkFrame, u"SyntaxError-71");
    if (suffix.emptyGroups > 0 && !item.initialised)
      return Fail(store, checkFrame, u"SyntaxError-70");
    if (item.badTail)
      return Fail(store, checkFrame, u"SyntaxError-7");
    for (const std::u16string_view bound : suffix.indexes) {
      if (evaluator.Evaluate(bound, checkFrame, EvalMode::kCheck).error)
        return false;
    }
    store.DeclareVariable(checkFrame, suffix.base,
                          std::vector<std::int32_t>(static_cast<std::size_t>(suffix.groups), 0));
    for (const std::u16string_view value : item.values) {
      if (evaluator.Evaluate(value, checkFrame, EvalMode::kCheck).error)
        return false;
    }
  }
  return true;
}

bool CheckHashTableStatement(Evaluator& evaluator, std::u16string_view items,
                             EvalFrame& checkFrame) {
  VariableStore& store = evaluator.Store();
  if (items.find_first_of(u"[]") != std::u16string_view::npos)
    return Fail(store, checkFrame, u"SyntaxError-73");
  std::u16string_view rest = items;
  while (!TrimBlanks(rest).empty()) {
    char16_t cut = 0;
    const std::u16string_view name = Cut(rest, cut);
    if (!CheckDeclaredName(store, name, checkFrame))
      return false;
    if (cut == u'=' && evaluator.Evaluate(Cut(rest, cut), checkFrame, EvalMode::kCheck).error)
      return false;
    checkFrame.hashTables.Declare(name, 0);
  }
  return true;
}

}  // namespace vesk::values
