// libFuzzer target over the front end: the input is cut at form feeds into a main script and
// up to three files it may include (C:\WORK\INC1.VSK ...), which are assembled, compiled and
// checked on in-memory files. Scrambling the assembled source must read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/assembler.h"
#include "frontend/check_pass.h"
#include "frontend/compiler.h"
#include "frontend/create_form_collection.h"
#include "frontend/scramble.h"
#include "tests/unit/frontend/assembly_test_host.h"

namespace {

using Lines = std::vector<std::u16string>;

class QuietErrors : public vesk::ShellErrorSink {
 public:
  void ReportShellError(std::u16string_view) override {}
};

class AcceptingCompileHooks : public vesk::CompileHooks {
 public:
  void ReportCompileError(std::u16string_view, std::u16string_view) override {}
  std::optional<std::u16string> DeclareVariable(std::u16string_view, bool, bool) override {
    return std::nullopt;
  }
  std::optional<std::u16string> DeclareHashTable(std::u16string_view, bool) override {
    return std::nullopt;
  }
  std::optional<std::u16string> DeclareConstants(std::u16string_view) override {
    return std::nullopt;
  }
  std::optional<std::u16string> DeclareTextBlock(std::u16string_view) override {
    return std::nullopt;
  }
  void SetTextBlockValue(std::u16string_view) override {}
  bool IsDllType(std::u16string_view) override { return true; }
};

class StoppingCheckHooks : public vesk::CheckHooks {
 public:
  void ReportCheckError(std::u16string_view, vesk::FrameLines) override { stopped_ = true; }
  bool Stopped() const override { return stopped_; }
  vesk::CheckedValue EvaluateCheck(std::u16string_view, vesk::CheckFrame&) override { return {}; }
  void CheckDeclaration(std::u16string_view, vesk::CheckFrame&) override {}
  void CheckCall(std::u16string_view, vesk::CheckFrame&, bool, bool) override {}
  void CheckComCall(std::u16string_view, vesk::CheckFrame&) override {}
  void CheckComAssign(std::u16string_view, std::u16string_view, vesk::CheckFrame&) override {}
  void CheckAssignment(std::u16string_view, vesk::CheckFrame&) override {}

 private:
  bool stopped_ = false;
};

// The assembled source scrambled and read back must come back as it was scrambled the first
// time (the first scramble tidies blanks and comments).
void CheckScrambleRoundTrip(const Lines& source, const vesk::platform::AnsiCodec& ansi) {
  QuietErrors errors;
  Lines once = source;
  if (!once.empty() && vesk::ScrambleFormOfTag(once[0])) {
    return;
  }
  if (!vesk::ScrambleToVsk05(once, 4) ||
      vesk::Unscramble(once, std::nullopt, ansi, errors) != vesk::UnscrambleOutcome::Restored) {
    std::abort();
  }
  Lines twice = once;
  if (!vesk::ScrambleToVsk05(twice, 1) ||
      vesk::Unscramble(twice, std::nullopt, ansi, errors) != vesk::UnscrambleOutcome::Restored ||
      twice != once) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  vesk::testing::AssemblyTestHost env;
  const char16_t* names[] = {u"C:\\WORK\\MAIN.VSK", u"C:\\WORK\\INC1.VSK", u"C:\\WORK\\INC2.VSK",
                             u"C:\\WORK\\INC3.VSK"};
  for (const char16_t* name : names) {
    std::size_t cut = input.find('\f');
    env.files.AddFile(name, input.substr(0, cut));
    if (cut == std::string_view::npos) {
      break;
    }
    input.remove_prefix(cut + 1);
  }

  QuietErrors errors;
  vesk::LiteralPathEvaluator evaluator(errors);
  vesk::SourceSlots slots;
  vesk::AssemblyResult source = vesk::AssembleSource(
      env.host, vesk::AssemblyInput{names[0], {}, false}, slots, errors, evaluator);
  if (source.failed) {
    return 0;
  }
  CheckScrambleRoundTrip(source.lines, env.ansi);

  Lines withForms = source.lines;
  vesk::CollectCreateForms(env.host, withForms, u"C:\\WORK\\", evaluator, errors);

  vesk::CompiledScript script;
  AcceptingCompileHooks compileHooks;
  vesk::Compile(source.lines, script, compileHooks);
  StoppingCheckHooks checkHooks;
  vesk::CheckScript(script, checkHooks);
  return 0;
}
