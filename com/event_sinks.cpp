// OLEEVENT's sinks: finding the event, the handler tables, the arguments of a handler.
#include "com/event_sinks.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "com/com_object.h"
#include "com/variant_conversion.h"
#include "values/unicode.h"

namespace vesk::com {

using values::ScriptValue;

std::optional<FoundEvent> FindEvent(std::span<const platform::EventInterface> interfaces,
                                    std::u16string_view interfaceName,
                                    std::u16string_view eventName) {
  const std::u16string wantedInterface = values::ToUpperText(interfaceName);
  const std::u16string wantedEvent = values::ToUpperText(eventName);
  for (const platform::EventInterface& candidate : interfaces) {
    if (values::ToUpperText(candidate.name) != wantedInterface)
      continue;
    for (const auto& [name, memberId] : candidate.events) {
      if (values::ToUpperText(name) == wantedEvent)
        return FoundEvent{candidate.id, memberId};
    }
  }
  return std::nullopt;
}

namespace {

// A property read without arguments; nullopt when it fails.
std::optional<platform::Variant> ReadProperty(platform::AutomationObject& object,
                                              const std::u16string& name) {
  std::vector<std::int32_t> ids;
  if (!object.MemberIds(std::span(&name, 1), ids).ok || ids.empty())
    return std::nullopt;
  platform::Variant result;
  if (!object.Invoke(ids[0], platform::kInvokeMethod | platform::kInvokePropertyGet, {}, {}, result)
           .ok)
    return std::nullopt;
  return result;
}

// A chain of Parent objects never reaches this depth in a sound object model.
constexpr int kMaxParentDepth = 64;

}  // namespace

bool IsOfficeObject(platform::AutomationObject& object) {
  std::shared_ptr<platform::AutomationObject> holder;
  platform::AutomationObject* current = &object;
  for (int depth = 0;; ++depth) {
    if (depth == kMaxParentDepth)
      return false;
    std::optional<platform::Variant> parent = ReadProperty(*current, u"Parent");
    if (!parent)
      return false;
    if (!parent->object || parent->object->SameObject(*current))
      break;
    holder = std::move(parent->object);
    current = holder.get();
  }
  std::optional<platform::Variant> name = ReadProperty(*current, u"Name");
  if (!name || name->type != 8)
    return false;
  const std::u16string upper = values::ToUpperText(name->text);
  return upper.find(u" EXCEL") != std::u16string::npos ||
         upper.find(u" WORD") != std::u16string::npos;
}

std::vector<ScriptValue> HandlerParameters(std::span<const platform::Variant> arguments,
                                           bool officeOrder) {
  std::vector<ScriptValue> parameters;
  parameters.reserve(arguments.size());
  for (const platform::Variant& argument : arguments)
    parameters.push_back(FinalResult(FromVariant(argument)));
  if (!officeOrder)
    std::reverse(parameters.begin(), parameters.end());
  return parameters;
}

void WriteBackParameters(std::span<const ScriptValue> parameters,
                         std::span<platform::Variant> arguments, bool officeOrder) {
  const std::size_t count = std::min(parameters.size(), arguments.size());
  for (std::size_t i = 0; i < count; ++i) {
    platform::Variant& argument = arguments[officeOrder ? i : arguments.size() - 1 - i];
    if (!argument.byReference)
      continue;
    argument = ToArgument(parameters[i]);
    argument.byReference = true;
  }
}

// The engine's runner, shared with the sinks so that one outliving the engine (held by a
// server that never let it go) finds no runner and drops what it gets.
struct EventSinks::Delivery {
  std::atomic<EventHandlerRunner*> runner{nullptr};
};

// One connected pair of object and event interface, with its handlers.
class EventSinks::Sink final : public platform::EventReceiver {
 public:
  Sink(std::shared_ptr<Delivery> delivery, ScriptValue object,
       std::shared_ptr<platform::AutomationObject> target, platform::InterfaceId interfaceId)
      : delivery_(std::move(delivery)),
        object_(std::move(object)),
        target_(std::move(target)),
        interfaceId_(interfaceId) {}

  bool Serves(const platform::AutomationObject& object, const platform::InterfaceId& id) const {
    return target_ && id == interfaceId_ && target_->SameObject(object);
  }
  const platform::InterfaceId& InterfaceId() const { return interfaceId_; }
  void SetConnection(std::unique_ptr<platform::EventConnection> connection, bool office) {
    connection_ = std::move(connection);
    office_ = office;
  }

  // The handler of the event becomes this one; an empty procedure removes it. True while
  // the sink has handlers left.
  bool SetHandler(EventHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry = std::find_if(handlers_.begin(), handlers_.end(), [&](const EventHandler& h) {
      return h.memberId == handler.memberId;
    });
    if (handler.procedure.empty()) {
      if (entry != handlers_.end())
        handlers_.erase(entry);
    } else if (entry != handlers_.end()) {
      *entry = std::move(handler);
    } else {
      handlers_.push_back(std::move(handler));
    }
    return !handlers_.empty();
  }

  void Disconnect() {
    connected_.store(false);
    connection_.reset();
    object_.Clear();
    target_.reset();
  }

  bool OnEvent(std::int32_t memberId, std::span<platform::Variant> arguments) override {
    if (!connected_.load())
      return true;
    std::optional<EventHandler> handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const EventHandler& entry : handlers_) {
        if (entry.memberId == memberId && !entry.procedure.empty())
          handler = entry;
      }
    }
    if (!handler)
      return true;
    std::vector<ScriptValue> parameters = HandlerParameters(arguments, office_);
    EventHandlerRunner* runner = delivery_->runner.load();
    if (runner == nullptr)
      return true;
    const bool ok = runner->RunEventHandler(*handler, parameters);
    WriteBackParameters(parameters, arguments, office_);
    return ok;
  }

 private:
  std::shared_ptr<Delivery> delivery_;
  ScriptValue object_;  // keeps the object alive while connected
  std::shared_ptr<platform::AutomationObject> target_;
  platform::InterfaceId interfaceId_;
  std::unique_ptr<platform::EventConnection> connection_;
  bool office_ = false;
  std::atomic<bool> connected_{true};
  std::mutex mutex_;
  std::vector<EventHandler> handlers_;
};

EventSinks::EventSinks(EventHandlerRunner& runner) : delivery_(std::make_shared<Delivery>()) {
  delivery_->runner.store(&runner);
}

EventSinks::~EventSinks() {
  delivery_->runner.store(nullptr);
  DisconnectAll();
}

EventSinks::Outcome EventSinks::Attach(const ScriptValue& object, std::u16string_view interfaceName,
                                       std::u16string_view eventName, std::u16string procedure,
                                       std::u16string module, platform::AutomationStatus& failure) {
  std::shared_ptr<platform::AutomationObject> target;
  if (object.IsObject() && object.ObjectRef() != nullptr) {
    if (const auto* com = dynamic_cast<const ComObject*>(object.ObjectRef().get()))
      target = com->Shared();
  }
  if (!target) {
    failure = platform::AutomationStatus::Failure(0, u"not an object");
    return Outcome::kFailed;
  }
  std::vector<platform::EventInterface> interfaces;
  failure = target->EventInterfaces(interfaces);
  if (!failure.ok)
    return Outcome::kFailed;
  const std::optional<FoundEvent> event = FindEvent(interfaces, interfaceName, eventName);
  if (!event)
    return Outcome::kEventNotFound;
  EventHandler handler{event->memberId, std::move(procedure), std::move(module)};
  for (auto sink = sinks_.begin(); sink != sinks_.end(); ++sink) {
    if ((*sink)->Serves(*target, event->interfaceId)) {
      if (!(*sink)->SetHandler(std::move(handler))) {
        (*sink)->Disconnect();
        sinks_.erase(sink);
      }
      return Outcome::kDone;
    }
  }
  if (handler.procedure.empty())
    return Outcome::kDone;  // nothing connected, nothing to remove
  auto sink = std::make_shared<Sink>(delivery_, object, target, event->interfaceId);
  sink->SetHandler(std::move(handler));
  std::unique_ptr<platform::EventConnection> connection;
  failure = target->Connect(event->interfaceId, sink, connection);
  if (!failure.ok)
    return Outcome::kFailed;
  sink->SetConnection(std::move(connection), IsOfficeObject(*target));
  sinks_.push_back(std::move(sink));
  return Outcome::kDone;
}

void EventSinks::DisconnectAll() {
  std::vector<std::shared_ptr<Sink>> sinks = std::move(sinks_);
  sinks_.clear();
  for (const std::shared_ptr<Sink>& sink : sinks)
    sink->Disconnect();
}

}  // namespace vesk::com
