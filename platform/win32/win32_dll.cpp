// DLL functions on Windows: LoadLibrary, GetProcAddress, and a call routine that copies the
// argument area onto the stack, calls, and puts the stack pointer back from its frame, so a
// function declared with more or fewer arguments than it takes leaves the stack as it was.
// The routine registers an exception handler for the call: a fault inside the function that
// the function does not handle itself ends the call there, and is reported.
#include <windows.h>
// after windows.h
#include <oleauto.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dll.h"

namespace {

// What the call routine writes (offsets used by the routine below).
struct Registers {
  std::uint32_t low = 0;             // 0
  std::uint32_t high = 0;            // 4
  double real = 0;                   // 8
  std::int32_t stackDifference = 0;  // 16
};
static_assert(offsetof(Registers, real) == 8 && offsetof(Registers, stackDifference) == 16);

}  // namespace

extern "C" {
// 0 after a call that returned, else the code of the exception that ended it.
std::uint32_t vesk_foreign_call(std::uintptr_t function, const void* area, std::uint32_t size,
                                Registers* out, int realResult);
void vesk_foreign_call_recovery();
EXCEPTION_DISPOSITION __cdecl vesk_foreign_call_handler(EXCEPTION_RECORD* record, void* frame,
                                                        CONTEXT* context, void* dispatcher);
}

// The frame of vesk_foreign_call, below its saved registers (ebx, esi, edi at -4, -8, -12):
//   -16 the floating-point control word before the call
//   -20 the frame pointer, for the way back after an exception
//   -24 the exception handler   } the registration of the handler,
//   -28 the previous handler    } linked in at fs:[0]
// The area is copied below that, the function called; the stack pointer comes back from the
// frame pointer, whatever the function took off. The floating-point unit is reset (its
// control word kept) so that a result left in a register or taken from an empty one does
// not disturb later arithmetic.
asm(R"(
    .text
    .globl _vesk_foreign_call
    .globl _vesk_foreign_call_recovery
_vesk_foreign_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $4, %esp
    fnstcw (%esp)
    pushl %ebp
    pushl $_vesk_foreign_call_handler
    pushl %fs:0
    movl %esp, %fs:0
    movl 16(%ebp), %ecx
    subl %ecx, %esp
    movl %esp, %edi
    movl 12(%ebp), %esi
    shrl $2, %ecx
    cld
    rep movsl
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, 0(%ecx)
    movl %edx, 4(%ecx)
    leal -28(%ebp), %eax
    movl %esp, %edx
    subl %eax, %edx
    movl %edx, 16(%ecx)
    leal -28(%ebp), %esp
    cmpl $0, 24(%ebp)
    je 1f
    fxam
    fnstsw %ax
    andw $0x4500, %ax
    cmpw $0x4100, %ax
    je 1f
    fstpl 8(%ecx)
1:
    fninit
    fldcw -16(%ebp)
    xorl %eax, %eax
2:
    popl %edx
    movl %edx, %fs:0
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
_vesk_foreign_call_recovery:
    cld
    fninit
    fldcw -16(%ebp)
    jmp 2b
)");

// Called by the system for an exception inside the call that nothing inside handled: the
// call resumes at the recovery point with the routine's frame, the code in the result.
extern "C" EXCEPTION_DISPOSITION __cdecl vesk_foreign_call_handler(EXCEPTION_RECORD* record,
                                                                   void* frame, CONTEXT* context,
                                                                   void*) {
  constexpr DWORD kUnwinding = 0x2 | 0x4;  // EXCEPTION_UNWINDING, EXCEPTION_EXIT_UNWIND
  constexpr DWORD kErrorSeverity = 0xC0000000;
  if ((record->ExceptionFlags & kUnwinding) != 0 ||
      (record->ExceptionCode & kErrorSeverity) != kErrorSeverity) {
    return ExceptionContinueSearch;  // warnings and notices (debug output) go on
  }
  const auto* registration = static_cast<const DWORD*>(frame);
  context->Ebp = registration[2];
  context->Esp = reinterpret_cast<DWORD>(frame);
  context->Eip = reinterpret_cast<DWORD>(&vesk_foreign_call_recovery);
  context->Eax = record->ExceptionCode;
  return ExceptionContinueExecution;
}

namespace vesk::platform {
namespace {

class Win32DllLibraries final : public DllLibraries {
 public:
  std::uintptr_t Load(std::u16string_view file) override {
    const std::wstring name(file.begin(), file.end());
    // A DLL that is missing or broken gives no system message box.
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    HMODULE module = LoadLibraryW(name.c_str());
    SetThreadErrorMode(previous, nullptr);
    return reinterpret_cast<std::uintptr_t>(module);
  }

  void Free(std::uintptr_t library) override { FreeLibrary(reinterpret_cast<HMODULE>(library)); }

  std::uintptr_t Find(std::uintptr_t library, std::string_view name) override {
    const std::string zeroTerminated(name);
    return reinterpret_cast<std::uintptr_t>(
        GetProcAddress(reinterpret_cast<HMODULE>(library), zeroTerminated.c_str()));
  }

  ForeignResult Call(std::uintptr_t function, ForeignCall& call) override {
    for (const ForeignPointer& pointer : call.pointers) {
      const auto address = static_cast<std::uint32_t>(
          reinterpret_cast<std::uintptr_t>(call.buffers[pointer.target].data()) +
          pointer.targetOffset);
      std::memcpy(call.buffers[pointer.buffer].data() + pointer.offset, &address, 4);
    }
    Registers registers;
    const std::vector<std::uint8_t>& area = call.buffers[0];
    const std::uint32_t code =
        vesk_foreign_call(function, area.data(), static_cast<std::uint32_t>(area.size()),
                          &registers, call.realResult ? 1 : 0);
    ForeignResult result;
    result.low = registers.low;
    result.high = registers.high;
    result.real = registers.real;
    result.stackDifference = registers.stackDifference;
    result.faulted = code != 0;
    result.faultCode = code;
    return result;
  }

  bool Read(ForeignAddress address, std::span<std::uint8_t> bytes) override {
    SIZE_T read = 0;
    return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address),
                             bytes.data(), bytes.size(), &read) != 0 &&
           read == bytes.size();
  }

  void ClearVariant(std::span<std::uint8_t, 16> variant) override {
    VARIANT copy;
    static_assert(sizeof(copy) == 16);
    std::memcpy(&copy, variant.data(), sizeof(copy));
    VariantClear(&copy);
  }
};

}  // namespace

std::unique_ptr<DllLibraries> CreatePlatformDllLibraries() {
  return std::make_unique<Win32DllLibraries>();
}

}  // namespace vesk::platform
