// The failure throttle: a table of addresses with their failures, under one mutex.
#include "platform/web/throttle.h"

#include <cmath>
#include <thread>

#include "platform/rtl/datetime.h"

namespace iw {

TFailureThrottle::TFailureThrottle(TThrottleSettings settings, rtl::Clock clock, TSleep sleep)
    : settings_(settings), clock_(std::move(clock)), sleep_(std::move(sleep)) {}

void TFailureThrottle::DefaultSleep(std::chrono::milliseconds wait) {
  std::this_thread::sleep_for(wait);
}

int64_t TFailureThrottle::NowMilliseconds() const {
  return std::llround(clock_() * rtl::MSecsPerDay);
}

std::chrono::milliseconds TFailureThrottle::BeforeAttempt(const std::string &address) {
  std::chrono::milliseconds wait{0};
  {
    std::lock_guard lock(mutex_);
    const auto found = records_.find(address);
    if (found != records_.end() && found->second.failures >= settings_.FreeFailures &&
        NowMilliseconds() - found->second.last < settings_.Forget.count())
      wait = settings_.Delay;
  }
  if (wait.count() > 0)
    sleep_(wait);
  return wait;
}

void TFailureThrottle::Failed(const std::string &address) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  if (records_.size() >= settings_.MaxAddresses && !records_.contains(address)) {
    // Forgotten addresses go first; when none is, the table starts again rather than grow.
    std::erase_if(records_, [&](const auto &entry) {
      return now - entry.second.last >= settings_.Forget.count();
    });
    if (records_.size() >= settings_.MaxAddresses)
      records_.clear();
  }
  TRecord &record = records_[address];
  if (now - record.last >= settings_.Forget.count())
    record.failures = 0;
  ++record.failures;
  record.last = now;
}

void TFailureThrottle::Succeeded(const std::string &address) {
  std::lock_guard lock(mutex_);
  records_.erase(address);
}

} // namespace iw
