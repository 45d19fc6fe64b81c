// A target for the desktop tests: the top-level window "VESK Test Window" with a text box,
// buttons and check boxes, which writes what it receives to a log file, one UTF-8 line per
// event, so that a test can read back what a script did to it.
//
//   control_window.exe [--log file] [--title text] [--extra n] [--open-when file]
//                      [--zoo] [--rows n] [--java] [--slow ms]
//
// --extra opens n more top-level windows ("VESK Extra Window 1" ...), for the window
// search benchmark. --open-when keeps the window closed until the file exists, so that a
// test decides when it appears. Log lines:
//   ready                      the window is shown
//   button <caption>           a button was clicked
//   check <caption> <0|1>      a check box changed
//   text <content>             the text box changed (its whole text)
//   keydown <code>             a key went down in the text box
//   lbuttondown <x> <y>        a mouse button in the client area (also lbuttonup,
//                              rbuttondown, rbuttonup, mbuttondown, mbuttonup)
//   wheel <delta>              the mouse wheel turned over the window
//   close                      the window was asked to close
// --java also opens "VESK Java Frame" (class "SunAwtFrame"), which the stand-in Java Access
// Bridge (java_bridge.cpp) serves a tree for; the lines that bridge sends it are logged as
// "java <line>".
// --zoo opens the window "VESK Control Zoo" instead: a control of every family (see
// CreateZoo), a menu bar, and a status bar; --rows fills its list view with n more rows
// ("row 1" ...). Its log lines:
//   button <caption>, check <caption> <0|1>   as above; radio buttons log as check
//   list <entry>               the single-selection list box's selection changed
//   multi <entries>            the multiple-selection list box's selection (tab-joined)
//   combo <entry>              the combo box's selection changed
//   tab <index> <text>         the tab control switched
//   tree <path>                the tree view's selection changed ("Fruits\Apple")
//   listview <text>            a list-view item became selected
//   listcheck <text> <0|1>     a list-view item's check box changed
//   toolbar <caption>          a toolbar button was clicked
//   trackbar <position>        the trackbar moved; scrollbar <position> the scroll bar
//   menu <caption>             a menu command arrived
//   hang                       the "Hang" button: the window stops answering for 30 s
//   acc ..., drawn paint       the accessibility panel and the drawn area (zoo_panels.cpp)
// The client area shows a block of four colours for the screen image tests: at client (290,
// 140), 40 x 24 pixels, red and green above, blue and yellow below, 20 x 12 pixels each.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/programs/zoo_panels.h"

namespace {

constexpr wchar_t kMainClass[] = L"VeskTestWindow";
constexpr wchar_t kExtraClass[] = L"VeskExtraWindow";
constexpr wchar_t kDefaultTitle[] = L"VESK Test Window";
constexpr wchar_t kZooClass[] = L"VeskControlZoo";
constexpr wchar_t kZooTitle[] = L"VESK Control Zoo";

enum ControlId : int {
  kTextBoxId = 100,
  kOkId = 101,
  kApplyId = 102,
  kOption1Id = 103,
  kOption2Id = 104,
  kDisabledId = 105,
};

FILE* logFile = nullptr;
HWND textBox = nullptr;
WNDPROC textBoxProc = nullptr;
// The control that had the focus when the window was last deactivated.
HWND lastFocus = nullptr;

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

void Log(const std::string& line) {
  if (logFile == nullptr)
    return;
  std::fputs(line.c_str(), logFile);
  std::fputc('\n', logFile);
  std::fflush(logFile);
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The caption without the "&" of its access key.
std::string Caption(HWND control) {
  std::wstring text = WindowText(control);
  std::wstring out;
  for (const wchar_t c : text) {
    if (c != L'&')
      out.push_back(c);
  }
  return Utf8(out);
}

void LogMouse(const char* name, LPARAM lParam) {
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  Log(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y));
}

LRESULT CALLBACK TextBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN)
    Log("keydown " + std::to_string(static_cast<unsigned>(wParam)));
  return CallWindowProcW(textBoxProc, window, message, wParam, lParam);
}

HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x,
                int y, int width, int height) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, width,
                         height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void CreateControls(HWND window) {
  textBox =
      AddControl(window, L"EDIT", L"", WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                 kTextBoxId, 10, 10, 360, 120);
  textBoxProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(textBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextBoxProc)));
  AddControl(window, L"BUTTON", L"&OK", BS_PUSHBUTTON, kOkId, 10, 140, 80, 26);
  AddControl(window, L"BUTTON", L"Apply", BS_PUSHBUTTON, kApplyId, 100, 140, 80, 26);
  AddControl(window, L"BUTTON", L"Option &1", BS_AUTOCHECKBOX, kOption1Id, 10, 176, 120, 22);
  AddControl(window, L"BUTTON", L"Option 2", BS_AUTOCHECKBOX, kOption2Id, 140, 176, 120, 22);
  HWND disabled =
      AddControl(window, L"BUTTON", L"Disabled", BS_PUSHBUTTON, kDisabledId, 190, 140, 80, 26);
  EnableWindow(disabled, FALSE);
}

void PaintColourBlock(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const struct {
    int x, y;
    COLORREF color;
  } quarters[] = {{0, 0, RGB(255, 0, 0)},
                  {20, 0, RGB(0, 255, 0)},
                  {0, 12, RGB(0, 0, 255)},
                  {20, 12, RGB(255, 255, 0)}};
  for (const auto& quarter : quarters) {
    HBRUSH brush = CreateSolidBrush(quarter.color);
    const RECT rect{290 + quarter.x, 140 + quarter.y, 310 + quarter.x, 152 + quarter.y};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
  EndPaint(window, &paint);
}

void OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (control == nullptr)
    return;
  if (id == kTextBoxId && code == EN_CHANGE) {
    Log("text " + Utf8(WindowText(control)));
    return;
  }
  if (code != BN_CLICKED)
    return;
  if (id == kOption1Id || id == kOption2Id) {
    const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    Log("check " + Caption(control) + (checked ? " 1" : " 0"));
  } else {
    Log("button " + Caption(control));
  }
  (void)window;
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_COMMAND:
      OnCommand(window, wParam, lParam);
      return 0;
    case WM_PAINT:
      PaintColourBlock(window);
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the focus goes back to the control that had it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        lastFocus = GetFocus();
      } else {
        SetFocus(lastFocus != nullptr && IsChild(window, lastFocus) ? lastFocus : textBox);
      }
      return 0;
    case WM_LBUTTONDOWN:
      LogMouse("lbuttondown", lParam);
      return 0;
    case WM_LBUTTONUP:
      LogMouse("lbuttonup", lParam);
      return 0;
    case WM_RBUTTONDOWN:
      LogMouse("rbuttondown", lParam);
      return 0;
    case WM_RBUTTONUP:
      LogMouse("rbuttonup", lParam);
      return 0;
    case WM_MBUTTONDOWN:
      LogMouse("mbuttondown", lParam);
      return 0;
    case WM_MBUTTONUP:
      LogMouse("mbuttonup", lParam);
      return 0;
    case WM_MOUSEWHEEL:
      Log("wheel " + std::to_string(static_cast<short>(HIWORD(wParam))));
      return 0;
    case WM_CLOSE:
      Log("close");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------
// The control zoo

enum ZooId : int {
  kGoId = 200,
  kGo2Id,
  kStopId,
  kCheckAId,
  kCheckBId,
  kRadio1Id,
  kRadio2Id,
  kHangId,
  kListId,
  kMultiId,
  kComboId,
  kZooEditId,
  kNameId,
  kTabId,
  kTrackId,
  kScrollId,
  kTreeId,
  kViewId,
  kToolbarId,
  kStatusId,
  kAccessiblePanelId,
  kDrawnAreaId,
  kBoldId = 300,
  kItalicId,
  kMenuOpenId = 400,
  kMenuRecentId,
  kMenuWrapId,
  kMenuGrayedId,
  kMenuSaveId,
};

HWND zooTree = nullptr;
HWND zooView = nullptr;
HWND zooTab = nullptr;
HWND zooMulti = nullptr;
int extraRows = 0;

std::wstring ListEntry(HWND list, int index, bool combo) {
  const auto length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
  if (length < 0)
    return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, index,
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

HWND AddList(HWND parent, const wchar_t* cls, DWORD style, int id, int x, int y, int w, int h,
             std::initializer_list<const wchar_t*> entries) {
  HWND list = AddControl(parent, cls, L"", WS_BORDER | WS_VSCROLL | style, id, x, y, w, h);
  const bool combo = std::wstring(cls) == L"COMBOBOX";
  for (const wchar_t* entry : entries)
    SendMessageW(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  return list;
}

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const wchar_t* text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<wchar_t*>(text);
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void AddViewRow(HWND view, int index, const std::wstring& name, const std::wstring& size) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<wchar_t*>(name.c_str());
  SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  item.iSubItem = 1;
  item.pszText = const_cast<wchar_t*>(size.c_str());
  SendMessageW(view, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
}

HMENU CreateZooMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, kMenuOpenId, L"&Open...\tCtrl+O");
  AppendMenuW(recent, MF_STRING, kMenuRecentId, L"one.txt");
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), L"&Recent");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, kMenuSaveId, L"&Save");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  HMENU view = CreatePopupMenu();
  AppendMenuW(view, MF_STRING | MF_CHECKED, kMenuWrapId, L"&Wrap");
  AppendMenuW(view, MF_STRING | MF_GRAYED, kMenuGrayedId, L"&Grayed");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
  return bar;
}

void CreateZoo(HWND window) {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                              ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&init);
  AddControl(window, L"BUTTON", L"&Go", BS_PUSHBUTTON, kGoId, 10, 40, 70, 24);
  AddControl(window, L"BUTTON", L"Go", BS_PUSHBUTTON, kGo2Id, 90, 40, 70, 24);
  AddControl(window, L"BUTTON", L"Stop(&S)...", BS_PUSHBUTTON, kStopId, 170, 40, 80, 24);
  AddControl(window, L"BUTTON", L"Check &A", BS_AUTOCHECKBOX, kCheckAId, 260, 40, 90, 24);
  AddControl(window, L"BUTTON", L"Check B", BS_AUTOCHECKBOX, kCheckBId, 360, 40, 90, 24);
  AddControl(window, L"BUTTON", L"Radio 1", BS_AUTORADIOBUTTON | WS_GROUP, kRadio1Id, 460, 40, 80,
             24);
  AddControl(window, L"BUTTON", L"Radio 2", BS_AUTORADIOBUTTON, kRadio2Id, 550, 40, 80, 24);
  AddControl(window, L"BUTTON", L"Hang", BS_PUSHBUTTON, kHangId, 640, 40, 60, 24);
  AddList(window, L"LISTBOX", LBS_NOTIFY, kListId, 10, 74, 120, 80,
          {L"Apple", L"Banana", L"Cherry", L"Banana split"});
  zooMulti = AddList(window, L"LISTBOX", LBS_NOTIFY | LBS_MULTIPLESEL, kMultiId, 140, 74, 120, 80,
                     {L"a", L"b", L"c"});
  AddList(window, L"COMBOBOX", CBS_DROPDOWNLIST, kComboId, 270, 74, 120, 150,
          {L"Red", L"Green", L"Blue"});
  AddControl(window, L"EDIT", L"zoo text", WS_BORDER | ES_AUTOHSCROLL, kZooEditId, 400, 74, 200,
             24);
  AddControl(window, L"STATIC", L"Name:", 0, kNameId, 400, 104, 100, 20);
  zoo::CreateDrawnArea(window, kDrawnAreaId, 510, 104, 190, 58);

  zooTab = AddControl(window, WC_TABCONTROLW, L"", 0, kTabId, 10, 164, 300, 30);
  for (const wchar_t* text : {L"First", L"&Second", L"Third"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(text);
    const auto count = SendMessageW(zooTab, TCM_GETITEMCOUNT, 0, 0);
    SendMessageW(zooTab, TCM_INSERTITEMW, count, reinterpret_cast<LPARAM>(&item));
  }
  HWND track = AddControl(window, TRACKBAR_CLASSW, L"", TBS_HORZ, kTrackId, 320, 164, 200, 30);
  SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageW(track, TBM_SETPOS, TRUE, 10);
  HWND scroll = AddControl(window, L"SCROLLBAR", L"", SBS_HORZ, kScrollId, 530, 168, 150, 20);
  SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_POS, 0, 50, 0, 5, 0};
  SetScrollInfo(scroll, SB_CTL, &info, TRUE);

  zooTree = AddControl(window, WC_TREEVIEWW, L"",
                       WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                           TVS_SHOWSELALWAYS | TVS_CHECKBOXES,
                       kTreeId, 10, 204, 200, 160);
  const HTREEITEM fruits = AddTreeItem(zooTree, TVI_ROOT, L"Fruits");
  AddTreeItem(zooTree, fruits, L"Apple");
  AddTreeItem(zooTree, fruits, L"Pear");
  const HTREEITEM vegetables = AddTreeItem(zooTree, TVI_ROOT, L"Vegetables");
  const HTREEITEM carrot = AddTreeItem(zooTree, vegetables, L"Carrot");
  AddTreeItem(zooTree, carrot, L"Baby carrot");

  zooView = AddControl(window, WC_LISTVIEWW, L"", WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                       kViewId, 220, 204, 300, 160);
  SendMessageW(zooView, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  int column = 0;
  for (const wchar_t* header : {L"Name", L"Size"}) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 120;
    col.pszText = const_cast<wchar_t*>(header);
    SendMessageW(zooView, LVM_INSERTCOLUMNW, column++, reinterpret_cast<LPARAM>(&col));
  }
  AddViewRow(zooView, 0, L"alpha", L"1");
  AddViewRow(zooView, 1, L"beta", L"2");
  AddViewRow(zooView, 2, L"gamma", L"3");
  for (int i = 1; i <= extraRows; ++i)
    AddViewRow(zooView, 2 + i, L"row " + std::to_wstring(i), std::to_wstring(i));

  HWND bar = CreateWindowExW(
      0, TOOLBARCLASSNAMEW, L"",
      WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 530,
      204, 160, 30, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId)),
      GetModuleHandleW(nullptr), nullptr);
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const auto bold = SendMessageW(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(L"Bold\0"));
  const auto italic = SendMessageW(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(L"Italic\0"));
  TBBUTTON buttons[2]{};
  buttons[0] = {I_IMAGENONE, kBoldId, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_AUTOSIZE, {}, 0, bold};
  buttons[1] = {I_IMAGENONE, kItalicId, TBSTATE_ENABLED, BTNS_CHECK | BTNS_AUTOSIZE, {}, 0, italic};
  SendMessageW(bar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  zoo::CreateAccessiblePanel(window, kAccessiblePanelId, 530, 240, 170, 124);

  HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)),
                                GetModuleHandleW(nullptr), nullptr);
  const int parts[] = {120, 240, -1};
  SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Ready"));
  SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Line 1"));
  SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L" Zoo "));
}

std::wstring TreeText(HTREEITEM item) {
  wchar_t text[256] = {};
  TVITEMW read{};
  read.mask = TVIF_TEXT;
  read.hItem = item;
  read.pszText = text;
  read.cchTextMax = 256;
  SendMessageW(zooTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
  return text;
}

std::wstring TreePath(HTREEITEM item) {
  std::wstring path;
  for (; item != nullptr; item = TreeView_GetParent(zooTree, item))
    path = path.empty() ? TreeText(item) : TreeText(item) + L"\\" + path;
  return path;
}

std::wstring ViewText(int index) {
  wchar_t text[256] = {};
  LVITEMW read{};
  read.iSubItem = 0;
  read.pszText = text;
  read.cchTextMax = 256;
  SendMessageW(zooView, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&read));
  return text;
}

void OnZooNotify(const NMHDR* header) {
  if (header->hwndFrom == zooTab && header->code == TCN_SELCHANGE) {
    const auto index = SendMessageW(zooTab, TCM_GETCURSEL, 0, 0);
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(zooTab, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
    Log("tab " + std::to_string(index) + " " + Utf8(text));
  } else if (header->hwndFrom == zooTree && header->code == TVN_SELCHANGEDW) {
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    Log("tree " + Utf8(TreePath(change->itemNew.hItem)));
  } else if (header->hwndFrom == zooView && header->code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (change->iItem < 0 || !(change->uChanged & LVIF_STATE))
      return;
    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
      Log("listview " + Utf8(ViewText(change->iItem)));
    const UINT oldImage = change->uOldState & LVIS_STATEIMAGEMASK;
    const UINT newImage = change->uNewState & LVIS_STATEIMAGEMASK;
    if (oldImage != 0 && newImage != 0 && oldImage != newImage)
      Log("listcheck " + Utf8(ViewText(change->iItem)) +
          (newImage == INDEXTOSTATEIMAGEMASK(2) ? " 1" : " 0"));
  }
}

void OnZooCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (control == nullptr) {
    HMENU menu = GetMenu(window);
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(id), text, 64, MF_BYCOMMAND);
    std::wstring caption;
    for (const wchar_t* c = text; *c != 0 && *c != L'\t'; ++c) {
      if (*c != L'&')
        caption.push_back(*c);
    }
    Log("menu " + Utf8(caption));
    return;
  }
  if (id == kBoldId || id == kItalicId) {
    Log(id == kBoldId ? "toolbar Bold" : "toolbar Italic");
    return;
  }
  if (id == kListId && code == LBN_SELCHANGE) {
    Log("list " +
        Utf8(ListEntry(control, static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0)),
                       false)));
    return;
  }
  if (id == kMultiId && code == LBN_SELCHANGE) {
    std::wstring all;
    const auto count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      if (SendMessageW(control, LB_GETSEL, i, 0) > 0)
        all += (all.empty() ? L"" : L"\t") + ListEntry(control, i, false);
    }
    Log("multi " + Utf8(all));
    return;
  }
  if (id == kComboId && code == CBN_SELCHANGE) {
    Log("combo " +
        Utf8(
            ListEntry(control, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)), true)));
    return;
  }
  if (code != BN_CLICKED)
    return;
  if (id == kCheckAId || id == kCheckBId || id == kRadio1Id || id == kRadio2Id) {
    const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    Log("check " + Caption(control) + (checked ? " 1" : " 0"));
  } else if (id == kHangId) {
    Log("hang");
    Sleep(30000);
  } else if (id >= kGoId && id <= kStopId) {
    Log("button " + Caption(control) + (id == kGo2Id ? " 2" : ""));
  }
}

void OnZooScroll(HWND control) {
  if (control == nullptr)
    return;
  if (GetDlgCtrlID(control) == kTrackId) {
    Log("trackbar " + std::to_string(SendMessageW(control, TBM_GETPOS, 0, 0)));
  }
}

LRESULT CALLBACK ZooProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateZoo(window);
      return 0;
    case WM_COMMAND:
      OnZooCommand(window, wParam, lParam);
      return 0;
    case WM_NOTIFY:
      OnZooNotify(reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control != nullptr && GetDlgCtrlID(control) == kScrollId) {
        SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(control, SB_CTL, &info);
        int position = info.nPos;
        switch (LOWORD(wParam)) {
          case SB_LINELEFT:
            position -= 1;
            break;
          case SB_LINERIGHT:
            position += 1;
            break;
          case SB_THUMBPOSITION:
          case SB_THUMBTRACK:
            position = HIWORD(wParam);
            break;
          default:
            break;
        }
        position = std::max(info.nMin, std::min(position, info.nMax));
        info.fMask = SIF_POS;
        info.nPos = position;
        SetScrollInfo(control, SB_CTL, &info, TRUE);
        Log("scrollbar " + std::to_string(position));
      } else {
        OnZooScroll(control);
      }
      return 0;
    }
    case WM_CLOSE:
      Log("close");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ExtraProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK JavaFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    Log("java " + Utf8(std::wstring(static_cast<const wchar_t*>(data->lpData),
                                    data->cbData / sizeof(wchar_t))));
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Waits, serving messages, until the file exists.
void WaitForFile(const std::wstring& path) {
  while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(50);
  }
}

bool Register(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = proc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = name;
  return RegisterClassExW(&cls) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring logPath;
  std::wstring title = kDefaultTitle;
  int extra = 0;
  std::wstring openWhen;
  bool zoo = false;
  bool java = false;
  int slowMilliseconds = 0;
  for (int i = 1; argv != nullptr && i < count; i += 2) {
    const std::wstring option = argv[i];
    if (option == L"--zoo" || option == L"--java") {
      (option == L"--zoo" ? zoo : java) = true;
      --i;
      continue;
    }
    if (i + 1 >= count)
      break;
    if (option == L"--rows")
      extraRows = _wtoi(argv[i + 1]);
    else if (option == L"--log")
      logPath = argv[i + 1];
    else if (option == L"--title")
      title = argv[i + 1];
    else if (option == L"--extra")
      extra = _wtoi(argv[i + 1]);
    else if (option == L"--open-when")
      openWhen = argv[i + 1];
    else if (option == L"--slow")
      slowMilliseconds = _wtoi(argv[i + 1]);
  }
  if (argv != nullptr)
    LocalFree(argv);
  if (!logPath.empty())
    logFile = _wfopen(logPath.c_str(), L"w");

  if (!Register(kMainClass, MainProc) || !Register(kExtraClass, ExtraProc) ||
      !Register(kZooClass, ZooProc) || !Register(L"SunAwtFrame", JavaFrameProc) ||
      !zoo::RegisterPanels(Log))
    return 1;
  if (java) {
    HWND frame =
        CreateWindowExW(0, L"SunAwtFrame", L"VESK Java Frame", WS_OVERLAPPEDWINDOW, 300, 300, 300,
                        240, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
  }
  std::vector<HWND> extras;
  for (int i = 1; i <= extra; ++i) {
    const std::wstring name = L"VESK Extra Window " + std::to_wstring(i);
    extras.push_back(CreateWindowExW(0, kExtraClass, name.c_str(), WS_OVERLAPPEDWINDOW,
                                     20 + (i % 40) * 10, 20 + (i % 30) * 10, 200, 120, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr));
    ShowWindow(extras.back(), SW_SHOWNOACTIVATE);
  }
  if (!openWhen.empty())
    WaitForFile(openWhen);
  HWND window =
      zoo ? CreateWindowExW(0, kZooClass, kZooTitle, WS_OVERLAPPEDWINDOW | WS_HSCROLL, 20, 20, 720,
                            460, nullptr, CreateZooMenu(), GetModuleHandleW(nullptr), nullptr)
          : CreateWindowExW(0, kMainClass, title.c_str(), WS_OVERLAPPEDWINDOW, 200, 150, 400, 260,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr)
    return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetForegroundWindow(window);
  Log("ready");

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (slowMilliseconds > 0 && message.message >= WM_LBUTTONDOWN &&
        message.message <= WM_MBUTTONDBLCLK)
      Sleep(static_cast<DWORD>(slowMilliseconds));
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (logFile != nullptr)
    std::fclose(logFile);
  return 0;
}
