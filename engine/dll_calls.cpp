// DEF_DLL: the definitions a run knows (from compiling, replaced by the DEF_DLL statements
// that run), and the calls of DLL functions: arguments evaluated, the call made without the
// engine lock, VAR arguments written back into the caller's variables.
#include <utility>
#include <vector>

#include "com/dll_caller.h"
#include "engine/engine_lock.h"
#include "engine/interpreter.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

using values::TrimBlanks;

// A definition "NAME(types):result:file" as the name (module-qualified inside a module) and
// the text after the name and its "(".
std::pair<std::u16string, std::u16string> SplitDefinition(std::u16string_view definition) {
  const std::size_t nameEnd = definition.find_first_of(u"( :;");
  const std::u16string_view name = definition.substr(0, nameEnd);
  const std::u16string_view after =
      nameEnd == std::u16string_view::npos ? std::u16string_view() : definition.substr(nameEnd + 1);
  return {std::u16string(name), std::u16string(TrimBlanks(after))};
}

// The export's name: the defined name without its module.
std::u16string ExportName(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(dot + 1));
}

// An argument that names a variable (with an optional index), which a VAR parameter writes.
bool NamesVariable(const values::ArgumentText& argument) {
  const values::ExpressionTree* tree = argument.tree;
  return tree != nullptr && tree->nodes.size() == 1 && tree->names.size() == 1 &&
         tree->nodes.front().kind == values::ExpressionNode::Kind::kName &&
         tree->names.front()->dots == 0 && tree->names.front()->wellFormed;
}

// The values of a declared array as one array value (its elements are stored row by row;
// an array value keeps the first index varying fastest).
values::ScriptValue ArrayValueOf(const values::Variable& variable) {
  const std::vector<std::int32_t>& uppers = variable.Bounds();
  std::vector<values::ArrayBounds> dimensions;
  for (const std::int32_t upper : uppers) {
    dimensions.push_back({0, upper});
  }
  values::ScriptArray array(std::move(dimensions));
  std::vector<std::int32_t> indexes(uppers.size(), 0);
  for (const values::ScriptValue& element : variable.Elements()) {
    if (values::ScriptValue* place = array.At(indexes)) {
      *place = element;
    }
    for (std::size_t d = uppers.size(); d-- > 0;) {
      if (++indexes[d] <= uppers[d]) {
        break;
      }
      indexes[d] = 0;
    }
  }
  return values::ScriptValue::Array(std::move(array));
}

}  // namespace

void Interpreter::SetDllLibraries(platform::DllLibraries* libraries) {
  dll_ = libraries != nullptr ? std::make_unique<com::DllCaller>(*libraries) : nullptr;
}

// The definition collected while compiling is stored again; a module's definitions carry
// the module name in front.
void Interpreter::DefineDll(Frame& frame, const LineRecord& record) {
  std::u16string definition(record.rest);
  if (!frame.vars->moduleName.empty()) {
    definition = frame.vars->moduleName + u"." + definition;
  }
  auto [name, text] = SplitDefinition(definition);
  if (!name.empty()) {
    dllDefinitions_[values::ToUpperText(name)] =
        DllDefinitionEntry{ExportName(name), std::move(text)};
  }
}

std::optional<Interpreter::DllDefinitionEntry> Interpreter::DllDefinitionOf(
    const std::u16string& upperName) const {
  if (auto found = dllDefinitions_.find(upperName); found != dllDefinitions_.end()) {
    return found->second;
  }
  for (std::size_t d = 0; d < script_.dlls.Size(); ++d) {
    const std::u16string& name = script_.dlls.NameAt(d);
    if (values::ToUpperText(name) == upperName) {
      return DllDefinitionEntry{ExportName(name), std::u16string(*script_.dlls.Find(name))};
    }
  }
  return std::nullopt;
}

void Interpreter::CallDll(const values::CallSite& site, const ResolvedCall& target, Frame& caller,
                          values::ScriptValue& result) {
  const std::optional<DllDefinitionEntry> entry = DllDefinitionOf(target.dllName);
  if (dll_ == nullptr || !entry) {
    NotAvailable(caller, u"DLL", target.dllName);
    return;
  }
  const std::vector<values::ArgumentText>& arguments = site.Arguments();
  std::vector<values::ScriptValue> values;
  values.reserve(arguments.size());
  for (const values::ArgumentText& argument : arguments) {
    // A declared array passes all its values (a SAFEARRAY parameter takes them).
    if (NamesVariable(argument) && argument.tree->names.front()->indexes.empty()) {
      const values::Variable* variable =
          store_.FindVariable(*caller.vars, TrimBlanks(argument.text));
      if (variable != nullptr && variable->IsArray()) {
        values.push_back(ArrayValueOf(*variable));
        continue;
      }
    }
    std::optional<values::ScriptValue> value = EvaluateValue(caller, *argument.tree);
    if (!value || Stopping()) {
      return;
    }
    values.push_back(std::move(*value));
  }
  std::vector<com::DllArgument> passed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    passed.push_back({arguments[i].text, &values[i]});
  }
  // The function may block: other script threads, and the main thread's messages (the stop
  // hotkey among them) go on meanwhile.
  com::DllCallOutcome outcome =
      dll_->Call(entry->text, entry->name, passed, store_.Rules().values.specialChar,
                 [this](const std::function<void()>& call) {
                   EngineUnlocked unlocked(shared_->lock, Thread().abandoned);
                   call();
                 });
  if (outcome.notice) {
    ShowPlain(Text(outcome.notice->japanese, outcome.notice->english));
    return;
  }
  if (outcome.error) {
    Report(caller, Text(outcome.error->japanese, outcome.error->english), outcome.error->catchable);
    return;
  }
  for (com::WrittenBack& written : outcome.writtenBack) {
    if (written.argument < arguments.size() && NamesVariable(arguments[written.argument])) {
      evaluator_.Assign(cache_.Name(TrimBlanks(arguments[written.argument].text)),
                        std::move(written.value), *caller.vars);
    }
  }
  result = std::move(outcome.result);
}

void Interpreter::ReleaseDlls() {
  if (dll_ != nullptr) {
    dll_->ReleaseAll();
  }
}

}  // namespace vesk::engine
