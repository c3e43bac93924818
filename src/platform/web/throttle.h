// Slows down the guessing of passwords. Failed attempts are counted per client address and per
// login name; once either has failed a number of times, the attempts from that address or for that
// name take turns: at most one is checked per delay, however many come at once, and one that comes
// before its turn is refused without a check. Nothing waits, so a
// throttled attempt never holds one of the server's threads. A success forgives its own name only,
// so that logging in to one's own account does not clear the way to another's; a quiet spell
// forgives both. Addresses and names are not trusted to be few, so the tables of them are bounded.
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
  size_t MaxRecords = 10000;                                   // of addresses, and of names
};

class TFailureThrottle {
public:
  explicit TFailureThrottle(TThrottleSettings settings = {}, rtl::Clock clock = rtl::Now);

  // Call before checking an attempt for `name` from `address`. False when the address or the name
  // has failed too often lately and its turn has not come: the attempt must then be refused
  // unchecked. True otherwise, taking the turn when there is one.
  bool BeforeAttempt(const std::string &address, const std::string &name);
  void Failed(const std::string &address, const std::string &name);
  void Succeeded(const std::string &name);

private:
  struct TRecord {
    int failures = 0;
    int64_t last = 0;     // milliseconds of the clock at the last failure
    int64_t nextTurn = 0; // the earliest moment at which the next attempt may be checked
  };
  using TTable = std::unordered_map<std::string, TRecord>;

  int64_t NowMilliseconds() const;
  // The record of `key` when it has failed too often lately, or nullptr.
  TRecord *Throttled(TTable &table, const std::string &key, int64_t now);
  // Counts one more failure of `key`; once the key is throttled, the next turn comes one delay on.
  void Count(TTable &table, const std::string &key, int64_t now);

  const TThrottleSettings settings_;
  const rtl::Clock clock_;
  std::mutex mutex_;
  TTable addresses_;
  TTable names_;
};

} // namespace iw
