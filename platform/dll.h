// DLL functions of the 32-bit stdcall convention: loading a library, finding a function and
// calling it with an argument area laid out byte by byte, and reading the memory a function
// points at. Nothing above this interface sees a machine address of its own memory: pointers
// between the buffers of a call are written by the backend, just before the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vesk::platform {

// An address as a 32-bit function sees it.
using ForeignAddress = std::uint32_t;

// A 4-byte pointer in a buffer of the call: written at `offset` of buffer `buffer`, it points
// at byte `targetOffset` of buffer `target`.
struct ForeignPointer {
  std::size_t buffer = 0;
  std::size_t offset = 0;
  std::size_t target = 0;
  std::size_t targetOffset = 0;
};

struct ForeignCall {
  // buffers[0] is the argument area: its first byte lies at the lowest stack address, where
  // a stdcall function expects its first argument. Its size is a multiple of 4. The others
  // (structures, holders of VAR arguments, text copies) stay in place during the call, and
  // what the function writes into them is there afterwards.
  std::vector<std::vector<std::uint8_t>> buffers;
  std::vector<ForeignPointer> pointers;
  // The result comes in the floating-point register (else in the integer registers).
  bool realResult = false;
};

struct ForeignResult {
  std::uint32_t low = 0;   // the integer result register
  std::uint32_t high = 0;  // its upper half for 64-bit results
  double real = 0;         // the floating-point result
  // Bytes the function took off the stack minus the size of the argument area: not 0 when
  // the definition gives the function more or fewer arguments than it has. The stack is
  // put back either way.
  std::int32_t stackDifference = 0;
  // The function raised a processor or system exception (an access violation, say) and was
  // abandoned at that point.
  bool faulted = false;
  std::uint32_t faultCode = 0;
};

class DllLibraries {
 public:
  virtual ~DllLibraries() = default;
  // The library's handle, 0 when it cannot be loaded.
  virtual std::uintptr_t Load(std::u16string_view file) = 0;
  virtual void Free(std::uintptr_t library) = 0;
  // The exported function of that name, 0 when there is none.
  virtual std::uintptr_t Find(std::uintptr_t library, std::string_view name) = 0;
  virtual ForeignResult Call(std::uintptr_t function, ForeignCall& call) = 0;
  // Copies bytes from an address a function gave; false when they cannot be read.
  virtual bool Read(ForeignAddress address, std::span<std::uint8_t> bytes) = 0;
  // Frees what a variant (16 bytes) a function filled holds: its text, array or object.
  virtual void ClearVariant(std::span<std::uint8_t, 16> variant) = 0;
};

std::unique_ptr<DllLibraries> CreatePlatformDllLibraries();

}  // namespace vesk::platform
