// A target for the desktop tests: the top-level window "VESK Test Window" with a text box,
// buttons and check boxes, which writes what it receives to a log file, one UTF-8 line per
// event, so that a test can read back what a script did to it.
//
//   control_window.exe [--log file] [--title text] [--extra n] [--open-when file]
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
// The client area shows a block of four colours for the screen image tests: at client (290,
// 140), 40 x 24 pixels, red and green above, blue and yellow below, 20 x 12 pixels each.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMainClass[] = L"VeskTestWindow";
constexpr wchar_t kExtraClass[] = L"VeskExtraWindow";
constexpr wchar_t kDefaultTitle[] = L"VESK Test Window";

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

LRESULT CALLBACK ExtraProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
  for (int i = 1; argv != nullptr && i + 1 < count; i += 2) {
    const std::wstring option = argv[i];
    if (option == L"--log")
      logPath = argv[i + 1];
    else if (option == L"--title")
      title = argv[i + 1];
    else if (option == L"--extra")
      extra = _wtoi(argv[i + 1]);
    else if (option == L"--open-when")
      openWhen = argv[i + 1];
  }
  if (argv != nullptr)
    LocalFree(argv);
  if (!logPath.empty())
    logFile = _wfopen(logPath.c_str(), L"w");

  if (!Register(kMainClass, MainProc) || !Register(kExtraClass, ExtraProc))
    return 1;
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
  HWND window = CreateWindowExW(0, kMainClass, title.c_str(), WS_OVERLAPPEDWINDOW, 200, 150, 400,
                                260, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr)
    return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetForegroundWindow(window);
  Log("ready");

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (logFile != nullptr)
    std::fclose(logFile);
  return 0;
}
