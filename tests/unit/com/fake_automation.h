// An automation object made of plain records for unit tests: named members with ids, a
// handler per member that answers invokes, and a journal of every invoke the code under
// test made. A script side with variables in a map and its reports in a list.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/com_session.h"
#include "platform/automation.h"
#include "values/script_value.h"

namespace vesk::testing {

struct InvokeRecord {
  std::int32_t id = 0;
  std::uint16_t flags = 0;
  std::vector<platform::Variant> arguments;  // as passed, automation order
  std::vector<std::int32_t> namedIds;
};

// Ends a connection of a FakeObject: its receiver is let go.
class FakeConnection final : public platform::EventConnection {
 public:
  template <typename List>
  FakeConnection(List& connections, std::size_t index)
      : release_([&connections, index] { connections[index].receiver.reset(); }) {}
  ~FakeConnection() override { release_(); }

 private:
  std::function<void()> release_;
};

class FakeObject final : public platform::AutomationObject {
 public:
  using Handler = std::function<platform::AutomationStatus(
      const InvokeRecord& call, std::span<platform::Variant> arguments, platform::Variant& result)>;

  // A member with its id; names of its named arguments get the ids after it.
  void Member(std::u16string name, std::int32_t id, Handler handler,
              std::vector<std::u16string> argumentNames = {}) {
    ids_[Upper(name)] = id;
    for (std::size_t i = 0; i < argumentNames.size(); ++i)
      argumentIds_[id][Upper(argumentNames[i])] = id * 100 + static_cast<std::int32_t>(i) + 1;
    handlers_[id] = std::move(handler);
  }

  platform::AutomationStatus MemberIds(std::span<const std::u16string> names,
                                       std::vector<std::int32_t>& ids) override {
    lookups.emplace_back(names.begin(), names.end());
    auto found = ids_.find(Upper(names[0]));
    if (found == ids_.end())
      return platform::AutomationStatus::Failure(platform::kStatusUnknownName, u"Unknown name.");
    ids.assign(1, found->second);
    for (std::size_t i = 1; i < names.size(); ++i) {
      auto argument = argumentIds_[found->second].find(Upper(names[i]));
      if (argument == argumentIds_[found->second].end())
        return platform::AutomationStatus::Failure(platform::kStatusUnknownName, u"Unknown name.");
      ids.push_back(argument->second);
    }
    return {};
  }

  platform::AutomationStatus Invoke(std::int32_t id, std::uint16_t flags,
                                    std::span<platform::Variant> arguments,
                                    std::span<const std::int32_t> namedIds,
                                    platform::Variant& result) override {
    InvokeRecord record{
        id, flags, {arguments.begin(), arguments.end()}, {namedIds.begin(), namedIds.end()}};
    journal.push_back(record);
    auto handler = handlers_.find(id);
    if (handler == handlers_.end())
      return platform::AutomationStatus::Failure(-1, u"no handler");
    return handler->second(record, arguments, result);
  }

  platform::AutomationStatus Enumerate(std::vector<platform::Variant>& items) override {
    items = collection;
    return enumerateStatus;
  }

  bool SameObject(const platform::AutomationObject& other) const override { return &other == this; }

  // Events: the source interfaces it describes, and the receivers connected to it (null
  // once their connection has ended).
  platform::AutomationStatus EventInterfaces(
      std::vector<platform::EventInterface>& interfaces) override {
    interfaces = eventInterfaces;
    return eventStatus;
  }
  platform::AutomationStatus Connect(
      const platform::InterfaceId& interfaceId, std::shared_ptr<platform::EventReceiver> receiver,
      std::unique_ptr<platform::EventConnection>& connection) override {
    if (!connectStatus.ok)
      return connectStatus;
    connections.push_back({interfaceId, std::move(receiver)});
    connection = std::make_unique<FakeConnection>(connections, connections.size() - 1);
    return {};
  }
  // Fires an event at every connected receiver of the interface; false when one failed.
  bool Fire(const platform::InterfaceId& interfaceId, std::int32_t memberId,
            std::span<platform::Variant> arguments) {
    bool ok = true;
    for (const Connected& connected : connections) {
      if (connected.receiver && connected.interfaceId == interfaceId)
        ok = connected.receiver->OnEvent(memberId, arguments) && ok;
    }
    return ok;
  }

  struct Connected {
    platform::InterfaceId interfaceId;
    std::shared_ptr<platform::EventReceiver> receiver;
  };
  std::vector<platform::EventInterface> eventInterfaces;
  platform::AutomationStatus eventStatus;
  platform::AutomationStatus connectStatus;
  std::vector<Connected> connections;

  std::vector<InvokeRecord> journal;
  std::vector<std::vector<std::u16string>> lookups;
  std::vector<platform::Variant> collection;
  platform::AutomationStatus enumerateStatus;

 private:
  static std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) {
      if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
  }

  std::map<std::u16string, std::int32_t> ids_;
  std::map<std::int32_t, std::map<std::u16string, std::int32_t>> argumentIds_;
  std::map<std::int32_t, Handler> handlers_;
};

// Expressions are variable names, quoted texts, decimal numbers (reals) or TRUE/FALSE.
class FakeSide final : public com::ScriptSide {
 public:
  std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) override {
    evaluated.emplace_back(expression);
    if (expression == u"TRUE" || expression == u"FALSE")
      return values::ScriptValue::SmallInt(expression == u"TRUE" ? 1 : 0);
    if (!expression.empty() && expression.front() == u'"')
      return values::ScriptValue::String(
          std::u16string(expression.substr(1, expression.size() - 2)));
    if (!expression.empty() &&
        ((expression[0] >= u'0' && expression[0] <= u'9') || expression[0] == u'-')) {
      std::string digits(expression.begin(), expression.end());
      return values::ScriptValue::Real(std::stod(digits));
    }
    auto found = variables.find(std::u16string(expression));
    if (found == variables.end()) {
      ReportError(u"It isn't defined: " + std::u16string(expression));
      return std::nullopt;
    }
    return found->second;
  }
  bool Assign(std::u16string_view target, values::ScriptValue value) override {
    variables[std::u16string(target)] = std::move(value);
    return true;
  }
  bool NamesModule(std::u16string_view component) override { return component == u"MODA"; }
  const values::ScriptValue& WithTarget() override { return with; }
  void ReportError(std::u16string_view message) override { reports.emplace_back(message); }
  bool Stopping() override { return false; }
  void WaitWithMessages(int) override { ++waits; }

  std::map<std::u16string, values::ScriptValue> variables;
  values::ScriptValue with;
  std::vector<std::u16string> reports;
  std::vector<std::u16string> evaluated;
  int waits = 0;
};

}  // namespace vesk::testing
