// What the accessibility search needs from the system's accessibility interfaces (Active
// Accessibility, and the Java Access Bridge for Java windows): the
// element tree of a window, the element at a point of the screen, an element's name, value,
// role, state and place, its default action, the keyboard focus and a new value, and the
// system's texts for roles and states. Nothing above this interface sees a COM type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace vesk::platform {

// One element of a tree. Every question may fail (the element's program exited, or the
// element went away): texts then read empty, numbers zero, actions false.
class AccessibleElement {
 public:
  virtual ~AccessibleElement() = default;
  virtual std::u16string Name() = 0;
  virtual std::u16string Value() = 0;
  virtual std::u16string Description() = 0;
  virtual std::uint32_t Role() = 0;
  virtual std::uint32_t State() = 0;
  // Its place in screen coordinates.
  virtual std::optional<ScreenRect> Location() = 0;
  // Its children in order; simple children (numbered parts of their parent) too.
  virtual std::vector<std::unique_ptr<AccessibleElement>> Children() = 0;
  virtual bool DoDefaultAction() = 0;
  virtual bool TakeFocus() = 0;
  virtual bool SetValue(std::u16string_view value) = 0;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // False when the system offers no accessibility; every other call then finds nothing.
  virtual bool Available() = 0;
  // The client area's element of a window.
  virtual std::unique_ptr<AccessibleElement> FromWindow(WindowHandle window) = 0;
  // The element at a point of the screen.
  virtual std::unique_ptr<AccessibleElement> FromPoint(ScreenPoint point) = 0;
  // Through the Java Access Bridge: the root context of a Java window, and the context at
  // a point of the screen in one; null for a window that is no Java window, or when the
  // bridge is missing. Contexts without the state "visible" are left out of Children().
  virtual std::unique_ptr<AccessibleElement> JavaFromWindow(WindowHandle window) = 0;
  virtual std::unique_ptr<AccessibleElement> JavaAtPoint(WindowHandle window,
                                                         ScreenPoint point) = 0;
  // The system's text for a role, and for one state bit.
  virtual std::u16string RoleText(std::uint32_t role) = 0;
  virtual std::u16string StateText(std::uint32_t stateBit) = 0;
};

// The accessibility of this build's platform.
std::unique_ptr<Accessibility> CreatePlatformAccessibility();

}  // namespace vesk::platform
