// The memory forms a DLL function shares with automation: variants (16 bytes), safe arrays
// and their texts, and the 80-bit extended real.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "com/dll_buffers.h"
#include "platform/dll.h"
#include "values/script_value.h"

namespace vesk::com {

inline constexpr std::size_t kVariantSize = 16;

std::array<std::uint8_t, 10> ExtendedBytes(double value);
double ExtendedValue(std::span<const std::uint8_t> bytes);

// Writes the variant form of the value at the offset of the buffer; texts and arrays get
// buffers of their own. False when the value has none (an object).
bool WriteVariant(const values::ScriptValue& value, CallBuffers& buffers, std::size_t buffer,
                  std::size_t offset);
// A safe array descriptor of the array's values (as variants); its buffer.
std::optional<std::size_t> WriteSafeArray(const values::ScriptArray& array, CallBuffers& buffers);

// The value a variant holds; texts and arrays are read through the memory reader. Kinds
// without a script form (objects, references) give empty.
values::ScriptValue ReadVariant(std::span<const std::uint8_t> variant,
                                platform::DllLibraries& memory);
// The array a safe array descriptor describes; nullopt when it cannot be read.
std::optional<values::ScriptValue> ReadSafeArray(platform::ForeignAddress descriptor,
                                                 platform::DllLibraries& memory);

// A zero-terminated text at the address (ANSI bytes or UTF-16 units), read up to a limit.
std::string ReadAnsiText(platform::ForeignAddress address, platform::DllLibraries& memory);
std::u16string ReadWideText(platform::ForeignAddress address, platform::DllLibraries& memory);

}  // namespace vesk::com
