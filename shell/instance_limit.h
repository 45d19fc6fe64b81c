// The instance limit ("NotMultiplex") and the hand-over of a script to a running instance:
// which marks a start claims, whether it is refused, and whether its script goes to another
// instance's main window instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instances.h"
#include "shell/command_line.h"

namespace vesk::shell {

// The marks of running instances: the first, and the second that "NotMultiplex" 2 allows.
inline constexpr std::u16string_view kFirstInstanceMark = u"_VESK_NIJYUKIDOU_NG_";
inline constexpr std::u16string_view kSecondInstanceMark = u"_VESK_NIJYUKIDOU_NG2_";

// The key of section "SET" that carries a handed-over script to the running instance.
inline constexpr std::u16string_view kHandedOverScriptKey = u"SetFile";

// The setting's first number ("1", "-2", "2,x"), values beyond 2 kept as 3 (or -3); 0
// when it has none.
int NotMultiplexValue(std::u16string_view setting);

// What a start of this mode and setting value claims: the marks in order, the first free one
// being taken; when every one is held by another instance the start is refused. An empty
// list limits nothing.
struct InstanceLimit {
  std::vector<std::u16string_view> marks;
  // A refusal says so in a message (the value is not negative).
  bool tellRefusal = true;
};
InstanceLimit InstanceLimitFor(LaunchMode mode, int notMultiplex);

struct InstanceClaim {
  bool refused = false;
  bool tellRefusal = false;
  // The mark this instance holds until it closes (none when nothing limits it).
  std::unique_ptr<platform::InstanceMark> held;
};
InstanceClaim ClaimInstance(platform::Instances& instances, const InstanceLimit& limit);

// The message of a refused start.
std::u16string InstanceRefusalMessage();

// "/k" and "/l" hand their script to a running instance.
bool HandsOver(LaunchMode mode);

}  // namespace vesk::shell
