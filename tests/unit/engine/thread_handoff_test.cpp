// The engine lock and the hand-over of work from script threads to the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/engine_lock.h"
#include "engine/frame.h"
#include "engine/main_thread_requests.h"

namespace vesk::engine {
namespace {

// Serves requests on the calling thread until the flag is set.
void ServeUntil(MainThreadRequests& requests, const std::atomic<bool>& done,
                std::vector<ScriptThread*>& requesters) {
  while (!done.load()) {
    requests.WaitForRequest(5);
    requests.ServeAll([&](const std::function<void()>& work, ScriptThread& requester) {
      requesters.push_back(&requester);
      work();
    });
  }
}

TEST(MainThreadRequests, WorkRunsOnTheServingThreadAndFailuresComeBack) {
  MainThreadRequests requests;
  ScriptThread worker;
  std::thread::id ranOn;
  bool threw = false;
  std::atomic<bool> done{false};
  std::thread script([&] {
    EXPECT_TRUE(requests.RunAndWait([&] { ranOn = std::this_thread::get_id(); }, worker));
    try {
      requests.RunAndWait([] { throw std::runtime_error("disk full"); }, worker);
    } catch (const std::runtime_error& error) {
      threw = std::string(error.what()) == "disk full";
    }
    done.store(true);
  });
  std::vector<ScriptThread*> requesters;
  ServeUntil(requests, done, requesters);
  script.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(threw);
  EXPECT_EQ(requesters, (std::vector<ScriptThread*>{&worker, &worker}));
}

TEST(MainThreadRequests, DroppedRequestReleasesItsThreadWithoutRunning) {
  MainThreadRequests requests;
  ScriptThread worker;
  std::atomic<bool> ran{false};
  std::atomic<int> result{-1};
  std::thread script(
      [&] { result.store(requests.RunAndWait([&] { ran.store(true); }, worker) ? 1 : 0); });
  while (!requests.Pending()) {
    std::this_thread::yield();
  }
  requests.DropAll();
  script.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(ran.load());
  EXPECT_FALSE(requests.Pending());
}

TEST(EngineLock, StepsOfTwoThreadsAlternateWhenEachGivesWay) {
  EngineLock lock;
  std::vector<int> order;  // written only while holding the lock
  lock.Lock();
  std::thread other([&] {
    lock.Lock();
    for (int step = 0; step < 3; ++step) {
      order.push_back(2);
      lock.GiveWay();
    }
    lock.Unlock();
  });
  while (!lock.Wanted()) {
    std::this_thread::yield();
  }
  for (int step = 0; step < 3; ++step) {
    order.push_back(1);
    lock.GiveWay();
  }
  lock.Unlock();
  other.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_FALSE(lock.HeldByCaller());
}

TEST(EngineUnlocked, LetsTheLockGoOnlyWhenTheCallerHeldIt) {
  EngineLock lock;
  {
    EngineUnlocked notHeld(lock, nullptr);
    EXPECT_FALSE(lock.HeldByCaller());
  }
  EXPECT_FALSE(lock.HeldByCaller());
  lock.Lock();
  {
    EngineUnlocked unlocked(lock, nullptr);
    EXPECT_FALSE(lock.HeldByCaller());
    std::thread([&] {
      lock.Lock();  // would wait forever if the lock were still held
      lock.Unlock();
    }).join();
  }
  EXPECT_TRUE(lock.HeldByCaller());
  lock.Unlock();
}

}  // namespace
}  // namespace vesk::engine
