// HASHTBL tables: associative arrays keyed by text, with a key list that fixes the order in
// which scripts enumerate them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "values/script_value.h"

namespace vesk::values {

// Options of a table, as scripts pass them (HASH_CASECARE, HASH_SORT).
inline constexpr int kHashCaseCare = 4096;
inline constexpr int kHashSort = 8192;
inline constexpr int kHashOptionMask = kHashCaseCare | kHashSort;
// Assigning this value (HASH_REMOVEALL) to a table's name empties it.
inline constexpr double kHashRemoveAll = 901;
// The size scripts ask for; it becomes 1021 buckets.
inline constexpr int kScriptHashSize = 1023;

// Hash of a text that also accepts views, for maps keyed by std::u16string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view text) const {
    return std::hash<std::u16string_view>{}(text);
  }
};

class TSZHash {
 public:
  // Options other than kHashCaseCare and kHashSort are ignored; the caller rejects them.
  explicit TSZHash(int options = 0, int requestedSize = kScriptHashSize);
  TSZHash(const TSZHash& other);
  TSZHash& operator=(const TSZHash& other);
  TSZHash(TSZHash&& other) noexcept;
  TSZHash& operator=(TSZHash&& other) noexcept;
  ~TSZHash();

  // The requested size when it is prime; otherwise the first prime among 6q+1, 6q-1, 6q+7,
  // 6q+5, ... with q = (size + 1) / 6. Kept as the table's nominal size; the entries live in a
  // table that grows with them, so lookups stay constant-time however many keys there are.
  static std::size_t BucketCountFor(int requestedSize);

  int Options() const { return options_; }
  bool KeepsCase() const { return (options_ & kHashCaseCare) != 0; }
  bool Sorted() const { return (options_ & kHashSort) != 0; }
  std::size_t BucketCount() const { return bucketCount_; }

  // Adds or overwrites; true when a new entry was added. The key list keeps the form of the
  // key that was written first. A value stays where it is until its key is removed.
  bool Set(std::u16string_view key, ScriptValue value);
  const ScriptValue* Find(std::u16string_view key) const;
  bool Remove(std::u16string_view key);
  void RemoveAll();

  std::size_t Count() const { return keys_.size(); }
  // Position in key-list order; the caller checks position < Count().
  const std::u16string& KeyAt(std::size_t position) const { return keys_[position]; }
  const ScriptValue* ValueAt(std::size_t position) const { return Find(keys_[position]); }

 private:
  class FoldedKey;
  struct Entry {
    std::u16string key;  // the folded form
    ScriptValue value;
    std::uint64_t hash = 0;
  };
  struct BlockDeleter {
    void operator()(Entry* block) const;
  };

  // Key-list order: case-insensitive, and when the table keeps case, lower case before
  // upper case among keys that differ only in case.
  int CompareKeys(std::u16string_view a, std::u16string_view b) const;
  bool SameKey(std::u16string_view a, std::u16string_view b) const;

  // Entries live in blocks of 16, 32, 64, ... that never move; an entry of a removed key
  // is handed out again. The slots, a power of two of them, find an entry by the hash of its
  // key: an empty slot ends a search, a removed one does not. A slot holds the entry's index
  // in its low indexBits_ bits and the top bits of the entry's hash above them.
  Entry& EntryAt(std::uint32_t index) const;
  std::uint32_t NewEntry();
  // The slot that holds the key, or kNoSlot.
  std::size_t SlotOf(std::u16string_view folded, std::uint64_t hash) const;
  std::uint32_t SlotFor(std::uint32_t index, std::uint64_t hash) const;
  std::uint32_t EntryOfSlot(std::uint32_t slot) const;
  std::uint32_t HashPartOf(std::uint64_t hash) const;
  // Places an entry in the first free slot of its hash.
  void Place(std::uint32_t index, std::uint64_t hash);
  // The slots anew for this many live entries (removed slots go).
  void Rebuild(std::size_t live);
  void Adopt(const TSZHash& other);
  void Release();

  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

  int options_;
  std::size_t bucketCount_;
  std::vector<std::unique_ptr<Entry, BlockDeleter>> blocks_;
  std::uint32_t entryCount_ = 0;  // entries made so far, the free ones included
  std::vector<std::uint32_t> freeEntries_;
  std::vector<std::uint32_t> slots_;
  std::size_t usedSlots_ = 0;  // slots that are not empty: entries and removed ones
  int indexBits_ = 31;         // set by Rebuild for the entries made before the next one
  std::vector<std::u16string> keys_;
};

// A number that no other call gives: the stamps of the tables of names (VariableScope,
// HashTableList), which say whether what was remembered about their names still holds.
std::uint64_t NewStamp();

// The HASHTBL tables of one frame. Names are case-sensitive, unlike variable names.
// A table stays where it is until the list is cleared or replaced; the stamp changes
// whenever a table is added or the list is cleared, copied or moved, so a table remembered
// together with the stamp is still the one the name gives while the stamp stays.
class HashTableList {
 public:
  HashTableList() : stamp_(NewStamp()) {}
  HashTableList(const HashTableList& other) : tables_(other.tables_), stamp_(NewStamp()) {}
  HashTableList(HashTableList&& other) noexcept
      : tables_(std::move(other.tables_)), stamp_(NewStamp()) {
    other.Clear();
  }
  HashTableList& operator=(const HashTableList& other);
  HashTableList& operator=(HashTableList&& other) noexcept;
  ~HashTableList() = default;

  TSZHash* Find(std::u16string_view name);
  const TSZHash* Find(std::u16string_view name) const;
  // Creates the table, or empties it when the name exists already (its options stay).
  TSZHash& Declare(std::u16string_view name, int options);
  bool Empty() const { return tables_.empty(); }
  void Clear() {
    tables_.clear();
    stamp_ = NewStamp();
  }
  std::uint64_t Stamp() const { return stamp_; }

 private:
  std::unordered_map<std::u16string, TSZHash, TextHash, std::equal_to<>> tables_;
  std::uint64_t stamp_;
};

}  // namespace vesk::values
