// The throttle of failed attempts, on a hand-moved clock: which attempts it lets be checked and
// which it refuses unchecked.
#include "platform/web/throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/manualclock.h"

namespace iw {
namespace {

using namespace std::chrono_literals;

class Throttle : public ::testing::Test {
protected:
  // Failing attempts, one a second, from the address; an empty address stands for a new one at
  // each attempt. Answers whether each was let through to its check.
  std::vector<bool> FailedAttempts(const std::string &address, int count) {
    std::vector<bool> checked;
    for (int i = 0; i < count; ++i) {
      const std::string from = address.empty() ? "10.1.0." + std::to_string(fresh++) : address;
      checked.push_back(throttle.BeforeAttempt(from));
      if (checked.back())
        throttle.Failed(from);
      clock.Advance(1s);
    }
    return checked;
  }

  TManualMonotonicClock clock;
  TFailureThrottle throttle{{}, clock.Clock()};
  int fresh = 0;
};

// Five free failures, then one check every three seconds: at one attempt a second, two of every
// three are refused.
const std::vector<bool> FiveFreeThenTurns = {true,  true, true,  true,  true, false,
                                             false, true, false, false, true};

TEST_F(Throttle, AfterFiveFailuresFromAnAddressItsAttemptsTakeTurnsThreeSecondsApart) {
  EXPECT_EQ(FailedAttempts("10.0.0.1", 11), FiveFreeThenTurns) << "one address";
  EXPECT_EQ(FailedAttempts("10.0.0.2", 1), std::vector<bool>{true}) << "another address";
  // Each address has its own five: guessing spread over many addresses is not slowed, and an
  // address is never held back by another's failures.
  EXPECT_EQ(FailedAttempts("", 11), std::vector<bool>(11, true)) << "ever new addresses";
}

TEST_F(Throttle, ASuccessForgivesNothingAndAQuietSpellForgivesTheAddress) {
  FailedAttempts("10.0.0.1", 5);
  clock.Advance(2s);                               // the address's turn
  ASSERT_TRUE(throttle.BeforeAttempt("10.0.0.1")); // checked, and it succeeds: nothing to record
  EXPECT_FALSE(throttle.BeforeAttempt("10.0.0.1"))
      << "the address stays throttled after a success from it";

  FailedAttempts("10.0.0.7", 5);
  clock.Advance(14min + 51s);
  EXPECT_EQ(FailedAttempts("10.0.0.7", 2), (std::vector<bool>{true, false}))
      << "14:51 after the last failure";
  clock.Advance(15min);
  EXPECT_EQ(FailedAttempts("10.0.0.7", 5), std::vector<bool>(5, true)) << "15:00 after";
}

// A user with an account of his own guesses another's password from one address: rounds of four
// guesses and one login of his own, as fast as the server answers (10 ms an attempt), for a
// minute. Once the address has failed five times, its guesses are checked at least three seconds
// apart, however many of its own logins succeed in between.
TEST_F(Throttle, TheAlternatingAttackGetsOneGuessInThreeSeconds) {
  const std::string address = "10.0.0.66";
  std::vector<int64_t> checked; // when each guess was let through, in milliseconds
  for (int round = 0; round < 1200; ++round) {
    for (int guess = 0; guess < 4; ++guess) {
      if (throttle.BeforeAttempt(address)) {
        checked.push_back(clock.Clock()().count());
        throttle.Failed(address);
      }
      clock.Advance(10ms);
    }
    throttle.BeforeAttempt(address); // his own login, which succeeds when checked
    clock.Advance(10ms);
  }
  ASSERT_GE(checked.size(), 5u);
  EXPECT_LE(checked.size(), 5u + 60 / 3 + 1);
  for (size_t i = 5; i < checked.size(); ++i)
    EXPECT_GE(checked[i] - checked[i - 1], 3000) << "guess " << i + 1;
}

// Someone posts wrong passwords for the reception's account five times a second from one address,
// for two minutes; the real user, at another address, posts the right one every two seconds, and
// once a wrong one. Every attempt of the user's is checked, and the attacker's guesses stay three
// seconds apart. Before, the name's turns were shared by every address and the attacker took them
// all: the user was refused every time.
TEST_F(Throttle, AnAttackOnANameFromOneAddressKeepsNoOtherAddressFromLoggingIn) {
  const std::string attacker = "127.0.0.30", user = "127.0.0.31";
  int guesses = 0, userRefused = 0;
  for (int tick = 0; tick < 600; ++tick) { // 200 ms each
    if (throttle.BeforeAttempt(attacker)) {
      ++guesses;
      throttle.Failed(attacker);
    }
    if (tick % 10 == 5) {
      if (!throttle.BeforeAttempt(user))
        ++userRefused;
      else if (tick == 305)
        throttle.Failed(user); // mistyped once
    }
    clock.Advance(200ms);
  }
  EXPECT_EQ(userRefused, 0);
  EXPECT_LE(guesses, 5 + 120 / 3 + 1);
}

// Two hundred sessions guess at once from one address, on a clock that stands still. Before the
// address's turn none is checked, and at its turn exactly one.
TEST(ThrottleParallel, TwoHundredSessionsAtOnceGetOneGuessInThreeSeconds) {
  TManualMonotonicClock clock;
  TFailureThrottle throttle({}, clock.Clock());
  const std::string address = "10.4.0.1";
  for (int i = 0; i < 5; ++i)
    throttle.Failed(address);
  const auto guessAtOnce = [&] {
    std::atomic<int> checked = 0;
    std::vector<std::thread> sessions;
    for (int i = 0; i < 200; ++i)
      sessions.emplace_back([&] {
        if (throttle.BeforeAttempt(address)) {
          ++checked;
          throttle.Failed(address);
        }
      });
    for (auto &session : sessions)
      session.join();
    return checked.load();
  };
  EXPECT_EQ(guessAtOnce(), 0) << "within three seconds of the fifth failure";
  clock.Advance(3s);
  EXPECT_EQ(guessAtOnce(), 1) << "at the address's turn";
  clock.Advance(2999ms);
  EXPECT_EQ(guessAtOnce(), 0) << "before the next turn";
}

// With room for three addresses, a new one takes the place of the one with the oldest last failure
// among those not held back, and an address whose attempts take turns keeps them however many
// others fail. When the table was full, it started again: an attacker who failed from as many
// addresses as it holds gave every throttled address its five free guesses back.
TEST(ThrottleTable, ManyAddressesNeverGrowItPastItsBound) {
  TManualMonotonicClock clock;
  TThrottleSettings settings;
  settings.MaxRecords = 3;
  TFailureThrottle throttle(settings, clock.Clock());
  const auto fail = [&](const std::string &address, int times) {
    for (int i = 0; i < times; ++i) {
      throttle.Failed(address);
      clock.Advance(1ms);
    }
  };
  fail("10.0.0.1", 5);
  fail("10.0.0.2", 1);
  fail("10.0.0.3", 1);
  fail("10.0.0.4", 1); // full: 10.0.0.2, the oldest not held back, makes way
  fail("10.0.0.2", 4);
  EXPECT_TRUE(throttle.BeforeAttempt("10.0.0.2")) << "four failures counted, not five";
  for (int i = 5; i < 100; ++i)
    fail("10.0.0." + std::to_string(i), 1);
  EXPECT_FALSE(throttle.BeforeAttempt("10.0.0.1")) << "held back through 95 other addresses";

  // Every record held back: the oldest of all makes way.
  fail("10.0.1.1", 5);
  fail("10.0.1.2", 5);
  EXPECT_FALSE(throttle.BeforeAttempt("10.0.1.1"));
  fail("10.0.1.3", 1);
  EXPECT_TRUE(throttle.BeforeAttempt("10.0.0.1")) << "the oldest held back made way";
  EXPECT_FALSE(throttle.BeforeAttempt("10.0.1.1"));
  EXPECT_FALSE(throttle.BeforeAttempt("10.0.1.2"));
}

} // namespace
} // namespace iw
