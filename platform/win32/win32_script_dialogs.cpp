// The script's dialogs on Windows: dialog windows of the system's dialog class, made from an
// empty template and filled with controls placed in pixels, run by a modal loop of their own
// that keeps dispatching the thread's messages (hotkeys, wake-ups of script threads) and
// polls the stop request. Each box remembers the foreground window and gives it back.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_layout.h"
#include "platform/script_dialogs.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"
// After <windows.h>, which it needs.
#include <commctrl.h>

namespace vesk::platform {
namespace {

using win32::ToWide;

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMilliseconds = 20;
constexpr UINT_PTR kTimeoutTimer = 2;
constexpr int kTimeoutTick = 200;
constexpr int kFirstItemId = 100;
constexpr int kFirstLinkId = 5000;
constexpr int kLabelId = 4000;
constexpr int kEditId = 4001;
constexpr int kListId = 4002;
constexpr int kProgressId = 4003;
constexpr int kMargin = 16;
constexpr int kTop = 12;
constexpr COLORREF kLinkColour = RGB(0, 0, 255);

struct TextSize {
  int width = 0;
  int height = 0;
};

// A font made for one box, with its measurements.
class BoxFont {
 public:
  explicit BoxFont(const FontChoice& choice, bool underline = false) {
    font_ = CreateFontW(-choice.size, 0, 0, 0, FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, ToWide(choice.name).c_str());
    if (font_ == nullptr) {
      font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
      stock_ = true;
    }
  }
  ~BoxFont() {
    if (!stock_) {
      DeleteObject(font_);
    }
  }
  BoxFont(const BoxFont&) = delete;
  BoxFont& operator=(const BoxFont&) = delete;

  HFONT Handle() const { return font_; }

  TextSize Measure(std::u16string_view text) const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE size{};
    const std::wstring wide = ToWide(text);
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return TextSize{size.cx, metrics.tmHeight};
  }
  int LineHeight() const { return Measure(u"W").height; }

 private:
  HFONT font_ = nullptr;
  bool stock_ = false;
};

// What a box's dialog procedure works on.
struct Box {
  enum class Kind { kMessage, kInput, kSelection };
  Kind kind = Kind::kMessage;
  bool done = false;
  int result = 0;         // the id of the control that ended the box
  bool timedOut = false;  // the selection box's time ran out
  int timeLeft = 0;       // milliseconds, for the time-out bar
  std::vector<std::wstring> links;
  HFONT linkFont = nullptr;
  std::u16string typed;  // the input box's text when OK ended it
  std::vector<std::size_t> chosen;
  SelectionKind selection = SelectionKind::kButtons;
  std::size_t itemCount = 0;
};

void CollectSelection(HWND dialog, Box& box) {
  box.chosen.clear();
  switch (box.selection) {
    case SelectionKind::kCheckBoxes:
    case SelectionKind::kRadioButtons:
      for (std::size_t i = 0; i < box.itemCount; ++i) {
        if (IsDlgButtonChecked(dialog, kFirstItemId + static_cast<int>(i)) == BST_CHECKED) {
          box.chosen.push_back(i);
        }
      }
      break;
    case SelectionKind::kDropDown: {
      const LRESULT index = SendDlgItemMessageW(dialog, kListId, CB_GETCURSEL, 0, 0);
      if (index >= 0) {
        box.chosen.push_back(static_cast<std::size_t>(index));
      }
      break;
    }
    case SelectionKind::kList:
      for (std::size_t i = 0; i < box.itemCount; ++i) {
        if (SendDlgItemMessageW(dialog, kListId, LB_GETSEL, i, 0) > 0) {
          box.chosen.push_back(i);
        }
      }
      break;
    case SelectionKind::kButtons:
      break;
  }
}

void End(Box& box, int result) {
  box.done = true;
  box.result = result;
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND: {
      if (box == nullptr) {
        return FALSE;
      }
      const int id = LOWORD(wParam);
      if (id >= kFirstLinkId && id < kFirstLinkId + static_cast<int>(box->links.size())) {
        if (HIWORD(wParam) == STN_CLICKED) {
          ShellExecuteW(dialog, L"open", box->links[id - kFirstLinkId].c_str(), nullptr, nullptr,
                        SW_SHOWNORMAL);
        }
        return TRUE;
      }
      if (HIWORD(wParam) != BN_CLICKED || (id != IDOK && id != IDCANCEL && id < kFirstItemId)) {
        return FALSE;
      }
      if (box->kind == Box::Kind::kInput && id == IDOK) {
        HWND edit = GetDlgItem(dialog, kEditId);
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        box->typed = win32::FromWide(text);
      }
      if (box->kind == Box::Kind::kSelection) {
        if (box->selection == SelectionKind::kButtons) {
          // Enter on no button at all is no choice.
          if (id == IDOK) {
            return TRUE;
          }
          if (id != IDCANCEL) {
            box->chosen = {static_cast<std::size_t>(id - kFirstItemId)};
          }
        } else if (id == IDOK) {
          CollectSelection(dialog, *box);
        } else if (id != IDCANCEL) {
          return FALSE;  // a check box or radio button changed
        }
      }
      End(*box, id);
      return TRUE;
    }
    case WM_CLOSE:
      if (box != nullptr) {
        End(*box, IDCANCEL);
      }
      return TRUE;
    case WM_TIMER:
      if (box != nullptr && wParam == kTimeoutTimer) {
        box->timeLeft -= kTimeoutTick;
        SendDlgItemMessageW(dialog, kProgressId, PBM_SETPOS, std::max(box->timeLeft, 0), 0);
        if (box->timeLeft <= 0) {
          box->timedOut = true;
          End(*box, IDCANCEL);
        }
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (box != nullptr && id >= kFirstLinkId) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, kLinkColour);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
    }
    case WM_SETCURSOR: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
      if (box != nullptr && id >= kFirstLinkId) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// An empty dialog of the system's class, hidden and without caption; its controls are added
// in pixels.
HWND MakeDialog(Box& box) {
  alignas(4) WORD templ[16] = {};
  auto* header = reinterpret_cast<DLGTEMPLATE*>(templ);
  header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  header->dwExtendedStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), header, nullptr, BoxProc,
                                           reinterpret_cast<LPARAM>(&box));
  return dialog;
}

HWND AddControl(HWND dialog, const wchar_t* className, std::u16string_view text, DWORD style,
                int id, int x, int y, int width, int height, HFONT font, DWORD exStyle = 0) {
  HWND control =
      CreateWindowExW(exStyle, className, ToWide(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y,
                      width, height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                      GetModuleHandleW(nullptr), nullptr);
  if (control != nullptr) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return control;
}

// Sizes the dialog to the client area and puts it on top: centred on the screen's work area,
// or at the place asked, kept on the screen.
void PlaceDialog(HWND dialog, const DialogFrame& frame, int clientWidth, int clientHeight) {
  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  if (frame.place) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    x = std::clamp(frame.place->x, 0, std::max(screenWidth - width, 0));
    y = std::clamp(frame.place->y, 0, std::max(screenHeight - height, 0));
  }
  SetWindowPos(dialog, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
}

// Runs the box until a control, Esc, the close button, its time or the stop request ends it.
// The thread's messages go on being dispatched meanwhile.
// focus: the control that gets the focus (through the dialog manager, so that a push button
// with the focus is the one Enter presses); defaultId: Enter's button elsewhere.
void RunModal(HWND dialog, Box& box, const DialogFrame& frame, HWND focus, int defaultId) {
  HWND previous = GetForegroundWindow();
  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(dialog);
  SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
  if (focus != nullptr) {
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
  }
  // The caption comes last: a script thread that looks for the box by its title finds it
  // only once keys typed into it reach the control with the focus.
  SetWindowTextW(dialog, ToWide(frame.caption).c_str());
  SetTimer(dialog, kPollTimer, kPollMilliseconds, nullptr);
  MSG message{};
  while (!box.done) {
    if (frame.stopping && frame.stopping()) {
      End(box, 0);
      break;
    }
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The program is closing: leave the quit message for the loop that waits for it.
      PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 0);
      End(box, 0);
      break;
    }
    if (!IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  KillTimer(dialog, kPollTimer);
  DestroyWindow(dialog);
  if (previous != nullptr && IsWindow(previous)) {
    SetForegroundWindow(previous);
  }
}

class Win32ScriptDialogs final : public ScriptDialogs {
 public:
  Win32ScriptDialogs() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
  }

  bool Available() const override { return true; }

  int ShowMessageBox(const MessageBoxRequest& request) override {
    Box box;
    box.kind = Box::Kind::kMessage;
    HWND dialog = MakeDialog(box);
    if (dialog == nullptr) {
      return 0;
    }
    BoxFont font(request.frame.font);
    BoxFont linkFont(request.frame.font, true);
    std::u16string text;
    int labelWidth = 0;
    for (std::size_t i = 0; i < request.lines.size(); ++i) {
      if (i > 0) {
        text += u"\r\n";
      }
      text += request.lines[i];
      labelWidth = std::max(labelWidth, font.Measure(request.lines[i]).width);
    }
    const int lineHeight = font.LineHeight();
    const int labelHeight =
        lineHeight * static_cast<int>(std::max<std::size_t>(request.lines.size(), 1));
    const layout::ButtonRow row = layout::MessageButtonRow(
        layout::MessageClientWidth(labelWidth), static_cast<int>(request.buttons.size()));
    AddControl(dialog, L"STATIC", text, SS_LEFT | SS_NOPREFIX, kLabelId, kMargin, kTop, labelWidth,
               labelHeight, font.Handle());
    for (const TextLink& link : request.links) {
      const std::u16string& line = request.lines[link.line];
      const std::u16string address = line.substr(link.column, link.length);
      const int left = kMargin + font.Measure(line.substr(0, link.column)).width;
      const int top = kTop + static_cast<int>(link.line) * lineHeight;
      AddControl(dialog, L"STATIC", address, SS_LEFT | SS_NOPREFIX | SS_NOTIFY,
                 kFirstLinkId + static_cast<int>(box.links.size()), left, top,
                 font.Measure(address).width, lineHeight, linkFont.Handle());
      box.links.push_back(ToWide(address));
    }
    const int buttonTop = kTop + labelHeight + 24;
    HWND focus = nullptr;
    int defaultId = 0;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
      const DialogButton& button = request.buttons[i];
      const bool isDefault = request.focusButton == 0 && i == 0;
      HWND control = AddControl(
          dialog, L"BUTTON", button.caption,
          WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), kFirstItemId + button.result,
          row.firstLeft + layout::kButtonPitch * static_cast<int>(i), buttonTop,
          layout::kButtonWidth, layout::kButtonHeight, font.Handle());
      if (isDefault || button.result == request.focusButton) {
        focus = control;
        defaultId = kFirstItemId + button.result;
      }
    }
    PlaceDialog(dialog, request.frame, row.clientWidth, buttonTop + layout::kButtonHeight + 12);
    RunModal(dialog, box, request.frame, focus, defaultId);
    if (box.result == IDCANCEL) {
      return request.cancelResult;
    }
    return box.result >= kFirstItemId ? box.result - kFirstItemId : 0;
  }

  std::optional<std::u16string> ShowInputBox(const InputBoxRequest& request) override {
    Box box;
    box.kind = Box::Kind::kInput;
    HWND dialog = MakeDialog(box);
    if (dialog == nullptr) {
      return std::nullopt;
    }
    BoxFont font(request.frame.font);
    const TextSize prompt = font.Measure(request.prompt);
    const int editHeight = prompt.height + 8;
    const int editWidth = std::max(prompt.width, 240);
    const int clientWidth = std::max(editWidth + 2 * kMargin, prompt.width + 18);
    AddControl(dialog, L"STATIC", request.prompt, SS_LEFT | SS_NOPREFIX, kLabelId, kMargin, kTop,
               prompt.width, prompt.height, font.Handle());
    const int editTop = kTop + prompt.height + 6;
    HWND edit =
        AddControl(dialog, L"EDIT", request.defaultText,
                   WS_TABSTOP | ES_AUTOHSCROLL | (request.masked ? ES_PASSWORD : 0), kEditId,
                   kMargin, editTop, editWidth, editHeight, font.Handle(), WS_EX_CLIENTEDGE);
    if (request.masked) {
      SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
    }
    SendMessageW(edit, EM_SETSEL, 0, -1);
    const int buttonTop = editTop + editHeight + 8;
    const int cancelLeft = clientWidth - kMargin - layout::kButtonWidth;
    AddControl(dialog, L"BUTTON", request.okCaption, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
               cancelLeft - layout::kButtonPitch, buttonTop, layout::kButtonWidth,
               layout::kButtonHeight, font.Handle());
    AddControl(dialog, L"BUTTON", request.cancelCaption, WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
               cancelLeft, buttonTop, layout::kButtonWidth, layout::kButtonHeight, font.Handle());
    PlaceDialog(dialog, request.frame, clientWidth, buttonTop + layout::kButtonHeight + 10);
    RunModal(dialog, box, request.frame, edit, IDOK);
    if (box.result != IDOK) {
      return std::nullopt;
    }
    return box.typed;
  }

  SelectionOutcome ShowSelectionBox(const SelectionBoxRequest& request) override {
    Box box;
    box.kind = Box::Kind::kSelection;
    box.selection = request.kind;
    box.itemCount = request.items.size();
    HWND dialog = MakeDialog(box);
    if (dialog == nullptr) {
      return {};
    }
    BoxFont font(request.frame.font);
    const TextSize prompt = font.Measure(request.prompt);
    int widest = 0;
    for (const std::u16string& item : request.items) {
      widest = std::max(widest, font.Measure(item + u"WW").width);
    }
    const int clientWidth = layout::SelectionClientWidth(widest, prompt.width);
    const int innerWidth = clientWidth - 2 * kMargin;
    AddControl(dialog, L"STATIC", request.prompt, SS_LEFT | SS_NOPREFIX, kLabelId, kMargin, kTop,
               prompt.width, prompt.height, font.Handle());
    int y = kTop + prompt.height + 8;
    HWND focus = nullptr;
    const auto count = static_cast<int>(request.items.size());
    switch (request.kind) {
      case SelectionKind::kButtons:
        for (int i = 0; i < count; ++i) {
          HWND button = AddControl(dialog, L"BUTTON", request.items[static_cast<std::size_t>(i)],
                                   WS_TABSTOP | BS_PUSHBUTTON, kFirstItemId + i, kMargin, y,
                                   innerWidth, layout::kButtonHeight, font.Handle());
          focus = focus != nullptr ? focus : button;
          y += layout::kSelectionPitch;
        }
        break;
      case SelectionKind::kCheckBoxes:
      case SelectionKind::kRadioButtons: {
        const bool radio = request.kind == SelectionKind::kRadioButtons;
        for (int i = 0; i < count; ++i) {
          HWND button = AddControl(
              dialog, L"BUTTON", request.items[static_cast<std::size_t>(i)],
              WS_TABSTOP | (radio ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX) | (i == 0 ? WS_GROUP : 0),
              kFirstItemId + i, kMargin, y, innerWidth, layout::kButtonHeight, font.Handle());
          if (radio && i == 0) {
            SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
          }
          focus = focus != nullptr ? focus : button;
          y += layout::kSelectionPitch;
        }
        break;
      }
      case SelectionKind::kDropDown: {
        HWND combo =
            AddControl(dialog, L"COMBOBOX", u"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                       kListId, kMargin, y, innerWidth, 200, font.Handle());
        for (const std::u16string& item : request.items) {
          SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str()));
        }
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        focus = combo;
        y += layout::kSelectionPitch + 4;
        break;
      }
      case SelectionKind::kList: {
        const int height =
            layout::SelectionListHeight(font.LineHeight(), count, GetSystemMetrics(SM_CYSCREEN));
        HWND list =
            AddControl(dialog, L"LISTBOX", u"",
                       WS_TABSTOP | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, kListId,
                       kMargin, y, innerWidth, height, font.Handle(), WS_EX_CLIENTEDGE);
        for (const std::u16string& item : request.items) {
          SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str()));
        }
        SendMessageW(list, LB_SETSEL, TRUE, 0);
        focus = list;
        y += height + 8;
        break;
      }
    }
    if (request.kind != SelectionKind::kButtons) {
      AddControl(dialog, L"BUTTON", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                 (clientWidth - layout::kButtonWidth) / 2, y + 4, layout::kButtonWidth,
                 layout::kButtonHeight, font.Handle());
      y += layout::kButtonHeight + 12;
    }
    if (request.timeoutSeconds > 0) {
      box.timeLeft = request.timeoutSeconds * 1000;
      HWND bar = AddControl(dialog, PROGRESS_CLASSW, u"", PBS_SMOOTH, kProgressId, 0, y,
                            clientWidth, 6, font.Handle());
      SendMessageW(bar, PBM_SETRANGE32, 0, box.timeLeft);
      SendMessageW(bar, PBM_SETPOS, box.timeLeft, 0);
      y += 6;
      SetTimer(dialog, kTimeoutTimer, kTimeoutTick, nullptr);
    }
    PlaceDialog(dialog, request.frame, clientWidth, y + 4);
    RunModal(dialog, box, request.frame, focus,
             request.kind == SelectionKind::kButtons ? kFirstItemId : IDOK);
    SelectionOutcome outcome;
    if (box.timedOut) {
      outcome.end = SelectionOutcome::End::kTimedOut;
    } else if (box.result != IDCANCEL && box.result != 0) {
      outcome.end = SelectionOutcome::End::kChosen;
      outcome.chosen = box.chosen;
    }
    return outcome;
  }

  int ShowPopupMenu(const PopupMenuRequest& request) override {
    Box box;
    // The menu's owner: a dialog that nobody sees, which keeps the stop request polled.
    HWND owner = MakeDialog(box);
    if (owner == nullptr) {
      return -1;
    }
    HMENU menu = MakeMenu(request.entries);
    POINT at{};
    if (request.place) {
      at = POINT{request.place->x, request.place->y};
    } else {
      GetCursorPos(&at);
    }
    HWND previous = GetForegroundWindow();
    SetWindowPos(owner, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetForegroundWindow(owner);
    stopping_ = request.stopping;
    SetTimer(owner, kPollTimer, kPollMilliseconds, StopMenuWhenAsked);
    const UINT command = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                         at.y, owner, nullptr));
    KillTimer(owner, kPollTimer);
    stopping_ = {};
    DestroyMenu(menu);
    DestroyWindow(owner);
    if (previous != nullptr && IsWindow(previous)) {
      SetForegroundWindow(previous);
    }
    return command == 0 ? -1 : static_cast<int>(command) - 1;
  }

 private:
  static HMENU MakeMenu(const std::vector<MenuEntry>& entries) {
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& entry : entries) {
      const std::wstring text = ToWide(entry.text);
      if (!entry.children.empty()) {
        AppendMenuW(menu, MF_STRING | MF_POPUP,
                    reinterpret_cast<UINT_PTR>(MakeMenu(entry.children)), text.c_str());
      } else {
        // Command numbers from 1: TrackPopupMenuEx gives 0 for no choice.
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.result + 1), text.c_str());
      }
    }
    return menu;
  }

  static void CALLBACK StopMenuWhenAsked(HWND, UINT, UINT_PTR, DWORD) {
    if (stopping_ && stopping_()) {
      EndMenu();
    }
  }

  // The stop test of the menu on the screen (one at a time: the menu is modal).
  static inline std::function<bool()> stopping_;
};

}  // namespace

std::unique_ptr<ScriptDialogs> CreatePlatformScriptDialogs() {
  return std::make_unique<Win32ScriptDialogs>();
}

}  // namespace vesk::platform
