#include "com/member_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::com {
namespace {

std::string Narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

TEST(MemberText, ChainsSplitAtDotsOutsideQuotesParenthesesAndBrackets) {
  struct Case {
    std::u16string_view chain;
    std::vector<std::string> components;
  };
  const Case cases[] = {
      {u"obj.Items[2].Name", {"obj", "Items[2]", "Name"}},
      {u"fso.GetFile(\"a.b\").Size", {"fso", "GetFile(\"a.b\")", "Size"}},
      {u"x.Cells[r.Row, 2].Value", {"x", "Cells[r.Row, 2]", "Value"}},
      {u".Visible", {"", "Visible"}},
      {u"ALL_OLE_ITEM[0].Value", {"ALL_OLE_ITEM[0]", "Value"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::u16string_view component : SplitChain(c.chain))
      got.push_back(Narrow(component));
    EXPECT_EQ(got, c.components) << Narrow(c.chain);
  }
  EXPECT_TRUE(HasEmptyComponent(u"obj..Name"));
  EXPECT_FALSE(HasEmptyComponent(u".Name"));
}

TEST(MemberText, ComponentsKeepTheirArgumentListApart) {
  const MemberComponent bracketed = SplitComponent(u"Items[2, \"]\"]");
  EXPECT_EQ(Narrow(bracketed.name), "Items");
  EXPECT_EQ(Narrow(bracketed.arguments), "2, \"]\"");
  EXPECT_TRUE(bracketed.brackets && bracketed.closed);
  const MemberComponent open = SplitComponent(u"Item(2");
  EXPECT_TRUE(open.parentheses);
  EXPECT_FALSE(open.closed);
}

TEST(MemberText, CallsCutAtTheirLastArgumentList) {
  const MemberCallText call = SplitMemberCall(u"obj.Items[f(1)].Add(x, \"(\")");
  EXPECT_EQ(Narrow(call.chain), "obj.Items[f(1)].Add");
  EXPECT_EQ(Narrow(call.arguments), "x, \"(\"");
  EXPECT_TRUE(call.parentheses && call.closed);
  const MemberCallText chained = SplitMemberCall(u"m.Item(0).Delete(\")\", 2)");
  EXPECT_EQ(Narrow(chained.chain), "m.Item(0).Delete");
  EXPECT_EQ(Narrow(chained.arguments), "\")\", 2");
  const MemberCallText read = SplitMemberCall(u"m.Item(0).Value");
  EXPECT_EQ(Narrow(read.chain), "m.Item(0).Value");
  EXPECT_FALSE(read.parentheses);
  EXPECT_FALSE(SplitMemberCall(u"obj.Run(1, 2").closed);
  EXPECT_FALSE(SplitMemberCall(u"obj.Name").parentheses);
}

TEST(MemberText, ArgumentsAreOmittedByReferenceNamedOrValues) {
  using F = ArgumentForm;
  struct Case {
    std::u16string_view text;
    std::vector<F> forms;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {u"1, , 3", {F::kValue, F::kOmitted, F::kValue}, {"1", "", "3"}},
      {u"1, ", {F::kValue}, {"1"}},
      {u", 2", {F::kOmitted, F::kValue}, {"", "2"}},
      {u"", {}, {}},
      {u"VAR Q", {F::kByReference}, {"Q"}},
      {u"\"x\", WaitOnReturn := TRUE", {F::kValue, F::kNamed}, {"\"x\"", "TRUE"}},
      {u"Name = 5", {F::kNamed}, {"5"}},
      // Comparisons and "=" inside texts or calls are values.
      {u"A >= 3, \"a=b\", F(x = 1), A <> B",
       {F::kValue, F::kValue, F::kValue, F::kValue},
       {"A >= 3", "\"a=b\"", "F(x = 1)", "A <> B"}},
      {u"VARX", {F::kValue}, {"VARX"}},
  };
  for (const Case& c : cases) {
    const std::vector<MemberArgument> arguments = SplitMemberArguments(c.text);
    ASSERT_EQ(arguments.size(), c.forms.size()) << Narrow(c.text);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      EXPECT_EQ(arguments[i].form, c.forms[i]) << Narrow(c.text) << " #" << i;
      EXPECT_EQ(Narrow(arguments[i].value), c.values[i]) << Narrow(c.text) << " #" << i;
    }
  }
  EXPECT_EQ(Narrow(SplitMemberArguments(u"WaitOnReturn := TRUE")[0].name), "WaitOnReturn");
}

}  // namespace
}  // namespace vesk::com
