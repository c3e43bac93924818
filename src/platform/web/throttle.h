// Slows down the guessing of passwords. Failed attempts are counted per client address and per
// login name; once either has failed a number of times, the attempts from that address or for that
// name take turns: each waits before it is checked, and they are checked at most one per delay,
// however many come at once. A success forgives its own name only, so that logging in to one's own
// account does not clear the way to another's; a quiet spell forgives both. Addresses and names are
// not trusted to be few, so the tables of them are bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/rtl/clock.h"

namespace iw {

struct TThrottleSettings {
  int FreeFailures = 5;                                        // failures before attempts wait
  std::chrono::milliseconds Delay = std::chrono::seconds(3);   // the wait and the turn of each
  std::chrono::milliseconds Forget = std::chrono::minutes(15); // a quiet spell that forgives
  size_t MaxRecords = 10000;                                   // of addresses, and of names
};

class TFailureThrottle {
public:
  using TSleep = std::function<void(std::chrono::milliseconds)>;

  explicit TFailureThrottle(TThrottleSettings settings = {}, rtl::Clock clock = rtl::Now,
                            TSleep sleep = DefaultSleep);

  // Call before checking an attempt for `name` from `address`, holding nothing that others need
  // meanwhile. When the address or the name has failed too often, the attempt takes the next turn
  // of both, at least one delay from now and one delay after the turn before, and waits for it.
  // Returns how long it waited.
  std::chrono::milliseconds BeforeAttempt(const std::string &address, const std::string &name);
  void Failed(const std::string &address, const std::string &name);
  void Succeeded(const std::string &name);

private:
  struct TRecord {
    int failures = 0;
    int64_t last = 0;     // milliseconds of the clock at the last failure
    int64_t nextTurn = 0; // the earliest moment at which the next waiting attempt may be checked
  };
  using TTable = std::unordered_map<std::string, TRecord>;

  static void DefaultSleep(std::chrono::milliseconds wait);
  int64_t NowMilliseconds() const;
  // The record of `key` when it has failed too often lately, or nullptr.
  TRecord *Throttled(TTable &table, const std::string &key, int64_t now);
  void Count(TTable &table, const std::string &key, int64_t now);

  const TThrottleSettings settings_;
  const rtl::Clock clock_;
  const TSleep sleep_;
  std::mutex mutex_;
  TTable addresses_;
  TTable names_;
};

} // namespace iw
