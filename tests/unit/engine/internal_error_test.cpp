// A fault of the program is not a script error: an exception that escapes the program's own
// code is reported as an internal error with the line it happened at and ends the run,
// while out of memory and a built-in's own error stay script errors of the line. Debug and
// sanitizer builds stop at the fault itself.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "engine/engine.h"
#include "frontend/assembler.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "values/unicode.h"

namespace vesk {
namespace {

#ifdef NDEBUG
constexpr bool kAssertsChecked = false;
#else
constexpr bool kAssertsChecked = true;
#endif

class InternalErrorTest : public ::testing::Test {
 protected:
  InternalErrorTest() {
    // Stand-ins for built-ins with a bug, without memory, and with a script error of their own.
    engine_.Builtins().RegisterBuiltin(u"CREATEOLEOBJ", [](builtins::BuiltinCall&) {
      throw std::logic_error("index past the end");
    });
    engine_.Builtins().RegisterBuiltin(u"GETOLEITEM",
                                       [](builtins::BuiltinCall&) { throw std::bad_alloc(); });
    engine_.Builtins().RegisterBuiltin(u"OLEEVENT", [](builtins::BuiltinCall&) {
      throw builtins::BuiltinError(u"OLEEVENT: refused");
    });
  }

  // Assembles, compiles and runs the lines; the messages shown.
  std::vector<std::u16string> Run(std::vector<std::u16string> lines) {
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
    for (const std::u16string& message : messages) {
      text += values::Utf16ToUtf8(message) + "\n";
    }
    return text;
  }

  testing::AssemblyTestHost env_;
  ui::Log log_{env_.host, ui::Log::Config{}};
  Engine engine_{env_.host, log_};
};

TEST_F(InternalErrorTest, AFaultInsideABlockIsAnInternalErrorAtItsLine) {
  const std::vector<std::u16string> script = {u"FOR i = 1 TO 3", u"  x = CREATEOLEOBJ(\"A.B\")",
                                              u"  PRINT \"after the fault\"", u"NEXT"};
  if (kAssertsChecked) {
    EXPECT_DEATH(Run(script), "internal error");
    return;
  }
  const std::string shown = Joined(Run(script));
  EXPECT_NE(shown.find("VESK internal error (a fault of the program, not of the script): "
                       "index past the end"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("at line 2: "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("V-Script"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("FOR-NEXT"), std::string::npos) << shown;
  EXPECT_TRUE(engine_.InternalError());
  EXPECT_TRUE(engine_.AbortFlag());
  EXPECT_EQ(log_.WindowLines().size(), 0u) << "the run went on after the fault";
}

TEST_F(InternalErrorTest, OutOfMemoryAndABuiltinsOwnErrorAreScriptErrors) {
  const struct {
    std::u16string_view call;
    std::string message;
  } cases[] = {
      {u"GETOLEITEM(1)", "V-Script: Out of memory"},
      {u"OLEEVENT(1)", "V-Script: OLEEVENT: refused"},
  };
  for (const auto& c : cases) {
    const std::string shown =
        Joined(Run({u"WHILE TRUE", u"  x = " + std::u16string(c.call), u"WEND"}));
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_NE(shown.find("at line 2: "), std::string::npos) << shown;
    EXPECT_FALSE(engine_.InternalError()) << c.message;
    EXPECT_TRUE(engine_.AbortFlag()) << c.message;
  }
}

TEST_F(InternalErrorTest, TryCatchesScriptErrorsButNotAFault) {
  EXPECT_TRUE(
      Run({u"TRY", u"  x = OLEEVENT(1)", u"EXCEPT", u"  PRINT TRY_ERRMSG", u"ENDTRY"}).empty());
  if (kAssertsChecked) {
    return;  // the fault stops the program (the test above)
  }
  const std::string shown = Joined(
      Run({u"TRY", u"  x = CREATEOLEOBJ(\"A.B\")", u"EXCEPT", u"  PRINT \"caught\"", u"ENDTRY"}));
  EXPECT_NE(shown.find("VESK internal error"), std::string::npos) << shown;
  EXPECT_TRUE(engine_.InternalError());
}

}  // namespace
}  // namespace vesk
