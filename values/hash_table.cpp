#include "values/hash_table.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "values/unicode.h"

namespace vesk::values {
namespace {

std::atomic<std::uint64_t> nextStamp{1};

bool IsPrime(long long n) {
  if (n < 2)
    return false;
  for (long long d = 2; d * d <= n; ++d) {
    if (n % d == 0)
      return false;
  }
  return true;
}

// The hash of a folded key: its UTF-16 units taken four at a time.
std::uint64_t HashOf(std::u16string_view key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = key.size() * kMultiplier;
  const char16_t* p = key.data();
  std::size_t left = key.size();
  for (; left >= 4; left -= 4, p += 4) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; k < left; ++k)
    tail |= std::uint64_t{p[k]} << (16 * k);
  h = (h ^ tail) * kMultiplier;
  return h ^ (h >> 32);
}

// A slot holds the entry's index plus kEntryBase in its low bits and, above them, the top bits
// of the entry's hash; the two values below that mark empty and removed slots. With a part of
// the hash in the slot, a search looks only at the entry it is after, and with four bytes a
// slot the slot array stays small enough for the cache.
constexpr std::uint32_t kEmptySlot = 0;
constexpr std::uint32_t kRemovedSlot = 1;
constexpr std::uint32_t kEntryBase = 2;
constexpr std::size_t kFirstSlots = 16;
constexpr std::uint32_t kFirstBlock = 16;

bool HoldsEntry(std::uint32_t slot) {
  return slot >= kEntryBase;
}

}  // namespace

std::uint64_t NewStamp() {
  return nextStamp.fetch_add(1, std::memory_order_relaxed);
}

TSZHash::TSZHash(int options, int requestedSize)
    : options_(options & kHashOptionMask), bucketCount_(BucketCountFor(requestedSize)) {}

TSZHash::TSZHash(const TSZHash& other)
    : options_(other.options_), bucketCount_(other.bucketCount_) {
  Adopt(other);
}

TSZHash& TSZHash::operator=(const TSZHash& other) {
  if (this != &other) {
    TSZHash copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TSZHash::TSZHash(TSZHash&& other) noexcept
    : options_(other.options_),
      bucketCount_(other.bucketCount_),
      blocks_(std::move(other.blocks_)),
      entryCount_(std::exchange(other.entryCount_, 0)),
      freeEntries_(std::move(other.freeEntries_)),
      slots_(std::move(other.slots_)),
      usedSlots_(std::exchange(other.usedSlots_, 0)),
      indexBits_(other.indexBits_),
      keys_(std::move(other.keys_)) {
  other.blocks_.clear();
  other.freeEntries_.clear();
  other.slots_.clear();
  other.keys_.clear();
}

TSZHash& TSZHash::operator=(TSZHash&& other) noexcept {
  if (this != &other) {
    Release();
    options_ = other.options_;
    bucketCount_ = other.bucketCount_;
    blocks_ = std::move(other.blocks_);
    entryCount_ = std::exchange(other.entryCount_, 0);
    freeEntries_ = std::move(other.freeEntries_);
    slots_ = std::move(other.slots_);
    usedSlots_ = std::exchange(other.usedSlots_, 0);
    indexBits_ = other.indexBits_;
    keys_ = std::move(other.keys_);
    other.blocks_.clear();
    other.freeEntries_.clear();
    other.slots_.clear();
    other.keys_.clear();
  }
  return *this;
}

TSZHash::~TSZHash() {
  Release();
}

void TSZHash::BlockDeleter::operator()(Entry* block) const {
  ::operator delete(block);
}

// Entry index i lies in block b = log2(i / 16 + 1), which holds 16 << b entries and begins
// at index 16 * (2^b - 1).
TSZHash::Entry& TSZHash::EntryAt(std::uint32_t index) const {
  const std::uint32_t scaled = index / kFirstBlock + 1;
  const auto block = static_cast<std::size_t>(std::bit_width(scaled) - 1);
  const std::uint32_t first = kFirstBlock * ((std::uint32_t{1} << block) - 1);
  return blocks_[block].get()[index - first];
}

std::uint32_t TSZHash::NewEntry() {
  if (!freeEntries_.empty()) {
    const std::uint32_t index = freeEntries_.back();
    freeEntries_.pop_back();
    return index;
  }
  const std::uint32_t index = entryCount_;
  const std::uint32_t scaled = index / kFirstBlock + 1;
  const auto block = static_cast<std::size_t>(std::bit_width(scaled) - 1);
  if (block == blocks_.size()) {
    // Raw memory: entries are made as they are handed out, so the pages of a large block
    // that no entry uses yet cost nothing.
    const std::size_t count = std::size_t{kFirstBlock} << block;
    blocks_.emplace_back(static_cast<Entry*>(::operator new(count * sizeof(Entry))));
  }
  const std::uint32_t first = kFirstBlock * ((std::uint32_t{1} << block) - 1);
  new (blocks_[block].get() + (index - first)) Entry();
  ++entryCount_;
  return index;
}

std::uint32_t TSZHash::HashPartOf(std::uint64_t hash) const {
  // The top bits: the slot position comes from the low ones.
  return static_cast<std::uint32_t>(hash >> (32 + indexBits_));
}

std::uint32_t TSZHash::SlotFor(std::uint32_t index, std::uint64_t hash) const {
  return (HashPartOf(hash) << indexBits_) | (index + kEntryBase);
}

std::uint32_t TSZHash::EntryOfSlot(std::uint32_t slot) const {
  return (slot & ((std::uint32_t{1} << indexBits_) - 1)) - kEntryBase;
}

std::size_t TSZHash::SlotOf(std::u16string_view folded, std::uint64_t hash) const {
  if (slots_.empty())
    return kNoSlot;
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t part = HashPartOf(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = slots_[at];
    if (slot == kEmptySlot)
      return kNoSlot;
    if (HoldsEntry(slot) && slot >> indexBits_ == part) {
      const Entry& entry = EntryAt(EntryOfSlot(slot));
      if (entry.hash == hash && entry.key == folded)
        return at;
    }
  }
}

void TSZHash::Place(std::uint32_t index, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (HoldsEntry(slots_[at]))
    at = (at + 1) & mask;
  if (slots_[at] == kEmptySlot)
    ++usedSlots_;
  slots_[at] = SlotFor(index, hash);
}

void TSZHash::Rebuild(std::size_t live) {
  // Between a third and two thirds of the slots are in use, so that searches stay short
  // and always end.
  std::size_t size = kFirstSlots;
  while (size < 2 * live)
    size *= 2;
  // An index reaches no further than the entries made so far, or than the slots (an entry is
  // made only when every entry is in use, which the slots' load keeps below their number).
  const std::size_t indexes = std::max<std::size_t>(entryCount_ + kEntryBase, size);
  if (indexes >= std::size_t{1} << 31)  // a slot keeps at least one bit of the hash
    throw std::length_error("hash table too large");
  indexBits_ = static_cast<int>(std::bit_width(indexes));
  slots_.assign(size, kEmptySlot);
  usedSlots_ = 0;
  // The entries in the order they lie (the free ones, handed out again later, left out): their
  // hashes are read one after the other instead of all over the blocks.
  std::vector<std::uint32_t> free = freeEntries_;
  std::sort(free.begin(), free.end());
  auto nextFree = free.begin();
  for (std::uint32_t index = 0; index < entryCount_; ++index) {
    if (nextFree != free.end() && *nextFree == index) {
      ++nextFree;
      continue;
    }
    Place(index, EntryAt(index).hash);
  }
}

void TSZHash::Adopt(const TSZHash& other) {
  keys_ = other.keys_;
  if (other.keys_.empty())
    return;
  Rebuild(other.keys_.size());
  for (const std::uint32_t slot : other.slots_) {
    if (!HoldsEntry(slot))
      continue;
    const Entry& from = other.EntryAt(EntryOfSlot(slot));
    const std::uint32_t index = NewEntry();
    Entry& to = EntryAt(index);
    to.key = from.key;
    to.value = from.value;
    to.hash = from.hash;
    Place(index, to.hash);
  }
}

void TSZHash::Release() {
  for (std::uint32_t index = 0; index < entryCount_; ++index)
    EntryAt(index).~Entry();
  blocks_.clear();
  entryCount_ = 0;
  freeEntries_.clear();
  slots_.clear();
  usedSlots_ = 0;
}

std::size_t TSZHash::BucketCountFor(int requestedSize) {
  if (IsPrime(requestedSize))
    return static_cast<std::size_t>(requestedSize);
  const long long q = (static_cast<long long>(std::max(requestedSize, 0)) + 1) / 6;
  for (long long step = 0;; ++step) {
    const long long base = 6 * (q + step);
    if (IsPrime(base + 1))
      return static_cast<std::size_t>(base + 1);
    if (IsPrime(base - 1))
      return static_cast<std::size_t>(base - 1);
  }
}

// Keys are folded to upper case unless the table keeps case. Two keys are the same entry
// when their folded forms have the same UTF-8 bytes; a lone surrogate encodes as U+FFFD, so
// it is folded to U+FFFD here, which keeps the comparison in UTF-16. A key that is its own
// folded form is used as it is, and a short one is folded into a buffer of its own: looking a
// key up allocates nothing.
class TSZHash::FoldedKey {
 public:
  FoldedKey(std::u16string_view key, bool keepCase) {
    std::size_t i = 0;
    while (i < key.size() && IsOwnFold(key[i], keepCase))
      ++i;
    if (i == key.size()) {
      view_ = key;
      return;
    }
    char16_t* out = buffer_;
    if (key.size() > kBuffered) {
      long_.resize(key.size());
      out = long_.data();
    }
    std::copy(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(i), out);
    bool surrogates = false;
    for (; i < key.size(); ++i) {
      const char16_t c = key[i];
      if (c < 0x80) {
        out[i] = !keepCase && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
      } else {
        out[i] = keepCase ? c : ToUpperChar(c);
        surrogates = surrogates || (out[i] >= 0xD800 && out[i] <= 0xDFFF);
      }
    }
    if (surrogates)
      ReplaceLoneSurrogates(out, key.size());
    view_ = std::u16string_view(out, key.size());
  }
  FoldedKey(const FoldedKey&) = delete;
  FoldedKey& operator=(const FoldedKey&) = delete;

  std::u16string_view View() const { return view_; }

 private:
  static constexpr std::size_t kBuffered = 32;
  // ASCII other than the small letters (all of ASCII when the case stays) folds to itself.
  static bool IsOwnFold(char16_t c, bool keepCase) {
    return c < 0x80 && (keepCase || c < u'a' || c > u'z');
  }
  static void ReplaceLoneSurrogates(char16_t* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const char16_t c = text[i];
      if (c < 0xD800 || c > 0xDFFF)
        continue;
      if (c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        ++i;  // a pair
      else
        text[i] = 0xFFFD;
    }
  }

  char16_t buffer_[kBuffered];
  std::u16string long_;
  std::u16string_view view_;
};

int TSZHash::CompareKeys(std::u16string_view a, std::u16string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = ToUpperChar(a[i]);
    const char16_t y = ToUpperChar(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  if (!KeepsCase())
    return 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i])
      return ToLowerChar(a[i]) == a[i] ? -1 : 1;
  }
  return 0;
}

bool TSZHash::SameKey(std::u16string_view a, std::u16string_view b) const {
  return KeepsCase() ? a == b : EqualsIgnoreCase(a, b);
}

bool TSZHash::Set(std::u16string_view key, ScriptValue value) {
  const FoldedKey folded(key, KeepsCase());
  const std::uint64_t hash = HashOf(folded.View());
  if (const std::size_t at = SlotOf(folded.View(), hash); at != kNoSlot) {
    EntryAt(EntryOfSlot(slots_[at])).value = std::move(value);
    return false;
  }
  // What can fail comes first: an entry handed out is always placed.
  std::u16string stored(folded.View());
  if (3 * (usedSlots_ + 1) > 2 * slots_.size())
    Rebuild(keys_.size() + 1);
  const std::uint32_t index = NewEntry();
  Entry& entry = EntryAt(index);
  entry.key = std::move(stored);
  entry.value = std::move(value);
  entry.hash = hash;
  Place(index, hash);
  if (Sorted()) {
    const auto at = std::upper_bound(
        keys_.begin(), keys_.end(), key,
        [this](std::u16string_view a, const std::u16string& b) { return CompareKeys(a, b) < 0; });
    keys_.insert(at, std::u16string(key));
  } else {
    keys_.emplace_back(key);
  }
  return true;
}

const ScriptValue* TSZHash::Find(std::u16string_view key) const {
  if (keys_.empty())
    return nullptr;
  const FoldedKey folded(key, KeepsCase());
  const std::size_t at = SlotOf(folded.View(), HashOf(folded.View()));
  return at == kNoSlot ? nullptr : &EntryAt(EntryOfSlot(slots_[at])).value;
}

bool TSZHash::Remove(std::u16string_view key) {
  const FoldedKey folded(key, KeepsCase());
  const std::size_t at = SlotOf(folded.View(), HashOf(folded.View()));
  if (at == kNoSlot)
    return false;
  freeEntries_.reserve(freeEntries_.size() + 1);  // what can fail comes first
  const std::uint32_t index = EntryOfSlot(slots_[at]);
  slots_[at] = kRemovedSlot;
  Entry& entry = EntryAt(index);
  entry.value.Clear();
  entry.key.clear();
  freeEntries_.push_back(index);
  const auto listed = std::find_if(keys_.begin(), keys_.end(),
                                   [&](const std::u16string& k) { return SameKey(k, key); });
  if (listed != keys_.end())
    keys_.erase(listed);
  return true;
}

void TSZHash::RemoveAll() {
  Release();
  keys_.clear();
}

TSZHash* HashTableList::Find(std::u16string_view name) {
  const auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

const TSZHash* HashTableList::Find(std::u16string_view name) const {
  const auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

HashTableList& HashTableList::operator=(const HashTableList& other) {
  if (this != &other) {
    tables_ = other.tables_;
    stamp_ = NewStamp();
  }
  return *this;
}

HashTableList& HashTableList::operator=(HashTableList&& other) noexcept {
  if (this != &other) {
    tables_ = std::move(other.tables_);
    stamp_ = NewStamp();
    other.Clear();
  }
  return *this;
}

TSZHash& HashTableList::Declare(std::u16string_view name, int options) {
  if (TSZHash* existing = Find(name)) {
    existing->RemoveAll();
    return *existing;
  }
  stamp_ = NewStamp();
  return tables_.emplace(std::u16string(name), TSZHash(options)).first->second;
}

}  // namespace vesk::values
