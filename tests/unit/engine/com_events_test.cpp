// OLEEVENT through the engine: a fake object fires its events while the script's call of it
// runs (the engine lock let go meanwhile), the handler runs with EVENT_ID and EVENT_PRM and
// its changes of a by-reference parameter reach the object; errors of OLEEVENT and of a
// handler; every connection ends with the run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/com_builtins.h"
#include "engine/engine.h"
#include "frontend/assembler.h"
#include "tests/unit/com/fake_automation.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "values/unicode.h"

namespace vesk {
namespace {

using platform::AutomationStatus;
using platform::Variant;

constexpr platform::InterfaceId kEvents{7};
constexpr std::int32_t kChanged = 5;

Variant Text(std::u16string text, bool byReference) {
  Variant variant;
  variant.type = 8;
  variant.text = std::move(text);
  variant.byReference = byReference;
  return variant;
}

class OneObject final : public platform::Automation {
 public:
  explicit OneObject(std::shared_ptr<testing::FakeObject> object) : object_(std::move(object)) {}
  AutomationStatus Create(std::u16string_view,
                          std::shared_ptr<platform::AutomationObject>& object) override {
    object = object_;
    return {};
  }
  AutomationStatus GetActive(std::u16string_view,
                             std::shared_ptr<platform::AutomationObject>& object) override {
    return Create(u"", object);
  }
  AutomationStatus BindFile(std::u16string_view,
                            std::shared_ptr<platform::AutomationObject>&) override {
    return AutomationStatus::Failure(1, u"no running documents");
  }
  AutomationStatus ShortcutTarget(std::u16string_view, std::u16string&) override {
    return AutomationStatus::Failure(1, u"no shortcuts");
  }

 private:
  std::shared_ptr<testing::FakeObject> object_;
};

class ComEventsTest : public ::testing::Test {
 protected:
  ComEventsTest() {
    object_->eventInterfaces = {{kEvents, u"_Events", {{u"Changed", kChanged}}}};
    // Fire(n): Changed(i, "old i") for i = 1..n, the text by reference; what the handlers
    // left in it is kept.
    object_->Member(u"Fire", 1, [this](const auto&, std::span<Variant> arguments, Variant&) {
      const auto count = static_cast<int>(arguments[0].integer);
      for (int i = 1; i <= count; ++i) {
        Variant index;
        index.type = 3;
        index.integer = i;
        std::vector<Variant> fired = {Text(u"old " + values::Utf8ToUtf16(std::to_string(i)), true),
                                      index};
        object_->Fire(kEvents, kChanged, fired);
        returned.push_back(fired[0].text);
      }
      return AutomationStatus{};
    });
    object_->Member(u"Report", 2, [this](const auto&, std::span<Variant> arguments, Variant&) {
      reported.push_back(arguments[0].text);
      return AutomationStatus{};
    });
    com::RegisterComBuiltins(engine_.Builtins(), engine_.Com(), [] {});
    engine_.SetAutomation(automation_);
  }

  // One play; the messages shown.
  std::vector<std::u16string> Play(std::vector<std::u16string> lines) {
    env_.dialogs.messages.clear();
    testing::RecordingErrors errors;
    SourceSlots slots;
    std::unique_ptr<IncludePathEvaluator> evaluator = engine_.MakeIncludePathEvaluator(errors);
    AssemblyResult source = AssembleSource(env_.host, AssemblyInput{u"", std::move(lines), false},
                                           slots, errors, *evaluator);
    EXPECT_FALSE(source.Failed());
    engine_.Compile(source.lines);
    engine_.RunScript({});
    engine_.EndOfRun();
    return env_.dialogs.messages;
  }

  static std::string Joined(const std::vector<std::u16string>& messages) {
    std::string text;
    for (const std::u16string& message : messages)
      text += values::Utf16ToUtf8(message) + "\n";
    return text;
  }

  std::shared_ptr<testing::FakeObject> object_ = std::make_shared<testing::FakeObject>();
  OneObject automation_{object_};
  testing::AssemblyTestHost env_;
  ui::Log log_{env_.host, ui::Log::Config{}};
  Engine engine_{env_.host, log_};
  std::vector<std::u16string> returned;  // the by-reference text after each event
  std::vector<std::u16string> reported;
};

TEST_F(ComEventsTest, TheHandlerRunsInsideTheCallWithItsParametersAndWritesBack) {
  const std::vector<std::u16string> shown = Play({
      u"PUBLIC seen = \"\"",
      u"obj = CREATEOLEOBJ(\"Fake.Object\")",
      u"OLEEVENT(obj, \"_events\", \"CHANGED\", \"OnChanged\")",
      u"obj.Fire(2)",
      u"obj.Report(seen)",
      u"PROCEDURE OnChanged()",
      u"  seen = seen + EVENT_ID + \":\" + EVENT_PRM[0] + \",\" + EVENT_PRM[1] + \";\"",
      u"  EVENT_PRM[1] = \"new \" + EVENT_PRM[0]",
      u"FEND",
  });
  EXPECT_TRUE(shown.empty()) << Joined(shown);
  EXPECT_EQ(reported, std::vector<std::u16string>{u"5:1,old 1;5:2,old 2;"});
  EXPECT_EQ(returned, (std::vector<std::u16string>{u"new 1", u"new 2"}));
  // The run's end disconnected the handler: a later event runs nothing.
  ASSERT_EQ(object_->connections.size(), 1u);
  EXPECT_EQ(object_->connections[0].receiver, nullptr);
}

TEST_F(ComEventsTest, ReportsOfOleEventAndOfAHandlerEndTheRun) {
  struct Case {
    std::vector<std::u16string> lines;
    std::string shown;
  };
  const Case cases[] = {
      {{u"obj = CREATEOLEOBJ(\"Fake.Object\")", u"TRY",
        u"  OLEEVENT(obj, \"_Events\", \"Changd\", \"OnChanged\")", u"EXCEPT", u"ENDTRY",
        u"obj.Report(\"not reached\")", u"PROCEDURE OnChanged()", u"FEND"},
       "Event was not able to be acquired"},
      {{u"obj = CREATEOLEOBJ(\"Fake.Object\")",
        u"OLEEVENT(obj, \"_Events\", \"Changed\", \"Nope\")", u"obj.Report(\"not reached\")"},
       "NOPE:No specified function"},
      // An error the handler leaves is not the interrupted statement's to catch.
      {{u"obj = CREATEOLEOBJ(\"Fake.Object\")",
        u"OLEEVENT(obj, \"_Events\", \"Changed\", \"Broken\")", u"TRY", u"  obj.Fire(1)", u"EXCEPT",
        u"  obj.Report(\"wrongly caught\")", u"ENDTRY", u"obj.Report(\"not reached\")",
        u"PROCEDURE Broken()", u"  obj.NoSuchMember()", u"FEND"},
       "COM_Error"},
  };
  for (const Case& c : cases) {
    reported.clear();
    const std::string shown = Joined(Play(c.lines));
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_TRUE(reported.empty()) << values::Utf16ToUtf8(reported[0]);
  }
}

TEST_F(ComEventsTest, AnObjectWithoutEventsIsAnErrorTryCatches) {
  object_->eventStatus = AutomationStatus::Failure(1, u"no type information");
  const std::vector<std::u16string> shown = Play({
      u"obj = CREATEOLEOBJ(\"Fake.Object\")",
      u"TRY",
      u"  OLEEVENT(obj, \"_Events\", \"Changed\", \"OnChanged\")",
      u"EXCEPT",
      u"  obj.Report(TRY_ERRMSG)",
      u"ENDTRY",
      u"PROCEDURE OnChanged()",
      u"FEND",
  });
  EXPECT_TRUE(shown.empty()) << Joined(shown);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find(u"no type information"), std::u16string::npos);
}

}  // namespace
}  // namespace vesk
