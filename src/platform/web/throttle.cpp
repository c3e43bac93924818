// The failure throttle: a table of addresses and one of names with their failures and turns, under
// one mutex.
#include "platform/web/throttle.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/datetime.h"

namespace iw {

TFailureThrottle::TFailureThrottle(TThrottleSettings settings, rtl::Clock clock)
    : settings_(settings), clock_(std::move(clock)) {}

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

bool TFailureThrottle::BeforeAttempt(const std::string &address, const std::string &name) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  TRecord *const records[] = {Throttled(addresses_, address, now), Throttled(names_, name, now)};
  for (const TRecord *record : records)
    if (record && now < record->nextTurn)
      return false;
  for (TRecord *record : records)
    if (record)
      record->nextTurn = now + settings_.Delay.count();
  return true;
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
  if (record.failures >= settings_.FreeFailures)
    record.nextTurn = std::max(record.nextTurn, now + settings_.Delay.count());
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
