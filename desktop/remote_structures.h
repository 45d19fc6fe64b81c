// The structures that control messages point at, laid out for the target process: the
// common controls' item records (tab, list view, tree view, column, toolbar button) and
// the notification header, in their 32-bit and 64-bit forms. A structure is built as
// bytes here, written into the target's memory, and read back from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesk::desktop {

// Where the fields of the records sit for one bitness.
struct RemoteLayout {
  bool wide = false;  // 64-bit pointers
  std::size_t PointerSize() const { return wide ? 8 : 4; }

  // TCITEMW: mask, pszText, cchTextMax.
  std::size_t TabItemSize() const { return wide ? 40 : 28; }
  std::size_t TabTextPointer() const { return wide ? 16 : 12; }
  std::size_t TabTextMax() const { return wide ? 24 : 16; }
  // LVITEMW: mask, iItem, iSubItem, state, stateMask, pszText, cchTextMax.
  std::size_t ListItemSize() const { return wide ? 56 : 40; }
  std::size_t ListTextPointer() const { return wide ? 24 : 20; }
  std::size_t ListTextMax() const { return wide ? 32 : 24; }
  // TVITEMW: mask, hItem, state, stateMask, pszText, cchTextMax, ..., cChildren.
  std::size_t TreeItemSize() const { return wide ? 56 : 40; }
  std::size_t TreeHandle() const { return wide ? 8 : 4; }
  std::size_t TreeState() const { return wide ? 16 : 8; }
  std::size_t TreeStateMask() const { return wide ? 20 : 12; }
  std::size_t TreeTextPointer() const { return wide ? 24 : 16; }
  std::size_t TreeTextMax() const { return wide ? 32 : 20; }
  std::size_t TreeChildren() const { return wide ? 44 : 32; }
  // LVCOLUMNW: mask, fmt, cx, pszText, cchTextMax.
  std::size_t ColumnSize() const { return wide ? 40 : 24; }
  std::size_t ColumnTextPointer() const { return wide ? 16 : 12; }
  std::size_t ColumnTextMax() const { return wide ? 24 : 16; }
  // TBBUTTON: iBitmap, idCommand, fsState, fsStyle.
  std::size_t ToolbarButtonSize() const { return wide ? 32 : 20; }
  // NMHDR: hwndFrom, idFrom, code.
  std::size_t NotifyHeaderSize() const { return wide ? 24 : 12; }
  std::size_t NotifyId() const { return wide ? 8 : 4; }
  std::size_t NotifyCode() const { return wide ? 16 : 8; }
};

// A record being built or read: little-endian fields at byte offsets.
class RecordBytes {
 public:
  explicit RecordBytes(std::size_t size) : bytes_(size, 0) {}
  void Put32(std::size_t offset, std::uint32_t value);
  // A pointer-sized field (4 or 8 bytes).
  void PutPointer(std::size_t offset, std::uint64_t value, const RemoteLayout& layout);
  std::uint32_t Get32(std::size_t offset) const;
  std::uint64_t GetPointer(std::size_t offset, const RemoteLayout& layout) const;
  std::uint8_t Get8(std::size_t offset) const { return bytes_.at(offset); }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  std::span<std::uint8_t> Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A UTF-16 text read from the target: up to the first NUL.
std::u16string TextOfBytes(std::span<const std::uint8_t> bytes);

}  // namespace vesk::desktop
