// The balloons on Windows: borderless top-most tool windows shaped by a window region, painted
// by the program itself, and kept above other top-most windows by a timer. They never take
// the focus: shown without activation, and a click on one does not activate it either.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/balloon.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace vesk::platform {
namespace {

constexpr const wchar_t* kClassName = L"VESK.Balloon";
constexpr UINT_PTR kOnTopTimer = 1;
constexpr UINT kOnTopMilliseconds = 1000;
constexpr int kOutlineWidth = 2;

// What a balloon window keeps: its look and the font it is drawn with.
struct BalloonState {
  BalloonLook look;
  bool shaped = false;
  HFONT font = nullptr;
  FontChoice fontChoice;
};

BalloonState* StateOf(HWND window) {
  return reinterpret_cast<BalloonState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HFONT MakeFont(const FontChoice& font) {
  // Windows substitutes another font when the one named is missing.
  return CreateFontW(-font.size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, win32::ToWide(font.name).c_str());
}

BOOL CALLBACK FindOwnDialog(HWND window, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (IsWindowVisible(window) && std::wstring(className) == L"#32770") {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

// A selection box (or any box of the program) stays above the balloon while it is open.
bool OwnDialogOpen() {
  bool found = false;
  EnumThreadWindows(GetCurrentThreadId(), FindOwnDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

void KeepOnTop(HWND window) {
  if (IsWindowVisible(window) && !OwnDialogOpen()) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// The outline's points inside the window: the region leaves out its right and bottom edges.
std::vector<POINT> DrawnPoints(const BalloonLook& look) {
  std::vector<POINT> points;
  for (const BalloonPoint& point : look.outlinePoints) {
    points.push_back(POINT{std::min(point.x, look.width - 1), std::min(point.y, look.height - 1)});
  }
  return points;
}

void Paint(HWND window, const BalloonState& state) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  const BalloonLook& look = state.look;
  RECT client{0, 0, look.width, look.height};
  HBRUSH fill = CreateSolidBrush(look.fillColour);
  FillRect(dc, &client, fill);
  DeleteObject(fill);
  if (look.outline && look.outlinePoints.size() >= 3) {
    HPEN pen = CreatePen(PS_SOLID, kOutlineWidth, look.outlineColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const std::vector<POINT> points = DrawnPoints(look);
    Polygon(dc, points.data(), static_cast<int>(points.size()));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  HGDIOBJ oldFont = SelectObject(dc, state.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look.textColour);
  const std::wstring text = win32::ToWide(look.text);
  RECT textRect{look.textAt.x, look.textAt.y, look.width, look.height};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
            DT_LEFT | DT_TOP | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

LRESULT CALLBACK BalloonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      if (BalloonState* state = StateOf(window)) {
        Paint(window, *state);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the whole window
    case WM_TIMER:
      if (wParam == kOnTopTimer) {
        KeepOnTop(window);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);  // the script decides when its balloon goes
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterBalloonClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, kClassName, &windowClass)) {
    return true;
  }
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = BalloonProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND ToHwnd(BalloonHandle balloon) {
  return reinterpret_cast<HWND>(balloon);
}

// Gives the window a new look: text, font, size, region and see-through.
void Reshape(HWND window, BalloonState& state, const BalloonLook& look) {
  if (state.font == nullptr || !(state.fontChoice == look.font)) {
    if (HFONT made = MakeFont(look.font)) {
      if (state.font != nullptr) {
        DeleteObject(state.font);
      }
      state.font = made;
      state.fontChoice = look.font;
    }
  }
  state.look = look;
  state.shaped = true;
  SetWindowTextW(window, win32::ToWide(look.text).c_str());
  SetWindowPos(window, nullptr, 0, 0, look.width, look.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  std::vector<POINT> points;
  for (const BalloonPoint& point : look.outlinePoints) {
    points.push_back(POINT{point.x, point.y});
  }
  // The window takes the region over.
  if (points.size() >= 3) {
    SetWindowRgn(window, CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING),
                 TRUE);
  } else {
    SetWindowRgn(window, nullptr, TRUE);
  }
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (look.seeThrough == BalloonSeeThrough::kNone) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  } else {
    SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    if (look.seeThrough == BalloonSeeThrough::kColourKey) {
      SetLayeredWindowAttributes(window, look.fillColour, 255, LWA_COLORKEY);
    } else {
      SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(std::clamp(look.opacity, 0, 255)),
                                 LWA_ALPHA);
    }
  }
  InvalidateRect(window, nullptr, TRUE);
}

class Win32Balloons final : public Balloons {
 public:
  bool Available() const override { return true; }

  BalloonPoint MeasureText(std::u16string_view text, const FontChoice& font) override {
    HFONT made = MakeFont(font);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = made != nullptr ? SelectObject(dc, made) : nullptr;
    const std::wstring wide = win32::ToWide(text);
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &bounds,
              DT_CALCRECT | DT_LEFT | DT_TOP | DT_NOPREFIX | DT_EXPANDTABS);
    if (old != nullptr) {
      SelectObject(dc, old);
    }
    ReleaseDC(nullptr, dc);
    if (made != nullptr) {
      DeleteObject(made);
    }
    return BalloonPoint{static_cast<int>(bounds.right - bounds.left),
                        static_cast<int>(bounds.bottom - bounds.top)};
  }

  BalloonHandle Create() override {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterBalloonClass(instance)) {
      return 0;
    }
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName,
                                  L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
      return 0;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new BalloonState));
    SetTimer(window, kOnTopTimer, kOnTopMilliseconds, nullptr);
    return reinterpret_cast<BalloonHandle>(window);
  }

  void Show(BalloonHandle balloon, const BalloonLook& look, BalloonPoint at) override {
    HWND window = ToHwnd(balloon);
    BalloonState* state = StateOf(window);
    if (state == nullptr) {
      return;
    }
    if (!state->shaped || !(state->look == look)) {
      Reshape(window, *state, look);
    }
    SetWindowPos(window, HWND_TOPMOST, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (!IsWindowVisible(window)) {
      ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    UpdateWindow(window);
  }

  void Hide(BalloonHandle balloon) override { ShowWindow(ToHwnd(balloon), SW_HIDE); }

  void Destroy(BalloonHandle balloon) override {
    HWND window = ToHwnd(balloon);
    BalloonState* state = StateOf(window);
    KillTimer(window, kOnTopTimer);
    DestroyWindow(window);
    if (state != nullptr) {
      if (state->font != nullptr) {
        DeleteObject(state->font);
      }
      delete state;
    }
  }
};

}  // namespace

std::unique_ptr<Balloons> CreatePlatformBalloons() {
  return std::make_unique<Win32Balloons>();
}

}  // namespace vesk::platform
