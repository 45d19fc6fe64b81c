// The control zoo's accessibility panel and drawn-text area. Log lines:
//   acc do <row> <name>        an element's default action ran
//   acc check <name> <0|1>     the check box element changed
//   acc focus <name>           an element was asked to take the focus
//   acc value <text>           the editable element got a new value
//   drawn paint                the drawn area painted
#include "tests/programs/zoo_panels.h"

// clang-format off
#include <oleacc.h>
// clang-format on

#include <array>
#include <string>

namespace zoo {
namespace {

constexpr wchar_t kPanelClass[] = L"VeskAccessiblePanel";
constexpr wchar_t kDrawnClass[] = L"VeskDrawnArea";
constexpr int kRowHeight = 15;
constexpr int kDrawnRowHeight = 18;

LogFunction logLine = nullptr;

void Log(const std::string& line) {
  if (logLine != nullptr)
    logLine(line);
}

std::string Utf8(const std::wstring& text) {
  if (text.empty())
    return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

struct Row {
  std::wstring name;
  LONG role;
  LONG state;
  std::wstring value;
  bool acts;
};

std::array<Row, 8> rows = {{
    {L"Launch", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, L"", true},
    {L"Remember me", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, L"",
     true},
    {L"Item one", ROLE_SYSTEM_LISTITEM, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE, L"",
     true},
    {L"Item two", ROLE_SYSTEM_LISTITEM, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE, L"",
     true},
    {L"Status: idle", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, L"", false},
    {L"Comment", ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED, L"first note",
     false},
    {L"Launch", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, L"", true},
    {L"Help", ROLE_SYSTEM_TEXT, STATE_SYSTEM_LINKED | STATE_SYSTEM_READONLY, L"", true},
}};

HWND panel = nullptr;

// COM interfaces have no virtual destructor; this object is never deleted through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The panel's tree: the panel itself (CHILDID_SELF) and one simple element per row.
class PanelAccessible final : public IAccessible {
 public:
  // IUnknown: the object lives as long as the program.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr)
      return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IDispatch: not offered by name.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    *parent = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    *count = static_cast<LONG>(rows.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    *child = nullptr;
    return S_FALSE;  // every row is a simple element
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (child.vt != VT_I4)
      return E_INVALIDARG;
    const Row* row = RowOf(child);
    *name = SysAllocString(row ? row->name.c_str() : L"Accessible panel");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    const Row* row = RowOf(child);
    if (row == nullptr || row->role != ROLE_SYSTEM_TEXT) {
      *value = nullptr;
      return S_FALSE;
    }
    *value = SysAllocString(row->value.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    const Row* row = RowOf(child);
    *text = SysAllocString(row ? (L"Row " + row->name).c_str() : L"The zoo's own tree");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    const Row* row = RowOf(child);
    role->vt = VT_I4;
    role->lVal = row ? row->role : ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const Row* row = RowOf(child);
    state->vt = VT_I4;
    state->lVal = row ? row->state : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    *help = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    *file = nullptr;
    *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    *shortcut = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    focus->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    selection->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    const Row* row = RowOf(child);
    *action = row && row->acts ? SysAllocString(L"Press") : nullptr;
    return row && row->acts ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    const Row* row = RowOf(child);
    if (row == nullptr || (flags & SELFLAG_TAKEFOCUS) == 0)
      return E_INVALIDARG;
    Log("acc focus " + Utf8(row->name));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    RECT rect{};
    GetClientRect(panel, &rect);
    MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    if (child.vt == VT_I4 && child.lVal != CHILDID_SELF) {
      rect.top += (child.lVal - 1) * kRowHeight;
      rect.bottom = rect.top + kRowHeight;
    }
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* end) override {
    end->vt = VT_EMPTY;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    POINT point{x, y};
    ScreenToClient(panel, &point);
    RECT rect{};
    GetClientRect(panel, &rect);
    if (!PtInRect(&rect, point)) {
      child->vt = VT_EMPTY;
      return S_FALSE;
    }
    const LONG row = point.y / kRowHeight + 1;
    child->vt = VT_I4;
    child->lVal = row <= static_cast<LONG>(rows.size()) ? row : CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    Row* row = RowOf(child);
    if (row == nullptr || !row->acts)
      return DISP_E_MEMBERNOTFOUND;
    Log("acc do " + std::to_string(child.lVal) + " " + Utf8(row->name));
    if (row->role == ROLE_SYSTEM_CHECKBUTTON) {
      row->state ^= STATE_SYSTEM_CHECKED;
      Log("acc check " + Utf8(row->name) + ((row->state & STATE_SYSTEM_CHECKED) ? " 1" : " 0"));
    }
    InvalidateRect(panel, nullptr, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    Row* row = RowOf(child);
    if (row == nullptr || row->role != ROLE_SYSTEM_TEXT || (row->state & STATE_SYSTEM_READONLY))
      return E_INVALIDARG;
    row->value = value ? std::wstring(value, SysStringLen(value)) : std::wstring();
    Log("acc value " + Utf8(row->value));
    InvalidateRect(panel, nullptr, TRUE);
    return S_OK;
  }

 private:
  static Row* RowOf(const VARIANT& child) {
    if (child.vt != VT_I4 || child.lVal < 1 || child.lVal > static_cast<LONG>(rows.size()))
      return nullptr;
    return &rows[static_cast<std::size_t>(child.lVal - 1)];
  }
};

#pragma GCC diagnostic pop

PanelAccessible panelAccessible;

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETOBJECT:
      if (static_cast<LONG>(lParam) == OBJID_CLIENT)
        return LresultFromObject(IID_IAccessible, wParam, &panelAccessible);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
      SetBkMode(dc, TRANSPARENT);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        RECT line{2, static_cast<LONG>(i) * kRowHeight, client.right,
                  static_cast<LONG>(i + 1) * kRowHeight};
        std::wstring text = rows[i].name;
        if (rows[i].role == ROLE_SYSTEM_TEXT && !rows[i].value.empty())
          text += L": " + rows[i].value;
        DrawTextW(dc, text.c_str(), -1, &line, DT_SINGLELINE | DT_VCENTER);
      }
      EndPaint(window, &paint);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK DrawnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT)
    return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  SetBkMode(dc, TRANSPARENT);
  RECT first{4, 0, client.right, kDrawnRowHeight};
  DrawTextW(dc, L"Drawn one", -1, &first, DT_SINGLELINE | DT_VCENTER);
  RECT second{4, kDrawnRowHeight, client.right, 2 * kDrawnRowHeight};
  DrawTextW(dc, L"Drawn two", -1, &second, DT_SINGLELINE | DT_VCENTER);
  RECT third{0, 2 * kDrawnRowHeight, client.right, 3 * kDrawnRowHeight};
  constexpr wchar_t kExt[] = L"Drawn ext";
  SetBkMode(dc, OPAQUE);
  ExtTextOutW(dc, 4, third.top + 2, ETO_OPAQUE | ETO_CLIPPED, &third, kExt,
              static_cast<UINT>(wcslen(kExt)), nullptr);
  EndPaint(window, &paint);
  Log("drawn paint");
  return 0;
}

bool Register(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = proc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cls.lpszClassName = name;
  return RegisterClassExW(&cls) != 0;
}

HWND Create(const wchar_t* cls, HWND parent, int id, int x, int y, int width, int height) {
  return CreateWindowExW(WS_EX_CLIENTEDGE, cls, L"", WS_CHILD | WS_VISIBLE, x, y, width, height,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

bool RegisterPanels(LogFunction log) {
  logLine = log;
  return Register(kPanelClass, PanelProc) && Register(kDrawnClass, DrawnProc);
}

HWND CreateAccessiblePanel(HWND parent, int id, int x, int y, int width, int height) {
  panel = Create(kPanelClass, parent, id, x, y, width, height);
  return panel;
}

HWND CreateDrawnArea(HWND parent, int id, int x, int y, int width, int height) {
  return Create(kDrawnClass, parent, id, x, y, width, height);
}

}  // namespace zoo
