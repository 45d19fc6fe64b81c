// Automation objects of the system: creating or attaching an object by its ProgID, and the
// operations a script performs on one (member ids, invoke, enumerate). Values cross this
// interface as Variants, which mirror the system's variant types, so nothing above it sees
// a system type.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

class AutomationObject;

// A value passed to or returned by an automation call. `type` holds the variant type code
// (2 16-bit integer, 3 32-bit integer, 4 single, 5 double, 6 currency, 7 date, 8 text,
// 9 object, 10 error, 11 boolean, 13 unknown object, 14 decimal, 16 to 23 the other
// integers, 0 empty, 1 null); kArray marks an array of variants.
struct Variant {
  static constexpr std::uint16_t kArray = 0x2000;

  std::uint16_t type = 0;
  std::int64_t integer = 0;  // integer kinds, boolean (-1 true), error code; currency x 10000
  double real = 0;           // single, double, date, decimal
  std::u16string text;
  std::shared_ptr<AutomationObject> object;  // null for NOTHING
  // Arrays: the elements with the first index varying fastest (the system's own layout)
  // and, per dimension, its lower bound and element count.
  std::vector<Variant> elements;
  std::vector<std::pair<std::int32_t, std::int32_t>> bounds;
  // Passed by reference: the callee may change it, and the changed value is left here.
  bool byReference = false;
};

// What a failed operation tells: the system's status code and its message.
struct AutomationStatus {
  bool ok = true;
  std::int32_t code = 0;
  std::u16string message;

  static AutomationStatus Failure(std::int32_t failureCode, std::u16string text) {
    return {false, failureCode, std::move(text)};
  }
};

// Flags of Invoke, as the system numbers them.
enum InvokeFlags : std::uint16_t {
  kInvokeMethod = 1,
  kInvokePropertyGet = 2,
  kInvokePropertyPut = 4,
  kInvokePropertyPutRef = 8,
};

// Member ids the system reserves.
inline constexpr std::int32_t kDispatchIdPropertyPut = -3;
inline constexpr std::int32_t kDispatchIdNewEnum = -4;
// The status of a member the object does not have, and of an omitted optional argument.
inline constexpr std::int32_t kStatusUnknownName = static_cast<std::int32_t>(0x80020006u);
inline constexpr std::int32_t kStatusParamNotFound = static_cast<std::int32_t>(0x80020004u);
// The status of an object that offers no events (no connection point for the interface).
inline constexpr std::int32_t kStatusNoEvents = static_cast<std::int32_t>(0x80040200u);

// The id of an interface (a GUID, in the system's byte order).
using InterfaceId = std::array<std::uint8_t, 16>;

// A source (outgoing) interface of an object's class, as its type information describes it:
// the interface's name and id, and the names and member ids of its events in declared order.
struct EventInterface {
  InterfaceId id{};
  std::u16string name;
  std::vector<std::pair<std::u16string, std::int32_t>> events;
};

// What receives the events of a connection. Called on the thread that owns the object's
// apartment, whenever the object fires an event.
class EventReceiver {
 public:
  virtual ~EventReceiver() = default;
  // The arguments in automation order (the last one first); those passed by reference may
  // be changed here and are written back into the firing object's storage, converted to
  // the kind it gave. False when handling the event failed.
  virtual bool OnEvent(std::int32_t memberId, std::span<Variant> arguments) = 0;
};

// A connection of a receiver to an object's event interface; destroying it disconnects the
// receiver (failures are ignored), after which no event reaches it.
class EventConnection {
 public:
  virtual ~EventConnection() = default;
};

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // The member id of names[0] and, in the same lookup, the ids of the named arguments that
  // follow it.
  virtual AutomationStatus MemberIds(std::span<const std::u16string> names,
                                     std::vector<std::int32_t>& ids) = 0;
  // Invokes a member. Arguments in automation order (the last one first); the named ids
  // belong to the first arguments. By-reference arguments are left holding what the callee
  // made of them.
  virtual AutomationStatus Invoke(std::int32_t id, std::uint16_t flags,
                                  std::span<Variant> arguments,
                                  std::span<const std::int32_t> namedIds, Variant& result) = 0;
  // The items of a collection object (its enumerator, one item at a time).
  virtual AutomationStatus Enumerate(std::vector<Variant>& items) = 0;
  // The same system object (identity, not equality of values).
  virtual bool SameObject(const AutomationObject& other) const = 0;
  // The source interfaces of the object's classes, in the order its type library lists the
  // classes and each class its interfaces. An object without type information has none.
  virtual AutomationStatus EventInterfaces(std::vector<EventInterface>& /*interfaces*/) {
    return AutomationStatus::Failure(kStatusNoEvents, u"The object has no type information");
  }
  // Connects the receiver to the object's connection point for the interface.
  virtual AutomationStatus Connect(const InterfaceId& /*interfaceId*/,
                                   std::shared_ptr<EventReceiver> /*receiver*/,
                                   std::unique_ptr<EventConnection>& /*connection*/) {
    return AutomationStatus::Failure(kStatusNoEvents, u"The object fires no events");
  }
};

class Automation {
 public:
  virtual ~Automation() = default;
  // A new object of the class registered under the ProgID (a local server or in-process).
  virtual AutomationStatus Create(std::u16string_view progId,
                                  std::shared_ptr<AutomationObject>& object) = 0;
  // The running object registered for the ProgID's class.
  virtual AutomationStatus GetActive(std::u16string_view progId,
                                     std::shared_ptr<AutomationObject>& object) = 0;
  // The object a file names, as the system binds a file's name: the running object
  // registered for that file (a document an application has open).
  virtual AutomationStatus BindFile(std::u16string_view path,
                                    std::shared_ptr<AutomationObject>& object) = 0;
  // The file a shell shortcut (".lnk") points to, as the shell's link object reads it.
  virtual AutomationStatus ShortcutTarget(std::u16string_view shortcut, std::u16string& target) = 0;
};

// The automation of this build's platform (one that has none: every operation fails with
// a status that says so).
std::unique_ptr<Automation> CreatePlatformAutomation();

}  // namespace vesk::platform
