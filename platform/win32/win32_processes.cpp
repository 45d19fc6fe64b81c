// Processes on Windows: CreateProcess with the start-up options, waits and the input-idle
// wait on the process handle, and an anonymous pipe for the captured output. Every handle is
// closed when the process object goes; the process itself is left running.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/processes.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

using win32::ToWide;

// The buffer asked for the output pipe; it is also read while the command runs.
constexpr DWORD kPipeBuffer = 1000000;

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

class Win32Process final : public Process {
 public:
  Win32Process(Handle process, DWORD id, Handle output)
      : process_(std::move(process)), id_(id), output_(std::move(output)) {}

  std::uint32_t Id() override { return id_; }

  bool WaitForExit(int milliseconds) override {
    return WaitForSingleObject(process_.get(), static_cast<DWORD>(std::max(milliseconds, 0))) ==
           WAIT_OBJECT_0;
  }

  std::optional<std::int64_t> ExitCode() override {
    DWORD code = 0;
    if (!WaitForExit(0) || !GetExitCodeProcess(process_.get(), &code))
      return std::nullopt;
    return static_cast<std::int64_t>(code);
  }

  IdleState WaitForInputIdle(int milliseconds) override {
    const DWORD result =
        ::WaitForInputIdle(process_.get(), static_cast<DWORD>(std::max(milliseconds, 0)));
    if (result == 0)
      return IdleState::kIdle;
    return result == WAIT_TIMEOUT ? IdleState::kBusy : IdleState::kUnknown;
  }

  std::string ReadOutput() override {
    std::string bytes;
    if (!output_)
      return bytes;
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr) ||
          available == 0) {
        break;
      }
      const std::size_t size = bytes.size();
      bytes.resize(size + available);
      DWORD got = 0;
      if (!ReadFile(output_.get(), bytes.data() + size, available, &got, nullptr)) {
        bytes.resize(size);
        break;
      }
      bytes.resize(size + got);
    }
    return bytes;
  }

 private:
  Handle process_;
  DWORD id_;
  Handle output_;
};

class Win32Processes final : public Processes {
 public:
  bool WindowsInterpreter() override { return true; }

  std::unique_ptr<Process> DoStart(const StartOptions& options) override {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = options.hidden ? SW_HIDE : SW_SHOWDEFAULT;
    if (options.x >= 0 && options.y >= 0) {
      startup.dwFlags |= STARTF_USEPOSITION;
      startup.dwX = static_cast<DWORD>(options.x);
      startup.dwY = static_cast<DWORD>(options.y);
    }
    if (options.width > 0 && options.height > 0) {
      startup.dwFlags |= STARTF_USESIZE;
      startup.dwXSize = static_cast<DWORD>(options.width);
      startup.dwYSize = static_cast<DWORD>(options.height);
    }

    // The child's end of the pipe is the only handle it inherits.
    Handle readEnd;
    Handle writeEnd;
    if (options.captureOutput) {
      SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      HANDLE reader = nullptr;
      HANDLE writer = nullptr;
      if (!CreatePipe(&reader, &writer, &inheritable, kPipeBuffer))
        return nullptr;
      readEnd.reset(reader);
      writeEnd.reset(writer);
      SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
      startup.dwFlags |= STARTF_USESTDHANDLES;
      startup.hStdInput = nullptr;
      startup.hStdOutput = writer;
      startup.hStdError = writer;
    }

    std::wstring commandLine = ToWide(options.commandLine);
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    const std::wstring folder = ToWide(options.workingDirectory);
    // The child inherits the pipe's end and nothing else (this program's own standard handles
    // above all, so that a reader of those never waits for a command left running).
    STARTUPINFOEXW extended{};
    extended.StartupInfo = startup;
    std::vector<char> attributeBuffer;
    HANDLE inherited = writeEnd.get();
    DWORD flags = CREATE_DEFAULT_ERROR_MODE;
    if (options.captureOutput) {
      flags |= CREATE_NO_WINDOW;
      SIZE_T size = 0;
      InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
      attributeBuffer.resize(size);
      auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
      if (InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                      sizeof inherited, nullptr, nullptr)) {
          extended.lpAttributeList = list;
          extended.StartupInfo.cb = sizeof extended;
          flags |= EXTENDED_STARTUPINFO_PRESENT;
        } else {
          DeleteProcThreadAttributeList(list);
        }
      }
    }
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessW(
        nullptr, line.data(), nullptr, nullptr, options.captureOutput ? TRUE : FALSE, flags,
        nullptr, folder.empty() ? nullptr : folder.c_str(), &extended.StartupInfo, &started);
    if (extended.lpAttributeList != nullptr)
      DeleteProcThreadAttributeList(extended.lpAttributeList);
    writeEnd.reset();
    if (!created)
      return nullptr;
    CloseHandle(started.hThread);
    return std::make_unique<Win32Process>(Handle(started.hProcess), started.dwProcessId,
                                          std::move(readEnd));
  }
};

}  // namespace

std::unique_ptr<Processes> CreatePlatformProcesses() {
  return std::make_unique<Win32Processes>();
}

}  // namespace vesk::platform
