// The handler threads of the server: a job wakes one waiting thread, not all of them, and starts
// no thread while one waits.
#include "platform/web/handlerthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

namespace iw {
namespace {

using namespace std::chrono_literals;

// Whether `done` holds within 30 seconds, far more than threads need to go idle on a busy machine.
template <class Condition> bool Within30Seconds(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(HandlerThreads, AJobWakesOneWaitingThreadAndStartsNone) {
  constexpr size_t Threads = 16;
  THandlerThreads threads(64);
  // As many jobs at once as threads, each held until all of them run: one thread each.
  std::latch running(Threads);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  for (size_t i = 0; i < Threads; ++i)
    threads.Run([&running, released] {
      running.count_down();
      released.wait();
    });
  running.wait();
  release.set_value();
  const auto allWaiting = [&threads] { return threads.Counts().Waiting == Threads; };
  ASSERT_TRUE(Within30Seconds(allWaiting));
  ASSERT_EQ(threads.Counts().Threads, Threads);

  // Jobs one after another, each queued while every thread waits. A job that woke every waiting
  // thread would count sixteen wake-ups; a spurious one now and then is the system's.
  constexpr size_t Jobs = 20;
  const size_t before = threads.Counts().Wakeups;
  for (size_t job = 0; job < Jobs; ++job) {
    std::promise<void> ran;
    threads.Run([&ran] { ran.set_value(); });
    ran.get_future().wait();
    ASSERT_TRUE(Within30Seconds(allWaiting)) << job;
  }
  const THandlerThreads::TCounts after = threads.Counts();
  EXPECT_GE(after.Wakeups - before, Jobs);
  EXPECT_LT(after.Wakeups - before, 2 * Jobs) << "one job, one thread";
  EXPECT_EQ(after.Threads, Threads) << "a waiting thread takes the job";
}

TEST(HandlerThreads, JobsBeyondTheLimitWaitForAThreadAndAllRun) {
  std::atomic<int> ran = 0;
  {
    THandlerThreads threads(2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 10; ++i)
      threads.Run([&ran, released] {
        released.wait();
        ++ran;
      });
    EXPECT_EQ(threads.Counts().Threads, 2u);
    release.set_value();
  } // the queued jobs run before the threads end
  EXPECT_EQ(ran, 10);
}

} // namespace
} // namespace iw
