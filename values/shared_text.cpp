// The storage of a script text.
#include "values/shared_text.h"

#include <cstring>
#include <new>
#include <utility>

namespace vesk::values {
namespace {

// A part shorter than this is always copied.
constexpr std::size_t kShortestSharedPart = 64;
// A part shares its block only when it holds at least this fraction of it, so the text a
// part keeps alive is never much longer than the part.
constexpr std::size_t kSharedPartFraction = 4;

}  // namespace

SharedText::Block* SharedText::NewUnitsBlock(std::size_t length) {
  static_assert(sizeof(Block) % alignof(char16_t) == 0);
  void* memory = ::operator new(sizeof(Block) + length * sizeof(char16_t));
  Block* block = new (memory) Block;
  block->length = length;
  return block;
}

SharedText::StringBlock* SharedText::NewStringBlock() {
  StringBlock* block = new StringBlock;
  block->holdsString = true;
  return block;
}

char16_t* SharedText::MakeRoom(std::size_t length) {
  if (length <= kInline) {
    size_ = static_cast<std::uint8_t>(length);
    return payload_.units;
  }
  Block* block = NewUnitsBlock(length);
  SetBlock(block, 0, kWhole);
  return const_cast<char16_t*>(BlockUnits(block));
}

SharedText::SharedText(std::u16string&& text) {
  if (text.size() <= kInline) {
    text.copy(payload_.units, text.size());
    size_ = static_cast<std::uint8_t>(text.size());
    return;
  }
  StringBlock* block = NewStringBlock();
  block->text = std::move(text);
  SetBlock(block, 0, kWhole);
}

SharedText::SharedText(std::u16string_view text) {
  if (!text.empty())
    std::memcpy(MakeRoom(text.size()), text.data(), text.size() * sizeof(char16_t));
}

SharedText SharedText::Joined(std::u16string_view head, std::u16string_view tail) {
  SharedText joined;
  char16_t* units = joined.MakeRoom(head.size() + tail.size());
  if (!head.empty())
    std::memcpy(units, head.data(), head.size() * sizeof(char16_t));
  if (!tail.empty())
    std::memcpy(units + head.size(), tail.data(), tail.size() * sizeof(char16_t));
  return joined;
}

bool SharedText::ScanPlain(std::u16string_view text) {
  // One pass, four units at a time; the search for "<#" only when a "<" is there.
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
  constexpr std::uint64_t kOpen = kOnes * u'<';
  std::uint64_t any = 0;
  std::uint64_t opens = 0;
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t units;
    std::memcpy(&units, text.data() + i, sizeof units);
    any |= units;
    const std::uint64_t x = units ^ kOpen;  // a unit that is "<" becomes 0
    opens |= (x - kOnes) & ~x & kHighs;
  }
  for (; i < text.size(); ++i) {
    any |= text[i];
    opens |= text[i] == u'<' ? 1 : 0;
  }
  return (any & ~(kOnes * 0x7F)) == 0 &&
         (opens == 0 || text.find(u"<#") == std::u16string_view::npos);
}

bool SharedText::RememberPlain() const {
  const Slice& part = payload_.part;
  // The whole block's answer serves every part of it when it is yes; a part of a block that
  // is not plain may still be.
  const bool whole = ScanPlain(WholeText(part.block));
  part.block->plain.store(whole ? kPlain : kNotPlain, std::memory_order_relaxed);
  return whole || (part.length != kWhole && ScanPlain(View()));
}

void SharedText::ReleaseBlock(Block* block) noexcept {
  if (block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
    return;
  if (block->holdsString) {
    delete static_cast<StringBlock*>(block);
  } else {
    block->~Block();
    ::operator delete(block);
  }
}

std::u16string& SharedText::MutableCopy() {
  // A text that is shared, a part, or kept in units is copied into a string of its own once;
  // it grows where it is from then on.
  std::u16string text(View());
  StringBlock* block = NewStringBlock();
  block->text = std::move(text);
  Release();
  SetBlock(block, 0, kWhole);
  return block->text;
}

SharedText SharedText::Part(std::size_t offset, std::size_t length) const {
  if (size_ == kInBlock && length >= kShortestSharedPart) {
    const Slice& part = payload_.part;
    if (length >= WholeText(part.block).size() / kSharedPartFraction) {
      SharedText shared;
      part.block->refs.fetch_add(1, std::memory_order_relaxed);
      shared.SetBlock(part.block, (part.length == kWhole ? 0 : part.offset) + offset, length);
      return shared;
    }
  }
  return SharedText(View().substr(offset, length));
}

}  // namespace vesk::values
