// An out-of-process automation server for the COM tests ("VESK.TestObject"): type
// information built at run time (a type library with the class, its dispatch interface and
// its event interface), methods with named, optional and by-reference parameters, a
// collection, errors, and events through a connection point: fired while a call runs
// (Fire), with a by-reference Cancel the handler may set (read back through LastCancel), and
// from a timer (StartTimer).
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "com_local_server.h"

// COM interfaces are released through Release, never deleted through a base pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

using vesk::testserver::LockServer;
using vesk::testserver::UnlockServer;

// {6B1F0C7A-3E52-4D2B-9A61-0C5E7F3A1001} and on.
constexpr GUID kLibraryId = {
    0x6b1f0c7a, 0x3e52, 0x4d2b, {0x9a, 0x61, 0x0c, 0x5e, 0x7f, 0x3a, 0x10, 0x01}};
constexpr IID kTestInterfaceId = {
    0x6b1f0c7a, 0x3e52, 0x4d2b, {0x9a, 0x61, 0x0c, 0x5e, 0x7f, 0x3a, 0x10, 0x02}};
constexpr IID kEventInterfaceId = {
    0x6b1f0c7a, 0x3e52, 0x4d2b, {0x9a, 0x61, 0x0c, 0x5e, 0x7f, 0x3a, 0x10, 0x03}};
constexpr CLSID kClassId = {
    0x6b1f0c7a, 0x3e52, 0x4d2b, {0x9a, 0x61, 0x0c, 0x5e, 0x7f, 0x3a, 0x10, 0x04}};

// Events of _IVeskTestEvents.
enum EventId : DISPID { kPing = 1, kCheck = 2, kTick = 3 };

// ---------------------------------------------------------------------------------------
// Type information, built once.

struct TypeInformation {
  ITypeInfo* testInterface = nullptr;
  ITypeInfo* testClass = nullptr;
};

HRESULT AddEvent(ICreateTypeInfo* events, UINT index, DISPID id, std::vector<VARTYPE> types,
                 std::vector<const wchar_t*> names) {
  TYPEDESC pointee{};
  pointee.vt = VT_BOOL;
  std::vector<ELEMDESC> parameters(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    parameters[i] = ELEMDESC{};
    if (types[i] == (VT_BYREF | VT_BOOL)) {
      parameters[i].tdesc.vt = VT_PTR;
      parameters[i].tdesc.lptdesc = &pointee;
      parameters[i].paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOUT;
    } else {
      parameters[i].tdesc.vt = types[i];
      parameters[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
    }
  }
  FUNCDESC function{};
  function.memid = id;
  function.funckind = FUNC_DISPATCH;
  function.invkind = INVOKE_FUNC;
  function.callconv = CC_STDCALL;
  function.cParams = static_cast<SHORT>(types.size());
  function.lprgelemdescParam = parameters.data();
  function.elemdescFunc.tdesc.vt = VT_VOID;
  HRESULT status = events->AddFuncDesc(index, &function);
  if (SUCCEEDED(status))
    status = events->SetFuncAndParamNames(index, const_cast<LPOLESTR*>(names.data()),
                                          static_cast<UINT>(names.size()));
  return status;
}

ITypeInfo* InfoOf(ICreateTypeInfo* created) {
  ITypeInfo* info = nullptr;
  created->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&info));
  return info;
}

// A dispatch interface derives from IDispatch (of the standard library), when it is there.
void DeriveFromDispatch(ICreateTypeInfo* created, ITypeInfo* dispatch) {
  HREFTYPE reference = 0;
  if (dispatch != nullptr && SUCCEEDED(created->AddRefTypeInfo(dispatch, &reference)))
    created->AddImplType(0, reference);
}

TypeInformation BuildTypeInformation() {
  TypeInformation built;
  ICreateTypeLib2* library = nullptr;
  if (FAILED(CreateTypeLib2(SYS_WIN32, L"vesk_test_server.tlb", &library)))
    return built;
  library->SetGuid(kLibraryId);
  library->SetName(const_cast<LPOLESTR>(L"VeskTestLibrary"));
  library->SetVersion(1, 0);
  library->SetLcid(LOCALE_NEUTRAL);
  ITypeLib* standard = nullptr;
  ITypeInfo* dispatch = nullptr;
  if (SUCCEEDED(LoadTypeLib(L"stdole2.tlb", &standard)))
    standard->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);

  ICreateTypeInfo* events = nullptr;
  ICreateTypeInfo* test = nullptr;
  ICreateTypeInfo* coclass = nullptr;
  library->CreateTypeInfo(const_cast<LPOLESTR>(L"_IVeskTestEvents"), TKIND_DISPATCH, &events);
  library->CreateTypeInfo(const_cast<LPOLESTR>(L"IVeskTest"), TKIND_DISPATCH, &test);
  library->CreateTypeInfo(const_cast<LPOLESTR>(L"VeskTest"), TKIND_COCLASS, &coclass);
  if (events != nullptr && test != nullptr && coclass != nullptr) {
    events->SetGuid(kEventInterfaceId);
    DeriveFromDispatch(events, dispatch);
    AddEvent(events, 0, kPing, {VT_I4, VT_BSTR}, {L"Ping", L"index", L"label"});
    AddEvent(events, 1, kCheck, {VT_BSTR, VT_BYREF | VT_BOOL}, {L"Check", L"text", L"cancel"});
    AddEvent(events, 2, kTick, {VT_I4}, {L"Tick", L"count"});
    events->LayOut();
    test->SetGuid(kTestInterfaceId);
    DeriveFromDispatch(test, dispatch);
    test->LayOut();
    coclass->SetGuid(kClassId);
    ITypeInfo* testInfo = InfoOf(test);
    ITypeInfo* eventInfo = InfoOf(events);
    HREFTYPE testReference = 0;
    HREFTYPE eventReference = 0;
    coclass->AddRefTypeInfo(testInfo, &testReference);
    coclass->AddRefTypeInfo(eventInfo, &eventReference);
    coclass->AddImplType(0, testReference);
    coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    coclass->AddImplType(1, eventReference);
    coclass->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    coclass->LayOut();
    built.testInterface = testInfo;
    built.testClass = InfoOf(coclass);
    if (eventInfo != nullptr)
      eventInfo->Release();
  }
  for (ICreateTypeInfo* created : {events, test, coclass}) {
    if (created != nullptr)
      created->Release();
  }
  if (dispatch != nullptr)
    dispatch->Release();
  if (standard != nullptr)
    standard->Release();
  // The library stays alive through the type information taken from it.
  library->Release();
  return built;
}

const TypeInformation& Types() {
  static const TypeInformation types = BuildTypeInformation();
  return types;
}

// ---------------------------------------------------------------------------------------
// Arguments

// The arguments of a call by parameter index: named ones where they are named, positional
// ones in order; omitted ones (and missing ones) are null.
std::vector<VARIANT*> ArgumentsOf(DISPPARAMS* parameters, std::size_t count) {
  std::vector<VARIANT*> slots(count, nullptr);
  if (parameters == nullptr)
    return slots;
  const UINT named = parameters->cNamedArgs;
  for (UINT i = 0; i < named; ++i) {
    const DISPID id = parameters->rgdispidNamedArgs[i];
    if (id >= 0 && static_cast<std::size_t>(id) < count)
      slots[static_cast<std::size_t>(id)] = &parameters->rgvarg[i];
  }
  const UINT positional = parameters->cArgs - named;
  for (UINT k = 0; k < positional && k < count; ++k)
    slots[k] = &parameters->rgvarg[parameters->cArgs - 1 - k];
  for (VARIANT*& slot : slots) {
    if (slot != nullptr && slot->vt == VT_ERROR && slot->scode == DISP_E_PARAMNOTFOUND)
      slot = nullptr;
  }
  return slots;
}

bool ToType(const VARIANT* value, VARTYPE type, VARIANT& out) {
  VariantInit(&out);
  return value != nullptr &&
         SUCCEEDED(VariantChangeType(&out, const_cast<VARIANT*>(value), 0, type));
}

double NumberOf(const VARIANT* value, double fallback) {
  VARIANT number;
  const double result = ToType(value, VT_R8, number) ? number.dblVal : fallback;
  VariantClear(&number);
  return result;
}

std::wstring TextOf(const VARIANT* value, const wchar_t* fallback) {
  VARIANT text;
  std::wstring result = fallback;
  if (ToType(value, VT_BSTR, text) && text.bstrVal != nullptr)
    result.assign(text.bstrVal, SysStringLen(text.bstrVal));
  VariantClear(&text);
  return result;
}

void ReturnText(VARIANT* result, const std::wstring& text) {
  if (result != nullptr) {
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
}

void ReturnNumber(VARIANT* result, double number) {
  if (result != nullptr) {
    result->vt = VT_R8;
    result->dblVal = number;
  }
}

void ReturnInteger(VARIANT* result, LONG number) {
  if (result != nullptr) {
    result->vt = VT_I4;
    result->lVal = number;
  }
}

HRESULT Raise(EXCEPINFO* exception, const std::wstring& text) {
  if (exception != nullptr) {
    *exception = EXCEPINFO{};
    exception->bstrSource = SysAllocString(L"VESK.TestObject");
    exception->bstrDescription = SysAllocString(text.c_str());
    exception->scode = E_FAIL;
  }
  return DISP_E_EXCEPTION;
}

// Members and their parameter names; a name's id is its index.
struct Member {
  DISPID id;
  const wchar_t* name;
  std::vector<const wchar_t*> parameters;
};

DISPID FindName(const std::vector<Member>& members, LPOLESTR* names, UINT count, DISPID* ids) {
  HRESULT status = S_OK;
  const Member* found = nullptr;
  for (const Member& member : members) {
    if (_wcsicmp(member.name, names[0]) == 0)
      found = &member;
  }
  ids[0] = found != nullptr ? found->id : DISPID_UNKNOWN;
  if (found == nullptr)
    status = DISP_E_UNKNOWNNAME;
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    for (std::size_t p = 0; found != nullptr && p < found->parameters.size(); ++p) {
      if (_wcsicmp(found->parameters[p], names[i]) == 0)
        ids[i] = static_cast<DISPID>(p);
    }
    if (ids[i] == DISPID_UNKNOWN)
      status = DISP_E_UNKNOWNNAME;
  }
  return status;
}

// ---------------------------------------------------------------------------------------
// A base for our IDispatch objects (reference count and the server lock).

template <typename Derived>
class DispatchObject : public IDispatch {
 public:
  DispatchObject() { LockServer(); }
  virtual ~DispatchObject() { UnlockServer(); }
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
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }

 private:
  LONG references_ = 1;
};

// ---------------------------------------------------------------------------------------
// The collection: Count, Item(i) (from 1) and an enumerator.

const wchar_t* const kItems[] = {L"alpha", L"beta", L"gamma"};
constexpr LONG kItemCount = 3;

class ItemEnumerator final : public IEnumVARIANT {
 public:
  ItemEnumerator() { LockServer(); }
  ~ItemEnumerator() { UnlockServer(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IEnumVARIANT)) {
      *object = static_cast<IEnumVARIANT*>(this);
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
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    ULONG done = 0;
    for (; done < count && next_ < kItemCount; ++done, ++next_) {
      VariantInit(&items[done]);
      ReturnText(&items[done], kItems[next_]);
    }
    if (fetched != nullptr)
      *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    next_ = std::min<LONG>(kItemCount, next_ + static_cast<LONG>(count));
    return next_ < kItemCount ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

 private:
  LONG references_ = 1;
  LONG next_ = 0;
};

class Items final : public DispatchObject<Items> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    static const std::vector<Member> members = {{1, L"Count", {}},
                                                {DISPID_VALUE, L"Item", {L"index"}}};
    return FindName(members, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    if (id == 1) {
      ReturnInteger(result, kItemCount);
      return S_OK;
    }
    if (id == DISPID_VALUE) {
      const std::vector<VARIANT*> arguments = ArgumentsOf(parameters, 1);
      const LONG index = static_cast<LONG>(NumberOf(arguments[0], 0));
      if (index < 1 || index > kItemCount)
        return Raise(exception, L"Item: no such index");
      ReturnText(result, kItems[index - 1]);
      return S_OK;
    }
    if (id == DISPID_NEWENUM) {
      if (result != nullptr) {
        result->vt = VT_UNKNOWN;
        result->punkVal = new ItemEnumerator();
      }
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

// ---------------------------------------------------------------------------------------
// The test object.

enum MemberId : DISPID {
  kName = 1,
  kAdd,
  kDescribe,
  kTwice,
  kItemsMember,
  kFire,
  kLastCancel,
  kStartTimer,
  kFail,
  kSinks,
  kTicks,
  kDie,
};

const std::vector<Member>& TestMembers() {
  static const std::vector<Member> members = {
      {kName, L"Name", {}},
      {kAdd, L"Add", {L"a", L"b"}},
      {kDescribe, L"Describe", {L"first", L"second", L"third"}},
      {kTwice, L"Twice", {L"x"}},
      {kItemsMember, L"Items", {}},
      {kFire, L"Fire", {L"n"}},
      {kLastCancel, L"LastCancel", {}},
      {kStartTimer, L"StartTimer", {L"interval", L"count"}},
      {kFail, L"Fail", {L"text"}},
      {kSinks, L"Sinks", {}},
      {kTicks, L"Ticks", {}},
      {kDie, L"Die", {}},
  };
  return members;
}

class TestObject;
std::map<UINT_PTR, TestObject*> timers;
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);

class TestObject final : public DispatchObject<TestObject>,
                         public IConnectionPointContainer,
                         public IConnectionPoint,
                         public IProvideClassInfo {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
        IsEqualIID(id, kTestInterfaceId)) {
      *object = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(id, IID_IConnectionPointContainer)) {
      *object = static_cast<IConnectionPointContainer*>(this);
    } else if (IsEqualIID(id, IID_IConnectionPoint)) {
      *object = static_cast<IConnectionPoint*>(this);
    } else if (IsEqualIID(id, IID_IProvideClassInfo)) {
      *object = static_cast<IProvideClassInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DispatchObject::Release(); }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = Types().testInterface != nullptr ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    *info = index == 0 ? Types().testInterface : nullptr;
    if (*info == nullptr)
      return DISP_E_BADINDEX;
    (*info)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    return FindName(TestMembers(), names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override;

  // IProvideClassInfo
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    *info = Types().testClass;
    if (*info == nullptr)
      return E_FAIL;
    (*info)->AddRef();
    return S_OK;
  }

  // IConnectionPointContainer: the one point is the object itself.
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID id, IConnectionPoint** point) override {
    *point = nullptr;
    if (!IsEqualIID(id, kEventInterfaceId))
      return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }

  // IConnectionPoint
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* id) override {
    *id = kEventInterfaceId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override {
    *c = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    IDispatch* events = nullptr;
    // The sink answers for the event interface; one that does not still takes IDispatch.
    if (FAILED(sink->QueryInterface(kEventInterfaceId, reinterpret_cast<void**>(&events))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events))))
      return CONNECT_E_CANNOTCONNECT;
    *cookie = ++lastCookie_;
    sinks_.emplace_back(*cookie, events);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    auto sink = std::find_if(sinks_.begin(), sinks_.end(),
                             [cookie](const auto& entry) { return entry.first == cookie; });
    if (sink == sinks_.end())
      return CONNECT_E_NOCONNECTION;
    IDispatch* events = sink->second;
    sinks_.erase(sink);
    events->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  void Tick(UINT_PTR timer) {
    ++ticks_;
    VARIANT count;
    VariantInit(&count);
    count.vt = VT_I4;
    count.lVal = ticks_;
    RaiseEvent(kTick, &count, 1);
    if (ticks_ >= tickTarget_) {
      KillTimer(nullptr, timer);
      timers.erase(timer);
      Release();
    }
  }

 private:
  ~TestObject() override {
    for (auto& [cookie, events] : sinks_)
      events->Release();
  }

  // Calls every sink; the arguments in automation order.
  void RaiseEvent(DISPID id, VARIANT* arguments, UINT count) {
    std::vector<IDispatch*> sinks;
    for (auto& [cookie, events] : sinks_) {
      events->AddRef();
      sinks.push_back(events);
    }
    for (IDispatch* events : sinks) {
      DISPPARAMS parameters{arguments, nullptr, count, 0};
      events->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                     nullptr, nullptr);
      events->Release();
    }
  }

  void Fire(LONG count) {
    for (LONG i = 1; i <= count; ++i) {
      VARIANT arguments[2];
      VariantInit(&arguments[0]);
      VariantInit(&arguments[1]);
      ReturnText(&arguments[0], L"item " + std::to_wstring(i));
      arguments[1].vt = VT_I4;
      arguments[1].lVal = i;
      RaiseEvent(kPing, arguments, 2);
      VariantClear(&arguments[0]);
    }
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT arguments[2];
    VariantInit(&arguments[0]);
    VariantInit(&arguments[1]);
    arguments[0].vt = VT_BYREF | VT_BOOL;
    arguments[0].pboolVal = &cancel;
    ReturnText(&arguments[1], L"fired " + std::to_wstring(count));
    RaiseEvent(kCheck, arguments, 2);
    VariantClear(&arguments[1]);
    lastCancel_ = cancel;
  }

  std::wstring name_ = L"test object";
  std::vector<std::pair<DWORD, IDispatch*>> sinks_;
  DWORD lastCookie_ = 0;
  VARIANT_BOOL lastCancel_ = VARIANT_FALSE;
  LONG ticks_ = 0;
  LONG tickTarget_ = 0;
};

HRESULT TestObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                           VARIANT* result, EXCEPINFO* exception, UINT*) {
  if (result != nullptr)
    VariantInit(result);
  switch (id) {
    case kName:
      if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        if (parameters == nullptr || parameters->cArgs < 1)
          return DISP_E_BADPARAMCOUNT;
        name_ = TextOf(&parameters->rgvarg[0], L"");
      } else {
        ReturnText(result, name_);
      }
      return S_OK;
    case kAdd: {
      const std::vector<VARIANT*> arguments = ArgumentsOf(parameters, 2);
      if (arguments[0] == nullptr)
        return DISP_E_PARAMNOTOPTIONAL;
      ReturnNumber(result, NumberOf(arguments[0], 0) + NumberOf(arguments[1], 10));
      return S_OK;
    }
    case kDescribe: {
      const std::vector<VARIANT*> arguments = ArgumentsOf(parameters, 3);
      ReturnText(result, TextOf(arguments[0], L"-") + L"|" + TextOf(arguments[1], L"-") + L"|" +
                             TextOf(arguments[2], L"-"));
      return S_OK;
    }
    case kTwice: {
      const std::vector<VARIANT*> arguments = ArgumentsOf(parameters, 1);
      VARIANT* x = arguments[0];
      if (x == nullptr || (x->vt & VT_BYREF) == 0)
        return Raise(exception, L"Twice: x must be passed by reference");
      const double doubled = NumberOf(x, 0) * 2;
      if (x->vt == (VT_BYREF | VT_VARIANT)) {
        VariantClear(x->pvarVal);
        x->pvarVal->vt = VT_R8;
        x->pvarVal->dblVal = doubled;
      } else if (x->vt == (VT_BYREF | VT_I4)) {
        *x->plVal = static_cast<LONG>(doubled);
      } else if (x->vt == (VT_BYREF | VT_R8)) {
        *x->pdblVal = doubled;
      }
      return S_OK;
    }
    case kItemsMember:
      if (result != nullptr) {
        result->vt = VT_DISPATCH;
        result->pdispVal = new Items();
      }
      return S_OK;
    case kFire:
      Fire(static_cast<LONG>(NumberOf(ArgumentsOf(parameters, 1)[0], 1)));
      return S_OK;
    case kLastCancel:
      ReturnInteger(result, lastCancel_ != VARIANT_FALSE ? -1 : 0);
      return S_OK;
    case kStartTimer: {
      const std::vector<VARIANT*> arguments = ArgumentsOf(parameters, 2);
      tickTarget_ = ticks_ + static_cast<LONG>(NumberOf(arguments[1], 1));
      const UINT_PTR timer =
          SetTimer(nullptr, 0, static_cast<UINT>(NumberOf(arguments[0], 50)), OnTimer);
      if (timer == 0)
        return Raise(exception, L"StartTimer: no timer");
      AddRef();  // the timer keeps the object until its last tick
      timers[timer] = this;
      return S_OK;
    }
    case kFail:
      return Raise(exception, TextOf(ArgumentsOf(parameters, 1)[0], L"failure"));
    case kSinks:
      ReturnInteger(result, static_cast<LONG>(sinks_.size()));
      return S_OK;
    case kTicks:
      ReturnInteger(result, ticks_);
      return S_OK;
    case kDie:
      // A server that dies in the middle of a call: the caller must survive it.
      ExitProcess(3);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = timers.find(id);
  if (found != timers.end())
    found->second->Tick(id);
}

IUnknown* CreateTestObject() {
  return static_cast<IDispatch*>(new TestObject());
}

const vesk::testserver::DispatchInterface kInterfaces[] = {
    {kTestInterfaceId, L"IVeskTest"},
    {kEventInterfaceId, L"_IVeskTestEvents"},
};

}  // namespace

int wmain(int, wchar_t**) {
  const vesk::testserver::ServerClass serverClass{kClassId, L"VESK.TestObject", L"VESK test object",
                                                  CreateTestObject, kInterfaces};
  return vesk::testserver::RunLocalServer(GetCommandLineW(), serverClass);
}
