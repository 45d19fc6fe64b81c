// Automation objects through IDispatch: creation by ProgID, running objects (by class and by
// file), member ids, invoke with variants converted both ways, and enumeration through
// IEnumVARIANT. Every thread that touches an object first enters a single-threaded apartment
// of its own; an object is kept in the process's global interface table, so that a thread
// other than the one that made it uses it through a proxy of its own apartment.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>
#include <vector>

#include "platform/automation.h"
#include "platform/win32/win32_automation_events.h"
#include "platform/win32/win32_variants.h"

namespace vesk::platform::win32 {

// The calling thread's apartment, entered at its first automation call and kept for the
// thread's life (objects it holds may be released as late as the process ends).
void EnterApartment() {
  thread_local bool entered = [] {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
  }();
  (void)entered;
}

namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

std::u16string HexCode(HRESULT code) {
  wchar_t buffer[16];
  std::swprintf(buffer, 16, L"0x%08lX", static_cast<unsigned long>(code));
  return FromWide(buffer, std::wcslen(buffer));
}

}  // namespace

AutomationStatus StatusOf(HRESULT code, const EXCEPINFO* exception) {
  std::u16string text;
  if (exception != nullptr && exception->scode != 0)
    code = exception->scode;
  if (exception != nullptr && exception->bstrDescription != nullptr) {
    text = FromWide(exception->bstrDescription, SysStringLen(exception->bstrDescription));
  }
  if (text.empty()) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length > 0 && buffer != nullptr)
      text = FromWide(buffer, length);
    if (buffer != nullptr)
      LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
      text.pop_back();
  }
  if (text.empty())
    text = u"Automation error";
  return AutomationStatus::Failure(static_cast<std::int32_t>(code),
                                   text + u" (" + HexCode(code) + u")");
}

namespace {

void ClearExceptionInfo(EXCEPINFO& info) {
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
}

// Arrays with more elements than this are not converted (a broken or hostile server).
constexpr std::size_t kMaxArrayElements = std::size_t{1} << 24;

Variant FromSafeArray(SAFEARRAY* array, VARTYPE elementType) {
  Variant out;
  out.type = Variant::kArray;
  if (array == nullptr)
    return out;
  const UINT dimensions = SafeArrayGetDim(array);
  std::size_t total = dimensions > 0 ? 1 : 0;
  for (UINT d = 1; d <= dimensions; ++d) {
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, d, &lower);
    SafeArrayGetUBound(array, d, &upper);
    const std::int64_t count = std::max<std::int64_t>(0, std::int64_t{upper} - lower + 1);
    out.bounds.emplace_back(lower, static_cast<std::int32_t>(count));
    total = count == 0 ? 0 : total * static_cast<std::size_t>(count);
    if (total > kMaxArrayElements)
      return Variant{};
  }
  void* data = nullptr;
  if (total == 0 || FAILED(SafeArrayAccessData(array, &data)))
    return out;
  const UINT size = SafeArrayGetElemsize(array);
  out.elements.reserve(total);
  for (std::size_t i = 0; i < total; ++i) {
    const auto* element = static_cast<const unsigned char*>(data) + i * size;
    if (elementType == VT_VARIANT) {
      out.elements.push_back(FromVariantArg(*reinterpret_cast<const VARIANT*>(element)));
    } else {
      VARIANT borrowed;
      std::memset(&borrowed, 0, sizeof borrowed);
      borrowed.vt = elementType;
      std::memcpy(&borrowed.llVal, element, std::min<std::size_t>(size, sizeof(DECIMAL)));
      out.elements.push_back(FromVariantArg(borrowed));
    }
  }
  SafeArrayUnaccessData(array);
  return out;
}

}  // namespace

Variant FromVariantArg(const VARIANT& source) {
  const VARIANT* value = &source;
  if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal != nullptr)
    value = value->pvarVal;
  Variant out;
  VARTYPE type = value->vt;
  if ((type & VT_ARRAY) != 0) {
    SAFEARRAY* array =
        (type & VT_BYREF) != 0 ? (value->pparray ? *value->pparray : nullptr) : value->parray;
    VARTYPE elementType = static_cast<VARTYPE>(type & VT_TYPEMASK);
    return FromSafeArray(array, elementType);
  }
  VARIANT direct;
  VariantInit(&direct);
  if ((type & VT_BYREF) != 0) {
    if (FAILED(VariantCopyInd(&direct, const_cast<VARIANT*>(value))))
      return out;
    value = &direct;
    type = value->vt;
  }
  out.type = type;
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_I2:
      out.integer = value->iVal;
      break;
    case VT_I4:
      out.integer = value->lVal;
      break;
    case VT_R4:
      out.real = value->fltVal;
      break;
    case VT_R8:
      out.real = value->dblVal;
      break;
    case VT_CY:
      out.integer = value->cyVal.int64;
      break;
    case VT_DATE:
      out.real = value->date;
      break;
    case VT_BSTR:
      if (value->bstrVal != nullptr)
        out.text = FromWide(value->bstrVal, SysStringLen(value->bstrVal));
      break;
    case VT_DISPATCH:
      out.object = Wrap(value->pdispVal);
      break;
    case VT_UNKNOWN: {
      IDispatch* dispatch = nullptr;
      if (value->punkVal != nullptr && SUCCEEDED(value->punkVal->QueryInterface(
                                           IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        out.object = Wrap(dispatch);
        dispatch->Release();
      }
      out.type = VT_DISPATCH;
      break;
    }
    case VT_ERROR:
      out.integer = value->scode;
      break;
    case VT_BOOL:
      out.integer = value->boolVal != VARIANT_FALSE ? -1 : 0;
      break;
    case VT_DECIMAL: {
      double real = 0;
      DECIMAL decimal = value->decVal;
      VarR8FromDec(&decimal, &real);
      out.real = real;
      break;
    }
    case VT_I1:
      out.integer = value->cVal;
      break;
    case VT_UI1:
      out.integer = value->bVal;
      break;
    case VT_UI2:
      out.integer = value->uiVal;
      break;
    case VT_UI4:
      out.integer = value->ulVal;
      break;
    case VT_I8:
      out.integer = value->llVal;
      break;
    case VT_UI8:
      out.integer = static_cast<std::int64_t>(value->ullVal);
      break;
    case VT_INT:
      out.integer = value->intVal;
      break;
    case VT_UINT:
      out.integer = value->uintVal;
      break;
    default: {
      // Anything else the system can turn into text.
      VARIANT text;
      VariantInit(&text);
      if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(value), 0, VT_BSTR))) {
        out.type = VT_BSTR;
        out.text = FromWide(text.bstrVal, SysStringLen(text.bstrVal));
      } else {
        out.type = VT_EMPTY;
      }
      VariantClear(&text);
    }
  }
  VariantClear(&direct);
  return out;
}

namespace {
// The object's interface for the calling thread, with a reference the caller releases; null
// for NOTHING.
IDispatch* DispatchHere(const Variant& variant);
}  // namespace

void ToVariantArg(const Variant& value, VARIANT& out) {
  VariantInit(&out);
  if (value.type == Variant::kArray) {
    std::vector<SAFEARRAYBOUND> bounds;
    std::size_t total = value.bounds.empty() ? 0 : 1;
    for (const auto& [lower, count] : value.bounds) {
      bounds.push_back(SAFEARRAYBOUND{static_cast<ULONG>(std::max(count, 0)), lower});
      total *= static_cast<std::size_t>(std::max(count, 0));
    }
    if (bounds.empty())
      bounds.push_back(SAFEARRAYBOUND{0, 0});
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
    if (array == nullptr)
      return;
    VARIANT* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
      for (std::size_t i = 0; i < total && i < value.elements.size(); ++i)
        ToVariantArg(value.elements[i], data[i]);
      SafeArrayUnaccessData(array);
    }
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array;
    return;
  }
  out.vt = value.type;
  switch (value.type) {
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_I2:
      out.iVal = static_cast<SHORT>(value.integer);
      break;
    case VT_I4:
      out.lVal = static_cast<LONG>(value.integer);
      break;
    case VT_R4:
      out.fltVal = static_cast<float>(value.real);
      break;
    case VT_R8:
      out.dblVal = value.real;
      break;
    case VT_CY:
      out.cyVal.int64 = value.integer;
      break;
    case VT_DATE:
      out.date = value.real;
      break;
    case VT_BSTR:
      out.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.text.data()),
                                      static_cast<UINT>(value.text.size()));
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      out.vt = VT_DISPATCH;
      out.pdispVal = DispatchHere(value);
      break;
    case VT_ERROR:
      out.scode = static_cast<SCODE>(value.integer);
      break;
    case VT_BOOL:
      out.boolVal = value.integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_DECIMAL:
      VarDecFromR8(value.real, &out.decVal);
      out.vt = VT_DECIMAL;
      break;
    case VT_I1:
      out.cVal = static_cast<CHAR>(value.integer);
      break;
    case VT_UI1:
      out.bVal = static_cast<BYTE>(value.integer);
      break;
    case VT_UI2:
      out.uiVal = static_cast<USHORT>(value.integer);
      break;
    case VT_UI4:
      out.ulVal = static_cast<ULONG>(value.integer);
      break;
    case VT_I8:
      out.llVal = value.integer;
      break;
    case VT_UI8:
      out.ullVal = static_cast<ULONGLONG>(value.integer);
      break;
    case VT_INT:
      out.intVal = static_cast<INT>(value.integer);
      break;
    case VT_UINT:
      out.uintVal = static_cast<UINT>(value.integer);
      break;
    default:
      out.vt = VT_EMPTY;
  }
}

namespace {

// The table in which objects wait for threads of other apartments (one per process).
IGlobalInterfaceTable* GlobalTable() {
  static IGlobalInterfaceTable* table = [] {
    IGlobalInterfaceTable* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&created))))
      return static_cast<IGlobalInterfaceTable*>(nullptr);
    return created;
  }();
  return table;
}

class Win32AutomationObject final : public AutomationObject {
 public:
  explicit Win32AutomationObject(IDispatch* dispatch)
      : dispatch_(dispatch), owner_(GetCurrentThreadId()) {
    dispatch_->AddRef();
    IGlobalInterfaceTable* table = GlobalTable();
    if (table != nullptr &&
        FAILED(table->RegisterInterfaceInGlobal(dispatch_, IID_IDispatch, &cookie_)))
      cookie_ = 0;
  }
  ~Win32AutomationObject() override {
    if (cookie_ != 0)
      GlobalTable()->RevokeInterfaceFromGlobal(cookie_);
    // The pointer belongs to the apartment that made the object; another thread lets the
    // table's reference go instead (above) and leaves this one to the apartment's end.
    if (GetCurrentThreadId() == owner_ || cookie_ == 0)
      dispatch_->Release();
  }
  Win32AutomationObject(const Win32AutomationObject&) = delete;
  Win32AutomationObject& operator=(const Win32AutomationObject&) = delete;

  // The interface for the calling thread, with a reference the caller releases: the object's
  // own in the apartment that made it, a proxy of the global table in any other.
  IDispatch* Here() const {
    EnterApartment();
    IDispatch* here = nullptr;
    if (GetCurrentThreadId() != owner_ && cookie_ != 0 &&
        SUCCEEDED(GlobalTable()->GetInterfaceFromGlobal(cookie_, IID_IDispatch,
                                                        reinterpret_cast<void**>(&here))) &&
        here != nullptr)
      return here;
    dispatch_->AddRef();
    return dispatch_;
  }

  AutomationStatus MemberIds(std::span<const std::u16string> names,
                             std::vector<std::int32_t>& ids) override {
    const Held dispatch(Here());
    std::vector<LPOLESTR> pointers;
    for (const std::u16string& name : names)
      pointers.push_back(const_cast<LPOLESTR>(Wide(name)));
    std::vector<DISPID> found(names.size(), DISPID_UNKNOWN);
    const HRESULT result =
        dispatch->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()),
                                GetUserDefaultLCID(), found.data());
    if (FAILED(result))
      return StatusOf(result);
    ids.assign(found.begin(), found.end());
    return {};
  }

  AutomationStatus Invoke(std::int32_t id, std::uint16_t flags, std::span<Variant> arguments,
                          std::span<const std::int32_t> namedIds, Variant& result) override {
    const Held dispatch(Here());
    const std::size_t count = arguments.size();
    std::vector<VARIANT> values(count);
    std::vector<VARIANT> slots(count);  // what by-reference arguments point at
    for (std::size_t i = 0; i < count; ++i) {
      VariantInit(&slots[i]);
      if (arguments[i].byReference) {
        ToVariantArg(arguments[i], slots[i]);
        VariantInit(&values[i]);
        values[i].vt = VT_BYREF | VT_VARIANT;
        values[i].pvarVal = &slots[i];
      } else {
        ToVariantArg(arguments[i], values[i]);
      }
    }
    std::vector<DISPID> named(namedIds.begin(), namedIds.end());
    DISPPARAMS parameters{values.data(), named.data(), static_cast<UINT>(count),
                          static_cast<UINT>(named.size())};
    VARIANT returned;
    VariantInit(&returned);
    EXCEPINFO exception{};
    UINT argumentError = 0;
    const bool put = (flags & (kInvokePropertyPut | kInvokePropertyPutRef)) != 0;
    const HRESULT status = dispatch->Invoke(id, IID_NULL, GetUserDefaultLCID(), flags, &parameters,
                                            put ? nullptr : &returned, &exception, &argumentError);
    AutomationStatus outcome;
    if (FAILED(status)) {
      outcome = StatusOf(status, status == DISP_E_EXCEPTION ? &exception : nullptr);
    } else {
      result = FromVariantArg(returned);
      for (std::size_t i = 0; i < count; ++i) {
        if (arguments[i].byReference) {
          arguments[i] = FromVariantArg(slots[i]);
          arguments[i].byReference = true;
        }
      }
    }
    ClearExceptionInfo(exception);
    VariantClear(&returned);
    for (std::size_t i = 0; i < count; ++i) {
      VariantClear(&values[i]);  // a by-reference one leaves its slot to the line below
      VariantClear(&slots[i]);
    }
    return outcome;
  }

  AutomationStatus Enumerate(std::vector<Variant>& items) override {
    const Held dispatch(Here());
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT returned;
    VariantInit(&returned);
    EXCEPINFO exception{};
    HRESULT status = dispatch->Invoke(DISPID_NEWENUM, IID_NULL, GetUserDefaultLCID(),
                                      DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &returned,
                                      &exception, nullptr);
    if (FAILED(status)) {
      AutomationStatus failure =
          StatusOf(status, status == DISP_E_EXCEPTION ? &exception : nullptr);
      ClearExceptionInfo(exception);
      return failure;
    }
    IUnknown* unknown = returned.vt == VT_UNKNOWN    ? returned.punkVal
                        : returned.vt == VT_DISPATCH ? returned.pdispVal
                                                     : nullptr;
    IEnumVARIANT* enumerator = nullptr;
    status = unknown != nullptr
                 ? unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator))
                 : E_NOINTERFACE;
    VariantClear(&returned);
    if (FAILED(status))
      return StatusOf(status);
    for (;;) {
      VARIANT item;
      VariantInit(&item);
      ULONG fetched = 0;
      status = enumerator->Next(1, &item, &fetched);
      if (status != S_OK || fetched != 1) {
        VariantClear(&item);
        break;
      }
      items.push_back(FromVariantArg(item));
      VariantClear(&item);
    }
    enumerator->Release();
    return FAILED(status) ? StatusOf(status) : AutomationStatus{};
  }

  bool SameObject(const AutomationObject& other) const override {
    const auto* win32 = dynamic_cast<const Win32AutomationObject*>(&other);
    if (win32 == nullptr)
      return false;
    const Held here(Here());
    const Held there(win32->Here());
    IUnknown* mine = nullptr;
    IUnknown* theirs = nullptr;
    here->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
    there->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
    const bool same = mine != nullptr && mine == theirs;
    if (mine != nullptr)
      mine->Release();
    if (theirs != nullptr)
      theirs->Release();
    return same;
  }

  AutomationStatus EventInterfaces(std::vector<EventInterface>& interfaces) override {
    const Held dispatch(Here());
    return SourceInterfacesOf(dispatch.get(), interfaces);
  }

  AutomationStatus Connect(const InterfaceId& interfaceId, std::shared_ptr<EventReceiver> receiver,
                           std::unique_ptr<EventConnection>& connection) override {
    const Held dispatch(Here());
    return ConnectReceiver(dispatch.get(), interfaceId, std::move(receiver), connection);
  }

 private:
  // A reference of Here(), released at the end of the scope.
  class Held {
   public:
    explicit Held(IDispatch* dispatch) : dispatch_(dispatch) {}
    ~Held() { dispatch_->Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    IDispatch* get() const { return dispatch_; }
    IDispatch* operator->() const { return dispatch_; }

   private:
    IDispatch* dispatch_;
  };

  IDispatch* dispatch_;
  DWORD owner_;
  DWORD cookie_ = 0;
};

IDispatch* DispatchHere(const Variant& variant) {
  const auto* object = dynamic_cast<const Win32AutomationObject*>(variant.object.get());
  return object != nullptr ? object->Here() : nullptr;
}

}  // namespace

std::shared_ptr<AutomationObject> Wrap(IDispatch* dispatch) {
  if (dispatch == nullptr)
    return nullptr;
  return std::make_shared<Win32AutomationObject>(dispatch);
}

namespace {

AutomationStatus ClassOf(std::u16string_view progId, CLSID& id) {
  const std::u16string name(progId);
  const HRESULT result = CLSIDFromProgID(Wide(name), &id);
  return FAILED(result) ? StatusOf(result) : AutomationStatus{};
}

class Win32Automation final : public Automation {
 public:
  AutomationStatus Create(std::u16string_view progId,
                          std::shared_ptr<AutomationObject>& object) override {
    EnterApartment();
    CLSID id;
    AutomationStatus status = ClassOf(progId, id);
    if (!status.ok)
      return status;
    IDispatch* dispatch = nullptr;
    const HRESULT result = CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(result))
      return StatusOf(result);
    object = Wrap(dispatch);
    dispatch->Release();
    return {};
  }

  AutomationStatus GetActive(std::u16string_view progId,
                             std::shared_ptr<AutomationObject>& object) override {
    EnterApartment();
    CLSID id;
    AutomationStatus status = ClassOf(progId, id);
    if (!status.ok)
      return status;
    IUnknown* unknown = nullptr;
    HRESULT result = GetActiveObject(id, nullptr, &unknown);
    if (FAILED(result))
      return StatusOf(result);
    IDispatch* dispatch = nullptr;
    result = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    unknown->Release();
    if (FAILED(result))
      return StatusOf(result);
    object = Wrap(dispatch);
    dispatch->Release();
    return {};
  }

  AutomationStatus BindFile(std::u16string_view path,
                            std::shared_ptr<AutomationObject>& object) override {
    EnterApartment();
    const std::u16string name(path);
    IBindCtx* context = nullptr;
    HRESULT result = CreateBindCtx(0, &context);
    if (FAILED(result))
      return StatusOf(result);
    IMoniker* moniker = nullptr;
    result = CreateFileMoniker(Wide(name), &moniker);
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(result)) {
      result = moniker->BindToObject(context, nullptr, IID_IDispatch,
                                     reinterpret_cast<void**>(&dispatch));
      moniker->Release();
    }
    context->Release();
    if (FAILED(result))
      return StatusOf(result);
    object = Wrap(dispatch);
    dispatch->Release();
    return {};
  }

  AutomationStatus ShortcutTarget(std::u16string_view shortcut, std::u16string& target) override {
    EnterApartment();
    const std::u16string name(shortcut);
    IShellLinkW* link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, reinterpret_cast<void**>(&link));
    if (FAILED(result))
      return StatusOf(result);
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) {
      result = file->Load(Wide(name), STGM_READ);
      file->Release();
    }
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(result))
      result = link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->Release();
    if (FAILED(result))
      return StatusOf(result);
    target = FromWide(path, std::wcslen(path));
    return {};
  }
};

}  // namespace
}  // namespace vesk::platform::win32

namespace vesk::platform {

std::unique_ptr<Automation> CreatePlatformAutomation() {
  return std::make_unique<win32::Win32Automation>();
}

}  // namespace vesk::platform
