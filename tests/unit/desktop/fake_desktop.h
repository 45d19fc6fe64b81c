// A desktop made of plain records for unit tests: windows with titles, classes,
// rectangles and states that a test sets up, and a journal of everything the code under
// test did to them (key and mouse events, posted messages, placements).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace vesk::testing {

using platform::ScreenPoint;
using platform::ScreenRect;
using platform::WindowHandle;

struct FakeWindow {
  FakeWindow(std::u16string windowTitle, std::u16string windowClass,
             ScreenRect windowRect = {0, 0, 100, 100}, WindowHandle parentWindow = 0)
      : title(std::move(windowTitle)),
        className(std::move(windowClass)),
        rect(windowRect),
        parent(parentWindow) {}

  std::u16string title;
  std::u16string className;
  std::u16string realClassName;  // empty: the class name
  ScreenRect rect{0, 0, 100, 100};
  std::optional<ScreenRect> client;  // default: the rectangle less a frame
  bool visible = true;
  bool enabled = true;
  bool minimized = false;
  WindowHandle parent = 0;
  WindowHandle owner = 0;
  std::uint32_t process = 100;
  platform::IdleState idle = platform::IdleState::kIdle;
};

class FakeDesktop final : public platform::Desktop {
 public:
  // A journal line per action: "key 65 down", "post 7 256 65 1", "show 7 min", ...
  std::vector<std::string> journal;
  WindowHandle foreground = 0;
  ScreenPoint cursor;
  ScreenRect screen{0, 0, 1280, 1024};
  bool swapped = false;
  int colorDepth = 24;  // planes times bits per pixel
  bool available = true;
  std::map<int, bool> keysDown;     // physical state (GetKeyState and GetAsyncKeyState)
  std::map<int, bool> keysToggled;  // Num Lock and the like
  std::map<char16_t, platform::KeyStroke> layout;
  std::map<std::uint32_t, std::u16string> paths;
  std::uint32_t currentProcess = 1;
  std::uint32_t lockTimeout = 200000;
  // Windows that do not come to the foreground on the first attempt.
  int activationRefusals = 0;
  // Questions asked, for tests that care how much a search reads.
  int titleReads = 0;
  int classReads = 0;

  // Adds a top-level window (or a child, when parent is set and child is true) in front
  // of the others of its level; returns its handle.
  WindowHandle Add(FakeWindow window, bool child = false) {
    const WindowHandle handle = next_;
    next_ += 4;
    windows_.insert_or_assign(handle, std::move(window));
    if (child)
      childOrder_.push_back(handle);
    else
      order_.insert(order_.begin(), handle);
    return handle;
  }
  // Adds at the back of the Z-order.
  WindowHandle AddBehind(FakeWindow window) {
    const WindowHandle handle = Add(std::move(window));
    order_.erase(order_.begin());
    order_.push_back(handle);
    return handle;
  }
  void Close(WindowHandle handle) {
    windows_.erase(handle);
    std::erase(order_, handle);
    std::erase(childOrder_, handle);
  }
  FakeWindow& At(WindowHandle handle) { return windows_.at(handle); }

  bool Available() const override { return available; }

  std::vector<WindowHandle> TopLevelWindows() override { return order_; }
  std::vector<WindowHandle> DescendantWindows(WindowHandle parent) override {
    std::vector<WindowHandle> out;
    AppendDescendants(parent, out);
    return out;
  }
  bool IsWindow(WindowHandle window) override { return windows_.contains(window); }
  std::u16string Title(WindowHandle window) override {
    ++titleReads;
    return Find(window) ? Find(window)->title : std::u16string();
  }
  std::u16string ClassName(WindowHandle window) override {
    ++classReads;
    return Find(window) ? Find(window)->className : std::u16string();
  }
  std::u16string RealClassName(WindowHandle window) override {
    const FakeWindow* w = Find(window);
    if (w == nullptr)
      return {};
    return w->realClassName.empty() ? w->className : w->realClassName;
  }
  ScreenRect WindowRect(WindowHandle window) override {
    return Find(window) ? Find(window)->rect : ScreenRect{};
  }
  ScreenRect ClientRect(WindowHandle window) override {
    const FakeWindow* w = Find(window);
    if (w == nullptr)
      return {};
    if (w->client)
      return *w->client;
    return {w->rect.left + 4, w->rect.top + 24, w->rect.right - 4, w->rect.bottom - 4};
  }
  bool IsVisible(WindowHandle window) override { return Find(window) && Find(window)->visible; }
  bool IsEnabled(WindowHandle window) override { return Find(window) && Find(window)->enabled; }
  bool IsMinimized(WindowHandle window) override { return Find(window) && Find(window)->minimized; }
  WindowHandle Parent(WindowHandle window) override {
    return Find(window) ? Find(window)->parent : 0;
  }
  WindowHandle Owner(WindowHandle window) override {
    return Find(window) ? Find(window)->owner : 0;
  }
  bool HasChild(WindowHandle window) override {
    return std::any_of(childOrder_.begin(), childOrder_.end(),
                       [&](WindowHandle c) { return windows_.at(c).parent == window; });
  }
  WindowHandle Foreground() override { return foreground; }
  WindowHandle WindowAt(ScreenPoint point) override {
    // The deepest child containing the point, else the frontmost top-level window.
    for (auto c = childOrder_.rbegin(); c != childOrder_.rend(); ++c) {
      if (Contains(windows_.at(*c).rect, point))
        return *c;
    }
    for (const WindowHandle w : order_) {
      if (Contains(windows_.at(w).rect, point))
        return w;
    }
    return 0;
  }
  std::vector<WindowHandle> OwnWindowsOfClass(std::u16string_view className) override {
    std::vector<WindowHandle> out;
    for (const WindowHandle w : order_) {
      if (windows_.at(w).process == currentProcess && windows_.at(w).className == className)
        out.push_back(w);
    }
    return out;
  }
  WindowHandle Menu(WindowHandle window) override { return IsWindow(window) ? 0x7000 : 0; }
  WindowHandle SystemMenu(WindowHandle window) override { return IsWindow(window) ? 0x7100 : 0; }

  std::uint32_t ProcessOf(WindowHandle window) override {
    return Find(window) ? Find(window)->process : 0;
  }
  std::uint32_t CurrentProcess() override { return currentProcess; }
  std::u16string ExecutablePath(std::uint32_t process) override {
    const auto found = paths.find(process);
    return found == paths.end() ? std::u16string() : found->second;
  }
  platform::IdleState WaitForInputIdle(WindowHandle window, int) override {
    return Find(window) ? Find(window)->idle : platform::IdleState::kUnknown;
  }

  void Show(WindowHandle window, platform::ShowCommand command) override {
    static const char* const kNames[] = {"hide", "show", "min", "max", "normal", "restore"};
    Log("show " + std::to_string(window) + " " + kNames[static_cast<int>(command)]);
    FakeWindow* w = Find(window);
    if (w == nullptr)
      return;
    switch (command) {
      case platform::ShowCommand::kHide:
        w->visible = false;
        break;
      case platform::ShowCommand::kMinimize:
        w->minimized = true;
        w->visible = true;
        break;
      case platform::ShowCommand::kNormal:
      case platform::ShowCommand::kRestore:
        w->minimized = false;
        w->visible = true;
        break;
      default:
        w->visible = true;
        break;
    }
  }
  void Place(WindowHandle window, const platform::Placement& p) override {
    static const char* const kOrders[] = {"top", "topmost", "notopmost"};
    std::string line = "place " + std::to_string(window) + " " + kOrders[static_cast<int>(p.order)];
    if (!p.keepPosition)
      line += " at " + std::to_string(p.x) + "," + std::to_string(p.y);
    if (!p.keepSize)
      line += " size " + std::to_string(p.width) + "x" + std::to_string(p.height);
    Log(line);
    FakeWindow* w = Find(window);
    if (w == nullptr)
      return;
    const int width = w->rect.Width();
    const int height = w->rect.Height();
    if (!p.keepPosition) {
      w->rect.left = p.x;
      w->rect.top = p.y;
    }
    w->rect.right = w->rect.left + (p.keepSize ? width : p.width);
    w->rect.bottom = w->rect.top + (p.keepSize ? height : p.height);
  }
  bool Post(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
            std::int64_t lParam) override {
    Log("post " + std::to_string(window) + " " + std::to_string(message) + " " +
        std::to_string(wParam) + " " + std::to_string(lParam));
    return IsWindow(window);
  }
  void ActivateAttached(WindowHandle window) override {
    Log("activate " + std::to_string(window));
    if (!IsWindow(window))
      return;
    if (activationRefusals > 0) {
      --activationRefusals;
      return;
    }
    foreground = window;
  }
  std::optional<std::uint32_t> ForegroundLockTimeout() override { return lockTimeout; }
  void SetForegroundLockTimeout(std::uint32_t milliseconds) override {
    Log("lock timeout " + std::to_string(milliseconds));
    lockTimeout = milliseconds;
  }

  ScreenRect VirtualScreen() override { return screen; }
  int ColorDepth() override { return colorDepth; }
  ScreenPoint CursorPosition() override { return cursor; }
  void SetCursorPosition(ScreenPoint point) override {
    Log("cursor " + std::to_string(point.x) + "," + std::to_string(point.y));
    cursor = point;
  }
  bool ButtonsSwapped() override { return swapped; }
  bool AsyncKeyDown(int key) override { return keysDown[key]; }
  bool KeyDown(int key) override { return keysDown[key]; }
  bool KeyToggled(int key) override { return keysToggled[key]; }
  int ScanCode(int key) override { return key == 901 ? 0 : key + 1000; }
  std::optional<platform::KeyStroke> KeyOfCharacter(char16_t c) override {
    if (const auto found = layout.find(c); found != layout.end())
      return found->second;
    if (c >= u'a' && c <= u'z')
      return platform::KeyStroke{c - u'a' + 'A', false, false, false};
    if (c >= u'A' && c <= u'Z')
      return platform::KeyStroke{static_cast<int>(c), true, false, false};
    if ((c >= u'0' && c <= u'9') || c == u' ')
      return platform::KeyStroke{static_cast<int>(c), false, false, false};
    return std::nullopt;
  }
  void SendKey(int key, int scan, std::uint32_t flags) override {
    const bool up = (flags & platform::kKeyUp) != 0;
    Log("key " + std::to_string(key) + (up ? " up" : " down") +
        ((flags & platform::kKeyExtended) != 0 ? " ext" : "") +
        (scan != key + 1000 ? " scan " + std::to_string(scan) : ""));
    keysDown[key] = !up;
    if (!up && key == 0x90)
      keysToggled[key] = !keysToggled[key];
  }
  void SendCharacter(char16_t c, bool up) override {
    Log("char " + std::to_string(static_cast<int>(c)) + (up ? " up" : " down"));
  }
  void SendMouse(std::uint32_t flags, int, int, int wheel) override {
    Log("mouse " + std::to_string(flags) + (wheel != 0 ? " wheel " + std::to_string(wheel) : ""));
  }
  bool BlockInput(bool block) override {
    Log(block ? "block" : "unblock");
    return true;
  }
  int RaisePriority() override { return 32; }
  void RestorePriority(int) override {}

  // The journal lines that begin with the prefix.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : journal) {
      if (line.starts_with(prefix))
        out.push_back(line);
    }
    return out;
  }

 private:
  static bool Contains(const ScreenRect& r, ScreenPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  }
  FakeWindow* Find(WindowHandle window) {
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
  }
  void AppendDescendants(WindowHandle parent, std::vector<WindowHandle>& out) {
    for (const WindowHandle c : childOrder_) {
      if (windows_.at(c).parent == parent) {
        out.push_back(c);
        AppendDescendants(c, out);
      }
    }
  }
  void Log(std::string line) { journal.push_back(std::move(line)); }

  std::map<WindowHandle, FakeWindow> windows_;
  std::vector<WindowHandle> order_;
  std::vector<WindowHandle> childOrder_;
  WindowHandle next_ = 0x100;
};

}  // namespace vesk::testing
