// Class factory, registration and message loop of the tests' local automation servers.
#include "com_local_server.h"

#include <objbase.h>

#include <atomic>
#include <cwchar>
#include <string>

// COM interfaces are released through Release, never deleted through a base pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace vesk::testserver {
namespace {

std::atomic<long> serverLocks{0};
DWORD mainThread = 0;

// Interfaces of other processes reach us through the standard dispatch proxy.
constexpr wchar_t kDispatchProxy[] = L"{00020420-0000-0000-C000-000000000046}";

std::wstring GuidText(const GUID& id) {
  wchar_t text[64] = {};
  StringFromGUID2(id, text, 64);
  return text;
}

// The root the registration goes to: the current user's classes, or (on a system that does
// not read those, as Wine does not) the machine's classes root.
struct Root {
  HKEY key;
  const wchar_t* prefix;
};
const Root kUserClasses{HKEY_CURRENT_USER, L"Software\\Classes\\"};
const Root kClassesRoot{HKEY_CLASSES_ROOT, L""};

bool SetValue(const Root& root, const std::wstring& key, const wchar_t* name,
              const std::wstring& value) {
  HKEY handle = nullptr;
  const std::wstring path = root.prefix + key;
  if (RegCreateKeyExW(root.key, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG status =
      RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

void DeleteTree(const Root& root, const std::wstring& key) {
  const std::wstring path = root.prefix + key;
  RegDeleteTreeW(root.key, path.c_str());
}

bool RegisterUnder(const Root& root, const ServerClass& serverClass) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::wstring classKey = L"CLSID\\" + GuidText(serverClass.id);
  bool ok = SetValue(root, serverClass.progId, nullptr, serverClass.description) &&
            SetValue(root, std::wstring(serverClass.progId) + L"\\CLSID", nullptr,
                     GuidText(serverClass.id)) &&
            SetValue(root, classKey, nullptr, serverClass.description) &&
            SetValue(root, classKey + L"\\LocalServer32", nullptr,
                     std::wstring(L"\"") + program + L"\"") &&
            SetValue(root, classKey + L"\\ProgID", nullptr, serverClass.progId);
  for (const wchar_t* progId : serverClass.otherProgIds) {
    ok = ok && SetValue(root, progId, nullptr, serverClass.description) &&
         SetValue(root, std::wstring(progId) + L"\\CLSID", nullptr, GuidText(serverClass.id));
  }
  for (const DispatchInterface& entry : serverClass.interfaces) {
    const std::wstring key = L"Interface\\" + GuidText(entry.id);
    ok = ok && SetValue(root, key, nullptr, entry.name) &&
         SetValue(root, key + L"\\ProxyStubClsid32", nullptr, kDispatchProxy) &&
         SetValue(root, key + L"\\ProxyStubClsid", nullptr, kDispatchProxy);
  }
  return ok;
}

void UnregisterUnder(const Root& root, const ServerClass& serverClass) {
  DeleteTree(root, serverClass.progId);
  for (const wchar_t* progId : serverClass.otherProgIds)
    DeleteTree(root, progId);
  DeleteTree(root, L"CLSID\\" + GuidText(serverClass.id));
  for (const DispatchInterface& entry : serverClass.interfaces)
    DeleteTree(root, L"Interface\\" + GuidText(entry.id));
}

}  // namespace

int RegisterServerClass(const ServerClass& serverClass) {
  if (!RegisterUnder(kUserClasses, serverClass))
    return 1;
  CLSID found;
  if (SUCCEEDED(CLSIDFromProgID(serverClass.progId, &found)) && IsEqualCLSID(found, serverClass.id))
    return 0;
  return RegisterUnder(kClassesRoot, serverClass) ? 0 : 1;
}

namespace {

int Unregister(const ServerClass& serverClass) {
  UnregisterUnder(kUserClasses, serverClass);
  CLSID found;
  if (SUCCEEDED(CLSIDFromProgID(serverClass.progId, &found)) && IsEqualCLSID(found, serverClass.id))
    UnregisterUnder(kClassesRoot, serverClass);
  return 0;
}

class Factory final : public IClassFactory {
 public:
  explicit Factory(const ServerClass& serverClass) : class_(serverClass) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the process.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (object == nullptr)
      return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
      return CLASS_E_NOAGGREGATION;
    IUnknown* created = class_.create();
    if (created == nullptr)
      return E_OUTOFMEMORY;
    const HRESULT status = created->QueryInterface(id, object);
    created->Release();
    return status;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      testserver::LockServer();
    else
      testserver::UnlockServer();
    return S_OK;
  }

 private:
  const ServerClass& class_;
};

}  // namespace

void LockServer() {
  ++serverLocks;
}

void UnlockServer() {
  if (--serverLocks == 0 && mainThread != 0)
    PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
}

int RunLocalServer(const wchar_t* commandLine, const ServerClass& serverClass) {
  const std::wstring arguments = commandLine != nullptr ? commandLine : L"";
  if (arguments.find(L"/regserver") != std::wstring::npos)
    return RegisterServerClass(serverClass);
  if (arguments.find(L"/unregserver") != std::wstring::npos)
    return Unregister(serverClass);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    return 1;
  mainThread = GetCurrentThreadId();
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before any post
  Factory factory(serverClass);
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(serverClass.id, &factory, CLSCTX_LOCAL_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie))) {
    CoUninitialize();
    return 1;
  }
  // A server nobody connects to does not stay forever.
  const UINT_PTR idle = SetTimer(nullptr, 0, 30000, nullptr);
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == idle) {
      KillTimer(nullptr, idle);
      if (serverLocks.load() == 0)
        break;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}

}  // namespace vesk::testserver
