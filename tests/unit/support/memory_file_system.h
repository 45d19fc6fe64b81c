// An in-memory FileSystem for unit tests that behaves like Windows drives ("C:\..." paths):
// paths are compared without regard to case, "\" and "/" both separate, "." and ".." are
// resolved, relative paths start at the current directory, and a file can only be written
// into an existing folder. Faults can be injected: folders
// (or files) that refuse to be written, files whose next reads or writes fail, and sizes
// reported for files larger than a test can make.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "values/unicode.h"

namespace vesk::testing {

class MemoryFileSystem : public platform::FileSystem {
 public:
  // The current directory; drive roots ("C:\") always exist.
  explicit MemoryFileSystem(std::u16string_view currentDirectory = u"C:\\") {
    currentDirectory_ = Normalize(currentDirectory);
    AddDirectory(currentDirectory_);
  }

  // Set-up and inspection, free of faults and counting.

  // Creates the folder and its parents.
  void AddDirectory(std::u16string_view path) {
    std::u16string full = Normalize(path);
    while (!IsRoot(full)) {
      directories_.insert(Key(full));
      full = Parent(full);
    }
  }

  // Creates or replaces the file, creating its folders.
  void AddFile(std::u16string_view path, std::string_view bytes) {
    std::u16string full = Normalize(path);
    AddDirectory(Parent(full));
    File& file = files_[Key(full)];
    file.bytes = std::string(bytes);
    file.modified = ++modificationClock_;
  }

  std::optional<std::string> Bytes(std::u16string_view path) const {
    auto found = files_.find(Key(Normalize(path)));
    if (found == files_.end()) {
      return std::nullopt;
    }
    return found->second.bytes;
  }

  // Writing, creating or removing anything at or below the path fails.
  void SetReadOnly(std::u16string_view path, bool readOnly = true) {
    if (readOnly) {
      readOnly_.insert(Key(Normalize(path)));
    } else {
      readOnly_.erase(Key(Normalize(path)));
    }
  }

  // The next `count` calls of ReadAll (or WriteAll) on the file fail.
  void FailNextReads(std::u16string_view path, int count) {
    failingReads_[Key(Normalize(path))] = count;
  }
  void FailNextWrites(std::u16string_view path, int count) {
    failingWrites_[Key(Normalize(path))] = count;
  }

  // FileSize reports this size for the file instead of its real one (a file too large to
  // make in a test).
  void ReportSize(std::u16string_view path, std::uint64_t size) {
    reportedSizes_[Key(Normalize(path))] = size;
  }

  // Calls of ReadAll and WriteAll, failed ones included.
  int ReadCalls() const { return readCalls_; }
  int WriteCalls() const { return writeCalls_; }

 protected:
  // platform::FileSystem

  std::optional<std::string> DoReadAll(std::u16string_view path) override {
    ++readCalls_;
    std::u16string key = Key(Normalize(path));
    if (TakeFault(failingReads_, key)) {
      return std::nullopt;
    }
    auto found = files_.find(key);
    if (found == files_.end()) {
      return std::nullopt;
    }
    return found->second.bytes;
  }

  std::optional<std::uint64_t> DoFileSize(std::u16string_view path) override {
    std::u16string key = Key(Normalize(path));
    auto found = files_.find(key);
    if (found == files_.end()) {
      return std::nullopt;
    }
    auto reported = reportedSizes_.find(key);
    return reported != reportedSizes_.end() ? reported->second : found->second.bytes.size();
  }

  bool DoWriteAll(std::u16string_view path, std::string_view bytes) override {
    ++writeCalls_;
    std::u16string full = Normalize(path);
    std::u16string key = Key(full);
    if (TakeFault(failingWrites_, key) || IsReadOnly(full) || directories_.count(key) != 0 ||
        !DirectoryExists(Parent(full))) {
      return false;
    }
    File& file = files_[key];
    file.bytes = std::string(bytes);
    file.modified = ++modificationClock_;
    return true;
  }

  bool DoFileExists(std::u16string_view path) override {
    return files_.count(Key(Normalize(path))) != 0;
  }

  bool DoDirectoryExists(std::u16string_view path) override {
    std::u16string full = Normalize(path);
    return IsRoot(full) || directories_.count(Key(full)) != 0;
  }

  std::optional<std::int64_t> DoModificationTime(std::u16string_view path) override {
    auto found = files_.find(Key(Normalize(path)));
    if (found == files_.end()) {
      return std::nullopt;
    }
    return found->second.modified;
  }

  bool DoRemoveFile(std::u16string_view path) override {
    std::u16string full = Normalize(path);
    if (IsReadOnly(full)) {
      return false;
    }
    return files_.erase(Key(full)) != 0;
  }

  // Like Windows: fails when the folder already exists or its parent does not.
  bool DoCreateDirectory(std::u16string_view path) override {
    std::u16string full = Normalize(path);
    std::u16string key = Key(full);
    if (IsRoot(full) || IsReadOnly(full) || directories_.count(key) != 0 ||
        files_.count(key) != 0 || !DirectoryExists(Parent(full))) {
      return false;
    }
    directories_.insert(key);
    return true;
  }

  std::u16string DoCurrentDirectory() override { return currentDirectory_; }

  bool DoSetCurrentDirectory(std::u16string_view path) override {
    if (!DirectoryExists(path)) {
      return false;
    }
    currentDirectory_ = Normalize(path);
    return true;
  }

  std::u16string DoFullPath(std::u16string_view path) override { return Normalize(path); }

 private:
  struct File {
    std::string bytes;
    std::int64_t modified = 0;
  };

  static bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

  static bool IsRoot(std::u16string_view full) {
    return full.size() == 3 && full[1] == u':' && full[2] == u'\\';
  }

  // The containing folder of a normalized path (a root is its own parent).
  static std::u16string Parent(std::u16string_view full) {
    if (IsRoot(full)) {
      return std::u16string(full);
    }
    std::size_t last = full.rfind(u'\\');
    return std::u16string(full.substr(0, last == 2 ? 3 : last));
  }

  static std::u16string Key(std::u16string_view full) { return values::ToUpperText(full); }

  // "X:\a\b" with "\" only, no "." or ".." parts, no trailing separator except on a root.
  std::u16string Normalize(std::u16string_view path) const {
    std::u16string text(path);
    for (char16_t& c : text) {
      if (c == u'/') {
        c = u'\\';
      }
    }
    std::u16string drive;
    std::u16string_view rest = text;
    if (rest.size() >= 2 && rest[1] == u':') {
      drive = std::u16string(rest.substr(0, 2));
      rest.remove_prefix(2);
    } else if (!rest.empty() && IsSeparator(rest.front())) {
      drive = currentDirectory_.substr(0, 2);
    } else {
      drive = currentDirectory_.substr(0, 2);
      text = currentDirectory_ + u"\\" + std::u16string(rest);
      rest = std::u16string_view(text).substr(2);
    }
    std::vector<std::u16string_view> parts;
    while (!rest.empty()) {
      std::size_t end = rest.find(u'\\');
      std::u16string_view part = rest.substr(0, end);
      if (part == u"..") {
        if (!parts.empty()) {
          parts.pop_back();
        }
      } else if (!part.empty() && part != u".") {
        parts.push_back(part);
      }
      rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
    }
    std::u16string full = drive;
    for (std::u16string_view part : parts) {
      full += u'\\';
      full += part;
    }
    if (parts.empty()) {
      full += u'\\';
    }
    return full;
  }

  bool IsReadOnly(std::u16string_view full) const {
    std::u16string path(full);
    for (;;) {
      if (readOnly_.count(Key(path)) != 0) {
        return true;
      }
      if (IsRoot(path)) {
        return false;
      }
      path = Parent(path);
    }
  }

  static bool TakeFault(std::map<std::u16string, int>& faults, const std::u16string& key) {
    auto found = faults.find(key);
    if (found == faults.end() || found->second <= 0) {
      return false;
    }
    --found->second;
    return true;
  }

  std::u16string currentDirectory_ = u"C:\\";
  std::map<std::u16string, File> files_;
  std::set<std::u16string> directories_;
  std::set<std::u16string> readOnly_;
  std::map<std::u16string, int> failingReads_;
  std::map<std::u16string, int> failingWrites_;
  std::map<std::u16string, std::uint64_t> reportedSizes_;
  int readCalls_ = 0;
  int writeCalls_ = 0;
  std::int64_t modificationClock_ = 0;
};

}  // namespace vesk::testing
