// Slows down the guessing of passwords: after a number of failed attempts from one client address,
// each further attempt from it waits before it is checked. A success forgives the address, and so
// does a quiet spell. Addresses are not trusted to be few, so the table of them is bounded.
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
  std::chrono::milliseconds Delay = std::chrono::seconds(3);   // the wait of each attempt then
  std::chrono::milliseconds Forget = std::chrono::minutes(15); // a quiet spell that forgives
  size_t MaxAddresses = 10000;
};

class TFailureThrottle {
public:
  using TSleep = std::function<void(std::chrono::milliseconds)>;

  explicit TFailureThrottle(TThrottleSettings settings = {}, rtl::Clock clock = rtl::Now,
                            TSleep sleep = DefaultSleep);

  // Waits when the address has failed too often; call before checking an attempt from it, and
  // hold nothing that others need meanwhile. Returns how long it waited.
  std::chrono::milliseconds BeforeAttempt(const std::string &address);
  void Failed(const std::string &address);
  void Succeeded(const std::string &address);

private:
  static void DefaultSleep(std::chrono::milliseconds wait);
  int64_t NowMilliseconds() const;

  struct TRecord {
    int failures = 0;
    int64_t last = 0; // milliseconds of the clock at the last failure
  };

  const TThrottleSettings settings_;
  const rtl::Clock clock_;
  const TSleep sleep_;
  std::mutex mutex_;
  std::unordered_map<std::string, TRecord> records_;
};

} // namespace iw
