// The storage of a script text: short texts inline, longer ones in a block that copies share
// (a copy costs the same whatever the length) and that a part of the text can share too. A
// block made from characters holds them after its header (one allocation); a block taken
// from a string, or changed where it is, holds the string.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vesk::values {

class SharedText {
 public:
  SharedText() noexcept = default;
  explicit SharedText(std::u16string&& text);
  explicit SharedText(std::u16string_view text);
  // The two texts one after the other, made in one piece.
  static SharedText Joined(std::u16string_view head, std::u16string_view tail);
  SharedText(const SharedText& other) noexcept : size_(other.size_) { CopyPayload(other); }
  SharedText(SharedText&& other) noexcept : size_(other.size_) {
    std::memcpy(&payload_, &other.payload_, sizeof payload_);
    other.size_ = 0;
  }
  SharedText& operator=(const SharedText& other) noexcept {
    if (this != &other) {
      Release();
      size_ = other.size_;
      CopyPayload(other);
    }
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    if (this != &other) {
      Release();
      size_ = other.size_;
      std::memcpy(&payload_, &other.payload_, sizeof payload_);
      other.size_ = 0;
    }
    return *this;
  }
  ~SharedText() { Release(); }

  std::u16string_view View() const {
    if (size_ != kInBlock)
      return {payload_.units, size_};
    const Slice& part = payload_.part;
    if (part.length == kWhole)
      return WholeText(part.block);
    return {BlockUnits(part.block) + part.offset, part.length};
  }
  std::size_t Size() const { return View().size(); }

  // Whether the text is plain: ASCII, without the escape opening "<#". A long text works it
  // out once and remembers it until it is changed, and a part of a plain text is plain too,
  // so comparing the same long texts again costs no scan.
  bool IsPlain() const {
    if (size_ != kInBlock)
      return ScanPlain(View());
    const std::uint8_t known = payload_.part.block->plain.load(std::memory_order_relaxed);
    if (known == kPlain)
      return true;
    return known == kUnknown ? RememberPlain() : ScanPlain(View());
  }
  // The scan behind IsPlain, for any text.
  static bool ScanPlain(std::u16string_view text);

  // The text to change where it is: storage of its own first (a shared block or a part is
  // copied once), so no other holder sees the change.
  std::u16string& Mutable() {
    if (size_ == kInBlock) {
      const Slice& part = payload_.part;
      if (part.length == kWhole && part.block->holdsString &&
          part.block->refs.load(std::memory_order_acquire) == 1) {
        part.block->plain.store(kUnknown, std::memory_order_relaxed);
        return static_cast<StringBlock*>(part.block)->text;
      }
    }
    return MutableCopy();
  }

  // Characters [offset, offset + length) of the text (the caller keeps them inside it). A
  // long part that is a good share of its block shares the block; others are copied, so a
  // small part never keeps a large text alive.
  SharedText Part(std::size_t offset, std::size_t length) const;

 private:
  // What a block knows of its whole text being plain (IsPlain).
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kPlain = 1;
  static constexpr std::uint8_t kNotPlain = 2;
  struct Block {
    std::atomic<std::size_t> refs{1};
    std::atomic<std::uint8_t> plain{kUnknown};  // forgotten whenever the text may change
    bool holdsString = false;  // a StringBlock; otherwise `length` units follow the header
    std::size_t length = 0;
  };
  struct StringBlock : Block {
    std::u16string text;
  };
  static std::u16string_view WholeText(const Block* block) {
    if (block->holdsString)
      return static_cast<const StringBlock*>(block)->text;
    return {reinterpret_cast<const char16_t*>(block + 1), block->length};
  }
  static const char16_t* BlockUnits(const Block* block) { return WholeText(block).data(); }
  // A block for this many units, which the caller writes.
  static Block* NewUnitsBlock(std::size_t length);
  static StringBlock* NewStringBlock();
  // A text of this many units: inline, or in a new block; the caller writes the units.
  char16_t* MakeRoom(std::size_t length);
  struct Slice {
    Block* block;
    std::size_t offset;
    std::size_t length;  // kWhole: all of the block's text, whatever it grows to
  };
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  static constexpr std::size_t kInline = 12;
  static constexpr std::uint8_t kInBlock = 0xFF;
  static_assert(kInline < kInBlock);

  void CopyPayload(const SharedText& other) noexcept {
    std::memcpy(&payload_, &other.payload_, sizeof payload_);
    if (size_ == kInBlock)
      payload_.part.block->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept {
    if (size_ == kInBlock)
      ReleaseBlock(payload_.part.block);
    size_ = 0;
  }
  static void ReleaseBlock(Block* block) noexcept;
  // Mutable when the text is not a string of this holder's own: a copy that is.
  std::u16string& MutableCopy();
  bool RememberPlain() const;
  void SetBlock(Block* block, std::size_t offset, std::size_t length) noexcept {
    payload_.part = Slice{block, offset, length};
    size_ = kInBlock;
  }

  union Payload {
    char16_t units[kInline];
    Slice part;
  } payload_{};
  std::uint8_t size_ = 0;  // the inline length, or kInBlock
};

}  // namespace vesk::values
