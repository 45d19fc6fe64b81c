// libFuzzer target over the front end and the engine: the input is cut at form feeds into a
// main script and up to three files it may include (C:\WORK\INC1.VSK ...), which are
// assembled, compiled, checked and run, as the program plays a script. Scrambling the
// assembled source must read back unchanged.
//
// Nothing reaches the machine: files live in memory, the clock only pretends to sleep,
// dialogs and standard output are swallowed, and no desktop built-in is registered. Every
// run ends: the clock moves on at every reading, so the engine serves messages at a steady
// rate of steps, and the message pump stops the run after a budget of rounds (infinite
// loops, long waits). A THREAD statement stops the run as well, before the thread does
// anything, so that runs stay on one thread and repeatable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/file_builtins.h"
#include "builtins/value_builtins.h"
#include "engine/engine.h"
#include "frontend/assembler.h"
#include "frontend/create_form_collection.h"
#include "frontend/scramble.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "ui/log.h"
#include "values/ansi.h"
#include "values/bilingual.h"

namespace {

using Lines = std::vector<std::u16string>;

constexpr int kPumpRounds = 40;  // about two hundred clock readings of steps

class QuietErrors : public vesk::ShellErrorSink {
 public:
  void ReportShellError(std::u16string_view) override {}
};

class SteppingClock : public vesk::platform::Clock {
 public:
  vesk::platform::LocalTime Now() override { return {}; }
  std::uint64_t TickMilliseconds() override { return ++ticks_; }
  void SleepMilliseconds(int ms) override { ticks_ += static_cast<std::uint64_t>(ms > 0 ? ms : 0); }

 private:
  std::uint64_t ticks_ = 0;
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
  SteppingClock clock;
  vesk::platform::Host host{env.system, env.files,   env.ansi,     clock,
                            env.pump,   env.dialogs, env.logWindow};
  vesk::SetLanguage(vesk::Language::English);
  vesk::values::SetAnsiCodec(&env.ansi);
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

  vesk::ui::Log::Config config;
  config.filePath = u"C:\\WORK\\VESK.LOG";
  vesk::ui::Log log(host, config);
  vesk::Engine engine(host, log);
  // The libraries that compute and use the in-memory files; none that starts processes.
  vesk::builtins::RegisterValueBuiltins(engine.Builtins());
  vesk::builtins::RegisterFileBuiltins(engine.Builtins(), engine.Files());
  int rounds = 0;
  env.pump.OnProcess([&] {
    if (++rounds == kPumpRounds) {
      engine.RequestStop();
    }
  });
  engine.SetThreadStatementHook([&] { engine.RequestStop(); });
  engine.SetScriptFromCommandLine(true);

  QuietErrors errors;
  std::unique_ptr<vesk::IncludePathEvaluator> evaluator = engine.MakeIncludePathEvaluator(errors);
  vesk::SourceSlots slots;
  vesk::AssemblyResult source = vesk::AssembleSource(host, vesk::AssemblyInput{names[0], {}, false},
                                                     slots, errors, *evaluator);
  if (source.Failed()) {
    return 0;
  }
  CheckScrambleRoundTrip(source.lines, env.ansi);

  Lines withForms = source.lines;
  vesk::CollectCreateForms(host, withForms, u"C:\\WORK\\", *evaluator, errors);

  engine.Compile(source.lines);
  if (!engine.AbortFlag()) {
    engine.CheckScript();
  }
  if (!engine.AbortFlag()) {
    engine.RunScript({});
  }
  engine.EndOfRun();
  env.pump.OnProcess({});
  return 0;
}
