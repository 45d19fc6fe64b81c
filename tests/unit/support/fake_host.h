// A clock that only pretends to sleep and a message pump that only counts, for unit tests
// of code that waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/posted_messages.h"

namespace vesk::testing {

class FakeClock : public platform::Clock {
 public:
  platform::LocalTime now;

  platform::LocalTime Now() override { return now; }
  std::uint64_t TickMilliseconds() override { return ticks_; }
  // Returns at once; the tick count moves on by the time asked for.
  void SleepMilliseconds(int ms) override {
    ++sleepCalls_;
    sleptMilliseconds_ += ms;
    ticks_ += static_cast<std::uint64_t>(ms);
  }

  int SleepCalls() const { return sleepCalls_; }
  std::int64_t SleptMilliseconds() const { return sleptMilliseconds_; }

 private:
  std::uint64_t ticks_ = 0;
  int sleepCalls_ = 0;
  std::int64_t sleptMilliseconds_ = 0;
};

class CountingMessagePump : public platform::MessagePump {
 public:
  // Runs on every round, e.g. to change the world while the code under test waits.
  void OnProcess(std::function<void()> action) { action_ = std::move(action); }

  void ProcessPending() override {
    ++calls_;
    if (action_) {
      action_();
    }
    posted_.Dispatch();
  }
  void PostEngineMessage(platform::EngineMessage message, std::intptr_t parameter) override {
    posted.emplace_back(message, parameter);
    posted_.Post(message, parameter);
  }
  void SetEngineMessageHandler(
      std::function<void(platform::EngineMessage, std::intptr_t)> handler) override {
    posted_.SetHandler(std::move(handler));
  }

  int Calls() const { return calls_; }
  // Every message posted, handled or not.
  std::vector<std::pair<platform::EngineMessage, std::intptr_t>> posted;

 private:
  std::function<void()> action_;
  int calls_ = 0;
  platform::PostedMessages posted_;
};

// A log window that keeps its lines, for tests of what reaches the log.
class LinesLogWindow : public platform::LogWindow {
 public:
  void AppendLine(std::u16string_view text) override { lines.emplace_back(text); }
  void ReplaceLines(const std::u16string* first, std::size_t count) override {
    lines.assign(first, first + count);
  }
  void Clear() override { lines.clear(); }
  void SetVisible(bool visible) override { visible_ = visible; }
  bool IsVisible() override { return visible_; }
  platform::WindowBounds Bounds() override { return bounds; }
  void SetBounds(const platform::WindowBounds& place) override { bounds = place; }
  std::u16string Caption() override { return caption; }
  void SetCaption(std::u16string_view text) override { caption = text; }
  std::vector<std::u16string> lines;
  platform::WindowBounds bounds{0, 0, 231, 125};
  std::u16string caption = u"VScript";

 private:
  bool visible_ = false;
};

}  // namespace vesk::testing
