#include "com/com_session.h"

#include <gtest/gtest.h>

#include "com/com_object.h"
#include "tests/unit/com/fake_automation.h"

namespace vesk::com {
namespace {

using platform::AutomationStatus;
using platform::Variant;
using testing::FakeObject;
using testing::InvokeRecord;
using values::ScriptValue;

Variant TextVariant(std::u16string text) {
  Variant variant;
  variant.type = 8;
  variant.text = std::move(text);
  return variant;
}

class ComSessionTest : public ::testing::Test {
 protected:
  ComSessionTest() {
    child->Member(u"Name", 10, [](const InvokeRecord&, std::span<Variant>, Variant& result) {
      result = TextVariant(u"second");
      return AutomationStatus{};
    });
    root->Member(u"Items", 1,
                 [this](const InvokeRecord& call, std::span<Variant>, Variant& result) {
                   if (call.arguments.size() != 1 || call.arguments[0].integer != 2)
                     return AutomationStatus::Failure(-2, u"bad index");
                   result.type = 9;
                   result.object = child;
                   return AutomationStatus{};
                 });
    root->Member(u"Run", 2,
                 [](const InvokeRecord& call, std::span<Variant>, Variant& result) {
                   result.type = 3;
                   result.integer = static_cast<std::int64_t>(call.arguments.size());
                   return AutomationStatus{};
                 },
                 {u"WaitOnReturn"});
    root->Member(u"Swap", 3, [](const InvokeRecord&, std::span<Variant> arguments, Variant&) {
      arguments[0] = TextVariant(u"changed");
      arguments[0].byReference = true;
      return AutomationStatus{};
    });
    root->Member(u"Item", 4, [](const InvokeRecord& call, std::span<Variant>, Variant&) {
      return call.flags == platform::kInvokePropertyPut && call.arguments.size() == 2
                 ? AutomationStatus{}
                 : AutomationStatus::Failure(-3, u"not indexed");
    });
    root->Member(u"Visible", 5, [](const InvokeRecord&, std::span<Variant>, Variant&) {
      return AutomationStatus{};
    });
    root->Member(u"Close", 6, [](const InvokeRecord& call, std::span<Variant>, Variant&) {
      return call.flags == platform::kInvokeMethod ? AutomationStatus::Failure(-4, u"a property")
                                                   : AutomationStatus{};
    });
    root->Member(u"Flag", 7, [](const InvokeRecord&, std::span<Variant>, Variant& result) {
      result.type = 11;
      result.integer = -1;
      return AutomationStatus{};
    });
    side.variables[u"OBJ"] = ObjectValue(root);
    side.variables[u"MODA.OBJ"] = ObjectValue(root);
    side.variables[u"N"] = ScriptValue::Nothing();
    session.StartRun();
  }

  std::shared_ptr<FakeObject> root = std::make_shared<FakeObject>();
  std::shared_ptr<FakeObject> child = std::make_shared<FakeObject>();
  testing::FakeSide side;
  ComSession session;
};

TEST_F(ComSessionTest, ChainsReadPropertiesWithBracketedArguments) {
  EXPECT_EQ(session.GetValue(side, u"OBJ.Items[2].Name"), ScriptValue::String(u"second"));
  EXPECT_EQ(session.GetValue(side, u"MODA.OBJ.Items[2].Name"), ScriptValue::String(u"second"));
  EXPECT_EQ(session.GetValue(side, u"OBJ.Flag"), ScriptValue::SmallInt(-1));
  ASSERT_FALSE(root->journal.empty());
  EXPECT_EQ(root->journal[0].flags, platform::kInvokeMethod | platform::kInvokePropertyGet);
  EXPECT_EQ(root->journal[0].arguments[0].type, 3);
  EXPECT_TRUE(side.reports.empty());
}

TEST_F(ComSessionTest, CallsPassPositionalArgumentsLastFirstAfterTheNamedOnes) {
  EXPECT_EQ(session.Call(side, u"OBJ.Run(\"x\", 5, WaitOnReturn := TRUE)"),
            ScriptValue::Integer(3));
  ASSERT_EQ(root->lookups.back(), (std::vector<std::u16string>{u"Run", u"WaitOnReturn"}));
  const InvokeRecord& call = root->journal.back();
  EXPECT_EQ(call.namedIds, std::vector<std::int32_t>{201});
  ASSERT_EQ(call.arguments.size(), 3u);
  EXPECT_EQ(call.arguments[0].type, 11);  // the named TRUE
  EXPECT_EQ(call.arguments[1].integer, 5);
  EXPECT_EQ(call.arguments[2].text, u"x");
}

TEST_F(ComSessionTest, EmptyArgumentsAreOmittedExceptATrailingOne) {
  session.Call(side, u"OBJ.Run(1, , 3)");
  const InvokeRecord& three = root->journal.back();
  ASSERT_EQ(three.arguments.size(), 3u);
  EXPECT_EQ(three.arguments[1].type, 10);
  EXPECT_EQ(three.arguments[1].integer, platform::kStatusParamNotFound);
  EXPECT_EQ(session.Call(side, u"OBJ.Run(1, )"), ScriptValue::Integer(1));
}

TEST_F(ComSessionTest, VarArgumentsGoByReferenceAndAreWrittenBack) {
  side.variables[u"Q"] = ScriptValue::Real(1);
  session.Call(side, u"OBJ.Swap(VAR Q)");
  EXPECT_TRUE(root->journal.back().arguments[0].byReference);
  EXPECT_EQ(side.variables[u"Q"], ScriptValue::String(u"changed"));
}

TEST_F(ComSessionTest, MoreThanSixteenArgumentsFailBeforeAnyInvoke) {
  std::u16string call = u"OBJ.Run(1";
  for (int i = 0; i < 16; ++i)
    call += u", 1";
  EXPECT_EQ(session.Call(side, call + u")"), NoValueMarker());
  EXPECT_TRUE(root->journal.empty());
  ASSERT_EQ(side.reports.size(), 1u);
  EXPECT_NE(side.reports[0].find(u"too many arguments"), std::u16string::npos);
}

TEST_F(ComSessionTest, EmptyParenthesesTryTheMethodFirstThenTheProperty) {
  session.Call(side, u"OBJ.Close()");
  ASSERT_EQ(root->journal.size(), 2u);
  EXPECT_EQ(root->journal[0].flags, platform::kInvokeMethod);
  EXPECT_EQ(root->journal[1].flags, platform::kInvokeMethod | platform::kInvokePropertyGet);
  EXPECT_TRUE(side.reports.empty());
}

TEST_F(ComSessionTest, FailuresAreReportedUnlessIgnoredAndAlwaysSetTheFlag) {
  EXPECT_EQ(session.Call(side, u"OBJ.Missing(1)"), NoValueMarker());
  ASSERT_EQ(side.reports.size(), 1u);
  EXPECT_EQ(side.reports[0], u"COM_Error:Missing: Unknown name.");
  EXPECT_TRUE(session.ErrorFlag());

  session.IgnoreErrors();
  EXPECT_FALSE(session.ErrorFlag());
  EXPECT_EQ(session.GetValue(side, u"OBJ.Nope"), NoValueMarker());
  EXPECT_EQ(session.GetValue(side, u"N.Name"), NoValueMarker());
  session.Assign(side, u"OBJ.Nope", ScriptValue::Real(1));
  EXPECT_EQ(side.reports.size(), 1u);
  EXPECT_TRUE(session.ErrorFlag());

  session.ReportErrors();
  EXPECT_TRUE(session.ErrorFlag());
  session.GetValue(side, u"N.Name");
  ASSERT_EQ(side.reports.size(), 2u);
  EXPECT_EQ(side.reports[1], u"COM_Error:Name: not an object");
  session.Assign(side, u"OBJ.Nope", ScriptValue::Real(1));
  EXPECT_EQ(side.reports.back(), u"COM_Error");
}

TEST_F(ComSessionTest, WritesArePlainOrIndexedWithTheValueNamedAsThePut) {
  session.Assign(side, u"OBJ.Visible", ScriptValue::SmallInt(1));
  const InvokeRecord& plain = root->journal.back();
  EXPECT_EQ(plain.flags, platform::kInvokePropertyPut);
  EXPECT_EQ(plain.namedIds, std::vector<std::int32_t>{platform::kDispatchIdPropertyPut});
  EXPECT_EQ(plain.arguments[0].type, 2);

  session.Assign(side, u"OBJ.Item(2)", ScriptValue::String(u"x"));
  const InvokeRecord& indexed = root->journal.back();
  ASSERT_EQ(indexed.arguments.size(), 2u);
  EXPECT_EQ(indexed.arguments[0].text, u"x");
  EXPECT_EQ(indexed.arguments[1].integer, 2);
  EXPECT_EQ(indexed.namedIds, std::vector<std::int32_t>{platform::kDispatchIdPropertyPut});
  EXPECT_TRUE(side.reports.empty());
}

TEST_F(ComSessionTest, ALeadingDotStartsAtTheWithObject) {
  side.with = ObjectValue(root);
  EXPECT_EQ(session.Call(side, u".Run(1)"), ScriptValue::Integer(1));
  EXPECT_EQ(session.GetValue(side, u".Items[2].Name"), ScriptValue::String(u"second"));
  side.with = ScriptValue();
  session.GetValue(side, u".Flag");
  ASSERT_EQ(side.reports.size(), 1u);
  EXPECT_NE(side.reports[0].find(u"No WITH object"), std::u16string::npos);
}

TEST_F(ComSessionTest, CollectionsGiveTheirItemsAndKeepThoseBeforeAFailure) {
  root->collection = {TextVariant(u"a"), TextVariant(u"b")};
  std::vector<ScriptValue> items;
  EXPECT_TRUE(session.Enumerate(side, ObjectValue(root), items));
  EXPECT_EQ(items,
            (std::vector<ScriptValue>{ScriptValue::String(u"a"), ScriptValue::String(u"b")}));
  root->enumerateStatus = AutomationStatus::Failure(-5, u"broken");
  items.clear();
  EXPECT_FALSE(session.Enumerate(side, ObjectValue(root), items));
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(side.reports.back(), u"COM_Error:broken");
}

TEST_F(ComSessionTest, WithoutAutomationObjectsCannotBeCreated) {
  ScriptValue object;
  const AutomationStatus status = session.Create(u"Scripting.Dictionary", object);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, u"COM automation is not available");
}

}  // namespace
}  // namespace vesk::com
