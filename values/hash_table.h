// HASHTBL tables: associative arrays keyed by text, with a key list that fixes the order in
// which scripts enumerate them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

  // The requested size when it is prime; otherwise the first prime among 6q+1, 6q-1, 6q+7,
  // 6q+5, ... with q = (size + 1) / 6. Kept as the table's nominal size; the entries live in a
  // map that grows with them, so lookups stay constant-time however many keys there are.
  static std::size_t BucketCountFor(int requestedSize);

  int Options() const { return options_; }
  bool KeepsCase() const { return (options_ & kHashCaseCare) != 0; }
  bool Sorted() const { return (options_ & kHashSort) != 0; }
  std::size_t BucketCount() const { return bucketCount_; }

  // Adds or overwrites; true when a new entry was added. The key list keeps the form of the
  // key that was written first.
  bool Set(std::u16string_view key, ScriptValue value);
  const ScriptValue* Find(std::u16string_view key) const;
  bool Remove(std::u16string_view key);
  void RemoveAll();

  std::size_t Count() const { return keys_.size(); }
  // Position in key-list order; the caller checks position < Count().
  const std::u16string& KeyAt(std::size_t position) const { return keys_[position]; }
  const ScriptValue* ValueAt(std::size_t position) const { return Find(keys_[position]); }

 private:
  // Keys are folded to upper case unless the table keeps case. Two keys are the same entry
  // when their folded forms have the same UTF-8 bytes; a lone surrogate encodes as U+FFFD,
  // so it is folded to U+FFFD here, which keeps the comparison in UTF-16.
  std::u16string StoredKey(std::u16string_view key) const;
  // Key-list order: case-insensitive, and when the table keeps case, lower case before
  // upper case among keys that differ only in case.
  int CompareKeys(std::u16string_view a, std::u16string_view b) const;
  bool SameKey(std::u16string_view a, std::u16string_view b) const;

  int options_;
  std::size_t bucketCount_;
  std::unordered_map<std::u16string, ScriptValue, TextHash, std::equal_to<>> entries_;
  std::vector<std::u16string> keys_;
};

// The HASHTBL tables of one frame. Names are case-sensitive, unlike variable names.
class HashTableList {
 public:
  TSZHash* Find(std::u16string_view name);
  const TSZHash* Find(std::u16string_view name) const;
  // Creates the table, or empties it when the name exists already (its options stay).
  TSZHash& Declare(std::u16string_view name, int options);
  bool Empty() const { return tables_.empty(); }
  void Clear() { tables_.clear(); }

 private:
  std::unordered_map<std::u16string, TSZHash, TextHash, std::equal_to<>> tables_;
};

}  // namespace vesk::values
