// The monotonic clock, and the web layer's parts that measure durations on it alone.
#include "platform/rtl/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <type_traits>

#include "platform/web/server.h"

namespace {

using namespace std::chrono_literals;

// Sessions, forms and the throttle of failed logins take no clock of the date and time, which the
// machine may set back or forward (summer time, time synchronisation): a session idle for its
// two minutes must end then, and no sooner.
static_assert(!std::is_constructible_v<iw::TIWServerController, iw::TServerSettings, rtl::Clock>);
static_assert(!std::is_constructible_v<iw::TSessionManager, rtl::Clock, std::chrono::milliseconds,
                                       iw::TSessionManager::TNewSession>);
static_assert(!std::is_constructible_v<iw::TFailureThrottle, iw::TThrottleSettings, rtl::Clock>);

// Counted in milliseconds, at the pace of the system's steady clock.
TEST(MonotonicClock, CountsMillisecondsAsTheSteadyClockDoes) {
  const auto steadyBefore = std::chrono::steady_clock::now();
  const auto before = rtl::SinceBoot();
  std::this_thread::sleep_for(200ms);
  const auto after = rtl::SinceBoot();
  const auto steady = std::chrono::steady_clock::now() - steadyBefore;
  EXPECT_GE(after - before, 200ms);
  // Read a moment apart; a busy machine may put far more than that between the readings.
  EXPECT_LE(after - before, steady + 150ms);
  EXPECT_GE(after - before, steady - 150ms);
}

} // namespace
