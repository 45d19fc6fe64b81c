#include "desktop/remote_structures.h"

#include <string>

namespace vesk::desktop {

void RecordBytes::Put32(std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void RecordBytes::PutPointer(std::size_t offset, std::uint64_t value, const RemoteLayout& layout) {
  for (std::size_t i = 0; i < layout.PointerSize(); ++i)
    bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t RecordBytes::Get32(std::size_t offset) const {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(bytes_.at(offset + i)) << (8 * i);
  return value;
}

std::uint64_t RecordBytes::GetPointer(std::size_t offset, const RemoteLayout& layout) const {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < layout.PointerSize(); ++i)
    value |= static_cast<std::uint64_t>(bytes_.at(offset + i)) << (8 * i);
  return value;
}

std::u16string TextOfBytes(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0)
      break;
    text.push_back(c);
  }
  return text;
}

}  // namespace vesk::desktop
