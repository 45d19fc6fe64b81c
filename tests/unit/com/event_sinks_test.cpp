#include "com/event_sinks.h"

#include <gtest/gtest.h>

#include "com/com_object.h"
#include "fake_automation.h"

namespace vesk::com {
namespace {

using platform::Variant;
using testing::FakeObject;
using values::ScriptValue;

constexpr platform::InterfaceId kEvents{1, 2, 3};
constexpr platform::InterfaceId kOtherEvents{9, 9, 9};

Variant Integer(std::int32_t value, bool byReference = false) {
  Variant variant;
  variant.type = 3;
  variant.integer = value;
  variant.byReference = byReference;
  return variant;
}

Variant Text(std::u16string text) {
  Variant variant;
  variant.type = 8;
  variant.text = std::move(text);
  return variant;
}

Variant Boolean(bool value, bool byReference) {
  Variant variant;
  variant.type = 11;
  variant.integer = value ? -1 : 0;
  variant.byReference = byReference;
  return variant;
}

// Records each handler run; a handler may change EVENT_PRM through `change`.
class RecordingRunner final : public EventHandlerRunner {
 public:
  struct Run {
    EventHandler handler;
    std::vector<ScriptValue> parameters;
  };
  bool RunEventHandler(const EventHandler& handler, std::vector<ScriptValue>& parameters) override {
    runs.push_back({handler, parameters});
    if (change)
      change(parameters);
    return !fail;
  }
  std::vector<Run> runs;
  std::function<void(std::vector<ScriptValue>&)> change;
  bool fail = false;
};

class EventSinksTest : public ::testing::Test {
 protected:
  EventSinksTest() {
    object_ = std::make_shared<FakeObject>();
    object_->eventInterfaces = {
        {kOtherEvents, u"OtherEvents", {{u"Ping", 7}}},
        {kEvents, u"_TestEvents", {{u"Ping", 1}, {u"Check", 2}, {u"Start", 0}}},
    };
    value_ = ObjectValue(object_);
  }

  EventSinks::Outcome Attach(std::u16string_view interfaceName, std::u16string_view event,
                             std::u16string procedure, std::u16string module = u"") {
    platform::AutomationStatus failure;
    return sinks_.Attach(value_, interfaceName, event, std::move(procedure), std::move(module),
                         failure);
  }

  bool Fire(std::int32_t id, std::vector<Variant>& arguments) {
    return object_->Fire(kEvents, id, arguments);
  }

  RecordingRunner runner_;
  EventSinks sinks_{runner_};
  std::shared_ptr<FakeObject> object_;
  ScriptValue value_;
};

TEST(FindEventTest, MatchesInterfaceAndEventInAnyCaseAndTakesTheFirstInterfaceThatHasIt) {
  const std::vector<platform::EventInterface> interfaces = {
      {kOtherEvents, u"Events", {{u"Other", 5}}},
      {kEvents, u"Events", {{u"Changed", 3}, {u"Start", 0}}},
  };
  struct Case {
    std::u16string_view interfaceName;
    std::u16string_view event;
    std::optional<std::int32_t> memberId;
  };
  const Case cases[] = {
      {u"EVENTS", u"CHANGED", 3},
      {u"events", u"other", 5},
      // A member id of 0 is an event like any other.
      {u"Events", u"Start", 0},
      {u"Events", u"Missing", std::nullopt},
      {u"Nothing", u"Changed", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<FoundEvent> found = FindEvent(interfaces, c.interfaceName, c.event);
    ASSERT_EQ(found.has_value(), c.memberId.has_value())
        << std::string(c.event.begin(), c.event.end());
    if (found) {
      EXPECT_EQ(found->memberId, *c.memberId);
    }
  }
  EXPECT_EQ(FindEvent(interfaces, u"EVENTS", u"CHANGED")->interfaceId, kEvents);
}

TEST_F(EventSinksTest, HandlerGetsParametersInDeclaredOrderWithBooleansAsMinusOneAndZero) {
  ASSERT_EQ(Attach(u"_TESTEVENTS", u"PING", u"ONPING", u"MOD"), EventSinks::Outcome::kDone);
  // Automation order: the last parameter first.
  std::vector<Variant> arguments = {Boolean(true, false), Text(u"label"), Integer(5)};
  EXPECT_TRUE(Fire(1, arguments));
  ASSERT_EQ(runner_.runs.size(), 1u);
  const RecordingRunner::Run& run = runner_.runs[0];
  EXPECT_EQ(run.handler.procedure, u"ONPING");
  EXPECT_EQ(run.handler.module, u"MOD");
  EXPECT_EQ(run.handler.memberId, 1);
  ASSERT_EQ(run.parameters.size(), 3u);
  EXPECT_EQ(values::ToReal(run.parameters[0]), 5);
  EXPECT_EQ(run.parameters[1].Text(), u"label");
  EXPECT_EQ(run.parameters[2].Kind(), values::ValueKind::kSmallInt);
  EXPECT_EQ(values::ToReal(run.parameters[2]), -1);
}

TEST_F(EventSinksTest, ByReferenceParametersTakeWhatTheHandlerLeftOthersStay) {
  ASSERT_EQ(Attach(u"_TestEvents", u"Check", u"ONCHECK"), EventSinks::Outcome::kDone);
  runner_.change = [](std::vector<ScriptValue>& parameters) {
    parameters[0] = ScriptValue::String(u"changed");  // passed by value: not written back
    parameters[1] = ScriptValue::SmallInt(1);         // TRUE
  };
  std::vector<Variant> arguments = {Boolean(false, true), Text(u"text")};
  Fire(2, arguments);
  EXPECT_EQ(arguments[1].text, u"text");
  EXPECT_TRUE(arguments[0].byReference);
  EXPECT_NE(arguments[0].integer, 0);
  EXPECT_EQ(arguments[0].type, 11);  // TRUE goes back as an automation boolean
}

TEST_F(EventSinksTest, ASecondAttachReplacesTheHandlerAnotherEventSharesTheSink) {
  ASSERT_EQ(Attach(u"_TestEvents", u"Ping", u"FIRST"), EventSinks::Outcome::kDone);
  ASSERT_EQ(Attach(u"_TestEvents", u"Ping", u"SECOND"), EventSinks::Outcome::kDone);
  ASSERT_EQ(Attach(u"_TestEvents", u"Check", u"CHECKER"), EventSinks::Outcome::kDone);
  EXPECT_EQ(sinks_.Count(), 1u);
  EXPECT_EQ(object_->connections.size(), 1u);
  std::vector<Variant> ping = {Integer(1)};
  std::vector<Variant> check = {Integer(2)};
  Fire(1, ping);
  Fire(2, check);
  Fire(3, ping);  // no handler: nothing runs
  ASSERT_EQ(runner_.runs.size(), 2u);
  EXPECT_EQ(runner_.runs[0].handler.procedure, u"SECOND");
  EXPECT_EQ(runner_.runs[1].handler.procedure, u"CHECKER");
}

TEST_F(EventSinksTest, AnEmptyProcedureRemovesTheHandlerAndTheLastOneDisconnects) {
  Attach(u"_TestEvents", u"Ping", u"P");
  Attach(u"_TestEvents", u"Check", u"C");
  Attach(u"_TestEvents", u"Ping", u"");
  std::vector<Variant> arguments = {Integer(1)};
  Fire(1, arguments);
  EXPECT_TRUE(runner_.runs.empty());
  EXPECT_EQ(sinks_.Count(), 1u);
  Attach(u"_TestEvents", u"Check", u"");
  EXPECT_EQ(sinks_.Count(), 0u);
  EXPECT_EQ(object_->connections[0].receiver, nullptr);
}

TEST_F(EventSinksTest, DisconnectAllEndsEveryConnectionAndDropsLaterEvents) {
  Attach(u"_TestEvents", u"Ping", u"P");
  Attach(u"OtherEvents", u"Ping", u"Q");
  EXPECT_EQ(sinks_.Count(), 2u);
  // A server that still holds a receiver after the run: its event goes nowhere.
  std::shared_ptr<platform::EventReceiver> kept = object_->connections[0].receiver;
  sinks_.DisconnectAll();
  EXPECT_EQ(sinks_.Count(), 0u);
  for (const auto& connected : object_->connections)
    EXPECT_EQ(connected.receiver, nullptr);
  std::vector<Variant> arguments = {Integer(1)};
  EXPECT_TRUE(kept->OnEvent(1, arguments));
  EXPECT_TRUE(runner_.runs.empty());
}

TEST_F(EventSinksTest, FailuresAreToldApart) {
  EXPECT_EQ(Attach(u"_TestEvents", u"Pong", u"P"), EventSinks::Outcome::kEventNotFound);
  EXPECT_EQ(Attach(u"NoSuchEvents", u"Ping", u"P"), EventSinks::Outcome::kEventNotFound);
  platform::AutomationStatus failure;
  EXPECT_EQ(sinks_.Attach(ScriptValue::Real(1), u"_TestEvents", u"Ping", u"P", u"", failure),
            EventSinks::Outcome::kFailed);
  object_->connectStatus = platform::AutomationStatus::Failure(1, u"refused");
  EXPECT_EQ(sinks_.Attach(value_, u"_TestEvents", u"Ping", u"P", u"", failure),
            EventSinks::Outcome::kFailed);
  EXPECT_EQ(failure.message, u"refused");
  EXPECT_EQ(sinks_.Count(), 0u);
  // A failing handler is told to the firing object.
  object_->connectStatus = {};
  Attach(u"_TestEvents", u"Ping", u"P");
  runner_.fail = true;
  std::vector<Variant> arguments = {Integer(1)};
  EXPECT_FALSE(Fire(1, arguments));
}

TEST(OfficeObjectTest, TheTopOfTheParentChainNamesExcelOrWord) {
  struct Case {
    std::u16string topName;
    bool office;
  };
  for (const Case& c : {Case{u"Microsoft Excel", true}, Case{u"Microsoft Word", true},
                        Case{u"Excellent", false}, Case{u"Test Server", false}}) {
    auto top = std::make_shared<FakeObject>();
    auto child = std::make_shared<FakeObject>();
    FakeObject* topPointer = top.get();
    top->Member(u"Parent", 1, [topPointer](const auto&, auto, Variant& result) {
      result.type = 9;  // the top is its own parent
      result.object = std::shared_ptr<platform::AutomationObject>(
          std::shared_ptr<platform::AutomationObject>{}, topPointer);
      return platform::AutomationStatus{};
    });
    top->Member(u"Name", 2, [name = c.topName](const auto&, auto, Variant& result) {
      result.type = 8;
      result.text = name;
      return platform::AutomationStatus{};
    });
    child->Member(u"Parent", 1, [top](const auto&, auto, Variant& result) {
      result.type = 9;
      result.object = top;
      return platform::AutomationStatus{};
    });
    EXPECT_EQ(IsOfficeObject(*child), c.office) << std::string(c.topName.begin(), c.topName.end());
  }
  // Without a Parent the order stays the usual one.
  FakeObject plain;
  EXPECT_FALSE(IsOfficeObject(plain));
}

TEST(HandlerParametersTest, OfficeObjectsKeepTheOrderTheyDeliver) {
  const std::vector<Variant> arguments = {Integer(1), Integer(2, true)};
  const std::vector<ScriptValue> usual = HandlerParameters(arguments, false);
  const std::vector<ScriptValue> office = HandlerParameters(arguments, true);
  EXPECT_EQ(values::ToReal(usual[0]), 2);
  EXPECT_EQ(values::ToReal(office[0]), 1);
  std::vector<Variant> written = arguments;
  WriteBackParameters(std::vector<ScriptValue>{ScriptValue::Real(10), ScriptValue::Real(20)},
                      written, true);
  EXPECT_EQ(written[0].integer, 1);  // by value: stays
  EXPECT_EQ(written[1].integer, 20);
}

}  // namespace
}  // namespace vesk::com
