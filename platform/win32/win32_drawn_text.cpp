// Drawn-text capture through the debugging API: the target process is attached as a
// debugger for a moment, its text-drawing entry points get a breakpoint (the first byte
// replaced by int3), the pixels at the point are made to repaint, and the text argument of
// the first drawing call that reaches a breakpoint is read from the caller's stack. Every
// patched byte gets its old value and protection back and the process is detached (and
// kept alive) on every way out.
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/drawn_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

// The text argument of an entry point: where its pointer and its length lie above the
// stack pointer at the entry (the return address is at offset 0).
struct Entry {
  const wchar_t* module;
  const char* name;
  int textOffset;
  int lengthOffset;
  bool wide;
  // Where the drawing rectangle's pointer lies, 0 when the call has none; and where the
  // options that say whether it counts lie, 0 when it always does.
  int rectOffset;
  int optionsOffset;
  // Where DrawText's format lies: a call that only measures (DT_CALCRECT) draws nothing.
  int formatOffset;
  enum class Use { kDirect, kItemize, kExtTextOut } use;
};

constexpr std::array<Entry, 14> kEntries = {{
    {L"user32.dll", "DrawTextA", 8, 12, false, 16, 0, 20, Entry::Use::kDirect},
    {L"user32.dll", "DrawTextW", 8, 12, true, 16, 0, 20, Entry::Use::kDirect},
    {L"user32.dll", "DrawTextExA", 8, 12, false, 16, 0, 20, Entry::Use::kDirect},
    {L"user32.dll", "DrawTextExW", 8, 12, true, 16, 0, 20, Entry::Use::kDirect},
    {L"user32.dll", "TabbedTextOutA", 16, 20, false, 0, 0, 0, Entry::Use::kDirect},
    {L"user32.dll", "TabbedTextOutW", 16, 20, true, 0, 0, 0, Entry::Use::kDirect},
    {L"gdi32.dll", "TextOutA", 16, 20, false, 0, 0, 0, Entry::Use::kDirect},
    {L"gdi32.dll", "TextOutW", 16, 20, true, 0, 0, 0, Entry::Use::kDirect},
    {L"gdi32.dll", "ExtTextOutA", 24, 28, false, 20, 16, 0, Entry::Use::kExtTextOut},
    {L"gdi32.dll", "ExtTextOutW", 24, 28, true, 20, 16, 0, Entry::Use::kExtTextOut},
    {L"gdiplus.dll", "GdipDrawString", 8, 12, true, 0, 0, 0, Entry::Use::kDirect},
    {L"gdiplus.dll", "GdipAddPathString", 8, 12, true, 0, 0, 0, Entry::Use::kDirect},
    {L"gdiplus.dll", "GdipAddPathStringI", 8, 12, true, 0, 0, 0, Entry::Use::kDirect},
    {L"usp10.dll", "ScriptItemize", 4, 8, true, 0, 0, 0, Entry::Use::kItemize},
}};

// A text whose length is unknown (negative: up to its end) or implausible is read up to
// this many characters, and up to its terminating zero.
constexpr int kUnknownLength = 100;
constexpr int kLongestText = 256;
constexpr DWORD kEventWait = 40;
constexpr ULONGLONG kLongestCapture = 3000;
// How long a target that was made to repaint may stay quiet before nothing more comes.
constexpr DWORD kQuietEnd = 400;
constexpr DWORD kTrapFlag = 0x100;
constexpr std::uint8_t kBreakpoint = 0xCC;

// One entry point in this process: its module's base and its offset there. System
// libraries load at the same address in every process; a module found elsewhere in the
// target is placed by the offset.
struct Resolved {
  const Entry* entry = nullptr;
  std::uintptr_t moduleBase = 0;
  std::uintptr_t offset = 0;
};

std::vector<Resolved> ResolveEntries() {
  std::vector<Resolved> resolved;
  for (const Entry& entry : kEntries) {
    HMODULE module = GetModuleHandleW(entry.module);
    if (module == nullptr)
      module = LoadLibraryW(entry.module);
    if (module == nullptr)
      continue;
    const auto address = reinterpret_cast<std::uintptr_t>(
        reinterpret_cast<void*>(GetProcAddress(module, entry.name)));
    if (address == 0)
      continue;
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    resolved.push_back({&entry, base, address - base});
  }
  return resolved;
}

void EnableDebugPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid))
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
}

std::wstring LowerBaseName(std::wstring path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos)
    path.erase(0, slash + 1);
  std::transform(path.begin(), path.end(), path.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
  return path;
}

// The tiny top-most window that, shown and destroyed at the point, makes the target
// repaint that pixel.
LRESULT CALLBACK ProbeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

void FlashProbe(POINT screen) {
  static const wchar_t* const kClass = L"TFMjiHide";
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ProbeProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    return RegisterClassW(&windowClass) != 0;
  }();
  if (!registered)
    return;
  HWND probe = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass,
                               L"\u6587\u5B57\u96A0\u3057", WS_POPUP, screen.x, screen.y, 1, 1,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr)
    return;
  ShowWindow(probe, SW_SHOWNOACTIVATE);
  DestroyWindow(probe);
}

// One capture: the attached process, its patched bytes and the texts read.
class CaptureSession {
 public:
  CaptureSession(DWORD processId, HANDLE process, const std::vector<Resolved>& entries, POINT point,
                 std::u16string_view ignored)
      : processId_(processId),
        process_(process),
        entries_(entries),
        point_(point),
        ignored_(ignored) {}

  // Handles debug events until a direct text was read, the target ended, the caller asks
  // to stop, or the target stayed quiet for a while after it was made to repaint the point
  // (at the first pause, when the attachment's events are through); a target that never
  // stops drawing is given a few seconds.
  void Run(HWND control, const std::function<bool()>& stopping) {
    bool repainting = false;
    DWORD quiet = 0;
    const ULONGLONG deadline = GetTickCount64() + kLongestCapture;
    while (!done_ && !ended_) {
      if ((stopping && stopping()) || GetTickCount64() > deadline)
        return;
      DEBUG_EVENT event{};
      if (WaitForDebugEvent(&event, kEventWait)) {
        quiet = 0;
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, Handle(event, true));
        continue;
      }
      quiet += kEventWait;
      if (repainting) {
        if (quiet >= kQuietEnd)
          return;
        continue;
      }
      repainting = true;
      listening_ = true;
      quiet = 0;
      const RECT around{point_.x - 1, point_.y - 1, point_.x + 1, point_.y + 1};
      InvalidateRect(control, &around, FALSE);
      POINT screen = point_;
      ClientToScreen(control, &screen);
      FlashProbe(screen);
    }
  }

  // Every byte gets its old value back; threads that met a breakpoint meanwhile, or that
  // carry the trap flag, are answered so that none sees an exception without its debugger;
  // then the process is let go.
  void Finish() {
    if (!ended_) {
      for (Patch& patch : patches_)
        Write(patch, patch.saved);
      for (int round = 0; round < 50 && !ended_; ++round) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, kEventWait)) {
          if (steppingThreads_.empty())
            break;
          continue;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, Handle(event, false));
      }
    }
    DebugActiveProcessStop(processId_);
  }

  std::u16string Result() const {
    if (!direct_.empty())
      return direct_;
    if (!extTextOutAtPoint_.empty())
      return extTextOutAtPoint_;
    if (!itemized_.empty())
      return itemized_;
    if (!extTextOut_.empty())
      return extTextOut_;
    return elsewhere_;
  }

 private:
  struct Patch {
    std::uintptr_t address;
    const Entry* entry;
    std::uint8_t saved;
  };

  // The continue status of one event.
  DWORD Handle(const DEBUG_EVENT& event, bool capturing) {
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile)
          CloseHandle(event.u.CreateProcessInfo.hFile);
        if (capturing)
          PlaceModule(reinterpret_cast<std::uintptr_t>(event.u.CreateProcessInfo.lpBaseOfImage),
                      nullptr);
        return DBG_CONTINUE;
      case LOAD_DLL_DEBUG_EVENT:
        if (capturing)
          PlaceModule(reinterpret_cast<std::uintptr_t>(event.u.LoadDll.lpBaseOfDll),
                      event.u.LoadDll.hFile);
        if (event.u.LoadDll.hFile)
          CloseHandle(event.u.LoadDll.hFile);
        return DBG_CONTINUE;
      case EXIT_PROCESS_DEBUG_EVENT:
        ended_ = true;
        return DBG_CONTINUE;
      case EXCEPTION_DEBUG_EVENT:
        return Exception(event, capturing);
      default:
        return DBG_CONTINUE;
    }
  }

  DWORD Exception(const DEBUG_EVENT& event, bool capturing) {
    const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
    const auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    if (record.ExceptionCode == EXCEPTION_SINGLE_STEP) {
      const auto stepping =
          std::find_if(steppingThreads_.begin(), steppingThreads_.end(),
                       [&](const auto& s) { return s.first == event.dwThreadId; });
      if (stepping == steppingThreads_.end())
        return DBG_EXCEPTION_NOT_HANDLED;
      Patch& patch = patches_[stepping->second];
      if (capturing && !done_)
        Write(patch, kBreakpoint);
      steppingThreads_.erase(stepping);
      return DBG_CONTINUE;
    }
    if (record.ExceptionCode != EXCEPTION_BREAKPOINT)
      return DBG_EXCEPTION_NOT_HANDLED;
    const std::optional<std::size_t> index = PatchAt(address);
    if (!index)
      return DBG_CONTINUE;  // the break-in of the attachment
    Patch* patch = &patches_[*index];
    HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
    if (thread == nullptr)
      return DBG_CONTINUE;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    if (GetThreadContext(thread, &context)) {
      // Only what the target draws once it was asked to repaint the point counts: a paint
      // it was busy with when it was attached may draw anywhere.
      if (capturing && listening_)
        Read(*patch->entry, context.Esp);
      // The original instruction runs now; with the capture going on, the step after it
      // puts the breakpoint back.
      Restore(*patch);
      context.Eip = static_cast<DWORD>(address);
      if (capturing && !done_) {
        context.EFlags |= kTrapFlag;
        steppingThreads_.emplace_back(event.dwThreadId, *index);
      }
      SetThreadContext(thread, &context);
    }
    CloseHandle(thread);
    return DBG_CONTINUE;
  }

  void PlaceModule(std::uintptr_t base, HANDLE file) {
    std::wstring name;
    if (file != nullptr) {
      std::array<wchar_t, MAX_PATH> path{};
      const DWORD length = GetFinalPathNameByHandleW(file, path.data(), MAX_PATH, 0);
      if (length > 0 && length < MAX_PATH)
        name = LowerBaseName(std::wstring(path.data(), length));
    }
    for (const Resolved& resolved : entries_) {
      const bool sameBase = resolved.moduleBase == base;
      if (!sameBase && name != resolved.entry->module)
        continue;
      const std::uintptr_t address = base + resolved.offset;
      if (PatchAt(address))
        continue;
      Patch patch{address, resolved.entry, 0};
      SIZE_T read = 0;
      if (!ReadProcessMemory(process_, reinterpret_cast<void*>(address), &patch.saved, 1, &read) ||
          read != 1)
        continue;
      if (Write(patch, kBreakpoint))
        patches_.push_back(patch);
    }
  }

  std::optional<std::size_t> PatchAt(std::uintptr_t address) const {
    for (std::size_t i = 0; i < patches_.size(); ++i) {
      if (patches_[i].address == address)
        return i;
    }
    return std::nullopt;
  }

  // One byte written with the page made writable for it, its protection restored.
  bool Write(Patch& patch, std::uint8_t value) {
    void* where = reinterpret_cast<void*>(patch.address);
    DWORD old = 0;
    if (!VirtualProtectEx(process_, where, 1, PAGE_EXECUTE_READWRITE, &old))
      return false;
    SIZE_T written = 0;
    const bool ok = WriteProcessMemory(process_, where, &value, 1, &written) && written == 1;
    DWORD ignored = 0;
    VirtualProtectEx(process_, where, 1, old, &ignored);
    FlushInstructionCache(process_, where, 1);
    return ok;
  }
  void Restore(Patch& patch) { Write(patch, patch.saved); }

  // The text argument of the call that met a breakpoint.
  void Read(const Entry& entry, DWORD stack) {
    std::uint32_t format = 0;
    if (entry.formatOffset != 0 &&
        (!ReadStack(stack + entry.formatOffset, &format) || (format & DT_CALCRECT) != 0))
      return;
    std::uint32_t pointer = 0;
    std::int32_t length = 0;
    if (!ReadStack(stack + entry.textOffset, &pointer) ||
        !ReadStack(stack + entry.lengthOffset, &length) || pointer == 0)
      return;
    const bool known = length > 0 && length < kLongestText;
    const int count = known ? length : kUnknownLength;
    std::u16string text;
    if (entry.wide) {
      std::vector<char16_t> buffer(static_cast<std::size_t>(count));
      if (!ReadText(pointer, buffer.data(), buffer.size() * sizeof(char16_t)))
        return;
      text.assign(buffer.begin(), buffer.end());
    } else {
      std::vector<char> buffer(static_cast<std::size_t>(count));
      if (!ReadText(pointer, buffer.data(), buffer.size()))
        return;
      const int wide = MultiByteToWideChar(CP_ACP, 0, buffer.data(), count, nullptr, 0);
      text.resize(static_cast<std::size_t>(std::max(wide, 0)));
      MultiByteToWideChar(CP_ACP, 0, buffer.data(), count, reinterpret_cast<wchar_t*>(text.data()),
                          wide);
    }
    if (!known)
      text.erase(std::min(text.find(u'\0'), text.size()));
    if (text.empty() || text == ignored_)
      return;
    // A call that says where it draws counts only when the point lies there; the others
    // are kept in case nothing better comes. (Text-drawing functions call ExtTextOut and
    // ScriptItemize themselves, for every text they draw.)
    const Place place = PlaceOfCall(entry, stack);
    std::u16string* slot = &elsewhere_;
    switch (entry.use) {
      case Entry::Use::kItemize:
        slot = &itemized_;
        break;
      case Entry::Use::kExtTextOut:
        slot = place == Place::kAtPoint   ? &extTextOutAtPoint_
               : place == Place::kUnknown ? &extTextOut_
                                          : &elsewhere_;
        break;
      case Entry::Use::kDirect:
        if (place != Place::kElsewhere) {
          direct_ = std::move(text);
          done_ = true;
          return;
        }
        break;
    }
    if (slot->empty())
      *slot = std::move(text);
  }

  enum class Place { kAtPoint, kElsewhere, kUnknown };
  Place PlaceOfCall(const Entry& entry, DWORD stack) {
    if (entry.rectOffset == 0)
      return Place::kUnknown;
    constexpr std::uint32_t kRectOptions = ETO_CLIPPED | ETO_OPAQUE;
    std::uint32_t options = kRectOptions;
    std::uint32_t pointer = 0;
    RECT rect{};
    if ((entry.optionsOffset != 0 && !ReadStack(stack + entry.optionsOffset, &options)) ||
        (options & kRectOptions) == 0 || !ReadStack(stack + entry.rectOffset, &pointer) ||
        pointer == 0 || !ReadText(pointer, &rect, sizeof rect))
      return Place::kUnknown;
    const bool inside = point_.x >= rect.left && point_.x < rect.right && point_.y >= rect.top &&
                        point_.y < rect.bottom;
    return inside ? Place::kAtPoint : Place::kElsewhere;
  }

  template <typename T>
  bool ReadStack(DWORD address, T* value) {
    return ReadText(address, value, sizeof(T));
  }
  // Reads as much as can be read; a text that ends at a page boundary is cut there.
  bool ReadText(std::uint32_t address, void* buffer, std::size_t size) {
    SIZE_T read = 0;
    if (ReadProcessMemory(process_, reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)),
                          buffer, size, &read))
      return true;
    const std::size_t toPageEnd = 0x1000 - (address & 0xFFF);
    return toPageEnd < size &&
           ReadProcessMemory(process_,
                             reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), buffer,
                             toPageEnd, &read);
  }

  DWORD processId_;
  HANDLE process_;
  const std::vector<Resolved>& entries_;
  POINT point_;
  std::u16string ignored_;
  std::vector<Patch> patches_;
  // Threads that run an entry's first instruction with the trap flag, and the entry.
  std::vector<std::pair<DWORD, std::size_t>> steppingThreads_;
  bool listening_ = false;
  bool done_ = false;
  bool ended_ = false;
  std::u16string direct_;
  std::u16string itemized_;
  std::u16string extTextOutAtPoint_;
  std::u16string extTextOut_;
  std::u16string elsewhere_;
};

class Win32DrawnText final : public DrawnText {
 public:
  bool Available() override { return true; }

  std::u16string Capture(WindowHandle control, ScreenPoint point, std::u16string_view ignored,
                         const std::function<bool()>& stopping) override {
    const std::lock_guard lock(mutex_);
    if (!prepared_) {
      prepared_ = true;
      EnableDebugPrivilege();
      entries_ = ResolveEntries();
    }
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(control));
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0 || processId == GetCurrentProcessId() || entries_.empty())
      return {};
    MSG message;
    for (int i = 0; i < 40 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i)
      DispatchMessageW(&message);
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (process == nullptr)
      return {};
    if (!DebugActiveProcess(processId)) {
      CloseHandle(process);
      return {};
    }
    DebugSetProcessKillOnExit(FALSE);
    CaptureSession capture(processId, process, entries_, POINT{point.x, point.y}, ignored);
    capture.Run(window, stopping);
    capture.Finish();
    CloseHandle(process);
    return capture.Result();
  }

 private:
  std::mutex mutex_;
  bool prepared_ = false;
  std::vector<Resolved> entries_;
};

}  // namespace

std::unique_ptr<DrawnText> CreatePlatformDrawnText() {
  return std::make_unique<Win32DrawnText>();
}

}  // namespace vesk::platform
