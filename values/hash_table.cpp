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

std::string TSZHash::StoredKey(std::u16string_view key) const {
  if (KeepsCase())
    return Utf16ToUtf8(key);
  return Utf16ToUtf8(ToUpperText(key));
}

std::size_t TSZHash::BucketOf(std::string_view storedKey) const {
  std::uint32_t h = 0;
  for (const char c : storedKey)
    h = (h << 5) ^ (h >> 27) ^ static_cast<unsigned char>(c);
  return h % bucketCount_;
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
  if (buckets_.empty())
    buckets_.resize(bucketCount_);
  std::string stored = StoredKey(key);
  TSZSubList& bucket = buckets_[BucketOf(stored)];
  for (TSZHashData& entry : bucket) {
    if (entry.key == stored) {
      entry.value = std::move(value);
      return false;
    }
  }
  bucket.push_back({std::move(stored), std::move(value)});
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
  if (buckets_.empty())
    return nullptr;
  const std::string stored = StoredKey(key);
  for (const TSZHashData& entry : buckets_[BucketOf(stored)]) {
    if (entry.key == stored)
      return &entry.value;
  }
  return nullptr;
}

bool TSZHash::Remove(std::u16string_view key) {
  if (buckets_.empty())
    return false;
  const std::string stored = StoredKey(key);
  TSZSubList& bucket = buckets_[BucketOf(stored)];
  const auto entry = std::find_if(bucket.begin(), bucket.end(),
                                  [&](const TSZHashData& e) { return e.key == stored; });
  if (entry == bucket.end())
    return false;
  bucket.erase(entry);
  const auto listed = std::find_if(keys_.begin(), keys_.end(),
                                   [&](const std::u16string& k) { return SameKey(k, key); });
  if (listed != keys_.end())
    keys_.erase(listed);
  return true;
}

void TSZHash::RemoveAll() {
  for (TSZSubList& bucket : buckets_)
    bucket.clear();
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
