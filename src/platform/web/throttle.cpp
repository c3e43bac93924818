// The failure throttle: a table of addresses with their failures and turns, under one mutex.
#include "platform/web/throttle.h"

#include <algorithm>
#include <utility>

namespace iw {

TFailureThrottle::TFailureThrottle(TThrottleSettings settings, rtl::MonotonicClock clock)
    : settings_(settings), clock_(std::move(clock)) {}

int64_t TFailureThrottle::NowMilliseconds() const { return clock_().count(); }

bool TFailureThrottle::Forgiven(const TRecord &record, int64_t now) const {
  return now - record.last >= settings_.Forget.count();
}

bool TFailureThrottle::HeldBack(const TRecord &record, int64_t now) const {
  return record.failures >= settings_.FreeFailures && !Forgiven(record, now);
}

bool TFailureThrottle::BeforeAttempt(const std::string &address) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  const auto found = addresses_.find(address);
  if (found == addresses_.end() || !HeldBack(found->second, now))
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
    // Forgiven records go first. When none is, the record with the oldest last failure among
    // those not held back makes way, and only when every one is held back the oldest of all: an
    // attacker failing from ever new addresses frees no address whose attempts take turns.
    std::erase_if(addresses_, [&](const auto &entry) { return Forgiven(entry.second, now); });
    if (addresses_.size() >= settings_.MaxRecords)
      addresses_.erase(
          std::min_element(addresses_.begin(), addresses_.end(), [&](const auto &a, const auto &b) {
            return std::pair(HeldBack(a.second, now), a.second.last) <
                   std::pair(HeldBack(b.second, now), b.second.last);
          }));
  }
  TRecord &record = addresses_[address];
  if (Forgiven(record, now))
    record.failures = 0;
  ++record.failures;
  record.last = now;
  if (record.failures >= settings_.FreeFailures)
    record.nextTurn = std::max(record.nextTurn, now + settings_.Delay.count());
}

} // namespace iw
