// The failure throttle: a table of addresses with their failures and turns, under one mutex.
#include "platform/web/throttle.h"

#include <algorithm>

namespace iw {

TFailureThrottle::TFailureThrottle(TThrottleSettings settings, rtl::MonotonicClock clock)
    : settings_(settings), clock_(std::move(clock)) {}

int64_t TFailureThrottle::NowMilliseconds() const { return clock_().count(); }

bool TFailureThrottle::BeforeAttempt(const std::string &address) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  const auto found = addresses_.find(address);
  if (found == addresses_.end() || found->second.failures < settings_.FreeFailures ||
      now - found->second.last >= settings_.Forget.count())
    return true;
  TRecord &record = found->second;
  if (now < record.nextTurn)
    return false;
  record.nextTurn = now + settings_.Delay.count();
  return true;
}

void TFailureThrottle::Failed(const std::string &address) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  if (addresses_.size() >= settings_.MaxRecords && !addresses_.contains(address)) {
    // Forgotten records go first; when none is, the table starts again rather than grow.
    std::erase_if(addresses_, [&](const auto &entry) {
      return now - entry.second.last >= settings_.Forget.count();
    });
    if (addresses_.size() >= settings_.MaxRecords)
      addresses_.clear();
  }
  TRecord &record = addresses_[address];
  if (now - record.last >= settings_.Forget.count())
    record.failures = 0;
  ++record.failures;
  record.last = now;
  if (record.failures >= settings_.FreeFailures)
    record.nextTurn = std::max(record.nextTurn, now + settings_.Delay.count());
}

} // namespace iw
