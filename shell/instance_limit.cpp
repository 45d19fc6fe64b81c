#include "shell/instance_limit.h"

#include <algorithm>

#include "shell/settings_file.h"
#include "values/bilingual.h"
#include "values/text_routines.h"

namespace vesk::shell {

int NotMultiplexValue(std::u16string_view setting) {
  const std::size_t comma = setting.find(u',');
  const std::optional<long long> value =
      ParseSettingInteger(values::TrimBlanks(setting.substr(0, comma)));
  if (!value) {
    return 0;
  }
  // Only the sign of a value beyond 2 counts (no limit; a negative one refuses quietly).
  return static_cast<int>(std::clamp<long long>(*value, -3, 3));
}

InstanceLimit InstanceLimitFor(LaunchMode mode, int notMultiplex) {
  InstanceLimit limit;
  limit.tellRefusal = notMultiplex >= 0;
  if (mode == LaunchMode::Normal) {
    // One main window: a second is refused whatever the value.
    limit.marks = {kFirstInstanceMark};
  } else if (mode == LaunchMode::Run) {
    if (notMultiplex == 1 || notMultiplex == -1) {
      limit.marks = {kFirstInstanceMark};
    } else if (notMultiplex == 2 || notMultiplex == -2) {
      limit.marks = {kFirstInstanceMark, kSecondInstanceMark};
    }
  }
  return limit;
}

InstanceClaim ClaimInstance(platform::Instances& instances, const InstanceLimit& limit) {
  InstanceClaim claim;
  for (std::u16string_view mark : limit.marks) {
    claim.held = instances.Claim(mark);
    if (claim.held) {
      return claim;
    }
  }
  claim.refused = !limit.marks.empty();
  claim.tellRefusal = claim.refused && limit.tellRefusal;
  return claim;
}

std::u16string InstanceRefusalMessage() {
  return Bilingual(u"VESKの多重起動は禁止です", u"Multiplex start of VESK is prohibition");
}

bool HandsOver(LaunchMode mode) {
  return mode == LaunchMode::Keep || mode == LaunchMode::Load;
}

}  // namespace vesk::shell
