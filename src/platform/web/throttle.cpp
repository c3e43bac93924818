// The failure throttle: a table of addresses and one of names with their failures and turns, under
// one mutex.
#include "platform/web/throttle.h"

#include <algorithm>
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

TFailureThrottle::TRecord *TFailureThrottle::Throttled(TTable &table, const std::string &key,
                                                       int64_t now) {
  const auto found = table.find(key);
  if (found == table.end() || found->second.failures < settings_.FreeFailures ||
      now - found->second.last >= settings_.Forget.count())
    return nullptr;
  return &found->second;
}

std::chrono::milliseconds TFailureThrottle::BeforeAttempt(const std::string &address,
                                                          const std::string &name) {
  std::chrono::milliseconds wait{0};
  {
    std::lock_guard lock(mutex_);
    const int64_t now = NowMilliseconds();
    TRecord *const records[] = {Throttled(addresses_, address, now), Throttled(names_, name, now)};
    int64_t turn = now + settings_.Delay.count();
    bool throttled = false;
    for (const TRecord *record : records)
      if (record) {
        throttled = true;
        turn = std::max(turn, record->nextTurn);
      }
    if (!throttled)
      return wait;
    // The turn is taken now, so that the attempts that come meanwhile queue behind it.
    for (TRecord *record : records)
      if (record)
        record->nextTurn = turn + settings_.Delay.count();
    wait = std::chrono::milliseconds(turn - now);
  }
  sleep_(wait);
  return wait;
}

void TFailureThrottle::Count(TTable &table, const std::string &key, int64_t now) {
  if (table.size() >= settings_.MaxRecords && !table.contains(key)) {
    // Forgotten records go first; when none is, the table starts again rather than grow.
    std::erase_if(table, [&](const auto &entry) {
      return now - entry.second.last >= settings_.Forget.count();
    });
    if (table.size() >= settings_.MaxRecords)
      table.clear();
  }
  TRecord &record = table[key];
  if (now - record.last >= settings_.Forget.count())
    record.failures = 0;
  ++record.failures;
  record.last = now;
}

void TFailureThrottle::Failed(const std::string &address, const std::string &name) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  Count(addresses_, address, now);
  Count(names_, name, now);
}

void TFailureThrottle::Succeeded(const std::string &name) {
  std::lock_guard lock(mutex_);
  names_.erase(name);
}

} // namespace iw
