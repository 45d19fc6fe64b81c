// COM events as scripts connect them (OLEEVENT): the event found by name among an object's
// source interfaces, one sink per object and interface with its table of handlers, event
// arguments handed to a handler in declared order and by-reference ones written back, and
// every sink disconnected when the run ends.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation.h"
#include "values/script_value.h"

namespace vesk::com {

// The procedure that handles one event of a sink.
struct EventHandler {
  std::int32_t memberId = 0;
  std::u16string procedure;  // upper case
  std::u16string module;     // the module the procedure was found in (empty: none)
};

// What running a handler takes from the engine.
class EventHandlerRunner {
 public:
  virtual ~EventHandlerRunner() = default;
  // Runs the procedure with EVENT_ID and EVENT_PRM set; `parameters` holds what EVENT_PRM
  // holds when it ends. False when a failure was raised while it ran.
  virtual bool RunEventHandler(const EventHandler& handler,
                               std::vector<values::ScriptValue>& parameters) = 0;
};

struct FoundEvent {
  platform::InterfaceId interfaceId{};
  std::int32_t memberId = 0;
};

// The first source interface named `interfaceName` that has an event `eventName` (both
// compared in upper case); nullopt when there is none.
std::optional<FoundEvent> FindEvent(std::span<const platform::EventInterface> interfaces,
                                    std::u16string_view interfaceName,
                                    std::u16string_view eventName);

// Whether the object belongs to Excel or Word: its Parent followed up to the top, whose Name
// holds " EXCEL" or " WORD". Those deliver event arguments in declared order.
bool IsOfficeObject(platform::AutomationObject& object);

// The arguments of an event (automation order) as EVENT_PRM gets them: booleans as -1 or 0,
// in declared order unless the object is an Office one (then as they came).
std::vector<values::ScriptValue> HandlerParameters(std::span<const platform::Variant> arguments,
                                                   bool officeOrder);
// The values a handler left in EVENT_PRM, put into the by-reference arguments.
void WriteBackParameters(std::span<const values::ScriptValue> parameters,
                         std::span<platform::Variant> arguments, bool officeOrder);

class EventSinks {
 public:
  explicit EventSinks(EventHandlerRunner& runner);
  ~EventSinks();
  EventSinks(const EventSinks&) = delete;
  EventSinks& operator=(const EventSinks&) = delete;

  enum class Outcome {
    kDone,
    kEventNotFound,  // no source interface of that name with that event
    kFailed,         // the object has no type information or refused the connection
  };
  // OLEEVENT: the handler becomes the procedure for the event (replacing one the event had
  // on the same object and interface); an empty procedure removes the event's handler, and
  // the last one removed disconnects the sink. `failure` tells what failed.
  Outcome Attach(const values::ScriptValue& object, std::u16string_view interfaceName,
                 std::u16string_view eventName, std::u16string procedure, std::u16string module,
                 platform::AutomationStatus& failure);
  // The end of a run: every sink is disconnected and released; an event that still arrives
  // is dropped.
  void DisconnectAll();
  std::size_t Count() const { return sinks_.size(); }

 private:
  class Sink;
  struct Delivery;
  std::shared_ptr<Delivery> delivery_;
  std::vector<std::shared_ptr<Sink>> sinks_;
};

}  // namespace vesk::com
