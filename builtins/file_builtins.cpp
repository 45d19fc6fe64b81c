// Text files held in memory between FOPEN and FCLOSE, their lines and columns, and GETDIR.
#include "builtins/file_builtins.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "builtins/csv.h"
#include "builtins/routine_support.h"
#include "platform/file_retry.h"
#include "platform/file_system.h"
#include "values/ansi.h"
#include "values/bilingual.h"
#include "values/script_value.h"
#include "values/text_file.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::builtins {
namespace {

using values::ScriptValue;

// FOPEN mode flags.
constexpr std::int64_t kExists = 1;
constexpr std::int64_t kRead = 2;
constexpr std::int64_t kWrite = 4;
constexpr std::int64_t kWrite1 = 8;
constexpr std::int64_t kWrite8 = 16;
constexpr std::int64_t kWrite8B = 32;
constexpr std::int64_t kWrite16 = 64;
constexpr std::int64_t kNoCr = 128;
constexpr std::int64_t kTab = 256;
constexpr std::int64_t kWriteBits = kWrite | kWrite1 | kWrite8 | kWrite8B | kWrite16;

// FGET rows and the FPUT column.
constexpr std::int64_t kLineCount = -1;
constexpr std::int64_t kInsert = -1;
constexpr std::int64_t kMaxIndex = std::numeric_limits<std::int32_t>::max();

constexpr int kDetectedDefault = static_cast<int>(TextEncoding::Ansi);

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::u16string TooManyArgument() {
  return Bilingual(u"引数の数が多すぎます", u"Too many argument");
}

std::u16string TooManyFiles() {
  return IsJapanese() ? support::Concat({u"Error: 最大FILE_OEPN数=", u"32", u" を超えました"})
                      : support::Concat({u"Error: It exceeded maximum FILE_OEPN number =", u"32"});
}

std::u16string OpenModeError() {
  return Bilingual(u"ファイルオープンモードの間違い", u"Error of the file open mode");
}

std::u16string NotOpenError() {
  return Bilingual(u"ファイルがオープン出来てない、もしくはファイルIDが違う",
                   u"File can't open or File ID is wrong");
}

std::u16string CannotWriteError(std::u16string_view path) {
  return IsJapanese() ? support::Concat({u"書き込む事は出来ません= ", path})
                      : support::Concat({u"It can't be written= ", path});
}

std::u16string WriteFailedError(std::u16string_view path) {
  return support::Concat({path, u"：Can't be written in"});
}

bool InRange(std::int64_t id) {
  return id >= 1 && id <= FileTable::kSlots;
}

char16_t SeparatorOf(const TFileHoji& slot) {
  return slot.tabSeparated ? csv::kTab : csv::kComma;
}

void PadLines(std::vector<std::u16string>& lines, std::int64_t count) {
  if (count > static_cast<std::int64_t>(lines.size()))
    lines.resize(static_cast<std::size_t>(count));
}

// A column's value: numeric texts become byte strings, so that "+" adds two of them.
ScriptValue ColumnValue(std::u16string_view text) {
  if (values::IsNumericText(text, true, false))
    return ScriptValue::ByteString(values::AnsiCodecInUse().Encode(text));
  return ScriptValue::String(text);
}

// The result of work(), or false when memory ran out on the way (the text of a file held as
// lines costs about three times its size).
template <typename Work>
bool FalseWhenMemoryRunsOut(Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// GETDIR

// Wildcards of the system's file search: "*" any run of characters, "?" one character,
// letter case ignored. As on Windows, a name without "." also matches as if it ended in
// one, so "*.*" lists every name and "*." the names without extension.
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::u16string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*')
    ++p;
  return p == pattern.size();
}

bool NameMatches(std::u16string_view pattern, std::u16string_view name) {
  const std::u16string upperPattern = values::ToUpperText(pattern);
  std::u16string upperName = values::ToUpperText(name);
  if (MatchesWildcard(upperPattern, upperName))
    return true;
  if (upperName.find(u'.') != std::u16string::npos)
    return false;
  upperName += u'.';
  return MatchesWildcard(upperPattern, upperName);
}

std::u16string Slashes(std::u16string_view text) {
  std::u16string result(text);
  std::replace(result.begin(), result.end(), u'/', u'\\');
  return result;
}

void GetDir(BuiltinCall& call, platform::DirectoryListing& listing) {
  static constexpr std::u16string_view kArray = u"GETDIR_FILES";
  std::u16string directory = Slashes(call.args.Text(1));
  if (directory.empty()) {
    call.context.SetSystemArray(kArray, {});
    call.result = ScriptValue::Integer(0);
    return;
  }
  if (directory.back() != u'\\')
    directory += u'\\';
  std::u16string pattern = Slashes(call.args.Text(2));
  bool directories = false;
  if (pattern.empty()) {
    pattern = u"*";
  } else if (pattern.front() == u'\\') {
    directories = true;
    pattern.erase(0, 1);
    if (pattern.empty())
      pattern = u"*";
  }
  const bool hidden = call.args.Real(3) != 0;
  const std::int64_t order = call.args.Integer(4);

  std::vector<platform::DirectoryEntry> found;
  if (std::optional<std::vector<platform::DirectoryEntry>> entries = listing.List(directory)) {
    for (platform::DirectoryEntry& entry : *entries) {
      if (entry.name == u"." || entry.name == u".." || entry.directory != directories ||
          (entry.hidden && !hidden) || !NameMatches(pattern, entry.name))
        continue;
      found.push_back(std::move(entry));
    }
  }
  std::vector<std::pair<std::u16string, std::size_t>> byName;
  for (std::size_t i = 0; i < found.size(); ++i)
    byName.emplace_back(values::ToUpperText(found[i].name), i);
  std::stable_sort(byName.begin(), byName.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const platform::DirectoryEntry*> sorted;
  for (const auto& [upper, index] : byName)
    sorted.push_back(&found[index]);
  const auto sortBy = [&](auto key) {
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto* a, const auto* b) { return key(*a) < key(*b); });
  };
  using Entry = platform::DirectoryEntry;
  switch (order) {
    case 1:
      sortBy([](const Entry& e) { return static_cast<std::int64_t>(e.size); });
      break;
    case 2:
      sortBy([](const Entry& e) { return e.creationTime; });
      break;
    case 3:
      sortBy([](const Entry& e) { return e.lastWriteTime; });
      break;
    case 4:
      sortBy([](const Entry& e) { return e.lastAccessTime; });
      break;
    default:
      break;
  }
  std::vector<ScriptValue> names;
  names.reserve(sorted.size());
  for (const platform::DirectoryEntry* entry : sorted)
    names.push_back(ScriptValue::String(entry->name));
  call.context.SetSystemArray(kArray, std::move(names));
  call.result = support::IntegerResult(static_cast<std::int64_t>(sorted.size()));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The open-file table

// A file too large to hold, or whose text does not fit in memory, fails at once, without
// further attempts: it would fail again.
bool FileTable::ReadInto(TFileHoji& slot, int& detectedEncoding) {
  const std::optional<std::uint64_t> size = services_.files.FileSize(slot.path);
  if (size && *size > services_.maxFileBytes)
    return false;
  return FalseWhenMemoryRunsOut([&] { return ReadWithRetries(slot, detectedEncoding); });
}

bool FileTable::ReadWithRetries(TFileHoji& slot, int& detectedEncoding) {
  std::optional<std::string> bytes;
  const bool read = platform::RetryFileOperation(services_.clock, services_.pump, [&] {
    bytes = services_.files.ReadAll(slot.path);
    return bytes.has_value();
  });
  if (!read)
    return false;
  TextFileContent content = DecodeTextFile(*bytes, services_.ansi);
  slot.lines = std::move(content.lines);
  // A file that holds only the UTF-8 mark keeps it when written back.
  detectedEncoding = *bytes == kUtf8Mark ? static_cast<int>(TextEncoding::Utf8WithMark)
                                         : static_cast<int>(content.encoding);
  return true;
}

// The whole file replaces the old one in one step (FileSystem::WriteAll), so a write that
// fails (also for want of memory for its bytes) leaves the old file as it was.
bool FileTable::WriteOut(const TFileHoji& slot) {
  return FalseWhenMemoryRunsOut([&] {
    const std::string bytes = EncodeTextFile(slot.lines, static_cast<TextEncoding>(slot.writeMode),
                                             slot.noFinalLineBreak, services_.ansi, IsJapanese());
    return platform::RetryFileOperation(services_.clock, services_.pump,
                                        [&] { return services_.files.WriteAll(slot.path, bytes); });
  });
}

TFileHoji* FileTable::OpenSlot(std::int64_t id) {
  if (!InRange(id))
    return nullptr;
  TFileHoji& slot = slots_[static_cast<std::size_t>(id - 1)];
  return slot.Open() ? &slot : nullptr;
}

std::vector<std::u16string> FileTable::CloseAll() {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> failed;
  for (TFileHoji& slot : slots_) {
    if (slot.Open() && slot.writeMode > 0 && !WriteOut(slot))
      failed.push_back(slot.path);
    slot = TFileHoji();
  }
  return failed;
}

void FileTable::Open(BuiltinCall& call) {
  if (call.args.count >= 3) {
    call.context.ReportError(TooManyArgument());
    return;
  }
  std::lock_guard lock(mutex_);
  const std::u16string path = values::StripQuotes(call.args.Text(1));
  std::int64_t mode = call.args.Integer(2);
  if (mode == kExists) {
    const bool folder = !path.empty() && (path.back() == u'\\' || path.back() == u'/');
    const bool exists =
        folder ? services_.files.DirectoryExists(path) : services_.files.FileExists(path);
    call.result = ScriptValue::Byte(exists ? 1 : 0);
    return;
  }
  auto free = std::find_if(slots_.begin(), slots_.end(),
                           [](const TFileHoji& slot) { return !slot.Open(); });
  if (free == slots_.end()) {
    call.context.ReportError(TooManyFiles());
    call.result = ScriptValue::Integer(0);
    return;
  }
  call.result = ScriptValue::Integer(-1);
  // An empty path would leave the slot looking free while in use; a path the system cannot
  // name as given (a NUL in it) names no file.
  if (path.empty() || !platform::IsUsablePath(path))
    return;
  if (mode == 0)
    mode = kRead;
  TFileHoji slot;
  slot.path = path;
  int detected = kDetectedDefault;
  if ((mode & kRead) != 0) {
    if (services_.files.FileExists(path)) {
      if (!ReadInto(slot, detected))
        return;
    } else if ((mode & kWriteBits) == 0) {
      return;
    }
  } else if ((mode & kWriteBits) == 0) {
    call.context.ReportError(OpenModeError());
    return;
  }
  slot.writeMode = (mode & kWrite) != 0 ? detected : 0;
  if ((mode & kWrite1) != 0)
    slot.writeMode = static_cast<int>(TextEncoding::AnsiForced);
  if ((mode & kWrite8) != 0)
    slot.writeMode = static_cast<int>(TextEncoding::Utf8);
  if ((mode & kWrite8B) != 0)
    slot.writeMode = static_cast<int>(TextEncoding::Utf8WithMark);
  if ((mode & kWrite16) != 0)
    slot.writeMode = static_cast<int>(TextEncoding::Utf16Le);
  slot.noFinalLineBreak = (mode & kNoCr) != 0;
  slot.tabSeparated = (mode & kTab) != 0;
  *free = std::move(slot);
  call.result = ScriptValue::Integer(static_cast<std::int32_t>(free - slots_.begin()) + 1);
}

void FileTable::Close(BuiltinCall& call) {
  if (call.args.count >= 3) {
    call.context.ReportError(TooManyArgument());
    return;
  }
  std::lock_guard lock(mutex_);
  call.result = ScriptValue::Byte(1);
  TFileHoji* slot = OpenSlot(call.args.Integer(1));
  if (slot == nullptr)
    return;
  // The slot is freed whether or not the file could be written: the old file stays as it
  // was, and the failure is this call's to report (or, with the quiet flag, not at all).
  const bool written = slot->writeMode == 0 || WriteOut(*slot);
  const std::u16string path = std::move(slot->path);
  *slot = TFileHoji();
  if (!written) {
    call.result = ScriptValue::Byte(0);
    if (call.args.Real(2) == 0)
      call.context.ReportError(WriteFailedError(path));
  }
}

void FileTable::Get(BuiltinCall& call) {
  std::lock_guard lock(mutex_);
  const std::int64_t id = call.args.Integer(1);
  const std::int64_t row = call.args.Integer(2);
  if (row < 0)
    call.result = ScriptValue::SmallInt(-1);
  if (!InRange(id) || row == 0)
    return;
  const TFileHoji& slot = slots_[static_cast<std::size_t>(id - 1)];
  const std::vector<std::u16string>& lines = slot.lines;
  if (row > static_cast<std::int64_t>(lines.size()))
    return;
  if (row == kLineCount) {
    call.result = support::IntegerResult(static_cast<std::int64_t>(lines.size()));
    return;
  }
  if (row < kLineCount) {
    std::u16string text;
    for (const std::u16string& line : lines) {
      text += line;
      text += u"\r\n";
    }
    call.result = ScriptValue::String(std::move(text));
    return;
  }
  const std::u16string& line = lines[static_cast<std::size_t>(row - 1)];
  const std::int64_t column = call.args.Integer(3);
  // The whole line is read where it is; a column is cut out of it.
  std::u16string candidate;
  std::u16string_view chosen = line;
  if (column > 0) {
    const char16_t separator = SeparatorOf(slot);
    const std::int64_t parser = call.args.Integer(5);
    const auto c = static_cast<std::size_t>(column);
    if (parser == 1) {
      std::vector<std::u16string> fields = csv::ParseRecord(line, separator);
      if (c <= fields.size())
        candidate = std::move(fields[c - 1]);
    } else {
      candidate = csv::TokenColumn(line, c, separator, parser == 0);
    }
    chosen = candidate;
  }
  const std::u16string_view trimmed = csv::TrimSpaces(chosen);
  if (call.args.Real(4) == 0 && trimmed.size() > 1 && trimmed.front() == u'"' &&
      trimmed.find(u'"', 1) == trimmed.size() - 1) {
    call.result = ScriptValue::String(std::u16string(trimmed.substr(1, trimmed.size() - 2)));
    return;
  }
  call.result = ColumnValue(trimmed);
}

void FileTable::Put(BuiltinCall& call) {
  std::lock_guard lock(mutex_);
  TFileHoji* slot = OpenSlot(call.args.Integer(1));
  if (slot == nullptr) {
    call.context.ReportError(NotOpenError());
    return;
  }
  const std::int64_t row = call.args.Integer(3);
  const std::int64_t column = call.args.Integer(4);
  if (row < 0 || column < kInsert)
    return;
  // Rows and columns past what a list of lines can hold are refused before anything changes
  // (on a 32-bit build they would otherwise wrap around).
  if (slot->writeMode == 0 || row > kMaxIndex || column > kMaxIndex) {
    call.context.ReportError(CannotWriteError(slot->path));
    return;
  }
  const std::u16string_view text = call.args.Text(2);
  const char16_t separator = SeparatorOf(*slot);
  std::vector<std::u16string>& lines = slot->lines;
  if (row == 0) {
    std::u16string line;
    if (column > 0)
      line.assign(static_cast<std::size_t>(column - 1), separator);
    line += text;
    lines.push_back(std::move(line));
    return;
  }
  const auto index = static_cast<std::size_t>(row - 1);
  if (column == kInsert) {
    PadLines(lines, row);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), std::u16string(text));
    return;
  }
  std::u16string line;
  if (column == 0) {
    line = text;
  } else {
    const std::u16string current = index < lines.size() ? lines[index] : std::u16string();
    const auto c = static_cast<std::size_t>(column);
    if (call.args.Integer(5) == 1) {
      std::vector<std::u16string> fields = csv::ParseRecord(current, separator);
      if (fields.size() < c)
        fields.resize(c);
      fields[c - 1] = text;
      line = csv::FormatRecord(fields, separator);
    } else {
      line = csv::ReplaceTokenColumn(current, c, text, separator, call.args.Integer(5) == 0);
    }
  }
  PadLines(lines, row);
  lines[index] = std::move(line);
}

void FileTable::DeleteLine(BuiltinCall& call) {
  if (call.args.count >= 3) {
    call.context.ReportError(TooManyArgument());
    return;
  }
  std::lock_guard lock(mutex_);
  TFileHoji* slot = OpenSlot(call.args.Integer(1));
  const std::int64_t row = call.args.Integer(2);
  if (slot == nullptr || row < 1 || row > static_cast<std::int64_t>(slot->lines.size()))
    return;
  slot->lines.erase(slot->lines.begin() + static_cast<std::ptrdiff_t>(row - 1));
}

void RegisterTextFileBuiltins(BuiltinRegistry& registry, FileTable& table) {
  registry.RegisterBuiltin(u"FOPEN", [&table](BuiltinCall& call) { table.Open(call); });
  registry.RegisterBuiltin(u"FCLOSE", [&table](BuiltinCall& call) { table.Close(call); });
  registry.RegisterBuiltin(u"FGET", [&table](BuiltinCall& call) { table.Get(call); });
  registry.RegisterBuiltin(u"FPUT", [&table](BuiltinCall& call) { table.Put(call); });
  registry.RegisterBuiltin(u"FDELLINE", [&table](BuiltinCall& call) { table.DeleteLine(call); });
  registry.RegisterBuiltin(
      u"GETDIR", [&table](BuiltinCall& call) { GetDir(call, table.Services().directories); });
}

}  // namespace vesk::builtins
