// The main window on Windows: the tool bar "TFOYA.UNICODECLASS" with its five buttons and
// their hints, the letter keys, the right-button tools menu, file drops, the task-tray icon,
// the one-second timer, the system menu's own minimise item, and its file dialogs.
#include "platform/win32/win32_main_window.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/main_window.h"
#include "platform/win32/win32_settings_dialogs.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"
// After <windows.h>, which they need.
#include <commctrl.h>
#include <commdlg.h>

namespace vesk::platform {
namespace {

using win32::FromWide;
using win32::ToWide;

using win32::kHandOverMessage;
constexpr const wchar_t* kClassName = win32::kMainWindowClass;
constexpr int kClientWidth = 214;
constexpr int kClientHeight = 30;
constexpr int kNarrowButton = 38;
constexpr int kFirstButtonId = 101;
constexpr UINT kTrayMessage = 0x8006;
constexpr UINT kGoToTrayMessage = 0x8008;
constexpr UINT kPlayAtStartMessage = 0x8002;
constexpr UINT kTrayIconId = 1;
constexpr UINT_PTR kMinuteTimer = 1;
constexpr UINT kTimerMilliseconds = 1000;
// The system menu's minimise item.
constexpr UINT kMinimizeCommand = 10;
constexpr int kMinimizePosition = 3;
constexpr int kCountEditId = 4100;
constexpr int kCountPanelHeight = 34;

class Win32MainWindow;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class Win32MainWindow final : public MainWindow {
 public:
  ~Win32MainWindow() override {
    RemoveTrayIcon();
    if (window_ != nullptr) {
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
    if (font_ != nullptr) {
      DeleteObject(font_);
    }
  }

  bool Create(const MainWindowLook& look, MainWindowEvents& events) override {
    events_ = &events;
    fontName_ = look.fontName;
    texts_ = look.dialogTexts;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    if (!GetClassInfoExW(instance, kClassName, &windowClass)) {
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = MainWindowProc;
      windowClass.hInstance = instance;
      windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      windowClass.hIcon = Icon();
      windowClass.lpszClassName = kClassName;
      if (RegisterClassExW(&windowClass) == 0) {
        return false;
      }
    }
    const DWORD style = WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_APPWINDOW;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    window_ = CreateWindowExW(exStyle, kClassName, ToWide(look.caption).c_str(), style,
                              look.place.left, look.place.top, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr) {
      return false;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE,
                        look.fontName.empty() ? L"MS Shell Dlg" : ToWide(look.fontName).c_str());
    HWND tips =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);
    const int playWidth = kClientWidth - 4 * kNarrowButton;
    const int widths[5] = {kNarrowButton, kNarrowButton, playWidth, kNarrowButton, kNarrowButton};
    int left = 0;
    for (int i = 0; i < 5; ++i) {
      const DWORD buttonStyle = i == 2 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      buttons_[i] = CreateWindowExW(
          0, L"BUTTON", ToWide(look.buttonCaptions[i]).c_str(),
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | buttonStyle, left, 0, widths[i], kClientHeight,
          window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + i)), instance,
          nullptr);
      SendMessageW(buttons_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      hints_[i] = ToWide(look.buttonHints[i]);
      if (tips != nullptr) {
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(buttons_[i]);
        tool.lpszText = hints_[i].data();
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      }
      left += widths[i];
    }
    // The system menu's minimise item is the window's own command, so it can be greyed.
    HMENU system = GetSystemMenu(window_, FALSE);
    if (system != nullptr) {
      DeleteMenu(system, SC_MINIMIZE, MF_BYCOMMAND);
      InsertMenuW(system, kMinimizePosition, MF_BYPOSITION | MF_STRING, kMinimizeCommand,
                  ToWide(look.minimizeCaption).c_str());
    }
    DragAcceptFiles(window_, TRUE);
    SetTimer(window_, kMinuteTimer, kTimerMilliseconds, nullptr);
    return true;
  }

  WindowHandle Handle() override {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window_));
  }

  void SetCaption(std::u16string_view caption) override {
    SetWindowTextW(window_, ToWide(caption).c_str());
    if (inTray_) {
      AddOrModifyTrayIcon(caption, NIM_MODIFY);
    }
  }

  void SetButtonEnabled(MainButton button, bool enabled) override {
    EnableWindow(buttons_[static_cast<int>(button)], enabled ? TRUE : FALSE);
  }

  bool ButtonEnabled(MainButton button) override {
    return IsWindowEnabled(buttons_[static_cast<int>(button)]) != FALSE;
  }

  void SetVisible(bool visible) override { ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }

  bool IsVisible() override { return IsWindowVisible(window_) != FALSE; }

  WindowBounds Bounds() override {
    RECT rect{};
    GetWindowRect(window_, &rect);
    return WindowBounds{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }

  void MoveTo(int left, int top) override {
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void BringToFront() override {
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    HWND play = buttons_[static_cast<int>(MainButton::kPlay)];
    if (IsWindowEnabled(play)) {
      SetFocus(play);
    }
  }

  void SetTopMost(bool topMost) override {
    SetWindowPos(window_, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  bool TopMostAllowed() override {
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu != nullptr && IsWindowVisible(menu)) {
      return false;
    }
    BOOL saverRunning = FALSE;
    if (SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &saverRunning, 0) && saverRunning) {
      return false;
    }
    HWND corner = WindowFromPoint(POINT{0, 0});
    wchar_t className[64] = {};
    if (corner != nullptr && GetClassNameW(corner, className, 64) > 0 &&
        std::wstring_view(className) == L"FAKEDESKTOPWCLASS") {
      return false;
    }
    return true;
  }

  bool ForegroundIsOwn(WindowHandle other) override {
    HWND foreground = GetForegroundWindow();
    return foreground == window_ ||
           (other != 0 && foreground == reinterpret_cast<HWND>(static_cast<std::uintptr_t>(other)));
  }

  int ShowMenu(const std::vector<MenuEntry>& entries, ScreenPoint point) override {
    HMENU menu = BuildMenu(entries);
    // The menu closes when the user clicks elsewhere only when the window is in front.
    SetForegroundWindow(window_);
    const int command = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                       point.x, point.y, 0, window_, nullptr));
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    return command;
  }

  void AddTrayIcon(std::u16string_view tip) override {
    inTray_ = AddOrModifyTrayIcon(tip, NIM_ADD);
  }

  void RemoveTrayIcon() override {
    if (!inTray_) {
      return;
    }
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = window_;
    data.uID = kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
    inTray_ = false;
  }

  std::optional<std::pair<std::u16string, int>> ChooseScript(
      std::u16string_view countLabel) override {
    std::wstring file(MAX_PATH * 4, L'\0');
    OpenCount count{ToWide(countLabel), 1, font_};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = L"VeskScript Files (*.VSK)\0*.VSK\0";
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                   OFN_ENABLEHOOK | OFN_ENABLESIZING;
    dialog.lpfnHook = OpenHook;
    dialog.lCustData = reinterpret_cast<LPARAM>(&count);
    if (!GetOpenFileNameW(&dialog)) {
      return std::nullopt;
    }
    file.resize(wcslen(file.c_str()));
    return std::make_pair(FromWide(file), count.value);
  }

  std::optional<std::u16string> ChooseSavePath() override {
    std::wstring file(MAX_PATH * 4, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = L"VeskScript Files (*.VSK)\0*.VSK\0";
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrDefExt = L"VSK";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetSaveFileNameW(&dialog)) {
      return std::nullopt;
    }
    file.resize(wcslen(file.c_str()));
    return FromWide(file);
  }

  bool AskYesNo(std::u16string_view text, std::u16string_view title) override {
    return MessageBoxW(window_, ToWide(text).c_str(), ToWide(title).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

  std::optional<OptionsDialogState> ShowOptions(const OptionsDialogState& current,
                                                const HotKeyNames& names) override {
    return win32::RunOptionsDialog(window_, current, names, texts_, fontName_);
  }

  std::optional<HotKeyChoice> ShowLaunchSetup(
      const HotKeyChoice& hotKey, const HotKeyNames& names,
      const std::function<LaunchSetupItem(int item)>& item,
      const std::function<void(int item, const LaunchSetupItem& chosen)>& store) override {
    return win32::RunLaunchSetupDialog(window_, hotKey, names, item, store, texts_, fontName_);
  }

  void OpenDocument(std::u16string_view path) override {
    ShellExecuteW(window_, L"open", ToWide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }

  void PostGoToTray() override { PostMessageW(window_, kGoToTrayMessage, 0, 0); }
  void PostPlayAtStart() override { PostMessageW(window_, kPlayAtStartMessage, 0, 0); }

  void RunUntilClosed() override {
    MSG message{};
    while (!closed_) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        break;
      }
      if (message.message == WM_KEYDOWN && OwnsKeyMessage(message.hwnd) &&
          LetterKey(message.wParam)) {
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void Close() override {
    closed_ = true;
    RemoveTrayIcon();
    if (window_ != nullptr) {
      KillTimer(window_, kMinuteTimer);
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
      window_ = nullptr;
    }
    // Wakes the loop that waits for messages.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  }

  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= kFirstButtonId &&
            LOWORD(wParam) < kFirstButtonId + 5) {
          events_->OnButton(static_cast<MainButton>(LOWORD(wParam) - kFirstButtonId));
          return 0;
        }
        break;
      case WM_CONTEXTMENU: {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (point.x == -1 && point.y == -1) {
          GetCursorPos(&point);
        }
        events_->OnContextMenu(ScreenPoint{point.x, point.y});
        return 0;
      }
      case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::u16string> files;
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
          std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
          name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
          files.push_back(FromWide(name));
        }
        DragFinish(drop);
        events_->OnDrop(files);
        return 0;
      }
      case kTrayMessage:
        switch (static_cast<UINT>(lParam)) {
          case WM_LBUTTONDOWN:
            events_->OnTray(TrayEvent::kLeftDown);
            break;
          case WM_LBUTTONDBLCLK:
            events_->OnTray(TrayEvent::kLeftDoubleClick);
            break;
          case WM_RBUTTONDOWN:
            events_->OnTray(TrayEvent::kRightDown);
            break;
          default:
            break;
        }
        return 0;
      case kGoToTrayMessage:
        events_->OnGoToTray();
        return 0;
      case kPlayAtStartMessage:
        events_->OnPlayAtStart();
        return 0;
      case kHandOverMessage:
        events_->OnScriptHandedOver(static_cast<int>(wParam));
        return 0;
      case WM_TIMER:
        if (wParam == kMinuteTimer) {
          events_->OnTimer();
          return 0;
        }
        break;
      case WM_CLOSE:
        events_->OnCloseRequest();
        return 0;
      case WM_SYSCOMMAND: {
        HMENU system = GetSystemMenu(window_, FALSE);
        if (wParam == kMinimizeCommand || (wParam & 0xFFF0) == SC_MINIMIZE) {
          ShowWindow(window_, SW_MINIMIZE);
          EnableMenuItem(system, kMinimizeCommand, MF_BYCOMMAND | MF_GRAYED);
          return 0;
        }
        if ((wParam & 0xFFF0) == SC_RESTORE) {
          EnableMenuItem(system, kMinimizeCommand, MF_BYCOMMAND | MF_ENABLED);
        }
        break;
      }
      default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
  }

 private:
  // The run count of the open dialog: an edit with a spin below the file list.
  struct OpenCount {
    std::wstring label;
    int value = 1;
    HFONT font = nullptr;
  };

  static UINT_PTR CALLBACK OpenHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* dialog = reinterpret_cast<OPENFILENAMEW*>(lParam);
      SetWindowLongPtrW(hook, GWLP_USERDATA, dialog->lCustData);
      return 0;
    }
    auto* count = reinterpret_cast<OpenCount*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
    if (message != WM_NOTIFY || count == nullptr) {
      return 0;
    }
    const auto* notice = reinterpret_cast<OFNOTIFYW*>(lParam);
    HWND parent = GetParent(hook);
    if (notice->hdr.code == CDN_INITDONE) {
      // The hook's own child dialog carries the panel, below the dialog's own controls: the
      // dialog grows by the panel's height.
      RECT area{};
      GetClientRect(parent, &area);
      RECT outer{};
      GetWindowRect(parent, &outer);
      SetWindowPos(parent, nullptr, 0, 0, outer.right - outer.left,
                   outer.bottom - outer.top + kCountPanelHeight, SWP_NOMOVE | SWP_NOZORDER);
      SetWindowPos(hook, nullptr, 0, area.bottom, area.right, kCountPanelHeight, SWP_NOZORDER);
      HINSTANCE instance = GetModuleHandleW(nullptr);
      HWND label = CreateWindowExW(0, L"STATIC", count->label.c_str(), WS_CHILD | WS_VISIBLE, 8, 8,
                                   120, 20, hook, nullptr, instance, nullptr);
      HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"1",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER, 130, 6, 90, 22,
                                  hook, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCountEditId)),
                                  instance, nullptr);
      SendMessageW(edit, EM_LIMITTEXT, 9, 0);
      HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                                  WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT |
                                      UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                  0, 0, 0, 0, hook, nullptr, instance, nullptr);
      SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
      SendMessageW(spin, UDM_SETRANGE32, 1, 999999999);
      SendMessageW(spin, UDM_SETPOS32, 0, 1);
      for (HWND control : {label, edit}) {
        if (control != nullptr && count->font != nullptr) {
          SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(count->font), FALSE);
        }
      }
    } else if (notice->hdr.code == CDN_FILEOK) {
      wchar_t text[16] = {};
      GetDlgItemTextW(hook, kCountEditId, text, 16);
      const long value = wcstol(text, nullptr, 10);
      count->value = value > 0 ? static_cast<int>(value) : 1;
    }
    return 0;
  }

  static HICON Icon() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON icon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 16, 16, 0));
    return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
  }

  bool AddOrModifyTrayIcon(std::u16string_view tip, DWORD action) {
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = window_;
    data.uID = kTrayIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = Icon();
    const std::wstring wide = ToWide(tip.substr(0, 63));
    wcsncpy(data.szTip, wide.c_str(), 63);
    return Shell_NotifyIconW(action, &data) != FALSE;
  }

  static HMENU BuildMenu(const std::vector<MenuEntry>& entries) {
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& entry : entries) {
      if (!entry.children.empty()) {
        AppendMenuW(menu, MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(BuildMenu(entry.children)),
                    ToWide(entry.text).c_str());
      } else if (entry.text.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        AppendMenuW(menu, MF_STRING | (entry.result <= 0 ? MF_GRAYED : 0),
                    static_cast<UINT_PTR>(entry.result <= 0 ? 0 : entry.result),
                    ToWide(entry.text).c_str());
      }
    }
    return menu;
  }

  bool OwnsKeyMessage(HWND target) const {
    return target != nullptr && (target == window_ || GetParent(target) == window_);
  }

  // L, S, P, R and O, in either case and without Ctrl or Alt.
  bool LetterKey(WPARAM key) {
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) {
      return false;
    }
    const char16_t letter = static_cast<char16_t>(key);
    if (letter != u'L' && letter != u'S' && letter != u'P' && letter != u'R' && letter != u'O') {
      return false;
    }
    events_->OnKey(letter);
    return true;
  }

  HWND window_ = nullptr;
  HWND buttons_[5] = {};
  std::wstring hints_[5];
  HFONT font_ = nullptr;
  std::u16string fontName_;
  SettingsDialogTexts texts_;
  MainWindowEvents* events_ = nullptr;
  bool inTray_ = false;
  bool closed_ = false;
};

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    return self->Dispatch(message, wParam, lParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<MainWindow> CreatePlatformMainWindow() {
  return std::make_unique<Win32MainWindow>();
}

}  // namespace vesk::platform
