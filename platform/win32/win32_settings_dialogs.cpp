#include "platform/win32/win32_settings_dialogs.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"
// After <windows.h>, which it needs.
#include <commdlg.h>

namespace vesk::platform::win32 {
namespace {

constexpr int kRowHeight = 24;
constexpr int kMargin = 10;

// A modal dialog of the system's dialog class: an empty template filled with controls in
// pixels. Buttons other than OK and Cancel run their handler.
class Form {
 public:
  Form(HWND owner, std::u16string_view caption, int clientWidth, int clientHeight,
       std::u16string_view fontName)
      : owner_(owner) {
    alignas(4) WORD templ[16] = {};
    auto* header = reinterpret_cast<DLGTEMPLATE*>(templ);
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    header->dwExtendedStyle = WS_EX_DLGMODALFRAME;
    dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), header, owner, Procedure,
                                         reinterpret_cast<LPARAM>(this));
    font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE,
                        fontName.empty() ? L"MS Shell Dlg" : ToWide(fontName).c_str());
    if (dialog_ == nullptr) {
      return;
    }
    SetWindowTextW(dialog_, ToWide(caption).c_str());
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetWindowPos(dialog_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ~Form() {
    if (dialog_ != nullptr) {
      DestroyWindow(dialog_);
    }
    if (font_ != nullptr) {
      DeleteObject(font_);
    }
  }
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  HWND Window() const { return dialog_; }

  HWND Add(const wchar_t* className, std::u16string_view text, DWORD style, int id, int x, int y,
           int width, int height, DWORD exStyle = 0) {
    HWND control = CreateWindowExW(exStyle, className, ToWide(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, x, y, width, height, dialog_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr && font_ != nullptr) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    return control;
  }
  HWND Label(std::u16string_view text, int x, int y, int width) {
    return Add(L"STATIC", text, 0, -1, x, y + 3, width, kRowHeight - 4);
  }
  HWND Edit(int id, std::u16string_view text, int x, int y, int width) {
    return Add(L"EDIT", text, WS_TABSTOP | ES_AUTOHSCROLL, id, x, y, width, kRowHeight - 2,
               WS_EX_CLIENTEDGE);
  }
  HWND Button(int id, std::u16string_view text, int x, int y, int width, DWORD style = 0) {
    return Add(L"BUTTON", text, WS_TABSTOP | (style == 0 ? BS_PUSHBUTTON : style), id, x, y, width,
               kRowHeight);
  }
  HWND List(int id, const std::vector<std::u16string>& items, int chosen, int x, int y, int width) {
    HWND list =
        Add(L"COMBOBOX", u"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, id, x, y, width, 240);
    for (const std::u16string& item : items) {
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str()));
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    return list;
  }
  int Chosen(int id) const {
    const LRESULT index = SendDlgItemMessageW(dialog_, id, CB_GETCURSEL, 0, 0);
    return index < 0 ? 0 : static_cast<int>(index);
  }
  bool Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void Check(int id, bool on) { CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED); }
  std::u16string Text(int id) const {
    HWND control = GetDlgItem(dialog_, id);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
  }
  void SetText(int id, std::u16string_view text) {
    SetDlgItemTextW(dialog_, id, ToWide(text).c_str());
  }
  void OnCommand(int id, std::function<void()> handler) { handlers_[id] = std::move(handler); }

  // Shows the dialog with the owner disabled; true for OK.
  bool Run() {
    if (dialog_ == nullptr) {
      return false;
    }
    EnableWindow(owner_, FALSE);
    ShowWindow(dialog_, SW_SHOW);
    SetForegroundWindow(dialog_);
    MSG message{};
    while (!done_) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 0);
        break;
      }
      if (!IsDialogMessageW(dialog_, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    EnableWindow(owner_, TRUE);
    ShowWindow(dialog_, SW_HIDE);
    if (owner_ != nullptr) {
      SetForegroundWindow(owner_);
    }
    return ok_;
  }

 private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    }
    if (form == nullptr) {
      return FALSE;
    }
    if (message == WM_CLOSE) {
      form->done_ = true;
      return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        form->ok_ = id == IDOK;
        form->done_ = true;
        return TRUE;
      }
      const auto found = form->handlers_.find(id);
      if (found != form->handlers_.end()) {
        // A copy: the handler may open another form.
        const std::function<void()> handler = found->second;
        handler();
        return TRUE;
      }
    }
    return FALSE;
  }

  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  bool done_ = false;
  bool ok_ = false;
  std::map<int, std::function<void()>> handlers_;
};

void OkCancel(Form& form, const SettingsDialogTexts& texts, int width, int y) {
  form.Button(IDOK, texts.ok, width - 2 * (80 + kMargin), y, 80, BS_DEFPUSHBUTTON);
  form.Button(IDCANCEL, texts.cancel, width - 80 - kMargin, y, 80);
}

// Two lists side by side: the key and the modifier of a hotkey.
void HotKeyLists(Form& form, int keyId, int modifierId, const HotKeyChoice& choice,
                 const HotKeyNames& names, int x, int y) {
  form.List(keyId, names.keys, choice.key, x, y, 90);
  form.List(modifierId, names.modifiers, choice.modifier, x + 100, y, 110);
}

HotKeyChoice ChosenHotKey(const Form& form, int keyId, int modifierId) {
  return HotKeyChoice{form.Chosen(keyId), form.Chosen(modifierId)};
}

std::optional<std::u16string> BrowseScript(HWND owner) {
  std::wstring file(MAX_PATH * 4, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = L"VeskScript Files (*.VSK)\0*.VSK\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetOpenFileNameW(&dialog)) {
    return std::nullopt;
  }
  file.resize(wcslen(file.c_str()));
  return FromWide(file);
}

// The item dialog: nothing, a script, or a submenu of ten rows.
std::optional<LaunchSetupItem> RunItemDialog(HWND owner, const LaunchSetupItem& current,
                                             const SettingsDialogTexts& texts,
                                             std::u16string_view fontName) {
  enum : int {
    kNone = 300,
    kScript,
    kSubMenu,
    kTitle,
    kCommand,
    kBrowse,
    kName,
    kFirstRow = 320,  // title 320 + 2 m, command 321 + 2 m
  };
  const int width = 520;
  const int rowsTop = kMargin + 6 * kRowHeight;
  const int height = rowsTop + 11 * kRowHeight + kMargin;
  Form form(owner, texts.item, width, height, fontName);
  int y = kMargin;
  form.Button(kNone, texts.itemNone, kMargin, y, 240, BS_AUTORADIOBUTTON | WS_GROUP);
  y += kRowHeight;
  form.Button(kScript, texts.itemScript, kMargin, y, 240, BS_AUTORADIOBUTTON);
  y += kRowHeight;
  form.Label(texts.itemTitle, kMargin + 20, y, 80);
  form.Edit(kTitle, current.kind == LaunchSetupItem::Kind::kScript ? current.title : u"", 110, y,
            200);
  y += kRowHeight;
  form.Label(texts.itemCommand, kMargin + 20, y, 80);
  form.Edit(kCommand, current.kind == LaunchSetupItem::Kind::kScript ? current.command : u"", 110,
            y, 300);
  form.Button(kBrowse, texts.browse, 420, y, 90);
  y += kRowHeight;
  form.Button(kSubMenu, texts.itemSubMenu, kMargin, y, 240, BS_AUTORADIOBUTTON);
  y += kRowHeight;
  form.Label(texts.subMenuName, kMargin + 20, y, 80);
  form.Edit(kName, current.kind == LaunchSetupItem::Kind::kSubMenu ? current.title : u">>", 110, y,
            200);
  y = rowsTop;
  for (int row = 0; row < 10; ++row) {
    const bool sub = current.kind == LaunchSetupItem::Kind::kSubMenu &&
                     static_cast<std::size_t>(row) < current.rows.size();
    form.Label(u"&" + FromWide(std::to_wstring(row)) + u".", kMargin + 20, y, 24);
    form.Edit(kFirstRow + 2 * row, sub ? current.rows[row].first : u"", 50, y, 150);
    form.Edit(kFirstRow + 2 * row + 1, sub ? current.rows[row].second : u"", 210, y, 300);
    y += kRowHeight;
  }
  OkCancel(form, texts, width, y);
  form.Check(current.kind == LaunchSetupItem::Kind::kScript    ? kScript
             : current.kind == LaunchSetupItem::Kind::kSubMenu ? kSubMenu
                                                               : kNone,
             true);
  form.OnCommand(kBrowse, [&form] {
    if (std::optional<std::u16string> path = BrowseScript(form.Window())) {
      form.SetText(kCommand, *path);
      form.Check(kNone, false);
      form.Check(kSubMenu, false);
      form.Check(kScript, true);
    }
  });
  if (!form.Run()) {
    return std::nullopt;
  }
  LaunchSetupItem chosen;
  if (form.Checked(kScript)) {
    chosen.kind = LaunchSetupItem::Kind::kScript;
    chosen.title = form.Text(kTitle);
    chosen.command = form.Text(kCommand);
  } else if (form.Checked(kSubMenu)) {
    chosen.kind = LaunchSetupItem::Kind::kSubMenu;
    chosen.title = form.Text(kName);
    for (int row = 0; row < 10; ++row) {
      chosen.rows.emplace_back(form.Text(kFirstRow + 2 * row), form.Text(kFirstRow + 2 * row + 1));
    }
  }
  return chosen;
}

std::u16string ItemButtonText(int item, const LaunchSetupItem& state,
                              const SettingsDialogTexts& texts) {
  return FromWide(std::to_wstring(item)) + u". " +
         (state.title.empty() ? texts.unusedItem : state.title);
}

}  // namespace

std::optional<OptionsDialogState> RunOptionsDialog(HWND owner, const OptionsDialogState& current,
                                                   const HotKeyNames& names,
                                                   const SettingsDialogTexts& texts,
                                                   std::u16string_view fontName) {
  enum : int {
    kNotExtra = 201,
    kMouseRelative,
    kFirstKey = 210,       // the key lists 210 to 213
    kFirstModifier = 220,  // the modifier lists 220 to 223
    kSchedule = 230,
  };
  const int width = 380;
  const int height = 330;
  Form form(owner, texts.options, width, height, fontName);
  int y = kMargin;
  form.Add(L"BUTTON", texts.recording, BS_GROUPBOX, -1, kMargin, y, width - 2 * kMargin,
           3 * kRowHeight + 4);
  form.Button(kNotExtra, texts.notExtraMoves, 2 * kMargin, y + 18, width - 4 * kMargin,
              BS_AUTOCHECKBOX);
  form.Button(kMouseRelative, texts.mouseRelative, 2 * kMargin, y + 18 + kRowHeight,
              width - 4 * kMargin, BS_AUTOCHECKBOX);
  form.Check(kNotExtra, current.notExtraMoveRecording);
  form.Check(kMouseRelative, current.mouseRelative);
  y += 3 * kRowHeight + 14;
  form.Add(L"BUTTON", texts.hotKeys, BS_GROUPBOX, -1, kMargin, y, width - 2 * kMargin,
           5 * kRowHeight + 4);
  const std::u16string* labels[] = {&texts.play, &texts.stop, &texts.record, &texts.tray};
  const HotKeyChoice* choices[] = {&current.play, &current.stop, &current.record, &current.tray};
  for (int row = 0; row < 4; ++row) {
    const int rowY = y + 18 + row * kRowHeight;
    form.Label(*labels[row], 2 * kMargin, rowY, 110);
    HotKeyLists(form, kFirstKey + row, kFirstModifier + row, *choices[row], names, 140, rowY);
  }
  y += 5 * kRowHeight + 14;
  form.Add(L"BUTTON", texts.scheduler, BS_GROUPBOX, -1, kMargin, y, width - 2 * kMargin,
           2 * kRowHeight);
  // The scheduler's own dialog comes with the scheduler.
  EnableWindow(form.Button(kSchedule, texts.scheduleSetup, 2 * kMargin, y + 18, 240), FALSE);
  y += 2 * kRowHeight + 10;
  OkCancel(form, texts, width, y);
  if (!form.Run()) {
    return std::nullopt;
  }
  OptionsDialogState chosen;
  chosen.notExtraMoveRecording = form.Checked(kNotExtra);
  chosen.mouseRelative = form.Checked(kMouseRelative);
  HotKeyChoice* targets[] = {&chosen.play, &chosen.stop, &chosen.record, &chosen.tray};
  for (int row = 0; row < 4; ++row) {
    *targets[row] = ChosenHotKey(form, kFirstKey + row, kFirstModifier + row);
  }
  return chosen;
}

std::optional<HotKeyChoice> RunLaunchSetupDialog(
    HWND owner, const HotKeyChoice& hotKey, const HotKeyNames& names,
    const std::function<LaunchSetupItem(int item)>& item,
    const std::function<void(int item, const LaunchSetupItem& chosen)>& store,
    const SettingsDialogTexts& texts, std::u16string_view fontName) {
  enum : int { kFirstItem = 250, kKey = 270, kModifier };
  const int width = 360;
  const int height = kMargin + 10 * kRowHeight + 2 * kRowHeight + 2 * kMargin + kRowHeight;
  Form form(owner, texts.launchSetup, width, height, fontName);
  int y = kMargin;
  for (int n = 1; n <= 10; ++n) {
    const int id = kFirstItem + n;
    form.Button(id, ItemButtonText(n, item(n), texts), kMargin, y, width - 2 * kMargin,
                BS_PUSHBUTTON | BS_LEFT);
    form.OnCommand(id, [&form, &item, &store, &texts, fontName, id, n] {
      if (std::optional<LaunchSetupItem> chosen =
              RunItemDialog(form.Window(), item(n), texts, fontName)) {
        store(n, *chosen);
        form.SetText(id, ItemButtonText(n, item(n), texts));
      }
    });
    y += kRowHeight;
  }
  y += kMargin;
  form.Label(texts.launchHotKey, kMargin, y, 120);
  HotKeyLists(form, kKey, kModifier, hotKey, names, 140, y);
  y += kRowHeight + kMargin;
  OkCancel(form, texts, width, y);
  if (!form.Run()) {
    return std::nullopt;
  }
  return ChosenHotKey(form, kKey, kModifier);
}

}  // namespace vesk::platform::win32
