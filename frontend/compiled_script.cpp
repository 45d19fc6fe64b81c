#include "frontend/compiled_script.h"

#include <string>

#include "values/text_routines.h"

namespace vesk {
namespace {
constexpr char16_t kLineMapMask = 0x5A3C;

}  // namespace

void FunctionTable::Clear() {
  names_.clear();
  entries_.clear();
  index_.clear();
}

void FunctionTable::Add(std::u16string name, FunctionEntry entry) {
  if (index_.contains(name)) {
    return;
  }
  index_.emplace(name, names_.size());
  names_.push_back(std::move(name));
  entries_.push_back(entry);
}

std::optional<FunctionEntry> FunctionTable::Find(std::u16string_view name) const {
  auto found = index_.find(std::u16string(name));
  if (found == index_.end()) {
    return std::nullopt;
  }
  return entries_[found->second];
}

void ModuleTable::Clear() {
  names_.clear();
  ordinals_.clear();
  index_.clear();
}

void ModuleTable::Add(std::u16string name, int ordinal) {
  if (index_.contains(name)) {
    return;
  }
  index_.emplace(name, names_.size());
  names_.push_back(std::move(name));
  ordinals_.push_back(ordinal);
}

std::optional<int> ModuleTable::Find(std::u16string_view name) const {
  auto found = index_.find(std::u16string(name));
  if (found == index_.end()) {
    return std::nullopt;
  }
  return ordinals_[found->second];
}

void DllTable::Clear() {
  names_.clear();
  definitions_.clear();
  index_.clear();
}

void DllTable::Add(std::u16string name, std::u16string definition) {
  if (index_.contains(name)) {
    return;
  }
  index_.emplace(name, names_.size());
  names_.push_back(std::move(name));
  definitions_.push_back(std::move(definition));
}

std::optional<std::u16string_view> DllTable::Find(std::u16string_view name) const {
  auto found = index_.find(std::u16string(name));
  if (found == index_.end()) {
    return std::nullopt;
  }
  return definitions_[found->second];
}

std::u16string LineMap::Mask(std::u16string_view text) {
  std::u16string masked(text);
  for (char16_t& c : masked) {
    c = static_cast<char16_t>(c ^ kLineMapMask);
  }
  return masked;
}

void LineMap::Add(int sourceLine, std::u16string_view sourceText) {
  entries_.push_back(Mask(values::DecimalText(sourceLine) + u"," + std::u16string(sourceText)));
}

void LineMap::Set(std::size_t index, int sourceLine, std::u16string_view sourceText) {
  entries_.at(index) = Mask(values::DecimalText(sourceLine) + u"," + std::u16string(sourceText));
}

std::u16string LineMap::Entry(std::size_t index) const {
  if (index >= entries_.size()) {
    return {};
  }
  return Mask(entries_[index]);
}

int LineMap::SourceLineAt(std::size_t index) const {
  std::u16string entry = Entry(index);
  int number = 0;
  for (char16_t c : entry) {
    if (c < u'0' || c > u'9') {
      break;
    }
    number = number * 10 + (c - u'0');
  }
  return number;
}

std::u16string LineMap::SourceTextAt(std::size_t index) const {
  std::u16string entry = Entry(index);
  std::size_t comma = entry.find(u',');
  return comma == std::u16string::npos ? std::u16string() : entry.substr(comma + 1);
}

void CompiledScript::Clear() {
  programLines.clear();
  lineMap.Clear();
  functions.Clear();
  modules.Clear();
  dlls.Clear();
  options = ScriptOptions{};
  declarations.clear();
}

bool CompiledScript::IsErrorLine(std::size_t index) const {
  return index < programLines.size() && programLines[index].starts_with(kErrorLineMarker);
}

}  // namespace vesk
