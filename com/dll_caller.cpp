// Calls of DEF_DLL functions, and the DLLs loaded for them during a run.
#include "com/dll_caller.h"

#include <cstdio>
#include <utility>

#include "values/ansi.h"

namespace vesk::com {
namespace {

bool IsTextResult(int code) {
  const auto type = static_cast<DllType>(code);
  return type == DllType::kString || type == DllType::kPChar || IsWideTextType(type);
}

std::u16string Hex(std::uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof(digits), "%08X", value);
  return {digits, digits + 8};
}

std::u16string Decimal(long long value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

}  // namespace

std::uintptr_t DllCaller::Library(const std::u16string& file) {
  for (const CachedLibrary& cached : cache_) {
    if (cached.file == file) {
      return cached.handle;
    }
  }
  const std::uintptr_t handle = libraries_.Load(file);
  if (handle != 0) {
    cache_.push_back({file, handle});
  }
  return handle;
}

void DllCaller::ReleaseAll() {
  if (callsInProgress_.load() == 0) {
    for (const CachedLibrary& cached : cache_) {
      libraries_.Free(cached.handle);
    }
  }
  cache_.clear();
}

DllCallOutcome DllCaller::Call(
    std::u16string_view definitionText, std::u16string_view name,
    std::span<const DllArgument> arguments, bool specialChar,
    const std::function<void(const std::function<void()>&)>& foreignCall) {
  DllCallOutcome outcome;
  ParsedDllDefinition parsed = ParseDllDefinition(definitionText);
  if (!parsed.definition) {
    outcome.error = std::move(parsed.error);
    return outcome;
  }
  const DllDefinition& definition = *parsed.definition;
  LaidOut laidOut = LayOutArguments(definition, arguments, specialChar);
  if (laidOut.tooLarge) {
    outcome.notice = DllMessage{u"構造体の大きさは2048バイトまでです",
                                u"size of structure is up to 2048byte", false};
    return outcome;
  }
  if (!laidOut.layout) {
    outcome.error = std::move(laidOut.error);
    return outcome;
  }
  DllLayout& layout = *laidOut.layout;
  const std::uintptr_t library = Library(definition.file);
  if (library == 0) {
    outcome.error =
        DllMessage{u"Not DLL: " + definition.file, u"Not DLL: " + definition.file, true};
    return outcome;
  }
  const std::string exportName = values::AnsiCodecInUse().Encode(name);
  const std::uintptr_t function = libraries_.Find(library, exportName);
  const std::u16string shownName(name);
  if (function == 0) {
    if (!IsTextResult(definition.resultCode)) {
      outcome.error =
          DllMessage{u"Not DLL Function: " + shownName, u"Not DLL Function: " + shownName, true};
    }
    return outcome;
  }
  if (!IsAllowedResult(definition.resultCode)) {
    outcome.error = DllMessage{u"DLLの戻り値の定義が間違っています",
                               u"Definition of the return value of DLL is wrong", false};
    return outcome;
  }

  platform::ForeignResult result;
  foreignCall([&] {
    ++callsInProgress_;
    result = libraries_.Call(function, layout.call);
    --callsInProgress_;
  });

  if (result.faulted) {
    outcome.error = DllMessage{
        u"DLL:関数の中で例外が発生しました: " + shownName + u" (" + Hex(result.faultCode) + u")",
        u"DLL:The function raised an exception: " + shownName + u" (" + Hex(result.faultCode) +
            u")",
        true};
    return outcome;
  }
  if (result.stackDifference != 0) {
    const auto given = static_cast<long long>(layout.call.buffers[0].size());
    const std::u16string detail =
        u" (" + Decimal(given + result.stackDifference) + u" / " + Decimal(given) + u")";
    outcome.error =
        DllMessage{u"DLL:関数の引数と定義の引数(バイト数)が違います: " + shownName + detail,
                   u"DLL:The arguments the function takes / the definition gives (bytes) differ: " +
                       shownName + detail,
                   true};
    return outcome;
  }
  outcome.result = ConvertResult(definition.resultCode, result, layout, libraries_);
  outcome.writtenBack = ReadBackArguments(layout, libraries_);
  return outcome;
}

}  // namespace vesk::com
