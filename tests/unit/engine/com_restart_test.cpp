// ComRestartFlag: a run that created or attached an automation object ends by asking for the
// program's restart, unless the program closes after the play anyway.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "frontend/assembler.h"
#include "tests/unit/frontend/assembly_test_host.h"

namespace vesk {
namespace {

using Posted = std::vector<std::pair<platform::EngineMessage, std::intptr_t>>;

class ComRestartTest : public ::testing::Test {
 protected:
  ComRestartTest() {
    // Stands in for the automation built-ins, which set the flag when they succeed.
    engine_.Builtins().RegisterBuiltin(
        u"CREATEOLEOBJ", [this](builtins::BuiltinCall&) { engine_.SetComRestartFlag(); });
  }

  // One play: assemble, compile, run, end of run; what the end of run posted.
  Posted Play(std::vector<std::u16string> lines) {
    env_.pump.posted.clear();
    testing::RecordingErrors errors;
    SourceSlots slots;
    std::unique_ptr<IncludePathEvaluator> evaluator = engine_.MakeIncludePathEvaluator(errors);
    AssemblyResult source = AssembleSource(env_.host, AssemblyInput{u"", std::move(lines), false},
                                           slots, errors, *evaluator);
    EXPECT_FALSE(source.Failed());
    engine_.Compile(source.lines);
    engine_.RunScript({});
    engine_.EndOfRun();
    EXPECT_TRUE(env_.dialogs.messages.empty());
    return env_.pump.posted;
  }

  testing::AssemblyTestHost env_;
  ui::Log log_{env_.host, ui::Log::Config{}};
  Engine engine_{env_.host, log_};
};

TEST_F(ComRestartTest, ARunThatCreatedAnObjectAsksForTheRestartUnlessTheProgramClosesAfterIt) {
  struct Case {
    bool fromCommandLine;
    bool embedded;
    std::u16string_view statement;
    bool restarts;
  };
  const Case cases[] = {
      {false, false, u"x = CREATEOLEOBJ(\"A.B\")", true},
      {true, false, u"x = CREATEOLEOBJ(\"A.B\")", false},
      {false, true, u"x = CREATEOLEOBJ(\"A.B\")", false},
      {false, false, u"x = 1", false},
  };
  const Posted restart{{platform::EngineMessage::kRestart, 0}};
  for (const Case& c : cases) {
    engine_.SetScriptFromCommandLine(c.fromCommandLine);
    engine_.SetEmbeddedScript(c.embedded);
    EXPECT_EQ(Play({std::u16string(c.statement)}), c.restarts ? restart : Posted{})
        << c.fromCommandLine << c.embedded << values::Utf16ToUtf8(c.statement);
  }
}

TEST_F(ComRestartTest, TheFlagIsClearedWhenARunStarts) {
  // Left set by an earlier run whose restart was never carried out.
  engine_.SetComRestartFlag();
  EXPECT_EQ(Play({u"x = 1"}), Posted{});
  EXPECT_FALSE(engine_.ComRestartFlag());
}

}  // namespace
}  // namespace vesk
