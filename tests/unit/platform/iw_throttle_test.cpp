// The throttle of failed attempts, on a hand-moved clock: which attempts it lets be checked and
// which it refuses unchecked.
#include "platform/web/throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/manualclock.h"

namespace iw {
namespace {

using namespace std::chrono_literals;
using TRefusal = TFailureThrottle::TRefusal;

// An attempt from the address, checked when the throttle lets it through, with the check's
// outcome; whether it was let through.
bool Attempt(TFailureThrottle &throttle, const std::string &address, bool passes) {
  auto attempt = throttle.Attempt(address);
  if (attempt.Refusal() != TRefusal::None)
    return false;
  attempt.Checked(passes);
  return true;
}

class Throttle : public ::testing::Test {
protected:
  // Failing attempts, one a second, from the address; an empty address stands for a new one at
  // each attempt. Answers whether each was let through to its check.
  std::vector<bool> FailedAttempts(const std::string &address, int count) {
    std::vector<bool> checked;
    for (int i = 0; i < count; ++i) {
      const std::string from = address.empty() ? "10.1.0." + std::to_string(fresh++) : address;
      checked.push_back(Attempt(throttle, from, false));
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
  clock.Advance(2s);                                // the address's turn
  ASSERT_TRUE(Attempt(throttle, "10.0.0.1", true)); // checked, and it succeeds
  EXPECT_FALSE(Attempt(throttle, "10.0.0.1", true))
      << "the address stays throttled after a success from it";

  FailedAttempts("10.0.0.7", 5);
  clock.Advance(14min + 51s);
  EXPECT_EQ(FailedAttempts("10.0.0.7", 2), (std::vector<bool>{true, false}))
      << "14:51 after the last failure";
  clock.Advance(15min);
  EXPECT_EQ(FailedAttempts("10.0.0.7", 5), std::vector<bool>(5, true)) << "15:00 after";
}

// Attempts from an address that are let through and not yet checked count against its free
// failures: five at once take them all, and a sixth is refused unchecked, as crowded out rather
// than held back. One whose check is not made (the data module was taken, the database away) gives
// its place back, and so does a success; the checks that fail count.
TEST_F(Throttle, AttemptsInFlightTakeTheFreeFailuresUntilTheirChecks) {
  const std::string address = "10.2.0.1";
  std::vector<TFailureThrottle::TAttempt> inFlight;
  for (int i = 0; i < 5; ++i) {
    inFlight.push_back(throttle.Attempt(address));
    ASSERT_EQ(inFlight.back().Refusal(), TRefusal::None) << i;
  }
  EXPECT_EQ(throttle.Attempt(address).Refusal(), TRefusal::OthersInFlight);
  EXPECT_EQ(throttle.Attempt("10.2.0.2").Refusal(), TRefusal::None) << "another address";
  inFlight.pop_back(); // not checked
  inFlight.back().Checked(true);
  inFlight.pop_back();
  EXPECT_EQ(FailedAttempts(address, 3), (std::vector<bool>{true, true, false}))
      << "three in flight leave two places";
  EXPECT_EQ(throttle.Attempt(address).Refusal(), TRefusal::OthersInFlight);
  for (auto &attempt : inFlight)
    attempt.Checked(false);
  EXPECT_EQ(throttle.Attempt(address).Refusal(), TRefusal::HeldBack) << "five checks failed";
}

// The address's turn, taken by an attempt whose check is not made, goes back at once; a checked
// one stays taken. Turns given back do not count as failures: a quiet spell still forgives fifteen
// minutes after the last failure.
TEST_F(Throttle, ATurnNotCheckedGoesBackAndTheQuietSpellCountsOn) {
  const std::string address = "10.3.0.1";
  FailedAttempts(address, 5); // the last failure 1 s ago, the next turn in 2 s
  clock.Advance(2s);
  ASSERT_EQ(throttle.Attempt(address).Refusal(), TRefusal::None); // ends unchecked
  EXPECT_TRUE(Attempt(throttle, address, true)) << "the turn given back";
  EXPECT_FALSE(Attempt(throttle, address, true)) << "the turn that was checked";
  clock.Advance(15min - 3s - 1ms);
  ASSERT_EQ(throttle.Attempt(address).Refusal(), TRefusal::None); // ends unchecked
  clock.Advance(1ms);
  EXPECT_EQ(FailedAttempts(address, 5), std::vector<bool>(5, true))
      << "forgiven fifteen minutes after the last failure";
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
      if (Attempt(throttle, address, false))
        checked.push_back(clock.Clock()().count());
      clock.Advance(10ms);
    }
    Attempt(throttle, address, true); // his own login, which succeeds when checked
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
    guesses += Attempt(throttle, attacker, false);
    if (tick % 10 == 5)
      userRefused += !Attempt(throttle, user, tick != 305); // mistyped once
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
    Attempt(throttle, address, false);
  const auto guessAtOnce = [&] {
    std::atomic<int> checked = 0;
    std::vector<std::thread> sessions;
    for (int i = 0; i < 200; ++i)
      sessions.emplace_back([&] { checked += Attempt(throttle, address, false); });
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

// Bursts of attempts at once from addresses never seen before, on a clock that stands still:
// sixteen sessions each try ten times, and the checks of those let through fail, or fail, pass and
// are not made in turn. However the attempts interleave, no address has more than five checks fail,
// and once its burst is over its count is exact: with n failures, 5 - n more attempts are checked
// and the next is held back. Before, an attempt was counted only once its check had failed, and a
// burst got six, seven or eight checks.
TEST(ThrottleParallel, ABurstFromANewAddressGetsNoMoreFailedChecksThanTheFreeOnes) {
  enum TOutcome { Fails, Passes, NotChecked };
  const struct {
    const char *what;
    std::vector<TOutcome> outcomes; // of the checks, in turn
  } cases[] = {
      {"every check fails", {Fails}},
      {"checks fail, pass and are not made", {Fails, Passes, NotChecked}},
  };
  TManualMonotonicClock clock;
  TFailureThrottle throttle({}, clock.Clock());
  constexpr int bursts = 50, sessions = 16, tries = 10;
  int burst = 0;
  for (const auto &c : cases)
    for (int round = 0; round < bursts; ++round) {
      const std::string address =
          "10.6." + std::to_string(burst / 250) + "." + std::to_string(burst % 250);
      ++burst;
      std::atomic<int> failed = 0;
      std::latch start(sessions);
      std::vector<std::thread> threads;
      for (int session = 0; session < sessions; ++session)
        threads.emplace_back([&, session] {
          start.arrive_and_wait();
          for (int i = 0; i < tries; ++i) {
            auto attempt = throttle.Attempt(address);
            if (attempt.Refusal() != TRefusal::None)
              continue;
            switch (c.outcomes[(session + i) % c.outcomes.size()]) {
            case Fails:
              ++failed;
              attempt.Checked(false);
              break;
            case Passes:
              attempt.Checked(true);
              break;
            case NotChecked:
              break;
            }
          }
        });
      for (auto &thread : threads)
        thread.join();
      ASSERT_LE(failed, 5) << c.what << ", burst " << round;
      int more = 0;
      while (more <= 5 && Attempt(throttle, address, false))
        ++more;
      ASSERT_EQ(failed + more, 5) << c.what << ", burst " << round;
    }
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
      Attempt(throttle, address, false);
      clock.Advance(1ms);
    }
  };
  fail("10.0.0.1", 5);
  fail("10.0.0.2", 1);
  fail("10.0.0.3", 1);
  fail("10.0.0.4", 1); // full: 10.0.0.2, the oldest not held back, makes way
  fail("10.0.0.2", 4);
  EXPECT_TRUE(Attempt(throttle, "10.0.0.2", true)) << "four failures counted, not five";
  for (int i = 5; i < 100; ++i)
    fail("10.0.0." + std::to_string(i), 1);
  EXPECT_FALSE(Attempt(throttle, "10.0.0.1", true)) << "held back through 95 other addresses";

  // Every record held back: the oldest of all makes way.
  fail("10.0.1.1", 5);
  fail("10.0.1.2", 5);
  EXPECT_FALSE(Attempt(throttle, "10.0.1.1", true));
  fail("10.0.1.3", 1);
  EXPECT_TRUE(Attempt(throttle, "10.0.0.1", true)) << "the oldest held back made way";
  EXPECT_FALSE(Attempt(throttle, "10.0.1.1", true));
  EXPECT_FALSE(Attempt(throttle, "10.0.1.2", true));
}

// With room for three addresses, attempts in flight keep counting however many other addresses
// fail. An attempt whose record a full table pushed out all the same, while it was in flight,
// touches no later record of its address when it ends.
TEST(ThrottleTable, AttemptsInFlightKeepTheirPlacesInAFullTable) {
  TManualMonotonicClock clock;
  TThrottleSettings settings;
  settings.MaxRecords = 3;
  TFailureThrottle throttle(settings, clock.Clock());
  const auto inFlight = [](TFailureThrottle &table, const std::string &address, int count) {
    std::vector<TFailureThrottle::TAttempt> attempts;
    for (int i = 0; i < count; ++i)
      attempts.push_back(table.Attempt(address));
    return attempts;
  };
  for (int i = 0; i < 5; ++i)
    Attempt(throttle, "10.0.0.1", false);
  const auto first = inFlight(throttle, "10.0.0.2", 4);
  for (int i = 3; i < 100; ++i) {
    Attempt(throttle, "10.0.0." + std::to_string(i), false);
    clock.Advance(1ms);
  }
  EXPECT_FALSE(Attempt(throttle, "10.0.0.1", true)) << "held back";
  EXPECT_EQ(inFlight(throttle, "10.0.0.2", 2).back().Refusal(), TRefusal::OthersInFlight)
      << "four in flight through 97 other addresses";

  // With room for one address, whose attempt is in flight, another address pushes it out.
  TFailureThrottle small({.MaxRecords = 1}, clock.Clock());
  std::optional<TFailureThrottle::TAttempt> pushedOut(small.Attempt("10.0.1.1"));
  const auto other = small.Attempt("10.0.1.2");
  const auto again = inFlight(small, "10.0.1.1", 4); // a record of its own once more
  pushedOut.reset();
  EXPECT_EQ(inFlight(small, "10.0.1.1", 2).back().Refusal(), TRefusal::OthersInFlight)
      << "the attempt of the record pushed out gave back nothing of the new one's";
}

} // namespace
} // namespace iw
