// FUKIDASI and STOPFORM.
#include "ui/balloon_builtins.h"

#include <cassert>

#include "ui/window_fonts.h"
#include "values/bilingual.h"

namespace vesk::ui {
namespace {

using builtins::BuiltinCall;

BalloonRequest RequestOf(const builtins::BuiltinArguments& args) {
  return BalloonRequest{.text = std::u16string(args.Text(1)),
                        .x = static_cast<int>(args.Integer(2)),
                        .y = static_cast<int>(args.Integer(3)),
                        .direction = args.Integer(4),
                        .fontSize = args.Integer(5),
                        .fontName = std::u16string(args.Text(6)),
                        .textColour = args.Integer(7),
                        .background = args.Integer(8),
                        .transparency = args.Integer(9)};
}

void BalloonBuiltin(const BalloonServices& services, BuiltinCall& call) {
  const int owner = services.caller ? services.caller() : Balloons::kMainScript;
  const std::optional<platform::FontChoice> option =
      services.fontOption ? services.fontOption() : std::nullopt;
  services.balloons.Show(owner, RequestOf(call.args), DialogFont(option, !IsJapanese()));
}

void StopFormBuiltin(const BalloonServices& services, BuiltinCall& call) {
  services.stopForm.ShowByScript(call.args.Integer(1) != 0);
}

}  // namespace

void RegisterBalloonBuiltins(builtins::BuiltinRegistry& registry, const BalloonServices& services) {
  if (services.balloons.Available()) {
    [[maybe_unused]] const bool known = registry.RegisterBuiltin(
        u"FUKIDASI", [&services](BuiltinCall& call) { BalloonBuiltin(services, call); });
    assert(known);
  }
  if (services.stopForm.Available()) {
    [[maybe_unused]] const bool known = registry.RegisterBuiltin(
        u"STOPFORM", [&services](BuiltinCall& call) { StopFormBuiltin(services, call); });
    assert(known);
  }
}

}  // namespace vesk::ui
