// The throttle of failed attempts, on a hand-moved clock. Its waits are recorded, not slept; where
// the test needs the time that a wait would take, the wait moves the clock.
#include "platform/web/throttle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "support/manualclock.h"

namespace iw {
namespace {

using namespace std::chrono_literals;

class Throttle : public ::testing::Test {
protected:
  // Failing attempts, one a second, for the name from the address; an empty address or name
  // stands for a new one at each attempt. Answers the wait of each.
  std::vector<long> FailedAttempts(const std::string &address, const std::string &name, int count) {
    std::vector<long> waits;
    for (int i = 0; i < count; ++i) {
      const std::string from = address.empty() ? "10.1.0." + std::to_string(fresh++) : address;
      const std::string of = name.empty() ? "name-" + std::to_string(fresh++) : name;
      waits.push_back(static_cast<long>(throttle.BeforeAttempt(from, of).count()));
      throttle.Failed(from, of);
      clock.Advance(1s);
    }
    return waits;
  }

  TManualClock clock;
  std::vector<std::chrono::milliseconds> slept;
  TFailureThrottle throttle{{}, clock.Clock(), [this](auto wait) {
                              slept.push_back(wait);
                              clock.Advance(wait);
                            }};
  int fresh = 0;
};

TEST_F(Throttle, AfterFiveFailuresFromAnAddressOrForANameEachAttemptWaitsThreeSeconds) {
  EXPECT_EQ(FailedAttempts("10.0.0.1", "", 7), (std::vector<long>{0, 0, 0, 0, 0, 3000, 3000}));
  EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>{3s, 3s}));
  EXPECT_EQ(FailedAttempts("10.0.0.2", "", 1), (std::vector<long>{0})) << "another address";

  EXPECT_EQ(FailedAttempts("", "vedouci", 7), (std::vector<long>{0, 0, 0, 0, 0, 3000, 3000}))
      << "a name guessed from ever new addresses";
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.3", "novak"), 0ms) << "another name";
}

TEST_F(Throttle, ASuccessForgivesItsOwnNameOnlyAndAQuietSpellForgivesBoth) {
  FailedAttempts("10.0.0.1", "", 5);
  FailedAttempts("", "vedouci", 5);
  throttle.Succeeded("mallory");
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.1", "mallory"), 3s)
      << "the address stays throttled after a success from it";
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.9", "vedouci"), 3s)
      << "another name's success does not forgive this one";
  throttle.Succeeded("vedouci");
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.9", "vedouci"), 0ms) << "its own success does";

  for (int i = 0; i < 5; ++i)
    throttle.Failed("10.0.0.7", "novak");
  clock.Advance(14min + 51s);
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.7", "admin"), 3s) << "14:51 after the last failure";
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.8", "novak"), 3s) << "14:54 after the last failure";
  clock.Advance(3s);
  EXPECT_EQ(FailedAttempts("10.0.0.7", "", 5), (std::vector<long>{0, 0, 0, 0, 0})) << "15:00 after";
  EXPECT_EQ(FailedAttempts("", "novak", 5), (std::vector<long>{0, 0, 0, 0, 0}));
}

// A user with an account of his own guesses another's password: rounds of four guesses and one
// login of his own, as fast as the server answers (10 ms an attempt), from one address or from a
// new address each round. Once the name has failed five times, its guesses are checked at least
// three seconds apart.
TEST_F(Throttle, TheAlternatingAttackGetsOneGuessInThreeSeconds) {
  for (const bool newAddressEachRound : {false, true}) {
    SCOPED_TRACE(newAddressEachRound ? "a new address each round" : "one address");
    TFailureThrottle attacked{{}, clock.Clock(), [this](auto wait) { clock.Advance(wait); }};
    std::vector<int64_t> guesses; // when each guess was checked, in milliseconds
    for (int round = 0; round < 10; ++round) {
      const std::string address = "10.0.0." + std::to_string(newAddressEachRound ? round + 1 : 66);
      for (int guess = 0; guess < 4; ++guess) {
        attacked.BeforeAttempt(address, "vedouci");
        guesses.push_back(std::llround(clock.Clock()() * rtl::MSecsPerDay));
        attacked.Failed(address, "vedouci");
        clock.Advance(10ms);
      }
      attacked.BeforeAttempt(address, "mallory");
      attacked.Succeeded("mallory");
      clock.Advance(10ms);
    }
    ASSERT_EQ(guesses.size(), 40u);
    for (size_t i = 5; i < guesses.size(); ++i)
      EXPECT_GE(guesses[i] - guesses[i - 1], 3000) << "guess " << i + 1;
  }
}

// Two hundred sessions guess at once, on a clock that stands still while they queue: from one
// address, and each from an address of its own. Each guess is checked at the moment its wait ends;
// no two of those moments are less than three seconds apart, and the first is three seconds away.
TEST(ThrottleParallel, TwoHundredSessionsAtOnceGetOneGuessInThreeSeconds) {
  for (const bool addressEach : {false, true}) {
    SCOPED_TRACE(addressEach ? "an address each" : "one address");
    TManualClock clock;
    TFailureThrottle throttle({}, clock.Clock(), [](auto) {});
    for (int i = 0; i < 5; ++i)
      throttle.Failed("10.2.0." + std::to_string(i), "vedouci");
    std::mutex mutex;
    std::vector<long> waits;
    std::vector<std::thread> sessions;
    for (int i = 0; i < 200; ++i)
      sessions.emplace_back([&, i] {
        const std::string address = addressEach ? "10.3." + std::to_string(i) + ".1" : "10.4.0.1";
        const auto wait = throttle.BeforeAttempt(address, "vedouci");
        throttle.Failed(address, "vedouci");
        std::lock_guard lock(mutex);
        waits.push_back(static_cast<long>(wait.count()));
      });
    for (auto &session : sessions)
      session.join();
    std::sort(waits.begin(), waits.end());
    ASSERT_EQ(waits.size(), 200u);
    EXPECT_EQ(waits.front(), 3000);
    for (size_t i = 1; i < waits.size(); ++i)
      EXPECT_GE(waits[i] - waits[i - 1], 3000) << "guess " << i + 1;
  }
}

TEST(ThrottleTable, ManyAddressesOrNamesNeverGrowItPastItsBound) {
  TManualClock clock;
  TThrottleSettings settings;
  settings.MaxRecords = 3;
  TFailureThrottle throttle(settings, clock.Clock(), [](auto) {});
  for (int i = 0; i < 5; ++i)
    throttle.Failed("10.0.0.1", "vedouci");
  for (int i = 2; i < 100; ++i)
    throttle.Failed("10.0.0." + std::to_string(i), "name-" + std::to_string(i));
  // The tables started again on the way: the first address and name were forgotten with the rest.
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.1", "admin"), 0ms);
  EXPECT_EQ(throttle.BeforeAttempt("10.0.0.200", "vedouci"), 0ms);
}

} // namespace
} // namespace iw
