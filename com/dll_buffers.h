// The buffers of one DLL call being built: little-endian writes and reads at offsets, and the
// pointers between buffers that the platform fills in just before the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/dll.h"

namespace vesk::com {

class CallBuffers {
 public:
  explicit CallBuffers(platform::ForeignCall& call) : call_(call) {}

  // A new zeroed buffer; its index.
  std::size_t Add(std::size_t size) {
    call_.buffers.emplace_back(size, std::uint8_t{0});
    return call_.buffers.size() - 1;
  }
  std::vector<std::uint8_t>& operator[](std::size_t buffer) { return call_.buffers[buffer]; }
  std::size_t Count() const { return call_.buffers.size(); }
  void Point(std::size_t buffer, std::size_t offset, std::size_t target,
             std::size_t targetOffset = 0) {
    call_.pointers.push_back({buffer, offset, target, targetOffset});
  }

  template <typename T>
  void Put(std::size_t buffer, std::size_t offset, T value) {
    std::memcpy(call_.buffers[buffer].data() + offset, &value, sizeof(T));
  }
  void PutBytes(std::size_t buffer, std::size_t offset, std::span<const std::uint8_t> bytes) {
    std::memcpy(call_.buffers[buffer].data() + offset, bytes.data(), bytes.size());
  }

 private:
  platform::ForeignCall& call_;
};

template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) {
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
  }
  return value;
}

}  // namespace vesk::com
