// One control built-in call's dealings with the controls of a window: collecting them in
// screen order by family (CollectControls), the messages sent to them with a time-out (a
// process that stops answering is given up for the rest of the call), reading their items
// through one memory block in the target process, and the posted clicks, key presses and
// focus changes that act on them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/builtin_context.h"
#include "desktop/accessible_tree.h"
#include "desktop/control_names.h"
#include "desktop/desktop_services.h"
#include "desktop/remote_structures.h"
#include "platform/accessibility.h"
#include "platform/controls.h"
#include "platform/drawn_text.h"

namespace vesk::desktop {

// What the control built-ins are registered with.
struct ControlServices {
  DesktopServices& desktop;
  platform::Controls& controls;
  platform::Accessibility& accessibility;
  // The element the last accessibility search acted on, kept between calls of a run.
  AccessibleMemory& accessibleMemory;
  platform::DrawnText& drawnText;
};

// Throws the script error for a platform without a desktop or without its controls.
void RequireControls(ControlServices& services, std::u16string_view builtinName);

// The pseudo-controls that stand for a window's own scroll bars in the slider family.
struct CollectedControl {
  WindowHandle handle = 0;
  enum class Kind { kControl, kWindowHScroll, kWindowVScroll } kind = Kind::kControl;
  std::u16string upperClass;
};

struct TreeItem {
  std::u16string text;
  bool hasChildren = false;
  std::uint32_t state = 0;
};

struct ToolbarButton {
  int command = 0;
  std::uint8_t state = 0;
};

class ControlSession {
 public:
  ControlSession(ControlServices services, builtins::BuiltinContext& context);
  ~ControlSession();
  ControlSession(const ControlSession&) = delete;
  ControlSession& operator=(const ControlSession&) = delete;

  platform::Desktop& Desktop() { return desktop_; }
  DesktopServices& Services() { return services_; }
  platform::Controls& Controls() { return controls_; }
  platform::Accessibility& Accessibility() { return accessibility_; }
  desktop::AccessibleMemory& ContinueMemory() { return accessibleMemory_; }
  builtins::BuiltinContext& Context() { return context_; }

  // The window's child controls of the families in the mask, visible (or with the visible
  // style in a hidden window) and, unless the mask says otherwise, enabled; in screen
  // order, with the window's own scroll bars last for the slider family.
  std::vector<CollectedControl> Collect(WindowHandle window, std::uint32_t mask);
  std::vector<WindowHandle> CollectHandles(WindowHandle window, std::uint32_t mask);
  std::u16string UpperClass(WindowHandle control);

  // A message to a control; nullopt on a time-out (the window is then given up) or for no
  // window.
  std::optional<std::int64_t> Send(WindowHandle window, std::uint32_t message,
                                   std::uint64_t wParam = 0, std::int64_t lParam = 0);
  std::int64_t SendOr(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                      std::int64_t lParam, std::int64_t otherwise);
  std::u16string GetText(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                         std::size_t maxLength);
  // Waits, a second at most, until a check or radio button of the window reads the state
  // (a posted click takes effect when the target's thread gets to it).
  void AwaitButtonCheck(WindowHandle window, WindowHandle button, std::int64_t state);

  // Items through the target's memory; failures read as empty texts and zero values.
  int TabCount(WindowHandle tab);
  std::u16string TabText(WindowHandle tab, int index);
  std::optional<platform::ScreenRect> TabRect(WindowHandle tab, int index);
  bool NotifyParent(WindowHandle window, WindowHandle control, std::uint32_t code);

  std::uint64_t TreeNext(WindowHandle tree, std::uint64_t item, std::uint64_t relation);
  TreeItem ReadTreeItem(WindowHandle tree, std::uint64_t item);
  std::optional<platform::ScreenRect> TreeItemRect(WindowHandle tree, std::uint64_t item);

  int ListViewCount(WindowHandle view);
  std::u16string ListViewText(WindowHandle view, int item, int column);
  void SetListViewState(WindowHandle view, int item, std::uint32_t state, std::uint32_t mask);
  std::optional<platform::ScreenPoint> ListViewPosition(WindowHandle view, int item);
  std::u16string ListViewHeader(WindowHandle view, int column);
  // The number of columns, found from their widths and headers.
  int ListViewColumns(WindowHandle view);

  int ToolbarCount(WindowHandle bar);
  std::optional<ToolbarButton> ToolbarButtonAt(WindowHandle bar, int index);
  std::u16string ToolbarText(WindowHandle bar, int command);
  std::optional<platform::ScreenRect> ToolbarRect(WindowHandle bar, int index);

  std::vector<std::u16string> StatusParts(WindowHandle bar);

  // --- Acting
  // The posted click of the click bits at a point in client coordinates.
  void PostClick(WindowHandle control, std::uint32_t kindBits, platform::ScreenPoint point);
  // The control receives the keyboard focus (the window made the foreground window).
  void Focus(WindowHandle window, WindowHandle control);
  // Two key presses to a control that leave its selection but make it tell its owner.
  void Nudge(WindowHandle window, WindowHandle control, int first, int second, bool back);
  void PressKey(WindowHandle window, WindowHandle control, int key, bool back);
  void MoveCursorToClient(WindowHandle control, platform::ScreenPoint point);

 private:
  platform::RemoteBlock* Block(WindowHandle control);
  // The block, with the list-view record placed there last left in place.
  platform::RemoteBlock* BlockKeepingRecord(WindowHandle control);
  RemoteLayout Layout(WindowHandle control);
  // Where a record that asks for an item's text (a tab or a list-view column) holds its
  // mask, its text pointer and its text length.
  struct TextRecord {
    std::size_t size;
    std::uint32_t mask;
    std::size_t pointerAt;
    std::size_t maxAt;
  };
  // The text of item `index`: the record in the block points at the block's text area, one
  // message fills it, one read gives it back.
  std::u16string ItemTextByRecord(WindowHandle control, std::uint32_t message, int index,
                                  TextRecord (*shapeFor)(const RemoteLayout& layout));
  // A process whose window did not answer in time gets no more messages in this call.
  bool Given(WindowHandle window);
  void GiveUp(WindowHandle window);

  DesktopServices& services_;
  platform::Desktop& desktop_;
  platform::Controls& controls_;
  platform::Accessibility& accessibility_;
  desktop::AccessibleMemory& accessibleMemory_;
  builtins::BuiltinContext& context_;
  std::unique_ptr<platform::RemoteBlock> block_;
  std::uint32_t blockProcess_ = 0;
  RemoteLayout layout_;
  // The list-view item record at the block's start, empty when something else is there.
  std::vector<std::uint8_t> listRecord_;
  std::vector<std::uint32_t> givenUp_;
};

// The place in the target's block where item texts go, and their room in characters.
inline constexpr std::size_t kRemoteBlockSize = 4096;
inline constexpr std::size_t kRemoteTextOffset = 256;
inline constexpr std::size_t kItemTextLength = 256;

}  // namespace vesk::desktop
