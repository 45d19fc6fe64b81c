#include "frontend/check_pass.h"

#include <gtest/gtest.h>

#include "frontend/compiler.h"

namespace vesk {
namespace {

struct Report {
  std::u16string message;
  FrameLines where;
};

class RecordingHooks : public CheckHooks {
public:
  void ReportCheckError(std::u16string_view message, FrameLines where) override {
    reports.push_back({std::u16string(message), where});
  }
  bool Stopped() const override { return !reports.empty(); }
  std::vector<Report> reports;
};

TEST(CheckPass, ReportsTheFirstErrorLineWithItsPlace) {
  CompiledScript script;
  Compile({u"PROCEDURE __MAIN__()", u"PRINT 1", u"FEND", u"FUNCTION F()", u"A = 1",
           u"__VESK_ERROR_ARI__SyntaxError-3", u"__VESK_ERROR_ARI__second", u"FEND"},
          script);
  RecordingHooks hooks;
  CheckScript(script, hooks);
  ASSERT_EQ(hooks.reports.size(), 1u);
  EXPECT_EQ(hooks.reports[0].message, u"SyntaxError-3");
  EXPECT_EQ(hooks.reports[0].where.headerLine, 3);
  EXPECT_EQ(hooks.reports[0].where.bodyLine, 1);
}

TEST(CheckPass, ReportsAMissingFend) {
  CompiledScript script;
  Compile({u"PROCEDURE __MAIN__()", u"FEND", u"PROCEDURE P()", u"PRINT 1"}, script);
  RecordingHooks hooks;
  CheckScript(script, hooks);
  ASSERT_EQ(hooks.reports.size(), 1u);
  EXPECT_EQ(hooks.reports[0].message, u"FEND There is no sentence: P");
}

TEST(CheckPass, AcceptsAWellFormedScript) {
  CompiledScript script;
  Compile({u"PROCEDURE __MAIN__()", u"", u"PRINT 1", u"FEND"}, script);
  RecordingHooks hooks;
  CheckScript(script, hooks);
  EXPECT_TRUE(hooks.reports.empty());
}

}  // namespace
}  // namespace vesk
