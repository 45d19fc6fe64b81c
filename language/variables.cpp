#include "language/variables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "values/date_real.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::values {
namespace {

using namespace std::string_view_literals;

std::atomic<std::uint32_t> nextNameId{1};

constexpr std::uint32_t kGlobalSlot = 0x80000000u;
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;  // the name is no variable

// Upper bounds beyond this make arrays no script can use; refusing them early keeps a typo
// from exhausting memory.
constexpr std::size_t kMaxElements = std::size_t{1} << 28;

constexpr std::u16string_view kTimePrefix = u"G_TIME_";

constexpr std::u16string_view kTimeNames[] = {
    u"G_TIME_YY",  u"G_TIME_MM",  u"G_TIME_DD",  u"G_TIME_HH",  u"G_TIME_NN",  u"G_TIME_SS",
    u"G_TIME_ZZ",  u"G_TIME_WW",  u"G_TIME_YY4", u"G_TIME_YY2", u"G_TIME_MM2", u"G_TIME_DD2",
    u"G_TIME_HH2", u"G_TIME_NN2", u"G_TIME_SS2", u"G_TIME_ZZ2",
};

constexpr std::u16string_view kReservedWords[] = {
    u"G_IMG_X", u"G_IMG_Y", u"AND",  u"OR",    u"XOR",    u"MOD",        u"NULL",
    u"NOTHING", u"EMPTY",   u"TRUE", u"FALSE", u"RESULT", u"TRY_ERRMSG",
};

// Names the engine or built-ins create while the script runs; the check accepts them.
constexpr std::u16string_view kFilledLater[] = {
    u"EVENT_ID", u"EVENT_PRM", u"GETDIR_FILES", u"ALL_ITEM_LIST", u"ALL_WIN_ID", u"ALL_OLE_ITEM",
};

template <std::size_t N>
bool Contains(const std::u16string_view (&list)[N], std::u16string_view key) {
  return std::find(std::begin(list), std::end(list), key) != std::end(list);
}

bool IsTimeName(std::u16string_view key) {
  return Contains(kTimeNames, key);
}

// The digits of a non-negative number, zero-padded to the width.
std::u16string Padded(long long value, std::size_t width) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  if (digits.size() < width)
    digits.insert(0, width - digits.size(), u'0');
  return digits;
}

struct CivilTime {
  long long year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 6;  // Sunday 0
};

CivilTime DecodeDateTime(double dateTime) {
  CivilTime t;
  const std::optional<DateRealParts> parts = SplitDateReal(dateTime);
  if (!parts)
    return t;
  const long long serial = parts->days;
  const long long ms = parts->millisecondOfDay;
  // Days since 1970-01-01, then the civil calendar (proleptic Gregorian).
  const long long z = serial - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
  t.weekday = static_cast<int>(((serial + 6) % 7 + 7) % 7);  // 1899-12-30 was a Saturday
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  return t;
}

std::optional<ScriptValue> TimeValue(const TimeStamp& stamp, std::u16string_view key) {
  if (!key.starts_with(kTimePrefix))
    return std::nullopt;
  const std::u16string_view part = key.substr(kTimePrefix.size());
  const CivilTime t = DecodeDateTime(stamp.dateTime);
  const auto word = [](long long v) { return ScriptValue::Word(static_cast<std::uint16_t>(v)); };
  const auto text = [](long long v, std::size_t width) {
    return ScriptValue::String(Padded(v < 0 ? -v : v, width));
  };
  if (part == u"YY")
    return word(t.year);
  if (part == u"MM")
    return word(t.month);
  if (part == u"DD")
    return word(t.day);
  if (part == u"HH")
    return word(t.hour);
  if (part == u"NN")
    return word(t.minute);
  if (part == u"SS")
    return word(t.second);
  if (part == u"ZZ")
    return word(stamp.milliseconds);
  if (part == u"WW")
    return ScriptValue::Integer(t.weekday);
  if (part == u"YY4")
    return text(t.year, 4);
  if (part == u"YY2")
    return text(t.year % 100, 2);
  if (part == u"MM2")
    return text(t.month, 2);
  if (part == u"DD2")
    return text(t.day, 2);
  if (part == u"HH2")
    return text(t.hour, 2);
  if (part == u"NN2")
    return text(t.minute, 2);
  if (part == u"SS2")
    return text(t.second, 2);
  if (part == u"ZZ2")
    return text(stamp.milliseconds, 3);
  return std::nullopt;
}

bool IsIntegerIndexKind(ValueKind kind) {
  switch (kind) {
    case ValueKind::kSmallInt:
    case ValueKind::kInteger:
    case ValueKind::kByte:
    case ValueKind::kWord:
    case ValueKind::kSignedByte:
    case ValueKind::kUnsignedInt:
    case ValueKind::kInt64:
    case ValueKind::kMachineInt:
    case ValueKind::kMachineUInt:
    case ValueKind::kBoolean:
      return true;
    default:
      return false;
  }
}

std::optional<std::int32_t> Truncated(double real) {
  if (!std::isfinite(real))
    return std::nullopt;
  const double t = std::trunc(real);
  if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(t);
}

// "[i]", "[i][j]", "[i, j]": the integers, or the text of the first index that is none.
struct Indexes {
  std::array<std::int32_t, kMaxIndexCount> values{};
  std::size_t count = 0;
  bool tooMany = false;
  std::optional<std::u16string> badText;
  std::span<const std::int32_t> Span() const { return {values.data(), count}; }
};

Indexes ToIntegers(std::span<const ScriptValue> indexes) {
  Indexes out;
  if (indexes.size() > out.values.size()) {
    out.tooMany = true;
    return out;
  }
  for (const ScriptValue& index : indexes) {
    const auto integer = IndexToInteger(index);
    if (!integer) {
      out.badText = ToText(index).value_or(u"array");
      return out;
    }
    out.values[out.count++] = *integer;
  }
  return out;
}

enum class OffsetStatus { kOk, kOutOfRange, kDimensions };

// Offset of the element [i1]...[in] of a declared array: each index within 0..upper of
// its dimension, strides from the later given dimensions.
OffsetStatus DeclaredOffset(std::span<const std::int32_t> bounds,
                            std::span<const std::int32_t> indexes, std::size_t& offset) {
  if (indexes.size() > bounds.size())
    return OffsetStatus::kDimensions;
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    if (indexes[k] < 0 || indexes[k] > bounds[k])
      return OffsetStatus::kOutOfRange;
  }
  offset = 0;
  std::size_t stride = 1;
  for (std::size_t k = indexes.size(); k-- > 0;) {
    offset += static_cast<std::size_t>(indexes[k]) * stride;
    stride *= static_cast<std::size_t>(bounds[k]) + 1;
  }
  return OffsetStatus::kOk;
}

std::u16string BadIndexMessage(std::u16string_view prefix, std::u16string_view text) {
  return std::u16string(prefix) + u"'" + std::u16string(text) + u"' is not a valid integer value";
}

std::u16string ExceptionText(const std::exception& e) {
  return Utf8ToUtf16(e.what());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Variable and VariableScope

Variable::Variable(std::u16string name, std::vector<std::int32_t> upperBounds)
    : name_(std::move(name)),
      bounds_(std::move(upperBounds)),
      storage_(std::make_shared<std::vector<ScriptValue>>(ElementCount(bounds_))) {}

std::size_t Variable::ElementCount(std::span<const std::int32_t> upperBounds) {
  std::size_t count = 1;
  for (const std::int32_t upper : upperBounds) {
    const auto extent = static_cast<std::size_t>(std::max<std::int64_t>(upper, -1) + 1);
    if (extent != 0 && count > kMaxElements / extent)
      throw std::length_error("array too large");
    count *= extent;
  }
  return count;
}

void Variable::Detach() {
  storage_ = std::make_shared<std::vector<ScriptValue>>(*storage_);
}

void Variable::SetBounds(std::vector<std::int32_t> upperBounds) {
  for (std::int32_t& upper : upperBounds)
    upper = std::max(upper, -1);
  const std::size_t count = ElementCount(upperBounds);
  bounds_ = std::move(upperBounds);
  if (count != storage_->size())
    Mutable().resize(count);
}

void Variable::Append(ScriptValue value) {
  if (bounds_.size() != 1)
    bounds_.assign(1, static_cast<std::int32_t>(Size()) - 1);
  Mutable().push_back(std::move(value));
  bounds_[0] = static_cast<std::int32_t>(Size()) - 1;
}

VariableScope::VariableScope() : stamp_(NewStamp()) {}

std::uint64_t VariableScope::NewLayoutStamp() {
  return NewStamp();
}

VariableScope::VariableScope(const VariableScope& other)
    : variables_(other.variables_), slots_(other.slots_), stamp_(NewStamp()) {}

VariableScope& VariableScope::operator=(const VariableScope& other) {
  if (this != &other) {
    variables_ = other.variables_;
    slots_ = other.slots_;
    stamp_ = NewStamp();
  }
  return *this;
}

VariableScope::VariableScope(VariableScope&& other) noexcept
    : variables_(std::move(other.variables_)), slots_(std::move(other.slots_)), stamp_(NewStamp()) {
  other.Clear();
}

VariableScope& VariableScope::operator=(VariableScope&& other) noexcept {
  if (this != &other) {
    variables_ = std::move(other.variables_);
    slots_ = std::move(other.slots_);
    stamp_ = NewStamp();
    other.Clear();
  }
  return *this;
}

std::optional<std::uint32_t> VariableScope::FindKey(std::u16string_view upperKey) const {
  const auto it = slots_.find(upperKey);
  if (it == slots_.end())
    return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> VariableScope::Find(std::u16string_view name) const {
  return FindKey(ToUpperText(name));
}

std::uint32_t VariableScope::Add(std::u16string name, std::vector<std::int32_t> upperBounds) {
  for (std::int32_t& upper : upperBounds)
    upper = std::max(upper, -1);
  std::u16string key = ToUpperText(name);
  const auto slot = static_cast<std::uint32_t>(variables_.size());
  variables_.emplace_back(std::move(name), std::move(upperBounds));
  slots_.emplace(std::move(key), slot);
  stamp_ = NewStamp();
  return slot;
}

void VariableScope::Clear() {
  variables_.clear();
  slots_.clear();
  stamp_ = NewStamp();
}

// ---------------------------------------------------------------------------------------
// Names

NameRef::NameRef(std::u16string_view name, bool memoize) : base(name), key(ToUpperText(name)) {
  if (key.starts_with(u"."))
    prefix = NamePrefix::kWith;
  else if (key.starts_with(u"THIS."))
    prefix = NamePrefix::kThis;
  else if (key.starts_with(u"GLOBAL."))
    prefix = NamePrefix::kGlobal;
  dotted = SearchPosition(u".", name, false, 1, true) != 0;
  if (memoize) {
    do {
      id = nextNameId.fetch_add(1, std::memory_order_relaxed);
    } while (id == 0);
  }
}

IndexSuffix SplitIndexSuffix(std::u16string_view name) {
  IndexSuffix out;
  const std::size_t open = SearchPosition(u"[", name, false, 1, false);
  if (open == 0) {
    out.base = TrimBlanks(name);
    return out;
  }
  out.base = TrimBlanks(name.substr(0, open - 1));
  std::u16string_view rest = name.substr(open - 1);
  while (!(rest = TrimBlanks(rest)).empty()) {
    if (rest[0] != u'[') {
      out.wellFormed = false;
      return out;
    }
    // The matching "]", outside quotes.
    int depth = 0;
    bool quoted = false;
    std::size_t close = std::u16string_view::npos;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const char16_t c = rest[i];
      if (c == u'"')
        quoted = !quoted;
      if (quoted)
        continue;
      if (c == u'[') {
        ++depth;
      } else if (c == u']' && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close == std::u16string_view::npos) {
      out.wellFormed = false;
      return out;
    }
    ++out.groups;
    std::u16string_view inner = TrimBlanks(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    if (inner.empty()) {
      ++out.emptyGroups;
      out.groupSizes.push_back(0);
      continue;
    }
    const std::size_t before = out.indexes.size();
    while (true) {
      char16_t cut = 0;
      const std::u16string_view index =
          TrimBlanks(TokenSplitterWithDelimiter(inner, u",", true, true, true, false, cut));
      if (index.empty())
        out.wellFormed = false;
      out.indexes.push_back(index);
      if (cut == 0)
        break;
    }
    out.groupSizes.push_back(static_cast<int>(out.indexes.size() - before));
  }
  if (out.indexes.size() > static_cast<std::size_t>(kMaxIndexCount))
    out.wellFormed = false;
  return out;
}

std::optional<std::int32_t> IndexToInteger(const ScriptValue& value) {
  const ValueKind kind = value.Kind();
  if (IsIntegerIndexKind(kind)) {
    const std::int64_t v = value.IntegerPayload();
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  switch (kind) {
    case ValueKind::kEmpty:
      return 0;
    case ValueKind::kString:
    case ValueKind::kByteString:
      if (!IsNumericValue(value))
        return std::nullopt;
      return Truncated(value.IsString() ? TextToNumber(std::u16string_view(value.Text()))
                                        : TextToNumber(std::string_view(value.Bytes())));
    default:
      if (!value.IsNumber())
        return std::nullopt;
      return Truncated(ToReal(value).value_or(std::nan("")));
  }
}

bool IsPlainIdentifier(std::u16string_view name) {
  return !name.empty() && name.find_first_of(u" ,+-*/=<>()!?") == std::u16string_view::npos;
}

// ---------------------------------------------------------------------------------------
// ValueRef

const ScriptValue& ValueRef::Made() const {
  static const ScriptValue empty;
  if (form_ != Form::kReal && form_ != Form::kByte)
    return empty;
  if (!owned_) {
    owned_.emplace(form_ == Form::kReal ? ScriptValue::Real(number_)
                                        : ScriptValue::Byte(static_cast<std::uint8_t>(number_)));
  }
  return *owned_;
}

// ---------------------------------------------------------------------------------------
// SpecialVariables

void SpecialVariables::Register(std::u16string name, Reader reader, bool reserved) {
  ToUpperInPlace(name);
  entries_[std::move(name)] = Entry{std::move(reader), reserved};
}

const SpecialVariables::Reader* SpecialVariables::Find(std::u16string_view name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second.reader;
}

bool SpecialVariables::IsReserved(std::u16string_view name) const {
  const auto it = entries_.find(name);
  return it != entries_.end() && it->second.reserved;
}

// ---------------------------------------------------------------------------------------
// VariableStore: tables

VariableStore::VariableStore(EvalHost& host, const ConstantLookup& constants)
    : host_(host), constants_(constants) {}

void VariableStore::Clear() {
  rules_ = RunRules{};
  global_ = EvalFrame{};
  userConstants_.clear();
  textConstants_.clear();
  moduleNames_.clear();
}

void VariableStore::AddModuleName(std::u16string_view name) {
  moduleNames_[ToUpperText(name)] = true;
}

bool VariableStore::IsModuleName(std::u16string_view name) const {
  if (moduleNames_.empty())
    return false;
  return moduleNames_.find(ToUpperText(name)) != moduleNames_.end();
}

void VariableStore::DefineTextConstant(std::u16string_view name, std::u16string text) {
  textConstants_[ToUpperText(name)] = std::move(text);
}

const std::u16string* VariableStore::FindTextConstant(std::u16string_view name) const {
  if (textConstants_.empty())
    return nullptr;
  const auto it = textConstants_.find(ToUpperText(name));
  return it == textConstants_.end() ? nullptr : &it->second;
}

void VariableStore::AddConstant(std::u16string_view name, ScriptValue value) {
  userConstants_[ToUpperText(name)] = std::move(value);
}

const ScriptValue* VariableStore::FindConstant(std::u16string_view name) const {
  if (userConstants_.empty())
    return nullptr;
  const auto it = userConstants_.find(ToUpperText(name));
  return it == userConstants_.end() ? nullptr : &it->second;
}

std::u16string VariableStore::Message(std::u16string_view japanese,
                                      std::u16string_view english) const {
  return std::u16string(host_.Japanese() ? japanese : english);
}

std::u16string VariableStore::ArrayOverflowMessage(std::u16string_view name) const {
  const std::u16string n(name);
  return Message(u"変数: " + n + u" 配列をオーバーしてます", u"It exceeded arrangement: " + n);
}

std::u16string VariableStore::DimensionMessage(std::u16string_view name) const {
  const std::u16string n(name);
  return Message(u"変数: " + n + u" 次元数が合いません", u"Dimension isn't suitable: " + n);
}

std::u16string VariableStore::UndefinedMessage(std::u16string_view name) const {
  const std::u16string n(name);
  return Message(u"変数: " + n + u" が定義されていません", u"It isn't defined: " + n);
}

// ---------------------------------------------------------------------------------------
// Lookup

// "GLOBAL.X" names the global X from anywhere: past a module's own X, and past a
// function's local X outside modules.
bool VariableStore::ViaGlobal(const EvalFrame&, const NameRef& name) {
  return name.prefix == NamePrefix::kGlobal;
}

std::u16string_view VariableStore::PlainKey(const EvalFrame& frame, const NameRef& name) {
  std::u16string_view key = name.key;
  return ViaGlobal(frame, name) ? key.substr(7) : key;
}

std::u16string_view VariableStore::PlainBase(const EvalFrame& frame, const NameRef& name) {
  std::u16string_view base = name.base;
  return ViaGlobal(frame, name) ? base.substr(7) : base;
}

std::optional<std::u16string> VariableStore::QualifiedKey(const EvalFrame& frame,
                                                          const NameRef& name,
                                                          bool keepCase) const {
  if (frame.moduleName.empty() && !name.dotted)
    return std::nullopt;
  const std::u16string& written = keepCase ? name.base : name.key;
  const auto head = [keepCase](std::u16string_view text) {
    return keepCase ? std::u16string(text) : ToUpperText(text);
  };
  switch (name.prefix) {
    case NamePrefix::kWith:
      if (frame.withTarget.IsString() && IsModuleName(frame.withTarget.Text()))
        return head(frame.withTarget.Text()) + written;
      return std::nullopt;
    case NamePrefix::kThis:
      if (frame.moduleName.empty())
        return std::nullopt;
      return head(frame.moduleName) + written.substr(4);
    case NamePrefix::kGlobal:
      return std::nullopt;
    case NamePrefix::kNone:
      if (name.dotted)
        return std::nullopt;
      return head(frame.moduleName) + u"." + written;
  }
  return std::nullopt;
}

Variable* VariableStore::RememberedVariable(EvalFrame& frame, const NameRef& name) {
  if (name.id == 0 || name.prefix == NamePrefix::kWith)
    return nullptr;
  const EvalFrame::NameMemo& memo = frame.memo_[name.id % EvalFrame::kMemoSize];
  if (memo.id != name.id || memo.slot == kNoSlot || memo.localStamp != frame.variables.Stamp() ||
      memo.globalStamp != global_.variables.Stamp()) {
    return nullptr;
  }
  return (memo.slot & kGlobalSlot) != 0 ? &global_.variables.At(memo.slot & ~kGlobalSlot)
                                        : &frame.variables.At(memo.slot);
}

Variable* VariableStore::FindVariable(EvalFrame& frame, const NameRef& name) {
  VariableScope& globals = global_.variables;
  EvalFrame::NameMemo* memo = nullptr;
  if (name.id != 0 && name.prefix != NamePrefix::kWith) {
    memo = &frame.memo_[name.id % EvalFrame::kMemoSize];
    if (memo->id == name.id && memo->localStamp == frame.variables.Stamp() &&
        memo->globalStamp == globals.Stamp()) {
      if (memo->slot == kNoSlot)
        return nullptr;
      return (memo->slot & kGlobalSlot) != 0 ? &globals.At(memo->slot & ~kGlobalSlot)
                                             : &frame.variables.At(memo->slot);
    }
  }
  const auto remember = [&](std::uint32_t slot) {
    if (memo != nullptr)
      *memo = {name.id, slot, frame.variables.Stamp(), globals.Stamp()};
  };
  const bool viaGlobal = ViaGlobal(frame, name);
  if (!viaGlobal) {
    if (const auto slot = frame.variables.FindKey(name.key)) {
      remember(*slot);
      return &frame.variables.At(*slot);
    }
    // TRUE and FALSE come before the globals.
    if (name.key == u"TRUE"sv || name.key == u"FALSE"sv) {
      remember(kNoSlot);
      return nullptr;
    }
  }
  if (const auto qualified = QualifiedKey(frame, name)) {
    if (const auto slot = globals.FindKey(*qualified)) {
      remember(*slot | kGlobalSlot);
      return &globals.At(*slot);
    }
  }
  if (const auto slot = globals.FindKey(PlainKey(frame, name))) {
    remember(*slot | kGlobalSlot);
    return &globals.At(*slot);
  }
  // Not a variable while neither scope changes its names: a hash table, a constant, ...
  remember(kNoSlot);
  return nullptr;
}

Variable* VariableStore::FindVariable(EvalFrame& frame, std::u16string_view name) {
  return FindVariable(frame, NameRef(name, false));
}

TSZHash* VariableStore::FindHashTableFor(EvalFrame& frame, const NameRef& name) {
  // What FindVariable remembered about a name that is no variable (it runs first) also
  // holds the table, for as long as neither list of tables changes.
  EvalFrame::NameMemo* memo = nullptr;
  if (name.id != 0 && name.prefix != NamePrefix::kWith) {
    memo = &frame.memo_[name.id % EvalFrame::kMemoSize];
    if (memo->id != name.id || memo->slot != kNoSlot ||
        memo->localStamp != frame.variables.Stamp() ||
        memo->globalStamp != global_.variables.Stamp()) {
      memo = nullptr;
    } else if (memo->localTables == frame.hashTables.Stamp() &&
               memo->globalTables == global_.hashTables.Stamp()) {
      return memo->table;
    }
  }
  TSZHash* table = LookUpHashTable(frame, name);
  if (memo != nullptr) {
    memo->table = table;
    memo->localTables = frame.hashTables.Stamp();
    memo->globalTables = global_.hashTables.Stamp();
  }
  return table;
}

TSZHash* VariableStore::LookUpHashTable(EvalFrame& frame, const NameRef& name) {
  const std::u16string_view plain = PlainBase(frame, name);
  if (!ViaGlobal(frame, name)) {
    if (TSZHash* local = frame.hashTables.Find(name.base))
      return local;
  }
  if (global_.hashTables.Empty())
    return nullptr;
  // Table names keep their case: qualify the name as written.
  if (const auto qualified = QualifiedKey(frame, name, true)) {
    if (TSZHash* global = global_.hashTables.Find(*qualified))
      return global;
  }
  return global_.hashTables.Find(plain);
}

TSZHash* VariableStore::FindHashTable(EvalFrame& frame, std::u16string_view name) {
  return FindHashTableFor(frame, NameRef(name, false));
}

const ScriptValue* VariableStore::FindConstantFor(const EvalFrame& frame,
                                                  const NameRef& name) const {
  if (userConstants_.empty())
    return nullptr;
  if (const auto qualified = QualifiedKey(frame, name)) {
    const auto it = userConstants_.find(*qualified);
    if (it != userConstants_.end())
      return &it->second;
  }
  const auto it = userConstants_.find(PlainKey(frame, name));
  return it == userConstants_.end() ? nullptr : &it->second;
}

std::optional<ScriptValue> VariableStore::SpecialValue(const EvalFrame& frame,
                                                       std::u16string_view key) const {
  if (key == u"NULL")
    return ScriptValue::Null();
  if (key == u"NOTHING")
    return ScriptValue::Nothing();
  if (key == u"EMPTY")
    return ScriptValue();
  if (key == u"TRY_ERRMSG")
    return ScriptValue::String(frame.tryMessage);
  if (key == u"G_IMG_X")
    return ScriptValue::Integer(frame.imageX);
  if (key == u"G_IMG_Y")
    return ScriptValue::Integer(frame.imageY);
  if (auto time = TimeValue(frame.timeStamp, key))
    return time;
  if (const SpecialVariables::Reader* reader = specials_.Find(key))
    return (*reader)(frame);
  return std::nullopt;
}

bool VariableStore::IsKnownSpecialName(std::u16string_view key) const {
  return key == u"TRUE" || key == u"FALSE" || key == u"NULL" || key == u"NOTHING" ||
         key == u"EMPTY" || key == u"EMPTYPARAM" || key == u"TRY_ERRMSG" || key == u"G_IMG_X" ||
         key == u"G_IMG_Y" || IsTimeName(key) || Contains(kFilledLater, key) ||
         specials_.Find(key) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Reading

bool VariableStore::Read(EvalFrame& frame, const NameRef& name,
                         std::span<const ScriptValue> indexes, ValueRef& out) {
  if (host_.Stopping()) {
    out.Own(ScriptValue::Byte(0));
    return true;
  }
  // The most frequent read: a plain variable whose place is remembered.
  if (indexes.empty()) {
    if (const Variable* variable = RememberedVariable(frame, name);
        variable != nullptr && !variable->IsArray()) {
      out.Borrow(variable->At(0));
      return true;
    }
  }
  try {
    if (const Variable* variable = FindVariable(frame, name))
      return ReadElement(frame, *variable, name, indexes, out);
    const std::u16string_view key = PlainKey(frame, name);
    if (key == u"TRUE"sv || key == u"FALSE"sv) {
      out.Own(ScriptValue::SmallInt(key == u"TRUE"sv ? 1 : 0));
      return true;
    }
    if (!indexes.empty()) {
      if (TSZHash* table = FindHashTableFor(frame, name))
        return ReadHash(frame, *table, name, indexes, out);
    }
    const std::u16string_view base = PlainBase(frame, name);
    if (const double number = constants_.NumericConstant(base); number != kNoConstant) {
      out.Own(ScriptValue::Real(number));
      return true;
    }
    if (key.starts_with(u"GET_")) {
      std::u16string text = constants_.TextConstant(base);
      if (!text.empty()) {
        out.Own(ScriptValue::String(std::move(text)));
        return true;
      }
    } else if (key == u"EMPTYPARAM"sv) {
      out.Own(ScriptValue::String(std::u16string(kEmptyParamText)));
      return true;
    }
    if (auto special = SpecialValue(frame, key)) {
      out.Own(std::move(*special));
      return true;
    }
    if (const std::u16string* text = FindTextConstant(key)) {
      out.Own(ScriptValue::String(*text));
      return true;
    }
    if (const ScriptValue* constant = FindConstantFor(frame, name)) {
      out.Borrow(*constant);
      return true;
    }
    Report(frame, UndefinedMessage(name.base));
  } catch (const std::length_error& e) {  // an array too large for memory
    Report(frame, u"GetAtai:" + ExceptionText(e));
  }
  out.Own(ScriptValue::Byte(0));
  return false;
}

bool VariableStore::ReadElement(EvalFrame& frame, const Variable& variable, const NameRef& name,
                                std::span<const ScriptValue> indexes, ValueRef& out) {
  const auto fail = [&](std::u16string message) {
    Report(frame, message);
    out.Own(ScriptValue::Byte(0));
    return false;
  };
  if (indexes.empty()) {
    if (variable.IsArray())
      return fail(Message(u"配列です: " + name.base, u"It is an array: " + name.base));
    out.Borrow(variable.At(0));
    return true;
  }
  const Indexes integers = ToIntegers(indexes);
  if (integers.tooMany)
    return fail(DimensionMessage(name.base));
  if (integers.badText)
    return fail(BadIndexMessage(u"GetAtai:", *integers.badText));
  // PARAM_STR reads as empty beyond its end.
  const bool lenient = name.key == u"PARAM_STR"sv;
  if (variable.IsArray()) {
    std::size_t offset = 0;
    switch (DeclaredOffset(variable.Bounds(), integers.Span(), offset)) {
      case OffsetStatus::kOk:
        out.Borrow(variable.At(offset));
        return true;
      case OffsetStatus::kDimensions:
        return fail(DimensionMessage(name.base));
      case OffsetStatus::kOutOfRange:
        if (lenient) {
          out.Own(ScriptValue());
          return true;
        }
        return fail(ArrayOverflowMessage(name.base));
    }
  }
  const ScriptValue& held = variable.At(0);
  if (!held.IsArray() || held.ArrayRef().Dimensions().size() != integers.count)
    return fail(DimensionMessage(name.base));
  if (const ScriptValue* element = held.ArrayRef().At(integers.Span())) {
    out.Borrow(*element);
    return true;
  }
  if (lenient) {
    out.Own(ScriptValue());
    return true;
  }
  return fail(ArrayOverflowMessage(name.base));
}

bool VariableStore::ReadHash(EvalFrame& frame, TSZHash& table, const NameRef& name,
                             std::span<const ScriptValue> indexes, ValueRef& out) {
  if (indexes.size() == 1 && indexes[0].IsString()) {  // the common form, without a copy
    if (const ScriptValue* value = table.Find(indexes[0].Text()))
      out.Borrow(*value);
    else
      out.Own(ScriptValue());
    return true;
  }
  const auto key = ToText(indexes[0]);
  if (indexes.size() == 1 && key) {
    if (const ScriptValue* value = table.Find(*key))
      out.Borrow(*value);
    else
      out.Own(ScriptValue());
    return true;
  }
  // No selector (NaN) equals no constant.
  const double selector =
      indexes.size() == 2 ? ToReal(indexes[1]).value_or(std::nan("")) : std::nan("");
  const auto is = [&](std::u16string_view constant) {
    return selector == constants_.NumericConstant(constant);
  };
  if (key && (is(u"HASH_KEY") || is(u"HASH_VAL"))) {
    const auto position = IndexToInteger(indexes[0]);
    if (!position || *position < 0 || static_cast<std::size_t>(*position) >= table.Count()) {
      Report(frame, name.base + Message(u"：範囲外です", u": It is outside the range"));
      out.Own(ScriptValue());
      return false;
    }
    const auto at = static_cast<std::size_t>(*position);
    if (is(u"HASH_KEY")) {
      out.Own(ScriptValue::String(table.KeyAt(at)));
    } else if (const ScriptValue* value = table.ValueAt(at)) {
      out.Borrow(*value);
    } else {
      out.Own(ScriptValue());
    }
    return true;
  }
  if (key && is(u"HASH_EXISTS")) {
    out.Own(ScriptValue::Byte(table.Find(*key) != nullptr ? 1 : 0));
    return true;
  }
  if (key && is(u"HASH_REMOVE")) {
    out.Own(ScriptValue::Byte(table.Remove(*key) ? 1 : 0));
    return true;
  }
  Report(frame, name.base + Message(u"：指定が間違っています", u": Specification is wrong"));
  out.Own(ScriptValue());
  return false;
}

// ---------------------------------------------------------------------------------------
// Writing

bool VariableStore::Write(EvalFrame& frame, const NameRef& name,
                          std::span<const ScriptValue> indexes, ScriptValue value,
                          WriteFlags flags) {
  if (frame.exitFlag)
    return true;
  try {
    if (Variable* variable = FindVariable(frame, name))
      return WriteElement(frame, *variable, name, indexes, std::move(value), flags);
    if (!indexes.empty()) {
      if (TSZHash* table = FindHashTableFor(frame, name))
        return WriteHash(frame, *table, name, indexes, std::move(value));
    } else if (value.Kind() == ValueKind::kReal && value.RealPayload() == kHashRemoveAll) {
      if (TSZHash* table = FindHashTableFor(frame, name)) {
        table->RemoveAll();
        return true;
      }
    }
    if (flags.noDeclare)
      return true;
    if (!indexes.empty()) {
      // An element of a name that is nothing yet.
      Report(frame, UndefinedMessage(name.base));
      return false;
    }
    const std::uint32_t slot = frame.variables.Add(name.base, {});
    frame.variables.At(slot).MutableAt(0) = std::move(value);
    return true;
  } catch (const std::length_error& e) {  // an array too large for memory
    Report(frame, u"PutAtai:" + ExceptionText(e));
    return false;
  }
}

bool VariableStore::WriteElement(EvalFrame& frame, Variable& variable, const NameRef& name,
                                 std::span<const ScriptValue> indexes, ScriptValue value,
                                 WriteFlags flags) {
  const auto fail = [&](std::u16string message) {
    Report(frame, message);
    return false;
  };
  if (indexes.empty()) {
    if (variable.Size() == 0)
      return fail(ArrayOverflowMessage(name.base));
    variable.MutableAt(0) = std::move(value);
    return true;
  }
  const Indexes integers = ToIntegers(indexes);
  if (integers.tooMany)
    return fail(DimensionMessage(name.base));
  if (integers.badText)
    return fail(BadIndexMessage(u"PutAtai:", *integers.badText));
  if (flags.linear) {
    const std::int32_t offset = integers.values[0];
    if (offset < 0 || static_cast<std::size_t>(offset) >= variable.Size())
      return fail(Message(u"設定値の数が配列をオーバーしてます", u"It exceeded arrangement"));
    variable.MutableAt(static_cast<std::size_t>(offset)) = std::move(value);
    return true;
  }
  if (variable.IsArray()) {
    std::size_t offset = 0;
    switch (DeclaredOffset(variable.Bounds(), integers.Span(), offset)) {
      case OffsetStatus::kOk:
        variable.MutableAt(offset) = std::move(value);
        return true;
      case OffsetStatus::kDimensions:
        return fail(DimensionMessage(name.base));
      case OffsetStatus::kOutOfRange:
        return fail(ArrayOverflowMessage(name.base));
    }
  }
  ScriptValue& held = variable.MutableAt(0);
  if (!held.IsArray() || held.ArrayRef().Dimensions().size() != integers.count)
    return fail(DimensionMessage(name.base));
  ScriptValue* element = held.MutableArray().At(integers.Span());
  if (element == nullptr)
    return fail(ArrayOverflowMessage(name.base));
  *element = std::move(value);
  return true;
}

bool VariableStore::WriteHash(EvalFrame& frame, TSZHash& table, const NameRef& name,
                              std::span<const ScriptValue> indexes, ScriptValue value) {
  if (indexes.size() == 1 && indexes[0].IsString()) {
    table.Set(indexes[0].Text(), std::move(value));
    return true;
  }
  const auto key = ToText(indexes[0]);
  if (indexes.size() != 1 || !key) {
    Report(frame, name.base + Message(u"：指定が間違っています", u": Specification is wrong"));
    return false;
  }
  table.Set(*key, std::move(value));
  return true;
}

// ---------------------------------------------------------------------------------------
// Check mode

bool VariableStore::CheckRead(EvalFrame& frame, const NameRef& name, bool hasIndexes) {
  const std::u16string_view key = PlainKey(frame, name);
  const std::u16string_view base = PlainBase(frame, name);
  if (FindVariable(frame, name) != nullptr || IsKnownSpecialName(key) ||
      (hasIndexes && FindHashTableFor(frame, name) != nullptr) ||
      constants_.NumericConstant(base) != kNoConstant ||
      (key.starts_with(u"GET_") && !constants_.TextConstant(base).empty()) ||
      FindTextConstant(key) != nullptr || FindConstantFor(frame, name) != nullptr) {
    return true;
  }
  Report(frame,
         Message(u"変数: " + name.base + u" は参照できません", u"It isn't defined: " + name.base));
  return false;
}

bool VariableStore::CheckAssign(EvalFrame& frame, const NameRef& name, bool hasIndexes) {
  if (FindTextConstant(PlainKey(frame, name)) != nullptr ||
      FindConstantFor(frame, name) != nullptr) {
    Report(frame,
           Message(u"定数には値を代入できません", u"Value cannot be substituted for the constant"));
    return false;
  }
  if (auto reserved = IsReservedName(PlainBase(frame, name))) {
    Report(frame, *reserved);
    return false;
  }
  if (FindVariable(frame, name) != nullptr ||
      (hasIndexes && FindHashTableFor(frame, name) != nullptr)) {
    return true;
  }
  // The elements of an array the engine fills (an event handler's EVENT_PRM) may be written.
  if (hasIndexes && Contains(kFilledLater, PlainBase(frame, name))) {
    return true;
  }
  if (!hasIndexes && !rules_.explicitDeclarations) {
    frame.variables.Add(name.base, {});
    return true;
  }
  Report(frame,
         Message(u"変数: " + name.base + u" は参照できません", u"It isn't defined: " + name.base));
  return false;
}

// ---------------------------------------------------------------------------------------
// Declarations and array routines

Variable& VariableStore::DeclareVariable(EvalFrame& frame, std::u16string_view name,
                                         std::vector<std::int32_t> upperBounds) {
  if (const auto slot = frame.variables.Find(name)) {
    Variable& existing = frame.variables.At(*slot);
    existing.SetBounds(std::move(upperBounds));
    return existing;
  }
  return frame.variables.At(frame.variables.Add(std::u16string(name), std::move(upperBounds)));
}

void VariableStore::ResetSystemArray(EvalFrame& frame, std::u16string_view name) {
  Variable* variable = FindVariable(frame, name);
  if (variable == nullptr) {
    DeclareVariable(frame, name, {-1});
    return;
  }
  variable->SetBounds({-1});
}

void VariableStore::AppendSystemArray(EvalFrame& frame, std::u16string_view name,
                                      ScriptValue value) {
  Variable* variable = FindVariable(frame, name);
  if (variable == nullptr || variable->Bounds().size() != 1) {
    ResetSystemArray(frame, name);
    variable = FindVariable(frame, name);
  }
  variable->Append(std::move(value));
}

std::optional<std::u16string> VariableStore::IsReservedName(std::u16string_view name) const {
  const std::u16string key = ToUpperText(name);
  const bool reserved = Contains(kReservedWords, key) || IsTimeName(key) ||
                        specials_.IsReserved(key) ||
                        constants_.NumericConstant(key) != kNoConstant ||
                        (key.starts_with(u"GET_") && !constants_.TextConstant(key).empty());
  if (!reserved)
    return std::nullopt;
  const std::u16string n(name);
  return Message(n + u" は予約語です", u"It has already been defined: " + n);
}

std::optional<std::int32_t> VariableStore::UpperBound(EvalFrame& frame,
                                                      std::u16string_view nameText) {
  const IndexSuffix suffix = SplitIndexSuffix(nameText);
  const Variable* variable = FindVariable(frame, suffix.base);
  const std::u16string base(suffix.base);
  if (variable == nullptr) {
    Report(frame, Message(base + u" : 未登録の変数", u"It isn't defined: " + base));
    return std::nullopt;
  }
  const auto dimension = static_cast<std::size_t>(suffix.groups);
  if (variable->IsArray()) {
    if (dimension < variable->Bounds().size())
      return variable->Bounds()[dimension];
  } else if (const ScriptValue& held = variable->At(0); held.IsArray()) {
    const auto& dimensions = held.ArrayRef().Dimensions();
    if (dimension < dimensions.size())
      return dimensions[dimension].upper;
  }
  Report(frame, DimensionMessage(base));
  return std::nullopt;
}

std::optional<std::int32_t> VariableStore::Resize(EvalFrame& frame, std::u16string_view nameText,
                                                  std::int32_t upper) {
  const IndexSuffix suffix = SplitIndexSuffix(nameText);
  if (suffix.groups > 0 || !suffix.wellFormed) {
    Report(frame, u"SyntaxError-22");
    return std::nullopt;
  }
  Variable* variable = FindVariable(frame, suffix.base);
  const std::u16string base(suffix.base);
  if (variable == nullptr) {
    Report(frame, Message(base + u" : 未登録の変数", u"It isn't defined: " + base));
    return std::nullopt;
  }
  if (!variable->IsArray()) {
    Report(frame, u"SyntaxError-23");
    return std::nullopt;
  }
  upper = std::max(upper, -1);
  std::vector<std::int32_t> bounds = variable->Bounds();
  bounds[0] = upper;
  try {
    variable->SetBounds(std::move(bounds));
  } catch (const std::length_error& e) {  // an array too large for memory
    Report(frame, u"PutAtai:" + ExceptionText(e));
    return std::nullopt;
  }
  return upper;
}

bool VariableStore::SetClear(EvalFrame& frame, std::u16string_view nameText,
                             const ScriptValue& value) {
  const IndexSuffix suffix = SplitIndexSuffix(nameText);
  Variable* variable = FindVariable(frame, suffix.base);
  if (variable == nullptr) {
    const std::u16string base(suffix.base);
    Report(frame, Message(base + u" : 未登録の変数", u"It isn't defined: " + base));
    return false;
  }
  for (ScriptValue& element : variable->MutableElements())
    element = value;
  return true;
}

VariableStore::GlobalSnapshot VariableStore::SnapshotGlobals() const {
  return {global_.variables, global_.hashTables};
}

void VariableStore::RestoreGlobals(const GlobalSnapshot& snapshot) {
  global_.variables = snapshot.variables;
  global_.hashTables = snapshot.hashTables;
}

}  // namespace vesk::values
