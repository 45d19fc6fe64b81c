#include "values/hash_table.h"

#include <algorithm>
#include <utility>

#include "values/unicode.h"

namespace vesk::values {
namespace {

bool IsPrime(long long n) {
  if (n < 2)
    return false;
  for (long long d = 2; d * d <= n; ++d) {
    if (n % d == 0)
      return false;
  }
  return true;
}

}  // namespace

TSZHash::TSZHash(int options, int requestedSize)
    : options_(options & kHashOptionMask), bucketCount_(BucketCountFor(requestedSize)) {}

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

std::u16string TSZHash::StoredKey(std::u16string_view key) const {
  std::u16string stored(key);
  if (!KeepsCase())
    ToUpperInPlace(stored);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char16_t c = stored[i];
    if (c < 0xD800 || c > 0xDFFF)
      continue;
    if (c <= 0xDBFF && i + 1 < stored.size() && stored[i + 1] >= 0xDC00 && stored[i + 1] <= 0xDFFF)
      ++i;  // a pair
    else
      stored[i] = 0xFFFD;
  }
  return stored;
}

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
  const auto [entry, added] = entries_.try_emplace(StoredKey(key));
  entry->second = std::move(value);
  if (!added)
    return false;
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
  if (entries_.empty())
    return nullptr;
  const auto entry = entries_.find(StoredKey(key));
  return entry == entries_.end() ? nullptr : &entry->second;
}

bool TSZHash::Remove(std::u16string_view key) {
  if (entries_.erase(StoredKey(key)) == 0)
    return false;
  const auto listed = std::find_if(keys_.begin(), keys_.end(),
                                   [&](const std::u16string& k) { return SameKey(k, key); });
  if (listed != keys_.end())
    keys_.erase(listed);
  return true;
}

void TSZHash::RemoveAll() {
  entries_.clear();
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

TSZHash& HashTableList::Declare(std::u16string_view name, int options) {
  if (TSZHash* existing = Find(name)) {
    existing->RemoveAll();
    return *existing;
  }
  return tables_.emplace(std::u16string(name), TSZHash(options)).first->second;
}

}  // namespace vesk::values
