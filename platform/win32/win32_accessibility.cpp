// Active Accessibility through oleacc: the client element of a window, the element at a
// point, and each element's name, value, role, state, place, children and actions. An
// element is an IAccessible with a child number (CHILDID_SELF for the object itself, a
// number for a simple child that its parent answers for). Java windows are read through
// the Java Access Bridge, loaded on first use from the program's folder or the system
// folder (never from the current folder); its contexts are elements too.
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/java_roles.h"
#include "platform/win32/java_access_bridge.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

// clang-format off
#include <oleacc.h>
// clang-format on

namespace vesk::platform {
namespace {

void EnterApartment() {
  thread_local bool entered = [] {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
  }();
  (void)entered;
}

// A BSTR owned for one question.
class OwnedBstr {
 public:
  OwnedBstr() = default;
  ~OwnedBstr() { SysFreeString(text_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  BSTR* Out() { return &text_; }
  std::u16string Text() const {
    return text_ ? std::u16string(reinterpret_cast<const char16_t*>(text_), SysStringLen(text_))
                 : std::u16string();
  }

 private:
  BSTR text_ = nullptr;
};

VARIANT ChildVariant(LONG child) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = child;
  return variant;
}

class Win32Element final : public AccessibleElement {
 public:
  // Takes over one reference of the object.
  Win32Element(IAccessible* object, LONG child) : object_(object), child_(child) {}
  ~Win32Element() override { object_->Release(); }
  Win32Element(const Win32Element&) = delete;
  Win32Element& operator=(const Win32Element&) = delete;

  std::u16string Name() override { return Text(&IAccessible::get_accName); }
  std::u16string Value() override { return Text(&IAccessible::get_accValue); }
  std::u16string Description() override { return Text(&IAccessible::get_accDescription); }
  std::uint32_t Role() override { return Number(&IAccessible::get_accRole); }
  std::uint32_t State() override { return Number(&IAccessible::get_accState); }

  std::optional<ScreenRect> Location() override {
    LONG left = 0, top = 0, width = 0, height = 0;
    if (object_->accLocation(&left, &top, &width, &height, ChildVariant(child_)) != S_OK)
      return std::nullopt;
    return ScreenRect{left, top, left + width, top + height};
  }

  std::vector<std::unique_ptr<AccessibleElement>> Children() override {
    std::vector<std::unique_ptr<AccessibleElement>> children;
    if (child_ != CHILDID_SELF)
      return children;
    LONG count = 0;
    if (FAILED(object_->get_accChildCount(&count)) || count <= 0)
      return children;
    constexpr LONG kMostChildren = 10000;
    std::vector<VARIANT> found(static_cast<std::size_t>(std::min(count, kMostChildren)));
    LONG obtained = 0;
    if (FAILED(AccessibleChildren(object_, 0, static_cast<LONG>(found.size()), found.data(),
                                  &obtained)))
      return children;
    for (LONG i = 0; i < obtained; ++i) {
      VARIANT& item = found[static_cast<std::size_t>(i)];
      if (item.vt == VT_DISPATCH && item.pdispVal != nullptr) {
        IAccessible* accessible = nullptr;
        if (SUCCEEDED(item.pdispVal->QueryInterface(IID_IAccessible,
                                                    reinterpret_cast<void**>(&accessible))))
          children.push_back(std::make_unique<Win32Element>(accessible, CHILDID_SELF));
      } else if (item.vt == VT_I4) {
        object_->AddRef();
        children.push_back(std::make_unique<Win32Element>(object_, item.lVal));
      }
      VariantClear(&item);
    }
    return children;
  }

  bool DoDefaultAction() override {
    return object_->accDoDefaultAction(ChildVariant(child_)) == S_OK;
  }
  bool TakeFocus() override {
    return object_->accSelect(SELFLAG_TAKEFOCUS, ChildVariant(child_)) == S_OK;
  }
  bool SetValue(std::u16string_view value) override {
    const std::u16string owned(value);
    BSTR text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(owned.data()),
                                  static_cast<UINT>(owned.size()));
    const HRESULT result = object_->put_accValue(ChildVariant(child_), text);
    SysFreeString(text);
    return result == S_OK;
  }

 private:
  using TextGetter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
  using NumberGetter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, VARIANT*);

  std::u16string Text(TextGetter getter) {
    OwnedBstr text;
    if ((object_->*getter)(ChildVariant(child_), text.Out()) != S_OK)
      return {};
    return text.Text();
  }
  std::uint32_t Number(NumberGetter getter) {
    VARIANT value;
    VariantInit(&value);
    if ((object_->*getter)(ChildVariant(child_), &value) != S_OK)
      return 0;
    const std::uint32_t number = value.vt == VT_I4 ? static_cast<std::uint32_t>(value.lVal) : 0;
    VariantClear(&value);
    return number;
  }

  IAccessible* object_;
  LONG child_;
};

// ---------------------------------------------------------------------------------------
// The Java Access Bridge

class JavaBridge {
 public:
  // Nullptr when the library or one of its entry points is missing.
  static std::shared_ptr<JavaBridge> Load() {
    HMODULE module =
        LoadLibraryExW(L"WindowsAccessBridge.DLL", nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
      return nullptr;
    auto bridge = std::shared_ptr<JavaBridge>(new JavaBridge(module));
    if (!bridge->Complete())
      return nullptr;
    bridge->run();
    // The bridge talks to the virtual machines through window messages: they are served
    // for a moment before the first question.
    const ULONGLONG end = GetTickCount64() + 80;
    while (GetTickCount64() < end) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      Sleep(5);
    }
    return bridge;
  }
  ~JavaBridge() { FreeLibrary(module_); }
  JavaBridge(const JavaBridge&) = delete;
  JavaBridge& operator=(const JavaBridge&) = delete;

  java::WindowsRun run = nullptr;
  java::IsJavaWindow isJavaWindow = nullptr;
  java::ContextFromWindow contextFromWindow = nullptr;
  java::ContextAt contextAt = nullptr;
  java::GetContextInfo contextInfo = nullptr;
  java::CurrentValue currentValue = nullptr;
  java::GetTextItems textItems = nullptr;
  java::SetTextContents setTextContents = nullptr;
  java::ChildOfContext childOfContext = nullptr;
  java::GetActions actions = nullptr;
  java::DoActions doActions = nullptr;
  java::RequestFocus requestFocus = nullptr;

 private:
  explicit JavaBridge(HMODULE module) : module_(module) {
    Resolve(run, "Windows_run");
    Resolve(isJavaWindow, "isJavaWindow");
    Resolve(contextFromWindow, "getAccessibleContextFromHWND");
    Resolve(contextAt, "getAccessibleContextAt");
    Resolve(contextInfo, "getAccessibleContextInfo");
    Resolve(currentValue, "getCurrentAccessibleValueFromContext");
    Resolve(textItems, "getAccessibleTextItems");
    Resolve(setTextContents, "setTextContents");
    Resolve(childOfContext, "getAccessibleChildFromContext");
    Resolve(actions, "getAccessibleActions");
    Resolve(doActions, "doAccessibleActions");
    Resolve(requestFocus, "requestFocus");
  }
  template <typename Function>
  void Resolve(Function& function, const char* name) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  bool Complete() const {
    return run && isJavaWindow && contextFromWindow && contextAt && contextInfo && currentValue &&
           textItems && setTextContents && childOfContext && actions && doActions && requestFocus;
  }

  HMODULE module_;
};

std::u16string Wide(const wchar_t* text) {
  return win32::FromWide(std::wstring_view(text));
}

class JavaElement final : public AccessibleElement {
 public:
  JavaElement(std::shared_ptr<JavaBridge> bridge, java::MachineId machine, java::JavaObject context)
      : bridge_(std::move(bridge)), machine_(machine), context_(context) {}

  std::u16string Name() override { return Info() ? Wide(info_->name) : u""; }
  std::u16string Description() override { return Info() ? Wide(info_->description) : u""; }
  std::u16string Value() override {
    auto items = std::make_unique<java::TextItems>();
    if (bridge_->textItems(machine_, context_, items.get(), 0) && items->sentence[0] != 0)
      return Wide(items->sentence);
    std::array<wchar_t, java::kShortText> value{};
    if (bridge_->currentValue(machine_, context_, value.data(),
                              static_cast<short>(value.size() - 1)))
      return Wide(value.data());
    return {};
  }
  std::uint32_t Role() override { return Mapped().role; }
  std::uint32_t State() override { return Mapped().state; }
  std::optional<ScreenRect> Location() override {
    if (!Info())
      return std::nullopt;
    return ScreenRect{info_->x, info_->y, info_->x + info_->width, info_->y + info_->height};
  }
  std::vector<std::unique_ptr<AccessibleElement>> Children() override {
    std::vector<std::unique_ptr<AccessibleElement>> children;
    if (!Info())
      return children;
    for (std::int32_t i = 0; i < info_->childrenCount && i < 10000; ++i) {
      const java::JavaObject child = bridge_->childOfContext(machine_, context_, i);
      if (child == 0)
        continue;
      auto element = std::make_unique<JavaElement>(bridge_, machine_, child);
      // Only what the program shows counts.
      if (element->Info() && HasJavaState(Wide(element->info_->statesEnglish), u"visible"))
        children.push_back(std::move(element));
    }
    return children;
  }
  bool DoDefaultAction() override {
    auto offered = std::make_unique<java::Actions>();
    if (!bridge_->actions(machine_, context_, offered.get()))
      return false;
    for (std::int32_t i = 0; i < offered->count && i < 256; ++i) {
      const std::wstring_view name = offered->actions[i].name;
      if (name != L"click" && name != L"\u30AF\u30EA\u30C3\u30AF")
        continue;
      auto todo = std::make_unique<java::ActionsToDo>();
      todo->count = 1;
      todo->actions[0] = offered->actions[i];
      std::int32_t failure = 0;
      return bridge_->doActions(machine_, context_, todo.get(), &failure) != FALSE;
    }
    return false;
  }
  bool TakeFocus() override { return bridge_->requestFocus(machine_, context_) != FALSE; }
  bool SetValue(std::u16string_view value) override {
    const std::wstring text = win32::ToWide(value);
    return bridge_->setTextContents(machine_, context_, text.c_str()) != FALSE;
  }

 private:
  // The context's record, read once.
  bool Info() {
    if (!info_) {
      auto info = std::make_unique<java::ContextInfo>();
      if (!bridge_->contextInfo(machine_, context_, info.get()))
        return false;
      info_ = std::move(info);
    }
    return true;
  }
  JavaRoleAndState Mapped() {
    if (!Info())
      return {};
    return JavaRole(Wide(info_->roleEnglish), Wide(info_->statesEnglish));
  }

  std::shared_ptr<JavaBridge> bridge_;
  java::MachineId machine_;
  java::JavaObject context_;
  std::unique_ptr<java::ContextInfo> info_;
};

class Win32Accessibility final : public Accessibility {
 public:
  bool Available() override { return true; }

  std::unique_ptr<AccessibleElement> JavaFromWindow(WindowHandle window) override {
    JavaBridge* bridge = Bridge();
    const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    java::MachineId machine = 0;
    java::JavaObject context = 0;
    if (bridge == nullptr || !bridge->isJavaWindow(handle) ||
        !bridge->contextFromWindow(handle, &machine, &context) || context == 0)
      return nullptr;
    return std::make_unique<JavaElement>(bridge_, machine, context);
  }

  std::unique_ptr<AccessibleElement> JavaAtPoint(WindowHandle window, ScreenPoint point) override {
    JavaBridge* bridge = Bridge();
    const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    java::MachineId machine = 0;
    java::JavaObject root = 0;
    java::JavaObject context = 0;
    if (bridge == nullptr || !bridge->isJavaWindow(handle) ||
        !bridge->contextFromWindow(handle, &machine, &root) ||
        !bridge->contextAt(machine, root, point.x, point.y, &context) || context == 0)
      return nullptr;
    return std::make_unique<JavaElement>(bridge_, machine, context);
  }

  std::unique_ptr<AccessibleElement> FromWindow(WindowHandle window) override {
    EnterApartment();
    IAccessible* object = nullptr;
    const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    if (!IsWindow(handle) ||
        FAILED(AccessibleObjectFromWindow(handle, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr)
      return nullptr;
    return std::make_unique<Win32Element>(object, CHILDID_SELF);
  }

  std::unique_ptr<AccessibleElement> FromPoint(ScreenPoint point) override {
    EnterApartment();
    IAccessible* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (FAILED(AccessibleObjectFromPoint(POINT{point.x, point.y}, &object, &child)) ||
        object == nullptr)
      return nullptr;
    const LONG number = child.vt == VT_I4 ? child.lVal : CHILDID_SELF;
    VariantClear(&child);
    return std::make_unique<Win32Element>(object, number);
  }

  std::u16string RoleText(std::uint32_t role) override {
    std::array<wchar_t, 256> text{};
    const UINT length = GetRoleTextW(role, text.data(), static_cast<UINT>(text.size()));
    return win32::FromWide(std::wstring_view(text.data(), length));
  }
  std::u16string StateText(std::uint32_t stateBit) override {
    std::array<wchar_t, 256> text{};
    const UINT length = GetStateTextW(stateBit, text.data(), static_cast<UINT>(text.size()));
    return win32::FromWide(std::wstring_view(text.data(), length));
  }

 private:
  // Loaded on first use; a missing bridge is not looked for again.
  JavaBridge* Bridge() {
    std::call_once(bridgeLooked_, [this] { bridge_ = JavaBridge::Load(); });
    return bridge_.get();
  }

  std::once_flag bridgeLooked_;
  std::shared_ptr<JavaBridge> bridge_;
};

}  // namespace

std::unique_ptr<Accessibility> CreatePlatformAccessibility() {
  return std::make_unique<Win32Accessibility>();
}

}  // namespace vesk::platform
