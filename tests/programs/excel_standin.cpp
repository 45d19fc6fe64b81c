// An Excel-like automation server for the tests of GETACTIVEOLEOBJ and the Excel functions:
// a local server whose application object (the model of excel_standin_model) is served
// through a hand-written IDispatch, registered as running under its class and, per open
// workbook, under the workbook's file name. Its main window (class "XLMAIN") shows the active
// workbook's name in its title.
//
//   excel_standin /regserver   registers the class as "Excel.Application" and
//                              "VeskSheets.Application" for the current user (and in the
//                              system's classes of the prefix where those are not read)
//   excel_standin [file]       runs visibly, with the file open when one is given
//   excel_standin -Embedding   started by COM for a client
//   excel_standin /shortcut link target   writes a shortcut file (a recent document's)
// It ends when the application is told to Quit (or after ten minutes, as a safety net).
#include <ole2.h>
#include <oleauto.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "com_local_server.h"
#include "excel_standin_model.h"

// COM interfaces have no virtual destructor; objects here are deleted through their own
// type only (Release).
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

using vesk::platform::AutomationObject;
using vesk::platform::Variant;

// {6A1E3C2D-5B7F-4C1A-9E2D-8F3B4A5C6D7E}
constexpr CLSID kClassId = {
    0x6a1e3c2d, 0x5b7f, 0x4c1a, {0x9e, 0x2d, 0x8f, 0x3b, 0x4a, 0x5c, 0x6d, 0x7e}};
// The interface by which the server finds its own object behind an IDispatch it is given.
// {6A1E3C2D-5B7F-4C1A-9E2D-8F3B4A5C6D7F}
constexpr IID kModelInterface = {
    0x6a1e3c2d, 0x5b7f, 0x4c1a, {0x9e, 0x2d, 0x8f, 0x3b, 0x4a, 0x5c, 0x6d, 0x7f}};
constexpr const wchar_t* kOtherProgIds[] = {L"VeskSheets.Application"};
// The registration "/regserver" writes (the objects come from this program's own factory).
const vesk::testserver::ServerClass kServerClass{
    kClassId, L"Excel.Application", L"VESK Sheets", nullptr, {}, kOtherProgIds};

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return {reinterpret_cast<const char16_t*>(text), length};
}

std::u16string FromBstr(BSTR text) {
  return text != nullptr ? FromWide(text, SysStringLen(text)) : std::u16string();
}

// --- Variants

IDispatch* Dispatch(const std::shared_ptr<AutomationObject>& object);
std::shared_ptr<AutomationObject> ModelOf(IUnknown* unknown);

Variant FromVariant(const VARIANT& source) {
  const VARIANT* v = &source;
  if (V_VT(v) == (VT_BYREF | VT_VARIANT))
    v = V_VARIANTREF(v);
  Variant out;
  out.type = static_cast<std::uint16_t>(V_VT(v));
  switch (V_VT(v)) {
    case VT_I2:
      out.integer = V_I2(v);
      break;
    case VT_I4:
      out.integer = V_I4(v);
      break;
    case VT_UI1:
      out.integer = V_UI1(v);
      break;
    case VT_BOOL:
      out.integer = V_BOOL(v) != VARIANT_FALSE ? -1 : 0;
      break;
    case VT_ERROR:
      out.integer = V_ERROR(v);
      break;
    case VT_R4:
      out.real = V_R4(v);
      break;
    case VT_R8:
      out.real = V_R8(v);
      break;
    case VT_DATE:
      out.real = V_DATE(v);
      break;
    case VT_BSTR:
      out.text = FromBstr(V_BSTR(v));
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      out.type = 9;
      out.object = ModelOf(V_UNKNOWN(v));
      break;
    default:
      if ((V_VT(v) & VT_ARRAY) != 0 && V_ARRAY(v) != nullptr) {
        SAFEARRAY* array = V_ARRAY(v);
        const UINT dimensions = SafeArrayGetDim(array);
        out.type = Variant::kArray;
        for (UINT d = 1; d <= dimensions; ++d) {
          LONG lower = 0;
          LONG upper = -1;
          SafeArrayGetLBound(array, d, &lower);
          SafeArrayGetUBound(array, d, &upper);
          out.bounds.emplace_back(lower, upper - lower + 1);
        }
        std::vector<LONG> index(dimensions);
        for (UINT d = 0; d < dimensions; ++d)
          index[d] = out.bounds[d].first;
        std::size_t total = 1;
        for (const auto& bound : out.bounds)
          total *= static_cast<std::size_t>(std::max(bound.second, 0));
        VARTYPE elementType = VT_EMPTY;
        SafeArrayGetVartype(array, &elementType);
        for (std::size_t n = 0; n < total; ++n) {
          VARIANT element;
          VariantInit(&element);
          if (elementType == VT_VARIANT) {
            SafeArrayGetElement(array, index.data(), &element);
          } else {
            V_VT(&element) = elementType;
            SafeArrayGetElement(array, index.data(), &V_I4(&element));
          }
          out.elements.push_back(FromVariant(element));
          VariantClear(&element);
          for (UINT d = 0; d < dimensions; ++d) {
            if (++index[d] < out.bounds[d].first + out.bounds[d].second)
              break;
            index[d] = out.bounds[d].first;
          }
        }
      } else if (V_VT(v) != VT_EMPTY && V_VT(v) != VT_NULL) {
        out.type = 0;
      }
  }
  return out;
}

void ToVariant(const Variant& value, VARIANT& out) {
  VariantInit(&out);
  switch (value.type) {
    case 0:
      break;
    case 1:
      V_VT(&out) = VT_NULL;
      break;
    case 2:
      V_VT(&out) = VT_I2;
      V_I2(&out) = static_cast<SHORT>(value.integer);
      break;
    case 11:
      V_VT(&out) = VT_BOOL;
      V_BOOL(&out) = value.integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case 10:
      V_VT(&out) = VT_ERROR;
      V_ERROR(&out) = static_cast<SCODE>(value.integer);
      break;
    case 4:
    case 5:
      V_VT(&out) = VT_R8;
      V_R8(&out) = value.real;
      break;
    case 7:
      V_VT(&out) = VT_DATE;
      V_DATE(&out) = value.real;
      break;
    case 8:
      V_VT(&out) = VT_BSTR;
      V_BSTR(&out) = SysAllocStringLen(Wide(value.text), static_cast<UINT>(value.text.size()));
      break;
    case 9:
      V_VT(&out) = VT_DISPATCH;
      V_DISPATCH(&out) = value.object ? Dispatch(value.object) : nullptr;
      break;
    case Variant::kArray: {
      std::vector<SAFEARRAYBOUND> bounds;
      for (const auto& bound : value.bounds)
        bounds.push_back(SAFEARRAYBOUND{static_cast<ULONG>(bound.second), bound.first});
      SAFEARRAY* array =
          SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
      std::vector<LONG> index;
      for (const auto& bound : value.bounds)
        index.push_back(bound.first);
      for (const Variant& element : value.elements) {
        VARIANT item;
        ToVariant(element, item);
        SafeArrayPutElement(array, index.data(), &item);
        VariantClear(&item);
        for (std::size_t d = 0; d < index.size(); ++d) {
          if (++index[d] < value.bounds[d].first + value.bounds[d].second)
            break;
          index[d] = value.bounds[d].first;
        }
      }
      V_VT(&out) = VT_ARRAY | VT_VARIANT;
      V_ARRAY(&out) = array;
      break;
    }
    default:
      V_VT(&out) = VT_I4;
      V_I4(&out) = static_cast<LONG>(value.integer);
      break;
  }
}

// --- IDispatch over a model object

class DispatchAdapter final : public IDispatch {
 public:
  explicit DispatchAdapter(std::shared_ptr<AutomationObject> object) : object_(std::move(object)) {}
  const std::shared_ptr<AutomationObject>& Model() const { return object_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kModelInterface)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
      delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    std::vector<std::u16string> texts;
    for (UINT i = 0; i < count; ++i)
      texts.push_back(FromWide(names[i], std::wcslen(names[i])));
    std::vector<std::int32_t> found;
    const bool ok = object_->MemberIds(texts, found).ok;
    for (UINT i = 0; i < count; ++i)
      ids[i] = ok && i < found.size() ? found[i] : DISPID_UNKNOWN;
    return ok ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    if (id == DISPID_NEWENUM)
      return DISP_E_MEMBERNOTFOUND;
    std::vector<Variant> arguments;
    std::vector<std::int32_t> named;
    for (UINT i = 0; i < parameters->cArgs; ++i)
      arguments.push_back(FromVariant(parameters->rgvarg[i]));
    for (UINT i = 0; i < parameters->cNamedArgs; ++i)
      named.push_back(parameters->rgdispidNamedArgs[i]);
    Variant value;
    const vesk::platform::AutomationStatus status =
        object_->Invoke(id, flags, arguments, named, value);
    if (!status.ok) {
      if (exception != nullptr) {
        std::memset(exception, 0, sizeof *exception);
        exception->bstrSource = SysAllocString(L"VESK Sheets");
        exception->bstrDescription = SysAllocString(Wide(status.message));
        exception->scode = DISP_E_EXCEPTION;
      }
      return status.code == static_cast<std::int32_t>(DISP_E_UNKNOWNNAME) ||
                     status.code == static_cast<std::int32_t>(DISP_E_MEMBERNOTFOUND)
                 ? static_cast<HRESULT>(status.code)
                 : DISP_E_EXCEPTION;
    }
    if (result != nullptr)
      ToVariant(value, *result);
    return S_OK;
  }

 private:
  std::shared_ptr<AutomationObject> object_;
  LONG references_ = 1;
};

IDispatch* Dispatch(const std::shared_ptr<AutomationObject>& object) {
  return new DispatchAdapter(object);
}

std::shared_ptr<AutomationObject> ModelOf(IUnknown* unknown) {
  if (unknown == nullptr)
    return nullptr;
  IDispatch* own = nullptr;
  if (FAILED(unknown->QueryInterface(kModelInterface, reinterpret_cast<void**>(&own))))
    return nullptr;
  std::shared_ptr<AutomationObject> model = static_cast<DispatchAdapter*>(own)->Model();
  own->Release();
  return model;
}

// --- The server

struct Server {
  HWND window = nullptr;
  std::shared_ptr<AutomationObject> application;
  DWORD activeRegistration = 0;
  std::map<std::u16string, DWORD> documents;  // running-object registrations by path
};

Server server;

void ShowState() {
  std::u16string title = u"VESK Sheets";
  const std::u16string book = vesk::standin::ActiveWorkbookName(*server.application);
  if (!book.empty())
    title = book + u" - " + title;
  SetWindowTextW(server.window, Wide(title));
  ShowWindow(server.window,
             vesk::standin::ApplicationVisible(*server.application) ? SW_SHOW : SW_HIDE);
}

void RegisterDocument(const std::shared_ptr<AutomationObject>& workbook,
                      const std::u16string& path) {
  IRunningObjectTable* table = nullptr;
  IMoniker* moniker = nullptr;
  if (SUCCEEDED(GetRunningObjectTable(0, &table)) &&
      SUCCEEDED(CreateFileMoniker(Wide(path), &moniker))) {
    IDispatch* dispatch = Dispatch(workbook);
    DWORD cookie = 0;
    if (SUCCEEDED(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, dispatch, moniker, &cookie)))
      server.documents[path] = cookie;
    dispatch->Release();
  }
  if (moniker != nullptr)
    moniker->Release();
  if (table != nullptr)
    table->Release();
}

void RevokeDocument(const std::u16string& path) {
  auto found = server.documents.find(path);
  if (found == server.documents.end())
    return;
  IRunningObjectTable* table = nullptr;
  if (SUCCEEDED(GetRunningObjectTable(0, &table))) {
    table->Revoke(found->second);
    table->Release();
  }
  server.documents.erase(found);
}

std::optional<std::u16string> ReadFileText(const std::u16string& path) {
  HANDLE file =
      CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  CloseHandle(file);
  if (bytes.size() < 2 || bytes[0] != '\xff' || bytes[1] != '\xfe')
    return std::nullopt;
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  return text;
}

bool WriteFileText(const std::u16string& path, const std::u16string& text) {
  HANDLE file = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  bool ok = WriteFile(file, "\xff\xfe", 2, &written, nullptr) &&
            WriteFile(file, text.data(), static_cast<DWORD>(text.size() * 2), &written, nullptr);
  CloseHandle(file);
  return ok;
}

class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr)
      return CLASS_E_NOAGGREGATION;
    IDispatch* dispatch = Dispatch(server.application);
    const HRESULT result = dispatch->QueryInterface(iid, out);
    dispatch->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE || message == WM_TIMER) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A shortcut file to the target, as the shell writes its recent documents.
int WriteShortcut(const wchar_t* link, const wchar_t* target) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    return 1;
  IShellLinkW* shortcut = nullptr;
  IPersistFile* file = nullptr;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&shortcut));
  if (SUCCEEDED(result))
    result = shortcut->SetPath(target);
  if (SUCCEEDED(result))
    result = shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(result))
    result = file->Save(link, TRUE);
  if (file != nullptr)
    file->Release();
  if (shortcut != nullptr)
    shortcut->Release();
  CoUninitialize();
  return SUCCEEDED(result) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 &&
      (lstrcmpiW(argv[1], L"/regserver") == 0 || lstrcmpiW(argv[1], L"-regserver") == 0))
    return vesk::testserver::RegisterServerClass(kServerClass);
  if (argc == 4 && lstrcmpiW(argv[1], L"/shortcut") == 0)
    return WriteShortcut(argv[2], argv[3]);
  const bool embedded = argc >= 2 && (lstrcmpiW(argv[1], L"-Embedding") == 0 ||
                                      lstrcmpiW(argv[1], L"/Embedding") == 0);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    return 1;

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"XLMAIN";
  RegisterClassW(&windowClass);
  server.window = CreateWindowW(L"XLMAIN", L"VESK Sheets", WS_OVERLAPPEDWINDOW, 40, 40, 480, 300,
                                nullptr, nullptr, windowClass.hInstance, nullptr);

  vesk::standin::ModelHost host;
  host.readFile = ReadFileText;
  host.writeFile = WriteFileText;
  host.workbookNamed = RegisterDocument;
  host.workbookClosed = RevokeDocument;
  host.changed = [] {
    if (server.application)
      ShowState();
  };
  // Quit runs inside an incoming call on this thread: the message loop ends after it.
  host.quit = [] { PostQuitMessage(0); };
  host.window = reinterpret_cast<std::intptr_t>(server.window);
  server.application = vesk::standin::MakeApplication(host);

  ClassFactory factory;
  DWORD classRegistration = 0;
  CoRegisterClassObject(kClassId, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE,
                        &classRegistration);
  IDispatch* application = Dispatch(server.application);
  RegisterActiveObject(application, kClassId, ACTIVEOBJECT_STRONG, &server.activeRegistration);

  if (!embedded) {
    // Run visibly, with the file of the command line open.
    Variant visible;
    visible.type = 11;
    visible.integer = -1;
    std::vector<std::u16string> name{u"Visible"};
    std::vector<std::int32_t> ids;
    Variant ignored;
    const std::int32_t put = vesk::platform::kDispatchIdPropertyPut;
    server.application->MemberIds(name, ids);
    server.application->Invoke(ids[0], vesk::platform::kInvokePropertyPut, std::span(&visible, 1),
                               std::span(&put, 1), ignored);
    Variant workbooks;
    name = {u"Workbooks"};
    server.application->MemberIds(name, ids);
    server.application->Invoke(ids[0], vesk::platform::kInvokePropertyGet, {}, {}, workbooks);
    Variant file;
    file.type = 8;
    name = {argc >= 2 ? u"Open" : u"Add"};
    workbooks.object->MemberIds(name, ids);
    std::vector<Variant> arguments;
    if (argc >= 2) {
      file.text = FromWide(argv[1], std::wcslen(argv[1]));
      arguments.push_back(file);
    }
    workbooks.object->Invoke(ids[0], vesk::platform::kInvokeMethod, arguments, {}, ignored);
  }
  ShowState();

  SetTimer(server.window, 1, 10 * 60 * 1000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  RevokeActiveObject(server.activeRegistration, nullptr);
  while (!server.documents.empty())
    RevokeDocument(server.documents.begin()->first);
  CoRevokeClassObject(classRegistration);
  application->Release();
  DestroyWindow(server.window);
  // Clients may still hold proxies: the process ends without waiting for them.
  ExitProcess(0);
}
