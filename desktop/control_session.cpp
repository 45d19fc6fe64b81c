#include "desktop/control_session.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "desktop/builtin_support.h"
#include "desktop/control_messages.h"
#include "desktop/window_matching.h"
#include "values/text_routines.h"

namespace vesk::desktop {
namespace {

using platform::ScreenPoint;
using platform::ScreenRect;

// How long a control may take to answer one message.
constexpr int kAnswerMilliseconds = 5000;
// The key presses of a nudge wait less: a control that does not take them is passed over.
constexpr int kKeyMilliseconds = 1000;
constexpr std::uint32_t kStyleVisible = 0x10000000;
constexpr std::uint32_t kStatusTextRoom = (kRemoteBlockSize - kRemoteTextOffset) / 2 - 1;

std::int64_t PointParameter(ScreenPoint point) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(point.y & 0xFFFF) << 16) |
                                   static_cast<std::uint32_t>(point.x & 0xFFFF));
}

ScreenRect RectOfBytes(const RecordBytes& bytes) {
  return {static_cast<int>(bytes.Get32(0)), static_cast<int>(bytes.Get32(4)),
          static_cast<int>(bytes.Get32(8)), static_cast<int>(bytes.Get32(12))};
}

}  // namespace

void RequireControls(ControlServices& services, std::u16string_view builtinName) {
  support::RequireDesktop(services.desktop, builtinName);
  if (!services.controls.Available())
    throw builtins::BuiltinError(support::NotAvailableMessage(builtinName));
}

ControlSession::ControlSession(ControlServices services, builtins::BuiltinContext& context)
    : services_(services.desktop),
      desktop_(services.desktop.Desktop()),
      controls_(services.controls),
      accessibility_(services.accessibility),
      accessibleMemory_(services.accessibleMemory),
      context_(context) {}

ControlSession::~ControlSession() = default;

std::u16string ControlSession::UpperClass(WindowHandle control) {
  return SearchText(desktop_.RealClassName(control));
}

std::vector<CollectedControl> ControlSession::Collect(WindowHandle window, std::uint32_t mask) {
  struct Placed {
    CollectedControl control;
    std::int64_t key;
  };
  const bool windowVisible = desktop_.IsVisible(window);
  const bool withDisabled =
      (mask & (kind::kWithDisabled | kind::kCheckListView | kind::kCheckTree | kind::kCheckMenu |
               kind::kCheckButton | kind::kAccessible)) != 0;
  std::vector<Placed> found;
  for (const WindowHandle child : desktop_.DescendantWindows(window)) {
    const bool visible = desktop_.IsVisible(child) ||
                         (!windowVisible && (controls_.Style(child) & kStyleVisible) != 0);
    if (!visible || (!withDisabled && !desktop_.IsEnabled(child)))
      continue;
    ControlFacts facts;
    facts.upperClass = UpperClass(child);
    if (facts.upperClass.empty())
      continue;
    if (facts.upperClass.find(u"COMBOBOX") != std::u16string::npos) {
      const WindowHandle parent = desktop_.Parent(child);
      facts.parentIsComboBoxEx =
          parent != 0 && UpperClass(parent).find(u"COMBOBOXEX") != std::u16string::npos;
    }
    if (mask & kind::kAccessible)
      facts.hasChildWindows = desktop_.HasChild(child);
    else
      facts.hasChildWindows = true;
    if (!FamilySelected(mask, facts))
      continue;
    const ScreenRect rect = desktop_.WindowRect(child);
    found.push_back({{child, CollectedControl::Kind::kControl, std::move(facts.upperClass)},
                     static_cast<std::int64_t>(rect.top) * 10000 + rect.left});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Placed& a, const Placed& b) { return a.key < b.key; });
  std::vector<CollectedControl> controls;
  controls.reserve(found.size() + 2);
  for (Placed& placed : found)
    controls.push_back(std::move(placed.control));
  if (mask & kind::kSlider) {
    const std::uint32_t style = controls_.Style(window);
    if (style & controls::kStyleHScroll)
      controls.push_back({window, CollectedControl::Kind::kWindowHScroll, u"WS_HSCROLL"});
    if (style & controls::kStyleVScroll)
      controls.push_back({window, CollectedControl::Kind::kWindowVScroll, u"WS_VSCROLL"});
  }
  return controls;
}

std::vector<WindowHandle> ControlSession::CollectHandles(WindowHandle window, std::uint32_t mask) {
  std::vector<WindowHandle> handles;
  for (const CollectedControl& control : Collect(window, mask)) {
    if (control.kind == CollectedControl::Kind::kControl)
      handles.push_back(control.handle);
  }
  return handles;
}

bool ControlSession::Given(WindowHandle window) {
  const std::uint32_t process = desktop_.ProcessOf(window);
  return process == 0 || std::find(givenUp_.begin(), givenUp_.end(), process) != givenUp_.end();
}

void ControlSession::GiveUp(WindowHandle window) {
  if (const std::uint32_t process = desktop_.ProcessOf(window))
    givenUp_.push_back(process);
}

std::optional<std::int64_t> ControlSession::Send(WindowHandle window, std::uint32_t message,
                                                 std::uint64_t wParam, std::int64_t lParam) {
  if (window == 0 || Given(window))
    return std::nullopt;
  const platform::Controls::Answer answer =
      controls_.Send(window, message, wParam, lParam, kAnswerMilliseconds);
  if (answer.timedOut)
    GiveUp(window);
  return answer.result;
}

std::int64_t ControlSession::SendOr(WindowHandle window, std::uint32_t message,
                                    std::uint64_t wParam, std::int64_t lParam,
                                    std::int64_t otherwise) {
  return Send(window, message, wParam, lParam).value_or(otherwise);
}

std::u16string ControlSession::GetText(WindowHandle window, std::uint32_t message,
                                       std::uint64_t wParam, std::size_t maxLength) {
  if (window == 0 || Given(window))
    return {};
  std::optional<std::u16string> text =
      controls_.SendGetText(window, message, wParam, maxLength, kAnswerMilliseconds);
  if (!text) {
    if (!desktop_.IsWindow(window))
      GiveUp(window);
    return {};
  }
  return std::move(*text);
}

platform::RemoteBlock* ControlSession::Block(WindowHandle control) {
  listRecord_.clear();
  return BlockKeepingRecord(control);
}

platform::RemoteBlock* ControlSession::BlockKeepingRecord(WindowHandle control) {
  const std::uint32_t process = desktop_.ProcessOf(control);
  if (process == 0)
    return nullptr;
  if (block_ && blockProcess_ == process)
    return block_.get();
  block_.reset();
  listRecord_.clear();
  block_ = controls_.OpenRemoteBlock(control, kRemoteBlockSize);
  blockProcess_ = block_ ? process : 0;
  if (block_)
    layout_ = RemoteLayout{controls_.Is64BitProcess(control)};
  return block_.get();
}

RemoteLayout ControlSession::Layout(WindowHandle control) {
  if (block_ && blockProcess_ == desktop_.ProcessOf(control))
    return layout_;
  return RemoteLayout{controls_.Is64BitProcess(control)};
}

namespace {

// The record at the block's start, followed by an empty text where the control writes.
bool PutRecord(platform::RemoteBlock& block, const RecordBytes& record) {
  std::vector<std::uint8_t> bytes(kRemoteTextOffset + 2, 0);
  std::copy(record.Bytes().begin(), record.Bytes().end(), bytes.begin());
  return block.Write(0, bytes);
}

std::u16string ReadText(platform::RemoteBlock& block, std::size_t length) {
  std::vector<std::uint8_t> bytes((length + 1) * 2, 0);
  if (!block.Read(kRemoteTextOffset, bytes))
    return {};
  return TextOfBytes(bytes);
}

std::optional<RecordBytes> ReadRecord(platform::RemoteBlock& block, std::size_t size) {
  RecordBytes record(size);
  if (!block.Read(0, record.Bytes()))
    return std::nullopt;
  return record;
}

}  // namespace

int ControlSession::TabCount(WindowHandle tab) {
  return static_cast<int>(
      std::max<std::int64_t>(SendOr(tab, controls::kTabGetItemCount, 0, 0, 0), 0));
}

std::u16string ControlSession::ItemTextByRecord(WindowHandle control, std::uint32_t message,
                                                int index,
                                                TextRecord (*shapeFor)(const RemoteLayout&)) {
  platform::RemoteBlock* block = Block(control);
  if (block == nullptr)
    return {};
  const RemoteLayout layout = Layout(control);
  const TextRecord shape = shapeFor(layout);
  RecordBytes record(shape.size);
  record.Put32(0, shape.mask);
  record.PutPointer(shape.pointerAt, block->Address() + kRemoteTextOffset, layout);
  record.Put32(shape.maxAt, kItemTextLength);
  if (!PutRecord(*block, record) || SendOr(control, message, static_cast<std::uint64_t>(index),
                                           static_cast<std::int64_t>(block->Address()), 0) == 0)
    return {};
  return ReadText(*block, kItemTextLength - 1);
}

std::u16string ControlSession::TabText(WindowHandle tab, int index) {
  return ItemTextByRecord(tab, controls::kTabGetItem, index, [](const RemoteLayout& layout) {
    return TextRecord{layout.TabItemSize(), controls::kTabText, layout.TabTextPointer(),
                      layout.TabTextMax()};
  });
}

std::optional<ScreenRect> ControlSession::TabRect(WindowHandle tab, int index) {
  platform::RemoteBlock* block = Block(tab);
  if (block == nullptr || SendOr(tab, controls::kTabGetItemRect, static_cast<std::uint64_t>(index),
                                 static_cast<std::int64_t>(block->Address()), 0) == 0)
    return std::nullopt;
  const std::optional<RecordBytes> rect = ReadRecord(*block, 16);
  if (!rect)
    return std::nullopt;
  return RectOfBytes(*rect);
}

bool ControlSession::NotifyParent(WindowHandle window, WindowHandle control, std::uint32_t code) {
  platform::RemoteBlock* block = Block(window);
  if (block == nullptr)
    return false;
  const RemoteLayout layout = Layout(window);
  const int id = controls_.ControlId(control);
  RecordBytes header(layout.NotifyHeaderSize());
  header.PutPointer(0, control, layout);
  header.PutPointer(layout.NotifyId(), static_cast<std::uint32_t>(id), layout);
  header.Put32(layout.NotifyCode(), code);
  if (!PutRecord(*block, header))
    return false;
  return Send(window, controls::kNotify, static_cast<std::uint32_t>(id),
              static_cast<std::int64_t>(block->Address()))
      .has_value();
}

std::uint64_t ControlSession::TreeNext(WindowHandle tree, std::uint64_t item,
                                       std::uint64_t relation) {
  const std::int64_t next =
      SendOr(tree, controls::kTreeGetNextItem, relation, static_cast<std::int64_t>(item), 0);
  return static_cast<std::uint64_t>(next) & (Layout(tree).wide ? ~0ULL : 0xFFFFFFFFULL);
}

TreeItem ControlSession::ReadTreeItem(WindowHandle tree, std::uint64_t item) {
  TreeItem result;
  platform::RemoteBlock* block = Block(tree);
  if (block == nullptr || item == 0)
    return result;
  const RemoteLayout layout = Layout(tree);
  RecordBytes record(layout.TreeItemSize());
  record.Put32(0, controls::kTreeItemText | controls::kTreeItemChildren |
                      controls::kTreeItemHandle | controls::kTreeItemState);
  record.PutPointer(layout.TreeHandle(), item, layout);
  record.Put32(layout.TreeStateMask(), controls::kStateImageMask | 0xFF);
  record.PutPointer(layout.TreeTextPointer(), block->Address() + kRemoteTextOffset, layout);
  record.Put32(layout.TreeTextMax(), kItemTextLength);
  if (!PutRecord(*block, record) ||
      SendOr(tree, controls::kTreeGetItem, 0, static_cast<std::int64_t>(block->Address()), 0) == 0)
    return result;
  // The record and the text in one read.
  std::vector<std::uint8_t> bytes(kRemoteTextOffset + kItemTextLength * 2, 0);
  if (!block->Read(0, bytes))
    return result;
  RecordBytes back(layout.TreeItemSize());
  std::copy_n(bytes.begin(), layout.TreeItemSize(), back.Bytes().begin());
  result.text = TextOfBytes(std::span<const std::uint8_t>(bytes).subspan(kRemoteTextOffset));
  result.hasChildren = back.Get32(layout.TreeChildren()) != 0;
  result.state = back.Get32(layout.TreeState());
  return result;
}

std::optional<ScreenRect> ControlSession::TreeItemRect(WindowHandle tree, std::uint64_t item) {
  platform::RemoteBlock* block = Block(tree);
  if (block == nullptr)
    return std::nullopt;
  const RemoteLayout layout = Layout(tree);
  RecordBytes record(16);
  record.PutPointer(0, item, layout);
  if (!PutRecord(*block, record) || SendOr(tree, controls::kTreeGetItemRect, 1,
                                           static_cast<std::int64_t>(block->Address()), 0) == 0)
    return std::nullopt;
  const std::optional<RecordBytes> rect = ReadRecord(*block, 16);
  if (!rect)
    return std::nullopt;
  return RectOfBytes(*rect);
}

int ControlSession::ListViewCount(WindowHandle view) {
  return static_cast<int>(
      std::max<std::int64_t>(SendOr(view, controls::kListViewGetItemCount, 0, 0, 0), 0));
}

std::u16string ControlSession::ListViewText(WindowHandle view, int item, int column) {
  // A run of rows reuses the record left in the block: one message and one read per row.
  // The record is read back with the text and written again when the control changed it.
  platform::RemoteBlock* block = BlockKeepingRecord(view);
  if (block == nullptr)
    return {};
  const RemoteLayout layout = Layout(view);
  RecordBytes record(layout.ListItemSize());
  record.Put32(8, static_cast<std::uint32_t>(column));
  record.PutPointer(layout.ListTextPointer(), block->Address() + kRemoteTextOffset, layout);
  record.Put32(layout.ListTextMax(), kItemTextLength);
  const std::vector<std::uint8_t> wanted(record.Bytes().begin(), record.Bytes().end());
  if (listRecord_ != wanted) {
    if (!PutRecord(*block, record))
      return {};
    listRecord_ = wanted;
  }
  const std::int64_t length =
      SendOr(view, controls::kListViewGetItemText, static_cast<std::uint64_t>(item),
             static_cast<std::int64_t>(block->Address()), 0);
  if (length <= 0) {
    listRecord_.clear();
    return {};
  }
  const std::size_t kept =
      std::min<std::size_t>(static_cast<std::size_t>(length), kItemTextLength - 1);
  std::vector<std::uint8_t> bytes(kRemoteTextOffset + kept * 2, 0);
  if (!block->Read(0, bytes)) {
    listRecord_.clear();
    return {};
  }
  // The control may fill in the item's number and mask; the column and the text's place
  // must stay.
  const auto same = [&](std::size_t offset, std::size_t size) {
    return std::equal(wanted.begin() + static_cast<std::ptrdiff_t>(offset),
                      wanted.begin() + static_cast<std::ptrdiff_t>(offset + size),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  if (!same(8, 4) || !same(layout.ListTextPointer(), layout.PointerSize()) ||
      !same(layout.ListTextMax(), 4))
    listRecord_.clear();
  return TextOfBytes(std::span<const std::uint8_t>(bytes).subspan(kRemoteTextOffset));
}

void ControlSession::SetListViewState(WindowHandle view, int item, std::uint32_t state,
                                      std::uint32_t mask) {
  platform::RemoteBlock* block = Block(view);
  if (block == nullptr)
    return;
  const RemoteLayout layout = Layout(view);
  RecordBytes record(layout.ListItemSize());
  record.Put32(12, state);
  record.Put32(16, mask);
  if (PutRecord(*block, record))
    Send(view, controls::kListViewSetItemState, static_cast<std::uint64_t>(item),
         static_cast<std::int64_t>(block->Address()));
}

std::optional<ScreenPoint> ControlSession::ListViewPosition(WindowHandle view, int item) {
  platform::RemoteBlock* block = Block(view);
  if (block == nullptr ||
      SendOr(view, controls::kListViewGetItemPosition, static_cast<std::uint64_t>(item),
             static_cast<std::int64_t>(block->Address()), 0) == 0)
    return std::nullopt;
  const std::optional<RecordBytes> point = ReadRecord(*block, 8);
  if (!point)
    return std::nullopt;
  return ScreenPoint{static_cast<int>(point->Get32(0)), static_cast<int>(point->Get32(4))};
}

std::u16string ControlSession::ListViewHeader(WindowHandle view, int column) {
  return ItemTextByRecord(view, controls::kListViewGetColumn, column,
                          [](const RemoteLayout& layout) {
                            return TextRecord{layout.ColumnSize(), controls::kColumnText,
                                              layout.ColumnTextPointer(), layout.ColumnTextMax()};
                          });
}

int ControlSession::ListViewColumns(WindowHandle view) {
  const std::u16string none = ListViewHeader(view, 999);
  for (int column = 255; column >= 0; --column) {
    if (SendOr(view, controls::kListViewGetColumnWidth, static_cast<std::uint64_t>(column), 0, 0) >
            0 &&
        ListViewHeader(view, column) != none)
      return column + 1;
  }
  return 0;
}

int ControlSession::ToolbarCount(WindowHandle bar) {
  return static_cast<int>(
      std::max<std::int64_t>(SendOr(bar, controls::kToolbarButtonCount, 0, 0, 0), 0));
}

std::optional<ToolbarButton> ControlSession::ToolbarButtonAt(WindowHandle bar, int index) {
  platform::RemoteBlock* block = Block(bar);
  if (block == nullptr)
    return std::nullopt;
  const RemoteLayout layout = Layout(bar);
  if (SendOr(bar, controls::kToolbarGetButton, static_cast<std::uint64_t>(index),
             static_cast<std::int64_t>(block->Address()), 0) == 0)
    return std::nullopt;
  const std::optional<RecordBytes> record = ReadRecord(*block, layout.ToolbarButtonSize());
  if (!record)
    return std::nullopt;
  return ToolbarButton{static_cast<int>(record->Get32(4)), record->Get8(8)};
}

std::u16string ControlSession::ToolbarText(WindowHandle bar, int command) {
  platform::RemoteBlock* block = Block(bar);
  if (block == nullptr || !PutRecord(*block, RecordBytes(0)))
    return {};
  const std::int64_t length =
      SendOr(bar, controls::kToolbarGetButtonText, static_cast<std::uint32_t>(command),
             static_cast<std::int64_t>(block->Address() + kRemoteTextOffset), -1);
  if (length <= 0)
    return {};
  return ReadText(*block, std::min<std::size_t>(static_cast<std::size_t>(length), kStatusTextRoom));
}

std::optional<ScreenRect> ControlSession::ToolbarRect(WindowHandle bar, int index) {
  platform::RemoteBlock* block = Block(bar);
  if (block == nullptr ||
      SendOr(bar, controls::kToolbarGetItemRect, static_cast<std::uint64_t>(index),
             static_cast<std::int64_t>(block->Address()), 0) == 0)
    return std::nullopt;
  const std::optional<RecordBytes> rect = ReadRecord(*block, 16);
  if (!rect)
    return std::nullopt;
  return RectOfBytes(*rect);
}

std::vector<std::u16string> ControlSession::StatusParts(WindowHandle bar) {
  std::vector<std::u16string> parts;
  const std::int64_t count = SendOr(bar, controls::kStatusGetParts, 0, 0, 0);
  platform::RemoteBlock* block = count > 0 ? Block(bar) : nullptr;
  for (std::int64_t part = 0; block != nullptr && part < std::min<std::int64_t>(count, 256);
       ++part) {
    const std::int64_t answer =
        SendOr(bar, controls::kStatusGetTextLength, static_cast<std::uint64_t>(part), 0, 0);
    const std::uint32_t length = std::min<std::uint32_t>(answer & 0xFFFF, kStatusTextRoom);
    std::u16string text;
    if (length > 0 && PutRecord(*block, RecordBytes(0)) &&
        Send(bar, controls::kStatusGetText, static_cast<std::uint64_t>(part),
             static_cast<std::int64_t>(block->Address() + kRemoteTextOffset)))
      text = ReadText(*block, length);
    parts.emplace_back(values::TrimBlanks(text));
  }
  return parts;
}

void ControlSession::PostClick(WindowHandle control, std::uint32_t kindBits, ScreenPoint point) {
  const std::int64_t at = PointParameter(point);
  const int saved = desktop_.RaisePriority();
  const bool twice = (kindBits & kind::kDoubleClick) != 0;
  if (kindBits & kind::kRightClick) {
    desktop_.Post(control, controls::kRightButtonDown, 0, at);
    desktop_.Post(control, controls::kRightButtonUp, 0, at);
    desktop_.Post(control, controls::kRightButtonUp, 0, at);
    if (twice) {
      desktop_.Post(control, controls::kRightButtonDoubleClick, 0, at);
      desktop_.Post(control, controls::kRightButtonUp, 0, at);
      desktop_.Post(control, controls::kRightButtonUp, 0, at);
    }
  } else {
    desktop_.Post(control, controls::kLeftButtonDown, 0, at);
    desktop_.Post(control, controls::kLeftButtonUp, 0, at);
    if (twice) {
      desktop_.Post(control, controls::kLeftButtonDoubleClick, 0, at);
      desktop_.Post(control, controls::kLeftButtonUp, 0, at);
    }
  }
  desktop_.RestorePriority(saved);
}

void ControlSession::Focus(WindowHandle window, WindowHandle control) {
  controls_.FocusControl(window, control);
}

void ControlSession::PressKey(WindowHandle window, WindowHandle control, int key, bool back) {
  if (!back)
    Focus(window, control);
  const int saved = desktop_.RaisePriority();
  for (const auto& [target, message, lParam] :
       {std::tuple{control, controls::kKeyDown, std::int64_t{0}},
        std::tuple{control, controls::kKeyUp, std::int64_t{0xC0000000}},
        std::tuple{control, controls::kNull, std::int64_t{0}},
        std::tuple{window, controls::kNull, std::int64_t{0}}}) {
    if (Given(target))
      continue;
    if (controls_.Send(target, message, static_cast<std::uint64_t>(key), lParam, kKeyMilliseconds)
            .timedOut)
      GiveUp(target);
  }
  desktop_.RestorePriority(saved);
}

void ControlSession::AwaitButtonCheck(WindowHandle window, WindowHandle button,
                                      std::int64_t state) {
  constexpr int kWaitMilliseconds = 1000;
  constexpr int kPollMilliseconds = 10;
  platform::Clock& clock = context_.Clock();
  const std::uint64_t start = clock.TickMilliseconds();
  services_.WaitInputIdle(window, kWaitMilliseconds, &context_);
  while (SendOr(button, controls::kButtonGetCheck, 0, 0, state) != state &&
         clock.TickMilliseconds() - start < kWaitMilliseconds && !context_.Stopping()) {
    context_.PumpMessages();
    clock.SleepMilliseconds(kPollMilliseconds);
  }
}

void ControlSession::Nudge(WindowHandle window, WindowHandle control, int first, int second,
                           bool back) {
  if (!back)
    services_.ForceForeground(window, &context_);
  services_.WaitInputIdle(window, 1000, &context_);
  controls_.LockUpdate(window);
  PressKey(window, control, first, back);
  PressKey(window, control, second, back);
  controls_.LockUpdate(0);
  context_.PumpMessages();
  services_.WaitInputIdle(window, 1000, &context_);
}

void ControlSession::MoveCursorToClient(WindowHandle control, ScreenPoint point) {
  desktop_.SetCursorPosition(controls_.ClientToScreen(control, point));
}

}  // namespace vesk::desktop
