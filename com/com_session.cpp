// Member chains read, called and written; collections; creation; the COM error switch.
#include "com/com_session.h"

#include <algorithm>

#include "com/com_object.h"
#include "com/member_text.h"
#include "com/variant_conversion.h"
#include "values/bilingual.h"

namespace vesk::com {
namespace {

using values::ScriptValue;

constexpr std::uint16_t kGetFlags = platform::kInvokeMethod | platform::kInvokePropertyGet;

// What went wrong, for the report after "COM_Error:"; nothing more to report when the
// failure was reported already (an argument that did not evaluate).
struct Failure {
  std::u16string message;
  bool reported = false;
};

std::u16string StatusText(const platform::AutomationStatus& status, std::u16string_view name) {
  return std::u16string(name) + u": " + status.message;
}

// The start of a chain, evaluated: the WITH object or the head variable, and the
// components after it.
struct ChainStart {
  ScriptValue value;
  std::vector<std::u16string_view> components;
};

std::optional<ChainStart> StartOfChain(ScriptSide& side, std::u16string_view chain,
                                       std::u16string& withChain, Failure& failure) {
  ChainStart start;
  if (chain.starts_with(u'.')) {
    const ScriptValue& with = side.WithTarget();
    if (with.IsString()) {
      // A module's name: the chain continues from the module.
      withChain = std::u16string(with.Text()) + std::u16string(chain);
      chain = withChain;
    } else if (with.IsObject()) {
      start.value = with;
      start.components = SplitChain(chain.substr(1));
      return start;
    } else {
      failure.message = Bilingual(u"WITH のオブジェクトがありません: ", u"No WITH object: ") +
                        std::u16string(chain);
      return std::nullopt;
    }
  }
  std::vector<std::u16string_view> components = SplitChain(chain);
  const std::size_t headCount = components.size() >= 2 && side.NamesModule(components[0]) ? 2 : 1;
  const std::u16string_view last = components[headCount - 1];
  const std::u16string_view head(
      components[0].data(),
      static_cast<std::size_t>(last.data() + last.size() - components[0].data()));
  std::optional<ScriptValue> value = side.Evaluate(head);
  if (!value) {
    failure.reported = true;
    return std::nullopt;
  }
  start.value = std::move(*value);
  start.components.assign(components.begin() + static_cast<std::ptrdiff_t>(headCount),
                          components.end());
  return start;
}

// An invoke, with the other script threads let run while the object works.
platform::AutomationStatus InvokeOutside(ScriptSide& side, platform::AutomationObject& object,
                                         std::int32_t id, std::uint16_t flags,
                                         std::span<platform::Variant> arguments,
                                         std::span<const std::int32_t> namedIds,
                                         platform::Variant& result) {
  platform::AutomationStatus status;
  side.OutsideScript([&] { status = object.Invoke(id, flags, arguments, namedIds, result); });
  return status;
}

// A member id lookup, likewise outside the script: the object may live in another thread's
// apartment, which has to serve the call.
platform::AutomationStatus MemberIdsOutside(ScriptSide& side, platform::AutomationObject& object,
                                            std::span<const std::u16string> names,
                                            std::vector<std::int32_t>& ids) {
  platform::AutomationStatus status;
  side.OutsideScript([&] { status = object.MemberIds(names, ids); });
  return status;
}

// One argument's value as the callee gets it; nullopt after an evaluation error.
std::optional<platform::Variant> ArgumentValue(ScriptSide& side, const MemberArgument& argument) {
  if (argument.form == ArgumentForm::kOmitted)
    return ToArgument(ScriptValue::String(u"__EMPTYPARAM__"));
  std::optional<ScriptValue> value = side.Evaluate(argument.value);
  if (!value)
    return std::nullopt;
  platform::Variant variant = ToArgument(*value);
  variant.byReference = argument.form == ArgumentForm::kByReference;
  return variant;
}

// Property arguments of a bracketed list, evaluated, in automation order.
bool EvaluateListArguments(ScriptSide& side, std::u16string_view text,
                           std::vector<platform::Variant>& out) {
  for (const MemberArgument& argument : SplitMemberArguments(text)) {
    if (side.Stopping())
      return false;
    std::optional<platform::Variant> value = ArgumentValue(side, argument);
    if (!value)
      return false;
    out.push_back(std::move(*value));
  }
  std::reverse(out.begin(), out.end());
  return true;
}

platform::AutomationObject* ObjectOrFailure(const ScriptValue& value, std::u16string_view name,
                                            Failure& failure) {
  platform::AutomationObject* object = AutomationObjectOf(value);
  if (object == nullptr) {
    failure.message =
        std::u16string(name) + Bilingual(u": オブジェクトではありません", u": not an object");
  }
  return object;
}

// current = current.Name[arguments], a property read along a chain.
bool ReadComponent(ScriptSide& side, ScriptValue& current, std::u16string_view component,
                   Failure& failure) {
  const MemberComponent parts = SplitComponent(component);
  platform::AutomationObject* object = ObjectOrFailure(current, parts.name, failure);
  if (object == nullptr)
    return false;
  std::vector<platform::Variant> arguments;
  if (!EvaluateListArguments(side, parts.arguments, arguments)) {
    failure.reported = true;
    return false;
  }
  const std::u16string name(parts.name);
  std::vector<std::int32_t> ids;
  platform::AutomationStatus status = MemberIdsOutside(side, *object, std::span(&name, 1), ids);
  platform::Variant result;
  if (status.ok)
    status = InvokeOutside(side, *object, ids[0], kGetFlags, arguments, {}, result);
  if (!status.ok) {
    failure.message = StatusText(status, parts.name);
    return false;
  }
  current = FromVariant(result);
  return true;
}

// The object a chain's last component belongs to, and that component.
struct Owner {
  ScriptValue object;
  std::u16string_view last;
};

std::optional<Owner> OwnerOfLast(ScriptSide& side, std::u16string_view chain,
                                 std::u16string& withChain, Failure& failure) {
  std::optional<ChainStart> start = StartOfChain(side, chain, withChain, failure);
  if (!start)
    return std::nullopt;
  if (start->components.empty()) {
    failure.message = Bilingual(u"メンバーがありません: ", u"No member: ") + std::u16string(chain);
    return std::nullopt;
  }
  Owner owner{std::move(start->value), start->components.back()};
  for (std::size_t i = 0; i + 1 < start->components.size(); ++i) {
    if (!ReadComponent(side, owner.object, start->components[i], failure))
      return std::nullopt;
  }
  return owner;
}

bool IsQuit(std::u16string_view name) {
  if (name.size() != 4)
    return false;
  std::u16string upper(name);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper == u"QUIT";
}

// The call of the last component: arguments evaluated (VAR ones by reference, named ones
// looked up with the member), invoked, VAR arguments written back.
std::optional<ScriptValue> InvokeMember(ScriptSide& side, const ScriptValue& target,
                                        std::u16string_view component, const MemberCallText& call,
                                        Failure& failure) {
  const MemberComponent parts = SplitComponent(component);
  platform::AutomationObject* object = ObjectOrFailure(target, parts.name, failure);
  if (object == nullptr)
    return std::nullopt;
  const std::vector<MemberArgument> written = SplitMemberArguments(call.arguments);
  if (written.size() > kMaxMemberArguments) {
    failure.message = std::u16string(parts.name) +
                      Bilingual(u": 引数が多すぎます", u": too many arguments (at most 16)");
    return std::nullopt;
  }
  // Names first: the member, then the named arguments; values in the same order.
  std::vector<std::u16string> names{std::u16string(parts.name)};
  std::vector<platform::Variant> positional;
  std::vector<platform::Variant> named;
  std::vector<std::u16string_view> positionalTargets;  // VAR variables, or empty
  std::vector<std::u16string_view> namedTargets;
  for (const MemberArgument& argument : written) {
    if (side.Stopping()) {
      failure.reported = true;
      return std::nullopt;
    }
    std::optional<platform::Variant> value = ArgumentValue(side, argument);
    if (!value) {
      failure.reported = true;
      return std::nullopt;
    }
    const std::u16string_view variable =
        argument.form == ArgumentForm::kByReference ? argument.value : std::u16string_view();
    if (argument.form == ArgumentForm::kNamed) {
      names.emplace_back(argument.name);
      named.push_back(std::move(*value));
      namedTargets.push_back(variable);
    } else {
      positional.push_back(std::move(*value));
      positionalTargets.push_back(variable);
    }
  }
  std::vector<std::int32_t> ids;
  platform::AutomationStatus status = MemberIdsOutside(side, *object, names, ids);
  if (!status.ok) {
    failure.message = StatusText(status, parts.name);
    return std::nullopt;
  }
  // Automation order: the named arguments (last first), then the positional ones (last
  // first).
  std::vector<platform::Variant> arguments;
  std::vector<std::u16string_view> targets;
  std::vector<std::int32_t> namedIds;
  for (std::size_t i = named.size(); i-- > 0;) {
    arguments.push_back(std::move(named[i]));
    targets.push_back(namedTargets[i]);
    namedIds.push_back(ids[i + 1]);
  }
  for (std::size_t i = positional.size(); i-- > 0;) {
    arguments.push_back(std::move(positional[i]));
    targets.push_back(positionalTargets[i]);
  }
  platform::Variant result;
  if (call.parentheses && written.empty()) {
    status =
        InvokeOutside(side, *object, ids[0], platform::kInvokeMethod, arguments, namedIds, result);
    if (!status.ok)
      status = InvokeOutside(side, *object, ids[0], kGetFlags, arguments, namedIds, result);
  } else {
    status = InvokeOutside(side, *object, ids[0], kGetFlags, arguments, namedIds, result);
  }
  if (!status.ok) {
    failure.message = StatusText(status, parts.name);
    return std::nullopt;
  }
  if (IsQuit(parts.name) && named.empty()) {
    // The server goes away: wait until the object no longer answers, at most 21 rounds.
    const std::u16string probe = u"name";
    for (int round = 0; round < 21; ++round) {
      side.WaitWithMessages(20);
      std::vector<std::int32_t> probeIds;
      if (!MemberIdsOutside(side, *object, std::span(&probe, 1), probeIds).ok)
        break;
    }
    side.WaitWithMessages(20);
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!targets[i].empty() && !side.Assign(targets[i], FinalResult(FromVariant(arguments[i])))) {
      failure.reported = true;
      return std::nullopt;
    }
  }
  return FromVariant(result);
}

// An assignment target written obj.Item(2) reads as obj.Item[2].
std::u16string BracketedTarget(std::u16string_view target) {
  std::u16string text(target);
  if (text.ends_with(u')')) {
    text.back() = u']';
    const std::size_t open = text.find(u'(');
    if (open != std::u16string::npos)
      text[open] = u'[';
  }
  return text;
}

bool PassesByReference(const platform::Variant& value) {
  return value.type == 9 || value.type == 13 || value.type == platform::Variant::kArray ||
         value.byReference;
}

}  // namespace

ScriptValue NoValueMarker() {
  return ScriptValue::Real(kNoValueMarker);
}

void ComSession::StartRun() {
  ignoreErrors_.store(false);
  errorFlag_.store(false);
}

void ComSession::IgnoreErrors() {
  ignoreErrors_.store(true);
  errorFlag_.store(false);
}

void ComSession::ReportErrors() {
  ignoreErrors_.store(false);
}

void ComSession::Fail(ScriptSide& side, std::u16string_view message) {
  errorFlag_.store(true);
  if (!ignoreErrors_.load())
    side.ReportError(message);
}

ScriptValue ComSession::GetValue(ScriptSide& side, std::u16string_view chain) {
  Failure failure;
  std::u16string withChain;
  if (std::optional<ChainStart> start = StartOfChain(side, chain, withChain, failure)) {
    ScriptValue current = std::move(start->value);
    bool ok = true;
    for (const std::u16string_view component : start->components) {
      if (!ReadComponent(side, current, component, failure)) {
        ok = false;
        break;
      }
    }
    if (ok)
      return FinalResult(std::move(current));
  }
  if (!failure.reported)
    Fail(side, u"COM_Error:" + failure.message);
  else
    errorFlag_.store(true);
  return NoValueMarker();
}

ScriptValue ComSession::Call(ScriptSide& side, std::u16string_view text) {
  Failure failure;
  const MemberCallText call = SplitMemberCall(text);
  std::u16string withChain;
  std::optional<Owner> owner = OwnerOfLast(side, call.chain, withChain, failure);
  std::optional<ScriptValue> result;
  if (owner) {
    result = InvokeMember(side, owner->object, owner->last, call, failure);
  }
  if (result)
    return FinalResult(std::move(*result));
  if (!failure.reported)
    Fail(side, u"COM_Error:" + failure.message);
  else
    errorFlag_.store(true);
  return NoValueMarker();
}

void ComSession::Assign(ScriptSide& side, std::u16string_view target, const ScriptValue& value) {
  Failure failure;
  const std::u16string written = BracketedTarget(target);
  std::u16string withChain;
  std::optional<Owner> owner = OwnerOfLast(side, written, withChain, failure);
  if (!owner) {
    if (!failure.reported)
      Fail(side, u"COM_Error:" + failure.message);
    else
      errorFlag_.store(true);
    return;
  }
  const MemberComponent parts = SplitComponent(owner->last);
  platform::AutomationObject* object = ObjectOrFailure(owner->object, parts.name, failure);
  bool done = false;
  if (object != nullptr) {
    const std::u16string name(parts.name);
    std::vector<std::int32_t> ids;
    const std::int32_t putId = platform::kDispatchIdPropertyPut;
    platform::Variant result;
    if (MemberIdsOutside(side, *object, std::span(&name, 1), ids).ok) {
      if (!parts.brackets) {
        // The plain write: the value in its own form.
        platform::Variant plain = ToPlainVariant(value);
        done = InvokeOutside(side, *object, ids[0], platform::kInvokePropertyPut,
                             std::span(&plain, 1), std::span(&putId, 1), result)
                   .ok;
      }
      if (!done) {
        // The indexed write: the value (named as the property's) before the indexes.
        std::vector<platform::Variant> arguments;
        if (!EvaluateListArguments(side, parts.arguments, arguments)) {
          errorFlag_.store(true);
          return;
        }
        arguments.insert(arguments.begin(), ToArgument(value));
        if (PassesByReference(arguments.front())) {
          done = InvokeOutside(side, *object, ids[0], platform::kInvokePropertyPutRef, arguments,
                               std::span(&putId, 1), result)
                     .ok;
        }
        if (!done) {
          done = InvokeOutside(side, *object, ids[0], platform::kInvokePropertyPut, arguments,
                               std::span(&putId, 1), result)
                     .ok;
        }
      }
    }
  }
  if (!done)
    Fail(side, u"COM_Error");
}

bool ComSession::Enumerate(ScriptSide& side, const ScriptValue& collection,
                           std::vector<ScriptValue>& items) {
  platform::AutomationObject* object = AutomationObjectOf(collection);
  std::vector<platform::Variant> variants;
  platform::AutomationStatus status =
      object != nullptr
          ? [&] {
              platform::AutomationStatus enumerated;
              side.OutsideScript([&] { enumerated = object->Enumerate(variants); });
              return enumerated;
            }()
          : platform::AutomationStatus::Failure(
                0, Bilingual(u"オブジェクトではありません", u"not an object"));
  for (const platform::Variant& variant : variants)
    items.push_back(FinalResult(FromVariant(variant)));
  if (!status.ok)
    Fail(side, u"COM_Error:" + status.message);
  return status.ok;
}

namespace {

platform::AutomationStatus NotAvailable() {
  return platform::AutomationStatus::Failure(
      0, Bilingual(u"COM オートメーションは使えません", u"COM automation is not available"));
}

}  // namespace

// An object the automation layer opens (created, running, bound to a file) as a script value.
template <typename Open>
platform::AutomationStatus OpenObject(platform::Automation* automation, Open open,
                                      ScriptValue& object) {
  if (automation == nullptr)
    return NotAvailable();
  std::shared_ptr<platform::AutomationObject> opened;
  platform::AutomationStatus status = open(*automation, opened);
  if (status.ok)
    object = ObjectValue(std::move(opened));
  return status;
}

platform::AutomationStatus ComSession::Create(std::u16string_view progId, ScriptValue& object) {
  return OpenObject(
      automation_,
      [&](platform::Automation& automation, auto& opened) {
        return automation.Create(progId, opened);
      },
      object);
}

platform::AutomationStatus ComSession::GetActive(std::u16string_view progId, ScriptValue& object) {
  return OpenObject(
      automation_,
      [&](platform::Automation& automation, auto& opened) {
        return automation.GetActive(progId, opened);
      },
      object);
}

platform::AutomationStatus ComSession::BindFile(std::u16string_view path, ScriptValue& object) {
  return OpenObject(
      automation_,
      [&](platform::Automation& automation, auto& opened) {
        return automation.BindFile(path, opened);
      },
      object);
}

platform::AutomationStatus ComSession::ShortcutTarget(std::u16string_view shortcut,
                                                      std::u16string& target) {
  return automation_ != nullptr ? automation_->ShortcutTarget(shortcut, target) : NotAvailable();
}

}  // namespace vesk::com
