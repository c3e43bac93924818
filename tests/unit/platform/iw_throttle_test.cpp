// The throttle of failed attempts, on a hand-moved clock and with the waits recorded, not slept.
#include "platform/web/throttle.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/manualclock.h"

namespace iw {
namespace {

using namespace std::chrono_literals;

class Throttle : public ::testing::Test {
protected:
  // Attempts from the address, each failing; answers the wait of each.
  std::vector<long> FailedAttempts(const std::string &address, int count) {
    std::vector<long> waits;
    for (int i = 0; i < count; ++i) {
      waits.push_back(static_cast<long>(throttle.BeforeAttempt(address).count()));
      throttle.Failed(address);
      clock.Advance(1s);
    }
    return waits;
  }

  TManualClock clock;
  std::vector<std::chrono::milliseconds> slept;
  TFailureThrottle throttle{{}, clock.Clock(), [this](auto wait) { slept.push_back(wait); }};
};

TEST_F(Throttle, AfterFiveFailuresEachAttemptFromThatAddressWaitsThreeSeconds) {
  EXPECT_EQ(FailedAttempts("10.0.0.1", 7), (std::vector<long>{0, 0, 0, 0, 0, 3000, 3000}));
  EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>{3s, 3s}));
  EXPECT_EQ(FailedAttempts("10.0.0.2", 1), (std::vector<long>{0})) << "another address";
}

TEST_F(Throttle, ASuccessOrAQuietSpellForgivesTheAddress) {
  FailedAttempts("10.0.0.1", 5);
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.1"), 3s) << "the right password waits too";
  throttle.Succeeded("10.0.0.1");
  EXPECT_EQ(FailedAttempts("10.0.0.1", 5), (std::vector<long>{0, 0, 0, 0, 0}));

  // The last failure was a second ago.
  clock.Advance(14min + 58s);
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.1"), 3s) << "14:59 after the last failure";
  clock.Advance(1s);
  EXPECT_EQ(FailedAttempts("10.0.0.1", 5), (std::vector<long>{0, 0, 0, 0, 0}));
}

TEST(ThrottleTable, ManyAddressesNeverGrowItPastItsBound) {
  TManualClock clock;
  TThrottleSettings settings;
  settings.MaxAddresses = 3;
  TFailureThrottle throttle(settings, clock.Clock(), [](auto) {});
  for (int i = 0; i < 5; ++i)
    throttle.Failed("10.0.0.1");
  for (int i = 2; i < 100; ++i)
    throttle.Failed("10.0.0." + std::to_string(i));
  // The table started again on the way: the first address was forgotten with the rest.
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.1"), 0ms);
}

} // namespace
} // namespace iw
