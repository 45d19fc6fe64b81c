// Other running instances of the program: the system-wide marks by which an instance says
// that it runs (the instance limit), and the main window of another instance, to which a
// script is handed over.
#pragma once

#include <memory>
#include <string_view>

#include "platform/desktop.h"

namespace vesk::platform {

// A mark this instance holds; the system lets it go when the object goes (or the process
// ends).
class InstanceMark {
 public:
  virtual ~InstanceMark() = default;
};

class Instances {
 public:
  virtual ~Instances() = default;
  // Creates the named mark and holds it; nullptr when another process holds it already.
  virtual std::unique_ptr<InstanceMark> Claim(std::u16string_view name) = 0;
  // The main window of another instance of the program (not `own`); 0 when there is none.
  virtual WindowHandle OtherMainWindow(WindowHandle own) = 0;
  // Tells that window that a script waits for it in the settings file ("SetFile"), with the
  // launch mode that handed it over; false when the message could not be posted.
  virtual bool PostHandOver(WindowHandle window, int mode) = 0;
};

std::unique_ptr<Instances> CreatePlatformInstances();

}  // namespace vesk::platform
