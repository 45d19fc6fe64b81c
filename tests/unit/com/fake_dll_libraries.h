// A stand-in for the platform's DLL functions: a table of libraries and functions, calls
// that run a function of the test on the laid-out buffers (each buffer gets an address of its
// own), and memory of the test that functions can point at.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dll.h"

namespace vesk::com::testing {

class FakeDllLibraries final : public platform::DllLibraries {
 public:
  using Function =
      std::function<platform::ForeignResult(platform::ForeignCall&, FakeDllLibraries&)>;
  static constexpr std::uint32_t kBufferBase = 0x10000000;
  static constexpr std::uint32_t kBufferStride = 0x10000;

  void AddLibrary(std::u16string file) { files_.insert(std::move(file)); }
  void AddFunction(std::string name, Function function) { functions_[name] = std::move(function); }
  // Bytes at an address that functions return or store.
  void Place(std::uint32_t address, std::vector<std::uint8_t> bytes) {
    memory_[address] = std::move(bytes);
  }

  // The address a buffer of the last call had.
  static std::uint32_t AddressOf(std::size_t buffer, std::size_t offset = 0) {
    return static_cast<std::uint32_t>(kBufferBase + buffer * kBufferStride + offset);
  }
  // The buffer and offset an address of the last call points into (buffer -1 for none).
  std::pair<long, std::size_t> Resolve(std::uint32_t address) const {
    if (call_ == nullptr || address < kBufferBase) {
      return {-1, 0};
    }
    const std::size_t buffer = (address - kBufferBase) / kBufferStride;
    if (buffer >= call_->buffers.size()) {
      return {-1, 0};
    }
    return {static_cast<long>(buffer), (address - kBufferBase) % kBufferStride};
  }
  std::uint32_t Pointer(const platform::ForeignCall& call, std::size_t buffer, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, call.buffers[buffer].data() + offset, 4);
    return value;
  }

  std::uintptr_t Load(std::u16string_view file) override {
    ++loads;
    return files_.contains(std::u16string(file)) ? 0x400000 + loads : 0;
  }
  void Free(std::uintptr_t library) override { freed.push_back(library); }
  std::uintptr_t Find(std::uintptr_t, std::string_view name) override {
    auto found = functions_.find(std::string(name));
    if (found == functions_.end()) {
      return 0;
    }
    return static_cast<std::uintptr_t>(std::distance(functions_.begin(), found) + 1);
  }
  platform::ForeignResult Call(std::uintptr_t function, platform::ForeignCall& call) override {
    call_ = &call;
    for (const platform::ForeignPointer& pointer : call.pointers) {
      const std::uint32_t address = AddressOf(pointer.target, pointer.targetOffset);
      std::memcpy(call.buffers[pointer.buffer].data() + pointer.offset, &address, 4);
    }
    calls.push_back(call);
    auto it = functions_.begin();
    std::advance(it, static_cast<long>(function) - 1);
    return it->second(call, *this);
  }
  bool Read(platform::ForeignAddress address, std::span<std::uint8_t> bytes) override {
    const auto [buffer, offset] = Resolve(address);
    if (buffer >= 0) {
      const std::vector<std::uint8_t>& data = call_->buffers[static_cast<std::size_t>(buffer)];
      if (offset + bytes.size() > data.size()) {
        return false;
      }
      std::memcpy(bytes.data(), data.data() + offset, bytes.size());
      return true;
    }
    for (const auto& [start, data] : memory_) {
      if (address >= start && address + bytes.size() <= start + data.size()) {
        std::memcpy(bytes.data(), data.data() + (address - start), bytes.size());
        return true;
      }
    }
    return false;
  }
  void ClearVariant(std::span<std::uint8_t, 16> variant) override {
    cleared.emplace_back(variant.begin(), variant.end());
  }

  int loads = 0;
  std::vector<std::uintptr_t> freed;
  std::vector<platform::ForeignCall> calls;  // as the functions saw them
  std::vector<std::vector<std::uint8_t>> cleared;

 private:
  std::set<std::u16string> files_;
  std::map<std::string, Function> functions_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> memory_;
  platform::ForeignCall* call_ = nullptr;
};

}  // namespace vesk::com::testing
