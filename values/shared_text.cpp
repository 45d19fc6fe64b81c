// The storage of a script text.
#include "values/shared_text.h"

#include <cstring>
#include <utility>

namespace vesk::values {
namespace {

// A part shorter than this is always copied.
constexpr std::size_t kShortestSharedPart = 64;
// A part shares its block only when it holds at least this fraction of it, so the text a
// part keeps alive is never much longer than the part.
constexpr std::size_t kSharedPartFraction = 4;

}  // namespace

SharedText::SharedText(std::u16string&& text) {
  if (text.size() <= kInline) {
    text.copy(payload_.units, text.size());
    size_ = static_cast<std::uint8_t>(text.size());
    return;
  }
  Block* block = new Block;
  block->text = std::move(text);
  SetBlock(block, 0, kWhole);
}

SharedText::SharedText(std::u16string_view text) {
  if (text.size() <= kInline) {
    text.copy(payload_.units, text.size());
    size_ = static_cast<std::uint8_t>(text.size());
    return;
  }
  Block* block = new Block;
  block->text.assign(text);
  SetBlock(block, 0, kWhole);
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
  const bool whole = ScanPlain(part.block->text);
  part.block->plain.store(whole ? kPlain : kNotPlain, std::memory_order_relaxed);
  return whole || (part.length != kWhole && ScanPlain(View()));
}

void SharedText::ReleaseBlock(Block* block) noexcept {
  if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete block;
}

std::u16string& SharedText::Mutable() {
  if (size_ == kInBlock) {
    const Slice& part = payload_.part;
    if (part.length == kWhole && part.block->refs.load(std::memory_order_acquire) == 1) {
      part.block->plain.store(kUnknown, std::memory_order_relaxed);
      return part.block->text;
    }
  }
  Block* block = new Block;
  block->text.assign(View());
  Release();
  SetBlock(block, 0, kWhole);
  return block->text;
}

SharedText SharedText::Part(std::size_t offset, std::size_t length) const {
  if (size_ == kInBlock && length >= kShortestSharedPart) {
    const Slice& part = payload_.part;
    if (length >= part.block->text.size() / kSharedPartFraction) {
      SharedText shared;
      part.block->refs.fetch_add(1, std::memory_order_relaxed);
      shared.SetBlock(part.block, (part.length == kWhole ? 0 : part.offset) + offset, length);
      return shared;
    }
  }
  return SharedText(View().substr(offset, length));
}

}  // namespace vesk::values
