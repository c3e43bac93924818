// The failure throttle: a table of addresses with their failures, attempts in flight and turns,
// under one mutex.
#include "platform/web/throttle.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace iw {

TFailureThrottle::TAttempt::TAttempt(TFailureThrottle &throttle, const std::string &address,
                                     TRefusal refusal, uint64_t record, std::optional<int64_t> turn,
                                     int64_t turnBefore)
    : throttle_(throttle), address_(address), refusal_(refusal), record_(record), turn_(turn),
      turnBefore_(turnBefore), ended_(refusal != TRefusal::None) {}

TFailureThrottle::TAttempt::TAttempt(TAttempt &&other) noexcept
    : throttle_(other.throttle_), address_(other.address_), refusal_(other.refusal_),
      record_(other.record_), turn_(other.turn_), turnBefore_(other.turnBefore_),
      ended_(std::exchange(other.ended_, true)) {}

TFailureThrottle::TAttempt::~TAttempt() {
  if (!ended_)
    throttle_.End(*this, TOutcome::NotChecked);
}

void TFailureThrottle::TAttempt::Checked(bool passed) {
  if (ended_)
    throw std::logic_error("The login attempt was refused or has been checked");
  ended_ = true;
  throttle_.End(*this, passed ? TOutcome::Passed : TOutcome::Failed);
}

TFailureThrottle::TFailureThrottle(TThrottleSettings settings, rtl::MonotonicClock clock)
    : settings_(settings), clock_(std::move(clock)) {}

int64_t TFailureThrottle::NowMilliseconds() const { return clock_().count(); }

bool TFailureThrottle::Forgiven(const TRecord &record, int64_t now) const {
  return now - record.last >= settings_.Forget.count();
}

int TFailureThrottle::Failures(const TRecord &record, int64_t now) const {
  return Forgiven(record, now) ? 0 : record.failures;
}

bool TFailureThrottle::HeldBack(const TRecord &record, int64_t now) const {
  return Failures(record, now) >= settings_.FreeFailures;
}

TFailureThrottle::TRecord &TFailureThrottle::RecordOf(const std::string &address, int64_t now) {
  if (const auto found = addresses_.find(address); found != addresses_.end())
    return found->second;
  if (addresses_.size() >= settings_.MaxRecords) {
    // Records that count nothing any more go first. When none does, the record with the oldest
    // last failure among those not held back makes way, and only when every one is held back the
    // oldest of all: an attacker failing from ever new addresses frees no address whose attempts
    // take turns. A record whose attempts are in flight goes last, so that they count; among
    // equals, the oldest record goes.
    std::erase_if(addresses_, [&](const auto &entry) {
      return entry.second.inFlight == 0 && Failures(entry.second, now) == 0;
    });
    const auto order = [&](const TRecord &record) {
      return std::tuple(record.inFlight > 0, HeldBack(record, now), record.last, record.serial);
    };
    if (addresses_.size() >= settings_.MaxRecords)
      addresses_.erase(
          std::min_element(addresses_.begin(), addresses_.end(), [&](const auto &a, const auto &b) {
            return order(a.second) < order(b.second);
          }));
  }
  TRecord &record = addresses_[address];
  record.serial = ++serials_;
  return record;
}

TFailureThrottle::TRecord *TFailureThrottle::Record(const std::string &address, uint64_t serial) {
  const auto found = addresses_.find(address);
  return found != addresses_.end() && found->second.serial == serial ? &found->second : nullptr;
}

TFailureThrottle::TAttempt TFailureThrottle::Attempt(const std::string &address) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  TRecord &record = RecordOf(address, now);
  const int64_t turnBefore = record.nextTurn;
  std::optional<int64_t> turn;
  TRefusal refusal = TRefusal::None;
  if (HeldBack(record, now)) {
    if (now < record.nextTurn)
      refusal = TRefusal::HeldBack;
    else
      turn = record.nextTurn = now + settings_.Delay.count();
  } else if (Failures(record, now) + record.inFlight >= settings_.FreeFailures) {
    refusal = TRefusal::OthersInFlight;
  }
  if (refusal == TRefusal::None)
    ++record.inFlight;
  return TAttempt(*this, address, refusal, record.serial, turn, turnBefore);
}

void TFailureThrottle::End(const TAttempt &attempt, TOutcome outcome) {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  // The record that counted the attempt, unless a full table has pushed it out since.
  TRecord *const own = Record(attempt.address_, attempt.record_);
  if (own)
    --own->inFlight;
  switch (outcome) {
  case TOutcome::Failed: {
    TRecord &record = own ? *own : RecordOf(attempt.address_, now);
    record.failures = Failures(record, now) + 1;
    record.last = now;
    if (record.failures >= settings_.FreeFailures)
      record.nextTurn = std::max(record.nextTurn, now + settings_.Delay.count());
    return;
  }
  case TOutcome::NotChecked:
    // The turn goes back unless a later attempt has taken the next one since. The last failure,
    // from which a quiet spell counts, stays as it was.
    if (own && attempt.turn_ && own->nextTurn == *attempt.turn_)
      own->nextTurn = attempt.turnBefore_;
    break;
  case TOutcome::Passed:
    break;
  }
  if (own && own->inFlight == 0 && Failures(*own, now) == 0)
    addresses_.erase(attempt.address_);
}

} // namespace iw
