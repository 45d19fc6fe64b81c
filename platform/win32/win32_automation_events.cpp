// Event sinks on connection points, and the source interfaces found through type information.
#include "platform/win32/win32_automation_events.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "platform/win32/win32_variants.h"

// clang-format off
#include <ocidl.h>
#include <olectl.h>
// clang-format on

// COM interfaces are released through Release, never deleted through a base pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace vesk::platform::win32 {
namespace {

std::u16string TextOf(BSTR text) {
  if (text == nullptr)
    return {};
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// One source interface: its name, id and the names and ids of its functions.
void AddSourceInterface(ITypeInfo* source, std::vector<EventInterface>& interfaces) {
  EventInterface found;
  BSTR name = nullptr;
  if (SUCCEEDED(source->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)))
    found.name = TextOf(name);
  SysFreeString(name);
  TYPEATTR* attributes = nullptr;
  if (FAILED(source->GetTypeAttr(&attributes)))
    return;
  std::memcpy(found.id.data(), &attributes->guid, sizeof(GUID));
  const WORD functions = attributes->cFuncs;
  source->ReleaseTypeAttr(attributes);
  for (WORD f = 0; f < functions; ++f) {
    FUNCDESC* function = nullptr;
    if (FAILED(source->GetFuncDesc(f, &function)))
      continue;
    BSTR functionName = nullptr;
    if (SUCCEEDED(
            source->GetDocumentation(function->memid, &functionName, nullptr, nullptr, nullptr)))
      found.events.emplace_back(TextOf(functionName), function->memid);
    SysFreeString(functionName);
    source->ReleaseFuncDesc(function);
  }
  interfaces.push_back(std::move(found));
}

// The interfaces a coclass flags as sources.
void AddSourcesOfClass(ITypeInfo* coclass, std::vector<EventInterface>& interfaces) {
  TYPEATTR* attributes = nullptr;
  if (FAILED(coclass->GetTypeAttr(&attributes)))
    return;
  const WORD implemented = attributes->cImplTypes;
  coclass->ReleaseTypeAttr(attributes);
  for (WORD i = 0; i < implemented; ++i) {
    INT flags = 0;
    HREFTYPE reference = 0;
    ITypeInfo* source = nullptr;
    if (FAILED(coclass->GetImplTypeFlags(i, &flags)) || (flags & IMPLTYPEFLAG_FSOURCE) == 0 ||
        FAILED(coclass->GetRefTypeOfImplType(i, &reference)) ||
        FAILED(coclass->GetRefTypeInfo(reference, &source)))
      continue;
    AddSourceInterface(source, interfaces);
    source->Release();
  }
}

// The sink: an IDispatch of our own that answers for the event interface too, and hands
// each call to the receiver until the connection ends.
class Sink final : public IDispatch {
 public:
  Sink(const IID& interfaceId, std::shared_ptr<EventReceiver> receiver)
      : interfaceId_(interfaceId), receiver_(std::move(receiver)) {}

  void Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    receiver_.reset();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr)
      return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
        IsEqualIID(id, interfaceId_)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
      delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr)
      return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                   VARIANT*, EXCEPINFO*, UINT*) override {
    std::shared_ptr<EventReceiver> receiver;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      receiver = receiver_;
    }
    if (!receiver)
      return S_OK;
    const UINT count = parameters != nullptr ? parameters->cArgs : 0;
    std::vector<Variant> arguments(count);
    for (UINT i = 0; i < count; ++i) {
      arguments[i] = FromVariantArg(parameters->rgvarg[i]);
      arguments[i].byReference = (parameters->rgvarg[i].vt & VT_BYREF) != 0;
    }
    const bool ok = receiver->OnEvent(member, arguments);
    for (UINT i = 0; i < count; ++i) {
      if (arguments[i].byReference)
        WriteBack(arguments[i], parameters->rgvarg[i]);
    }
    return ok ? S_OK : S_FALSE;
  }

 private:
  ~Sink() = default;

  // The value goes into the firing object's storage as the kind it gave; kinds other than
  // these are left as they were.
  static void WriteBack(const Variant& value, VARIANT& target) {
    const VARTYPE kind = static_cast<VARTYPE>(target.vt & ~VT_BYREF);
    if (target.byref == nullptr)
      return;
    VARIANT source;
    ToVariantArg(value, source);
    if (kind == VT_VARIANT) {
      VariantCopy(target.pvarVal, &source);
      VariantClear(&source);
      return;
    }
    VARIANT converted;
    VariantInit(&converted);
    if (SUCCEEDED(VariantChangeType(&converted, &source, 0, kind))) {
      switch (kind) {
        case VT_I2:
          *target.piVal = converted.iVal;
          break;
        case VT_I4:
          *target.plVal = converted.lVal;
          break;
        case VT_R4:
          *target.pfltVal = converted.fltVal;
          break;
        case VT_R8:
          *target.pdblVal = converted.dblVal;
          break;
        case VT_BOOL:
          *target.pboolVal = converted.boolVal != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
          break;
        case VT_UI1:
          *target.pbVal = converted.bVal;
          break;
        case VT_DISPATCH:
          if (*target.ppdispVal != nullptr)
            (*target.ppdispVal)->Release();
          *target.ppdispVal = converted.pdispVal;
          converted.vt = VT_EMPTY;  // the reference went to the target
          break;
        default:
          break;
      }
    }
    VariantClear(&converted);
    VariantClear(&source);
  }

  LONG references_ = 1;
  IID interfaceId_;
  std::mutex mutex_;
  std::shared_ptr<EventReceiver> receiver_;
};

class Connection final : public EventConnection {
 public:
  Connection(IConnectionPoint* point, DWORD cookie, Sink* sink)
      : point_(point), cookie_(cookie), sink_(sink) {}
  ~Connection() override {
    sink_->Detach();
    point_->Unadvise(cookie_);
    point_->Release();
    sink_->Release();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

 private:
  IConnectionPoint* point_;
  DWORD cookie_;
  Sink* sink_;
};

}  // namespace

AutomationStatus SourceInterfacesOf(IDispatch* dispatch, std::vector<EventInterface>& interfaces) {
  ITypeInfo* info = nullptr;
  HRESULT status = dispatch->GetTypeInfo(0, GetUserDefaultLCID(), &info);
  if (SUCCEEDED(status) && info != nullptr) {
    ITypeLib* library = nullptr;
    UINT index = 0;
    status = info->GetContainingTypeLib(&library, &index);
    info->Release();
    if (SUCCEEDED(status)) {
      const UINT count = library->GetTypeInfoCount();
      for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind = TKIND_MAX;
        ITypeInfo* coclass = nullptr;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
            FAILED(library->GetTypeInfo(i, &coclass)))
          continue;
        AddSourcesOfClass(coclass, interfaces);
        coclass->Release();
      }
      library->Release();
    }
  }
  if (interfaces.empty()) {
    IProvideClassInfo* provider = nullptr;
    if (SUCCEEDED(
            dispatch->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider)))) {
      ITypeInfo* coclass = nullptr;
      const HRESULT provided = provider->GetClassInfo(&coclass);
      if (SUCCEEDED(provided)) {
        AddSourcesOfClass(coclass, interfaces);
        coclass->Release();
      } else if (SUCCEEDED(status)) {
        status = provided;
      }
      provider->Release();
    }
  }
  if (interfaces.empty() && FAILED(status))
    return StatusOf(status);
  return {};
}

AutomationStatus ConnectReceiver(IDispatch* dispatch, const InterfaceId& interfaceId,
                                 std::shared_ptr<EventReceiver> receiver,
                                 std::unique_ptr<EventConnection>& connection) {
  IConnectionPointContainer* container = nullptr;
  HRESULT status =
      dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(status))
    return StatusOf(status);
  IID id;
  std::memcpy(&id, interfaceId.data(), sizeof id);
  IConnectionPoint* point = nullptr;
  status = container->FindConnectionPoint(id, &point);
  container->Release();
  if (FAILED(status))
    return StatusOf(status);
  Sink* sink = new Sink(id, std::move(receiver));
  DWORD cookie = 0;
  status = point->Advise(sink, &cookie);
  if (FAILED(status)) {
    sink->Detach();
    sink->Release();
    point->Release();
    return StatusOf(status);
  }
  connection = std::make_unique<Connection>(point, cookie, sink);
  return {};
}

}  // namespace vesk::platform::win32
