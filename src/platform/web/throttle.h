// Slows down the guessing of passwords. Failed attempts are counted per client address, over all
// names; once an address has failed a number of times, its attempts take turns: at most one is
// checked per delay, however many come at once, and one that comes before its turn is refused
// without a check. Nothing waits, so a throttled attempt never holds one of the server's threads.
// Only an address's own failures hold it back: a user is never made to wait because someone else,
// from another address, keeps failing for his name. A success forgives nothing, so that logging in
// to one's own account does not clear the way to another's; a quiet spell forgives. Addresses are
// not trusted to be few, so the table of them is bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/rtl/clock.h"

namespace iw {

struct TThrottleSettings {
  int FreeFailures = 5;                                      // failures before attempts take turns
  std::chrono::milliseconds Delay = std::chrono::seconds(3); // from one turn to the next
  std::chrono::milliseconds Forget = std::chrono::minutes(15); // a quiet spell that forgives
  size_t MaxRecords = 10000;                                   // of addresses
};

class TFailureThrottle {
public:
  explicit TFailureThrottle(TThrottleSettings settings = {},
                            rtl::MonotonicClock clock = rtl::SinceBoot);

  // Call before checking an attempt from `address`. False when the address has failed too often
  // lately and its turn has not come: the attempt must then be refused unchecked. True otherwise,
  // taking the turn when there is one.
  bool BeforeAttempt(const std::string &address);
  void Failed(const std::string &address);

private:
  struct TRecord {
    int failures = 0;
    int64_t last = 0;     // milliseconds of the clock at the last failure
    int64_t nextTurn = 0; // the earliest moment at which the next attempt may be checked
  };

  int64_t NowMilliseconds() const;
  // Whether a quiet spell has passed since the record's last failure.
  bool Forgiven(const TRecord &record, int64_t now) const;
  // Whether the address's attempts take turns: its failures reached the free ones, unforgiven.
  bool HeldBack(const TRecord &record, int64_t now) const;

  const TThrottleSettings settings_;
  const rtl::MonotonicClock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, TRecord> addresses_;
};

} // namespace iw
