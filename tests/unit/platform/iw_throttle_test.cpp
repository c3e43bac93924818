// The throttle of failed attempts, on a hand-moved clock: which attempts it lets be checked and
// which it refuses unchecked.
#include "platform/web/throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/manualclock.h"

namespace iw {
namespace {

using namespace std::chrono_literals;

class Throttle : public ::testing::Test {
protected:
  // Failing attempts, one a second, for the name from the address; an empty address or name
  // stands for a new one at each attempt. Answers whether each was let through to its check.
  std::vector<bool> FailedAttempts(const std::string &address, const std::string &name, int count) {
    std::vector<bool> checked;
    for (int i = 0; i < count; ++i) {
      const std::string from = address.empty() ? "10.1.0." + std::to_string(fresh++) : address;
      const std::string of = name.empty() ? "name-" + std::to_string(fresh++) : name;
      checked.push_back(throttle.BeforeAttempt(from, of));
      if (checked.back())
        throttle.Failed(from, of);
      clock.Advance(1s);
    }
    return checked;
  }

  TManualClock clock;
  TFailureThrottle throttle{{}, clock.Clock()};
  int fresh = 0;
};

// Five free failures, then one check every three seconds: at one attempt a second, two of every
// three are refused.
const std::vector<bool> FiveFreeThenTurns = {true,  true, true,  true,  true, false,
                                             false, true, false, false, true};

TEST_F(Throttle, AfterFiveFailuresFromAnAddressOrForANameAttemptsTakeTurnsThreeSecondsApart) {
  EXPECT_EQ(FailedAttempts("10.0.0.1", "", 11), FiveFreeThenTurns) << "one address, ever new names";
  EXPECT_EQ(FailedAttempts("10.0.0.2", "", 1), std::vector<bool>{true}) << "another address";
  EXPECT_EQ(FailedAttempts("", "vedouci", 11), FiveFreeThenTurns)
      << "a name guessed from ever new addresses";
  EXPECT_TRUE(throttle.BeforeAttempt("10.0.0.3", "novak")) << "another name";
}

TEST_F(Throttle, ASuccessForgivesItsOwnNameOnlyAndAQuietSpellForgivesBoth) {
  FailedAttempts("10.0.0.1", "", 5);
  clock.Advance(2s); // the address's turn
  ASSERT_TRUE(throttle.BeforeAttempt("10.0.0.1", "mallory"));
  throttle.Succeeded("mallory");
  EXPECT_FALSE(throttle.BeforeAttempt("10.0.0.1", "novak"))
      << "the address stays throttled after a success from it";
  FailedAttempts("", "vedouci", 5);
  ASSERT_TRUE(throttle.BeforeAttempt("10.0.0.9", "mallory"));
  throttle.Succeeded("mallory");
  EXPECT_FALSE(throttle.BeforeAttempt("10.0.0.10", "vedouci"))
      << "another name's success does not forgive this one";
  throttle.Succeeded("vedouci");
  EXPECT_EQ(FailedAttempts("", "vedouci", 5), std::vector<bool>(5, true)) << "its own success does";

  FailedAttempts("10.0.0.7", "novak", 5);
  clock.Advance(14min + 51s);
  EXPECT_EQ(FailedAttempts("10.0.0.7", "", 2), (std::vector<bool>{true, false}))
      << "14:51 after the last failure";
  clock.Advance(15min);
  EXPECT_EQ(FailedAttempts("10.0.0.7", "", 5), std::vector<bool>(5, true)) << "15:00 after";
  EXPECT_EQ(FailedAttempts("", "novak", 5), std::vector<bool>(5, true));
}

// A user with an account of his own guesses another's password: rounds of four guesses and one
// login of his own, as fast as the server answers (10 ms an attempt), for a minute, from one
// address or from a new address each round. Once the name has failed five times, its guesses are
// checked at least three seconds apart.
TEST_F(Throttle, TheAlternatingAttackGetsOneGuessInThreeSeconds) {
  for (const bool newAddressEachRound : {false, true}) {
    SCOPED_TRACE(newAddressEachRound ? "a new address each round" : "one address");
    TFailureThrottle attacked{{}, clock.Clock()};
    std::vector<int64_t> checked; // when each guess was let through, in milliseconds
    for (int round = 0; round < 1200; ++round) {
      const std::string address = "10.0." + std::to_string(newAddressEachRound ? round : 0) + ".66";
      for (int guess = 0; guess < 4; ++guess) {
        if (attacked.BeforeAttempt(address, "vedouci")) {
          checked.push_back(std::llround(clock.Clock()() * rtl::MSecsPerDay));
          attacked.Failed(address, "vedouci");
        }
        clock.Advance(10ms);
      }
      if (attacked.BeforeAttempt(address, "mallory"))
        attacked.Succeeded("mallory");
      clock.Advance(10ms);
    }
    ASSERT_GE(checked.size(), 5u);
    EXPECT_LE(checked.size(), 5u + 60 / 3 + 1);
    for (size_t i = 5; i < checked.size(); ++i)
      EXPECT_GE(checked[i] - checked[i - 1], 3000) << "guess " << i + 1;
  }
}

// Two hundred sessions guess at once, on a clock that stands still: from one address, and each from
// an address of its own. Before the name's turn none is checked, and at its turn exactly one.
TEST(ThrottleParallel, TwoHundredSessionsAtOnceGetOneGuessInThreeSeconds) {
  for (const bool addressEach : {false, true}) {
    SCOPED_TRACE(addressEach ? "an address each" : "one address");
    TManualClock clock;
    TFailureThrottle throttle({}, clock.Clock());
    for (int i = 0; i < 5; ++i)
      throttle.Failed("10.2.0." + std::to_string(i), "vedouci");
    const auto guessAtOnce = [&] {
      std::atomic<int> checked = 0;
      std::vector<std::thread> sessions;
      for (int i = 0; i < 200; ++i)
        sessions.emplace_back([&, i] {
          const std::string address = addressEach ? "10.3." + std::to_string(i) + ".1" : "10.4.0.1";
          if (throttle.BeforeAttempt(address, "vedouci")) {
            ++checked;
            throttle.Failed(address, "vedouci");
          }
        });
      for (auto &session : sessions)
        session.join();
      return checked.load();
    };
    EXPECT_EQ(guessAtOnce(), 0) << "within three seconds of the fifth failure";
    clock.Advance(3s);
    EXPECT_EQ(guessAtOnce(), 1) << "at the name's turn";
    clock.Advance(2999ms);
    EXPECT_EQ(guessAtOnce(), 0) << "before the next turn";
  }
}

TEST(ThrottleTable, ManyAddressesOrNamesNeverGrowItPastItsBound) {
  TManualClock clock;
  TThrottleSettings settings;
  settings.MaxRecords = 3;
  TFailureThrottle throttle(settings, clock.Clock());
  for (int i = 0; i < 5; ++i)
    throttle.Failed("10.0.0.1", "vedouci");
  for (int i = 2; i < 100; ++i)
    throttle.Failed("10.0.0." + std::to_string(i), "name-" + std::to_string(i));
  // The tables started again on the way: the first address and name were forgotten with the rest.
  EXPECT_TRUE(throttle.BeforeAttempt("10.0.0.1", "admin"));
  EXPECT_TRUE(throttle.BeforeAttempt("10.0.0.200", "vedouci"));
}

} // namespace
} // namespace iw
