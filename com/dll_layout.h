// The arguments of a DLL call laid out in memory: the argument area as it lies on the stack,
// structures in images of their own, holders of VAR arguments, copies of texts; and after the
// call, the values read back for the caller's variables.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "com/dll_definition.h"
#include "platform/dll.h"
#include "values/script_value.h"

namespace vesk::com {

// The size of the argument area and of each structure image.
inline constexpr std::size_t kImageSize = 2048;
// Structures in one definition, nested or not.
inline constexpr int kMaxStructures = 8;
// Arguments of one call that carry a text or variant buffer.
inline constexpr int kMaxBufferArguments = 40;

struct DllArgument {
  std::u16string_view text;  // as written in the call ("NULL" passes a null pointer)
  const values::ScriptValue* value = nullptr;
};

// A place the call's result or an argument's new value is read from afterwards.
struct ReadBackPlace {
  std::size_t argument = 0;
  DllType type = DllType::kNone;
  bool inStructure = false;
  std::size_t buffer = 0;
  std::size_t offset = 0;
  std::size_t length = 0;  // bytes of a text member in a structure
  // A variant holder: the bytes as they were written, to tell whether the function put in
  // something that is now ours to free.
  std::vector<std::uint8_t> written;
};

struct DllLayout {
  platform::ForeignCall call;
  std::vector<ReadBackPlace> readBack;
  // The variant the function fills with a VARIANT or SAFEARRAY result (its buffer), when
  // there is one.
  std::optional<std::size_t> resultVariant;
};

struct LaidOut {
  std::optional<DllLayout> layout;
  DllMessage error;
  // The argument area or a structure would pass kImageSize bytes: nothing was written past
  // it, the call is not made, and the user is told with a message box (not a script error).
  bool tooLarge = false;
};

// Lays out the arguments (one per type of the definition, braces not counted; missing ones
// are the integer 0). specialChar: only the "<#_" escape forms are expanded in texts.
LaidOut LayOutArguments(const DllDefinition& definition, std::span<const DllArgument> arguments,
                        bool specialChar);

struct WrittenBack {
  std::size_t argument = 0;
  values::ScriptValue value;
};

// The new values of VAR arguments and text members of structures, in argument order.
std::vector<WrittenBack> ReadBackArguments(const DllLayout& layout, platform::DllLibraries& memory);

// A result value by the result type: integers from the integer registers, reals from the
// floating-point one, texts read at the returned address.
values::ScriptValue ConvertResult(int resultCode, const platform::ForeignResult& result,
                                  const DllLayout& layout, platform::DllLibraries& memory);

}  // namespace vesk::com
