// Calls: name resolution (user function, built-in, COM member, DLL function), the call
// statement, and user functions with their frames, parameters and results.
#include <algorithm>
#include <array>
#include <string>

#include "builtins/builtin_table.h"
#include "builtins/dispatch.h"
#include "engine/call_context.h"
#include "engine/interpreter.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

using values::TrimBlanks;

// The variable an argument reads when it is a plain name and nothing else (no index, no
// member, nothing left over); nullptr for any other argument.
const values::NameNode* PlainName(const values::ExpressionTree& tree) {
  if (tree.root < 0 || tree.syntaxError || tree.tooDeep ||
      tree.leftover != values::ExpressionTree::Leftover::kNone) {
    return nullptr;
  }
  const values::ExpressionNode& node = tree.nodes[static_cast<std::size_t>(tree.root)];
  if (node.kind != values::ExpressionNode::Kind::kName) {
    return nullptr;
  }
  const values::NameNode& name = *tree.names[static_cast<std::size_t>(node.ref)];
  const bool plain =
      name.dots == 0 && name.indexes.empty() && name.wellFormed && name.emptyGroups == 0;
  return plain ? &name : nullptr;
}

std::u16string_view ModuleOf(std::u16string_view qualified) {
  const std::size_t dot = qualified.find(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : qualified.substr(0, dot);
}

// The offset and element count of the part of a declared array that the given leading
// indexes select; nullopt when an index is out of bounds or there are too many.
struct ArrayPart {
  std::size_t offset = 0;
  std::size_t count = 0;
  std::vector<std::int32_t> bounds;  // of the remaining dimensions
};

std::optional<ArrayPart> PartOf(const values::Variable& variable,
                                const std::vector<std::int32_t>& indexes) {
  const std::vector<std::int32_t>& bounds = variable.Bounds();
  if (indexes.size() > bounds.size()) {
    return std::nullopt;
  }
  ArrayPart part;
  part.bounds.assign(bounds.begin() + static_cast<std::ptrdiff_t>(indexes.size()), bounds.end());
  part.count = values::Variable::ElementCount(part.bounds);
  std::size_t stride = part.count;
  for (std::size_t k = indexes.size(); k-- > 0;) {
    if (indexes[k] < 0 || indexes[k] > bounds[k]) {
      return std::nullopt;
    }
    part.offset += static_cast<std::size_t>(indexes[k]) * stride;
    stride *= static_cast<std::size_t>(bounds[k]) + 1;
  }
  return part;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Functions and names

const FunctionInfo& Interpreter::Function(int headerLine) {
  std::unique_ptr<FunctionInfo>& slot = functions_.at(static_cast<std::size_t>(headerLine));
  if (slot) {
    return *slot;
  }
  auto info = std::make_unique<FunctionInfo>();
  info->headerLine = headerLine;
  const std::vector<std::u16string>& lines = script_.programLines;
  int count = 0;
  for (std::size_t line = static_cast<std::size_t>(headerLine) + 1;
       line < lines.size() && lines[line] != kEndOfBody; ++line) {
    ++count;
  }
  info->bodyCount = count;
  for (std::size_t f = 0; f < script_.functions.Size(); ++f) {
    if (script_.functions.EntryAt(f).headerLine == headerLine) {
      info->name = script_.functions.NameAt(f);
      info->kind = script_.functions.EntryAt(f).kind;
      break;
    }
  }
  // The parameter list: from the first "(" to the last ")" of the header.
  const std::u16string_view header = lines.at(static_cast<std::size_t>(headerLine));
  const std::size_t open = header.find(u'(');
  const std::size_t close = header.rfind(u')');
  if (open != std::u16string_view::npos && close != std::u16string_view::npos && close > open) {
    std::u16string_view source = header.substr(open + 1, close - open - 1);
    while (!TrimBlanks(source).empty()) {
      std::u16string_view text =
          TrimBlanks(values::TokenSplitter(source, u",", false, true, true, true));
      FunctionInfo::Parameter parameter;
      if (text.starts_with(u"VAR ")) {
        parameter.byReference = true;
        info->anyByReference = true;
        text = TrimBlanks(text.substr(4));
      }
      const std::size_t equals = text.find(u'=');
      if (equals != std::u16string_view::npos && equals > 0) {
        parameter.defaultValue = &Tree(TrimBlanks(text.substr(equals + 1)));
        text = TrimBlanks(text.substr(0, equals));
      }
      const std::size_t bracket = text.find(u'[');
      parameter.array = bracket != std::u16string_view::npos;
      parameter.name = TrimBlanks(text.substr(0, bracket));
      info->parameters.push_back(std::move(parameter));
    }
  }
  info->entryCount = info->parameters.size() + (info->kind == FunctionKind::Function ? 1 : 0);
  info->fixedLayout = true;
  std::vector<std::u16string> names;
  if (info->kind == FunctionKind::Function) {
    names.emplace_back(u"RESULT");
  }
  for (const FunctionInfo::Parameter& parameter : info->parameters) {
    const std::u16string key = values::ToUpperText(parameter.name);
    if (parameter.array || parameter.defaultValue != nullptr || parameter.name.empty() ||
        std::find(names.begin(), names.end(), key) != names.end()) {
      info->fixedLayout = false;
    }
    names.push_back(key);
  }
  if (info->fixedLayout) {
    info->layoutStamp = values::VariableScope::NewLayoutStamp();
    const std::size_t dot = info->name.find(u'.');
    if (dot != std::u16string::npos && store_.IsModuleName(info->name.substr(0, dot))) {
      info->layoutModule = values::ToUpperText(info->name.substr(0, dot));
    }
  }
  slot = std::move(info);
  return *slot;
}

std::optional<Interpreter::FunctionRef> Interpreter::LookupFunction(std::u16string_view name,
                                                                    const values::EvalFrame& caller,
                                                                    bool raw) {
  if (noUserCalls_ > 0 || AbortFlag()) {
    return std::nullopt;
  }
  const std::u16string upper = values::ToUpperText(TrimBlanks(name));
  const auto found = [&](const std::u16string& qualified,
                         std::u16string_view module) -> std::optional<FunctionRef> {
    std::optional<FunctionEntry> entry = script_.functions.Find(qualified);
    if (!entry) {
      return std::nullopt;
    }
    return FunctionRef{&Function(entry->headerLine), std::u16string(module)};
  };
  const bool dotted = upper.find(u'.') != std::u16string::npos;
  if (!raw && (!caller.moduleName.empty() || dotted)) {
    std::optional<std::u16string> qualified;
    if (!dotted) {
      qualified = values::ToUpperText(caller.moduleName) + u"." + upper;
    } else if (upper.starts_with(u'.')) {
      if (caller.withTarget.IsString() && store_.IsModuleName(caller.withTarget.Text())) {
        qualified = values::ToUpperText(caller.withTarget.Text()) + upper;
      }
    } else if (upper.starts_with(u"THIS.")) {
      qualified = values::ToUpperText(caller.moduleName) + upper.substr(4);
    } else if (upper.starts_with(u"GLOBAL.")) {
      qualified = upper.substr(7);
    } else {
      qualified = upper;
    }
    if (qualified) {
      if (auto ref = found(*qualified, ModuleOf(*qualified))) {
        return ref;
      }
    }
  }
  return found(upper, {});
}

std::optional<std::u16string> Interpreter::FindDll(std::u16string_view name,
                                                   const values::EvalFrame& caller) {
  const std::u16string upper = values::ToUpperText(TrimBlanks(name));
  // Definitions keep the case they were written in; calls are upper case.
  const auto known = [&](const std::u16string& key) { return DllDefinitionOf(key).has_value(); };
  if (!caller.moduleName.empty()) {
    const std::u16string qualified = values::ToUpperText(caller.moduleName) + u"." + upper;
    if (known(qualified)) {
      return qualified;
    }
  }
  if (known(upper)) {
    return upper;
  }
  return std::nullopt;
}

// User function first (a user function named like a built-in takes its place), then a
// built-in, then a member of a COM object, then a DEF_DLL function.
ResolvedCall Interpreter::ResolveNow(std::u16string_view name, const values::EvalFrame& caller,
                                     bool fileCall) {
  ResolvedCall resolved;
  resolved.callerModule = caller.moduleName;
  if (std::optional<FunctionRef> ref = LookupFunction(name, caller, fileCall)) {
    resolved.kind = ResolvedCall::Kind::kUser;
    resolved.function = ref->function;
    resolved.calleeModule = std::move(ref->module);
    return resolved;
  }
  if (fileCall) {
    return resolved;
  }
  if (std::optional<int> number = builtins::FindBuiltin(TrimBlanks(name))) {
    resolved.kind = ResolvedCall::Kind::kBuiltin;
    resolved.builtin = *number;
    return resolved;
  }
  if (values::SearchPosition(u".", name, true, 1, true) != 0 && !IsModuleMemberText(name, caller)) {
    resolved.kind = ResolvedCall::Kind::kCom;
    return resolved;
  }
  if (std::optional<std::u16string> dll = FindDll(name, caller)) {
    resolved.kind = ResolvedCall::Kind::kDll;
    resolved.dllName = std::move(*dll);
  }
  return resolved;
}

const builtins::QuickForm* Interpreter::QuickFormFor(const ResolvedCall& target,
                                                     const values::CallSite& site) const {
  const builtins::QuickForm* form = dispatcher_.QuickFormOf(target.builtin);
  const std::vector<values::ArgumentText>& arguments = site.Arguments();
  if (form == nullptr || !target.builtinArgumentsAreSites ||
      arguments.size() < static_cast<std::size_t>(form->minArguments) ||
      arguments.size() > static_cast<std::size_t>(form->maxArguments)) {
    return nullptr;
  }
  const bool pure = std::ranges::none_of(arguments, [](const values::ArgumentText& argument) {
    const values::ExpressionTree& tree = *argument.tree;
    return tree.IsEmpty() || tree.MayCallOut();
  });
  return pure ? form : nullptr;
}

const ResolvedCall* Interpreter::KnownTarget(const values::CallSite& site,
                                             const values::EvalFrame& caller) {
  for (const auto* known = static_cast<const ResolvedCall*>(site.Target()); known != nullptr;
       known = known->next) {
    if (known->callerModule == caller.moduleName) {
      return known;
    }
  }
  return nullptr;
}

// A site remembers what it resolved to, per calling module: the function table and the
// built-ins do not change while a script runs. Names after "." depend on the WITH target of
// the moment and are resolved every time, as are the sites of EVAL texts.
const ResolvedCall& Interpreter::Resolve(const values::CallSite& site, Frame& caller, bool fileCall,
                                         std::unique_ptr<ResolvedCall>& owner) {
  const values::EvalFrame& vars = *caller.vars;
  if (const ResolvedCall* known = KnownTarget(site, vars)) {
    return *known;
  }
  const auto* head = static_cast<const ResolvedCall*>(site.Target());
  owner = std::make_unique<ResolvedCall>(ResolveNow(site.Name(), vars, fileCall));
  if (owner->kind == ResolvedCall::Kind::kUser || owner->kind == ResolvedCall::Kind::kBuiltin) {
    for (const values::ArgumentText& argument : site.Arguments()) {
      owner->fastArguments.push_back(FastExpression::Build(*argument.tree));
    }
    owner->fastArgumentMisses.assign(owner->fastArguments.size(), 0);
  }
  if (owner->kind == ResolvedCall::Kind::kBuiltin) {
    owner->builtinArguments = builtins::SplitArguments(values::CallArgumentText(site.Text()));
    owner->builtinArgumentsAreSites =
        std::ranges::equal(owner->builtinArguments, site.Arguments(), {}, {},
                           [](const values::ArgumentText& argument) { return argument.text; });
    for (const values::ArgumentText& argument : site.Arguments()) {
      owner->plainArguments.push_back(PlainName(*argument.tree));
    }
    owner->quick = QuickFormFor(*owner, site);
  }
  const bool cacheable =
      !site.Name().starts_with(u'.') && Thread().transient == 0 && noUserCalls_ == 0;
  if (!cacheable) {
    return *owner;
  }
  // Published under the engine lock, read by every thread afterwards.
  owner->next = head;
  const auto* adopted = static_cast<const ResolvedCall*>(cache_.Adopt(std::move(owner)));
  site.SetTarget(adopted);
  return *adopted;
}

// ---------------------------------------------------------------------------------------
// Calling

values::CallResult Interpreter::Call(const values::CallSite& site, values::EvalFrame& vars) {
  return CallSiteNow(site, FrameOf(vars), false);
}

FastCallHost::Outcome Interpreter::CallFromNumbers(const values::CallSite& site,
                                                   values::EvalFrame& vars,
                                                   std::span<const NumberArgument> numbers,
                                                   values::CallResult& result) {
  if (Stopping()) {
    return Outcome::kNotMade;
  }
  Frame& caller = FrameOf(vars);
  std::unique_ptr<ResolvedCall> owner;
  const ResolvedCall& target = Resolve(site, caller, false, owner);
  const std::uint32_t reportsBefore = caller.reportCount;
  if (target.kind == ResolvedCall::Kind::kUser) {
    // The numbers first; what they cannot do takes the arguments as values (the numbers are
    // not tried once more).
    if ((!CallWithNumbers(target, caller, numbers, result.value) &&
         !CallWithArguments(site, target, caller, {}, result.value)) ||
        CallFailed(caller, reportsBefore)) {
      result.status = values::CallStatus::kReported;
    }
  } else {
    result = CallSiteNow(site, caller, false);
  }
  return result.status == values::CallStatus::kOk && result.value.IfReal() != nullptr && !Stopping()
             ? Outcome::kNumber
             : Outcome::kOther;
}

values::CallResult Interpreter::ReadMember(const values::CallSite& site, values::EvalFrame& vars) {
  Frame& frame = FrameOf(vars);
  // A failure the session reported ends the expression as any reported error does; one
  // silenced by COM_ERR_IGN leaves the no-value marker as the member's value.
  const std::uint32_t reportsBefore = frame.reportCount;
  values::ScriptValue value = ComGetValue(frame, site.Text());
  return {std::move(value), CallFailed(frame, reportsBefore) ? values::CallStatus::kReported
                                                             : values::CallStatus::kOk};
}

void Interpreter::NotAvailable(Frame& frame, std::u16string_view what, std::u16string_view text) {
  std::u16string message;
  if (what == u"DLL") {
    message = Text(u"DLL 関数は使えません: ", u"DLL functions are not available: ");
  } else {
    message = std::u16string(what) + Text(u" は使えません: ", u" is not available: ");
  }
  Report(frame, message + std::u16string(text), true);
}

void Interpreter::CallBuiltin(const ResolvedCall& target, const values::CallSite& site,
                              Frame& caller, values::ScriptValue& result) {
  CallContext context(*this, caller, &site, &target);
  if (target.quick != nullptr && context.CallQuick(dispatcher_, result)) {
    return;
  }
  dispatcher_.Call(target.builtin, target.builtinArguments, context, result);
}

bool Interpreter::CallFailed(const Frame& caller, std::uint32_t reportsBefore) {
  return caller.reportCount != reportsBefore || caller.pendingUnwind || AbortFlag();
}

values::CallResult Interpreter::CallSiteNow(const values::CallSite& site, Frame& caller,
                                            bool fileCall, bool thread) {
  std::unique_ptr<ResolvedCall> owner;
  const ResolvedCall& target = Resolve(site, caller, fileCall, owner);
  const std::uint32_t reportsBefore = caller.reportCount;
  const auto failed = [&] { return CallFailed(caller, reportsBefore); };
  values::CallResult result;
  switch (target.kind) {
    case ResolvedCall::Kind::kBuiltin:
      CallBuiltin(target, site, caller, result.value);
      break;
    case ResolvedCall::Kind::kUser: {
      if (!fileCall && !thread && CallNumbersFirst(site, target, caller, result.value)) {
        break;
      }
      CallFlags flags;
      flags.paramStr = fileCall;
      flags.fileCall = fileCall;
      flags.thread = thread;
      if (!CallWithArguments(site, target, caller, flags, result.value)) {
        return {values::ScriptValue(), values::CallStatus::kReported};
      }
      break;
    }
    case ResolvedCall::Kind::kCom:
      result.value = ComCall(caller, site.Text());
      break;
    case ResolvedCall::Kind::kDll:
      CallDll(site, target, caller, result.value);
      break;
    case ResolvedCall::Kind::kMissing:
      Report(caller, u"SyntaxError-25:", true);
      break;
  }
  if (failed()) {
    result.status = values::CallStatus::kReported;
  }
  return result;
}

bool Interpreter::CallWithArguments(const values::CallSite& site, const ResolvedCall& target,
                                    Frame& caller, CallFlags flags, values::ScriptValue& result) {
  std::vector<Argument>& args = Thread().args;
  const std::size_t base = args.size();
  struct Restore {
    std::vector<Argument>& args;
    std::size_t base;
    ~Restore() { args.resize(base); }
  } restore{args, base};
  if (!PushArguments(site, target, caller, flags.fileCall)) {
    return false;
  }
  result = CallUserFunction(*target.function, target.calleeModule, caller, base, args.size() - base,
                            flags);
  return true;
}

// Arguments are evaluated by the caller, left to right; arrays and hash tables go by name,
// and so do CALL arguments holding an escape. Kept out of CallSiteNow so that the frames of a
// deep recursion stay small.
bool Interpreter::PushArguments(const values::CallSite& site, const ResolvedCall& target,
                                Frame& caller, bool fileCall) {
  const FunctionInfo& function = *target.function;
  const std::vector<values::ArgumentText>& arguments = site.Arguments();
  std::vector<Argument>& args = Thread().args;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (Stopping()) {
      return false;
    }
    const values::ArgumentText& argument = arguments[i];
    const bool byName = !fileCall && i < function.parameters.size() && function.parameters[i].array;
    if (byName) {
      args.push_back(Argument{argument.text, {}});
      continue;
    }
    if (fileCall && argument.text.find(u"<#") != std::u16string_view::npos) {
      args.push_back(
          Argument{argument.text, values::ScriptValue::String(std::u16string(argument.text))});
      continue;
    }
    // A number is bound as it comes out of the numeric form.
    const FastExpression* fast =
        i < target.fastArguments.size() ? target.fastArguments[i].get() : nullptr;
    double number = 0;
    bool byte = false;
    if (fast != nullptr && fast->EvaluateNumber(store_, *caller.vars, number, byte)) {
      args.push_back(Argument{argument.text, FastExpression::NumberValue(number, byte)});
      continue;
    }
    std::optional<values::ScriptValue> value = EvaluateValue(caller, *argument.tree);
    if (!value) {
      return false;
    }
    args.push_back(Argument{argument.text, std::move(*value)});
  }
  return true;
}

bool Interpreter::CallNumbersFirst(const values::CallSite& site, const ResolvedCall& target,
                                   Frame& caller, values::ScriptValue& result) {
  const std::size_t count = site.Arguments().size();
  if (count > kMaxNumberArguments || target.fastArguments.size() != count || Stopping()) {
    return false;
  }
  std::array<NumberArgument, kMaxNumberArguments> numbers;
  if (!FastExpression::EvaluateArguments(target.fastArguments, store_, *caller.vars, numbers)) {
    return false;
  }
  return CallWithNumbers(target, caller, std::span(numbers.data(), count), result);
}

void Interpreter::CallStatement(Frame& frame, const LineRecord& record, bool fileCall) {
  CallSiteNow(*record.call, frame, fileCall);
}

// A call in progress: its frame is the thread's innermost one until the call ends, and a
// pooled frame goes back to the pool then.
class ActiveCall {
 public:
  ActiveCall(Interpreter& self, ScriptThread& thread, const FunctionInfo& function,
             values::EvalFrame& vars, Frame& caller, bool pooled)
      : self_(self),
        thread_(thread),
        previous_(thread.current),
        function_(function),
        pooled_(pooled) {
    frame.vars = &vars;
    frame.headerLine = function.headerLine;
    frame.bodyCount = function.bodyCount;
    frame.activeExceptCount = caller.activeExceptCount;
    frame.caller = &caller;
    vars.currentLine = 0;
    vars.exitFlag = false;
    thread.current = &frame;
    ++thread.depth;
  }
  ~ActiveCall() {
    thread_.current = previous_;
    --thread_.depth;
    if (pooled_) {
      self_.ReleaseFrame(thread_.depth, function_);
    }
  }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

  Frame frame;

 private:
  Interpreter& self_;
  ScriptThread& thread_;
  Frame* previous_;
  const FunctionInfo& function_;
  bool pooled_;
};

bool Interpreter::CallTooDeep(const ScriptThread& thread) const {
  return thread.depth >= kMaxCallDepth || StackUsed(thread) > stackBudget_;
}

values::ScriptValue Interpreter::CallUserFunction(const FunctionInfo& function,
                                                  std::u16string_view module, Frame& caller,
                                                  std::size_t argBase, std::size_t argCount,
                                                  CallFlags flags) {
  // An unhandled error stays fatal: nothing runs once it has been shown.
  if (AbortFlag()) {
    return {};
  }
  ScriptThread& thread = Thread();
  if (CallTooDeep(thread)) {
    ReportTooDeep(caller, function);
    return {};
  }
  bool reused = false;
  // A script thread's frame belongs to the thread; the caller only prepares it.
  std::unique_ptr<values::EvalFrame> threadVars;
  if (flags.thread) {
    threadVars = NewThreadFrame(module);
  }
  values::EvalFrame& vars = flags.thread ? *threadVars
                            : flags.globalFrame
                                ? store_.GlobalFrame()
                                : AcquireFrame(thread.depth, function, module, reused);
  ActiveCall call(*this, thread, function, vars, caller, !flags.globalFrame && !flags.thread);
  Frame& frame = call.frame;

  std::optional<std::uint32_t> resultSlot;
  if (function.kind == FunctionKind::Function && !flags.thread) {
    if (reused) {
      resultSlot = 0;
    } else if (flags.globalFrame) {
      store_.DeclareVariable(vars, u"RESULT", {});
      resultSlot = vars.variables.FindKey(u"RESULT");
    } else {
      resultSlot = vars.variables.Add(u"RESULT", {});
    }
  }
  if (flags.paramStr) {
    values::Variable& param =
        store_.DeclareVariable(vars, u"PARAM_STR", {static_cast<std::int32_t>(argCount) - 1});
    for (std::size_t i = 0; i < argCount; ++i) {
      param.MutableAt(i) = std::move(thread.args[argBase + i].value);
    }
  } else if (!BindParameters(function, frame, caller, argBase, argCount, reused)) {
    return {};
  }
  if (flags.eventParameters != nullptr) {
    store_.DeclareVariable(vars, u"EVENT_ID", {}).MutableAt(0) =
        values::ScriptValue::Integer(flags.eventId);
    store_.ResetSystemArray(vars, u"EVENT_PRM");
    for (const values::ScriptValue& parameter : *flags.eventParameters) {
      store_.AppendSystemArray(vars, u"EVENT_PRM", parameter);
    }
  }
  if (flags.thread) {
    StartThread(caller, function, std::move(threadVars));
    return {};
  }

  RunBody(frame);

  if (flags.eventParameters != nullptr) {
    // A handler changes by-reference parameters (a Cancel flag) through EVENT_PRM.
    if (const values::Variable* changed = store_.FindVariable(vars, u"EVENT_PRM");
        changed != nullptr && changed->Bounds().size() == 1) {
      std::vector<values::ScriptValue>& parameters = *flags.eventParameters;
      for (std::size_t i = 0; i < parameters.size() && i < changed->Size(); ++i) {
        parameters[i] = changed->At(i);
      }
    }
  }
  values::ScriptValue result;
  if (resultSlot) {
    result = std::move(vars.variables.At(*resultSlot).MutableAt(0));
  }
  if (function.anyByReference && !flags.paramStr && !AbortFlag()) {
    WriteBack(function, frame, caller, argBase, argCount);
  }
  // An error the callee left to an EXCEPT of a caller is raised again here.
  if (frame.handlerError && caller.activeExceptCount > 0 && !AbortFlag()) {
    RaiseAgain(caller, vars.tryMessage);
  }
  return result;
}

bool Interpreter::CallWithNumbers(const ResolvedCall& target, Frame& caller,
                                  std::span<const NumberArgument> numbers,
                                  values::ScriptValue& result) {
  const FunctionInfo& function = *target.function;
  if (!function.TakesNumbers(numbers.size()) || AbortFlag()) {
    return false;
  }
  ScriptThread& thread = Thread();
  if (!function.numeric && function.numericTries > 0) {
    CompileNumeric(function);
  }
  if (function.numeric && CallCompiled(function, target, thread, numbers, result)) {
    return true;
  }
  const auto depth = static_cast<std::size_t>(thread.depth);
  if (depth >= thread.framePool.size() || CallTooDeep(thread)) {
    return false;
  }
  ScriptThread::PooledFrame& pooled = thread.framePool[depth];
  if (pooled.layout != &function || pooled.vars->moduleName != target.calleeModule) {
    return false;
  }
  values::EvalFrame& vars = *pooled.vars;
  pooled.layout = nullptr;
  const std::uint32_t first = function.kind == FunctionKind::Function ? 1 : 0;
  for (std::size_t l = 0; l < numbers.size(); ++l) {
    FastExpression::SetNumber(vars.variables.At(first + static_cast<std::uint32_t>(l)).MutableAt(0),
                              numbers[l].value, numbers[l].byte);
  }
  ActiveCall call(*this, thread, function, vars, caller, true);
  RunBody(call.frame);
  if (first == 1) {
    values::ScriptValue& value = vars.variables.At(0).MutableAt(0);
    if (const double* real = value.IfReal()) {
      result.SetReal(*real);  // the frame empties its variables when it goes back to the pool
    } else {
      result = std::move(value);
    }
  }
  if (call.frame.handlerError && caller.activeExceptCount > 0 && !AbortFlag()) {
    RaiseAgain(caller, vars.tryMessage);
  }
  return true;
}

void Interpreter::RaiseAgain(Frame& caller, std::u16string message) {
  Report(caller, message, true);
}

void Interpreter::ReportTooDeep(Frame& caller, const FunctionInfo& function) {
  Report(caller,
         Text(u"関数の呼び出しが深すぎます (再帰の上限 ",
              u"Function calls nested too deeply (limit ") +
             values::Utf8ToUtf16(std::to_string(kMaxCallDepth)) + u"): " + function.name,
         false);
}

bool Interpreter::BindParameters(const FunctionInfo& function, Frame& callee, Frame& caller,
                                 std::size_t argBase, std::size_t argCount, bool reused) {
  // A fresh frame of a function with a fixed layout takes its parameters in order; a reused
  // one has them in place already.
  const bool inOrder =
      function.fixedLayout && !callee.vars->exitFlag &&
      callee.vars->variables.Size() ==
          (reused ? function.entryCount : (function.kind == FunctionKind::Function ? 1U : 0U));
  const std::uint32_t first = function.kind == FunctionKind::Function ? 1 : 0;
  values::EvalFrame& vars = *callee.vars;
  std::vector<Argument>& args = Thread().args;
  const auto fail = [&] {
    Report(caller,
           u"SyntaxError:" + script_.programLines.at(static_cast<std::size_t>(function.headerLine)),
           true);
    return false;
  };
  // A reused frame of a function without VAR parameters, given every argument: each value
  // goes straight to its slot (a fixed layout has no arrays and no defaults).
  if (inOrder && reused && !function.anyByReference && argCount == function.parameters.size()) {
    for (std::size_t l = 0; l < argCount; ++l) {
      vars.variables.At(first + static_cast<std::uint32_t>(l)).MutableAt(0) =
          std::move(args[argBase + l].value);
    }
    return true;
  }
  for (std::size_t l = 0; l < function.parameters.size(); ++l) {
    const FunctionInfo::Parameter& parameter = function.parameters[l];
    const std::u16string_view text = l < argCount ? args[argBase + l].text : u"";
    if (parameter.byReference && l < argCount) {
      const std::u16string_view name = TrimBlanks(text);
      if (store_.FindConstant(name) != nullptr || store_.FindTextConstant(name) != nullptr) {
        Report(caller, Text(u"変数には値を代入できません", u"Value cannot be substituted"), false);
        return false;
      }
    }
    if (parameter.array) {
      if (l >= argCount) {
        return fail();
      }
      if (!BindArray(parameter, text, callee, caller)) {
        return false;
      }
      continue;
    }
    values::ScriptValue value;
    if (l < argCount) {
      value = std::move(args[argBase + l].value);
    } else if (parameter.defaultValue != nullptr) {
      // Earlier parameters are declared already and may be used.
      values::EvalResult evaluated = evaluator_.Evaluate(*parameter.defaultValue, vars);
      if (evaluated.error) {
        return fail();
      }
      value = std::move(evaluated.value);
    } else {
      return fail();
    }
    if (inOrder && reused) {
      vars.variables.At(first + static_cast<std::uint32_t>(l)).MutableAt(0) = std::move(value);
    } else if (inOrder) {
      vars.variables.At(vars.variables.Add(parameter.name, {})).MutableAt(0) = std::move(value);
    } else {
      store_.DeclareVariable(vars, parameter.name, {}).MutableAt(0) = std::move(value);
    }
  }
  // A fresh frame that took the entry variables in order holds the function's layout: the
  // lines of the function find their names in it where they found them in the frames of the
  // other calls (a reused frame kept the stamp).
  if (inOrder && !reused && function.layoutStamp != 0 && &vars != &store_.GlobalFrame() &&
      vars.moduleName == function.layoutModule) {
    vars.variables.AdoptLayoutStamp(function.layoutStamp);
  }
  return true;
}

// An array or hash table parameter receives a copy of what the argument names: a hash table
// of the caller, else a global one, else an array (or the part of it that the indexes in
// the argument select).
bool Interpreter::BindArray(const FunctionInfo::Parameter& parameter, std::u16string_view argument,
                            Frame& callee, Frame& caller) {
  values::EvalFrame& vars = *callee.vars;
  const std::u16string_view text = TrimBlanks(argument);
  if (text.find(u'[') == std::u16string_view::npos) {
    if (values::TSZHash* table = store_.FindHashTable(*caller.vars, text)) {
      vars.hashTables.Declare(parameter.name, table->Options()) = *table;
      return true;
    }
  }
  const values::IndexSuffix suffix = values::SplitIndexSuffix(text);
  const values::Variable* source = store_.FindVariable(*caller.vars, suffix.base);
  if (source == nullptr) {
    const std::u16string name(suffix.base);
    Report(caller, Text(u"変数: " + name + u" が定義されていません", u"It isn't defined: " + name),
           true);
    return false;
  }
  if (!source->IsArray()) {
    store_.DeclareVariable(vars, parameter.name, {}).MutableAt(0) = source->At(0);
    return true;
  }
  std::vector<std::int32_t> indexes;
  for (const std::u16string_view index : suffix.indexes) {
    values::EvalResult value = evaluator_.Evaluate(index, *caller.vars);
    if (value.error) {
      return false;
    }
    indexes.push_back(values::IndexToInteger(value.value).value_or(-1));
  }
  // The caller's evaluation may have added variables: look the source up again.
  source = store_.FindVariable(*caller.vars, suffix.base);
  const std::optional<ArrayPart> part = PartOf(*source, indexes);
  if (!part) {
    const std::u16string name(suffix.base);
    Report(caller,
           Text(u"変数: " + name + u" 配列をオーバーしてます", u"It exceeded arrangement: " + name),
           true);
    return false;
  }
  if (part->offset == 0 && part->count == source->Size() && part->bounds == source->Bounds()) {
    // The whole array: its elements are shared until the function or the caller writes.
    // Taken before the declaration, which may move the source.
    const values::Variable whole = *source;
    store_.DeclareVariable(vars, parameter.name, {}).ShareFrom(whole);
    return true;
  }
  const std::vector<values::ScriptValue> elements(
      source->Elements().begin() + static_cast<std::ptrdiff_t>(part->offset),
      source->Elements().begin() + static_cast<std::ptrdiff_t>(part->offset + part->count));
  values::Variable& copy = store_.DeclareVariable(vars, parameter.name, part->bounds);
  copy.MutableElements() = elements;
  return true;
}

// VAR parameters give their final values back to what the arguments named.
void Interpreter::WriteBack(const FunctionInfo& function, Frame& callee, Frame& caller,
                            std::size_t argBase, std::size_t argCount) {
  values::EvalFrame& vars = *callee.vars;
  for (std::size_t l = 0; l < function.parameters.size() && l < argCount; ++l) {
    const FunctionInfo::Parameter& parameter = function.parameters[l];
    if (!parameter.byReference) {
      continue;
    }
    const std::u16string_view text = TrimBlanks(Thread().args[argBase + l].text);
    if (!parameter.array) {
      values::Variable* own = vars.variables.Find(parameter.name)
                                  ? &vars.variables.At(*vars.variables.Find(parameter.name))
                                  : nullptr;
      if (own != nullptr && own->Size() > 0) {
        evaluator_.Assign(cache_.Name(text), own->At(0), *caller.vars);
      }
      continue;
    }
    if (values::TSZHash* own = vars.hashTables.Find(parameter.name)) {
      if (values::TSZHash* target = store_.FindHashTable(*caller.vars, text)) {
        *target = *own;
      }
      continue;
    }
    const std::optional<std::uint32_t> slot = vars.variables.Find(parameter.name);
    const values::IndexSuffix suffix = values::SplitIndexSuffix(text);
    values::Variable* target = store_.FindVariable(*caller.vars, suffix.base);
    if (!slot || target == nullptr) {
      continue;
    }
    const values::Variable& own = vars.variables.At(*slot);
    if (!target->IsArray()) {
      target->MutableAt(0) = own.At(0);
      continue;
    }
    if (suffix.indexes.empty()) {
      // A whole array takes the callee's size and bounds.
      target->SetBounds(own.IsArray() ? own.Bounds() : std::vector<std::int32_t>{});
      target->MutableElements() = own.Elements();
      continue;
    }
    std::vector<std::int32_t> indexes;
    for (const std::u16string_view index : suffix.indexes) {
      values::EvalResult value = evaluator_.Evaluate(index, *caller.vars);
      if (value.error) {
        return;
      }
      indexes.push_back(values::IndexToInteger(value.value).value_or(-1));
    }
    target = store_.FindVariable(*caller.vars, suffix.base);
    const std::optional<ArrayPart> part = PartOf(*target, indexes);
    if (!part) {
      continue;
    }
    if (own.Size() != part->count) {
      Report(caller,
             Text(u"多次元配列の引数をサイズ変更して返す事はできません",
                  u"Size cannot change by argument of multidimensional array"),
             false);
      return;
    }
    std::copy(own.Elements().begin(), own.Elements().end(),
              target->MutableElements().begin() + static_cast<std::ptrdiff_t>(part->offset));
  }
}

}  // namespace vesk::engine
