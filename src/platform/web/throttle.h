// Slows down the guessing of passwords. Failed attempts are counted per client address, over all
// names; once an address has failed a number of times, its attempts take turns: at most one is
// checked per delay, however many come at once, and one that comes before its turn is refused
// without a check. Before that, an attempt counts from the moment it is let through, so that a
// burst of attempts at once gets no more checks than the free failures: an attempt that finds as
// many of its address's attempts in flight as failures are left is refused unchecked too. Nothing
// waits, so a throttled attempt never holds one of the server's threads.
// Only an address's own failures hold it back: a user is never made to wait because someone else,
// from another address, keeps failing for his name. A success forgives nothing, so that logging in
// to one's own account does not clear the way to another's; a quiet spell forgives. Addresses are
// not trusted to be few, so the table of them is bounded, and an address whose attempts all ended
// without a failure that still counts leaves it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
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
  // Why an attempt is refused unchecked.
  enum class TRefusal {
    None,           // it is not: it may be checked
    HeldBack,       // the address has failed too often lately and its turn has not come
    OthersInFlight, // the address's attempts let through and not yet checked take its free ones
  };

  // One attempt from an address, from the moment the throttle is asked until its check. Until
  // Checked, it holds its place among the address's free failures, or the address's turn; ended
  // without a check (the check could not be made, or raised), it gives them back, and the next
  // attempt may take them at once.
  class TAttempt {
  public:
    TAttempt(TAttempt &&other) noexcept;
    ~TAttempt();
    TAttempt &operator=(TAttempt &&) = delete;

    TRefusal Refusal() const { return refusal_; }
    // The attempt, let through, was checked: a failure counts against the address; a success is
    // forgotten, and a turn it took stays taken. Raises std::logic_error for an attempt refused or
    // already checked.
    void Checked(bool passed);

  private:
    friend class TFailureThrottle;
    TAttempt(TFailureThrottle &throttle, const std::string &address, TRefusal refusal,
             uint64_t record, std::optional<int64_t> turn, int64_t turnBefore);

    TFailureThrottle &throttle_;
    const std::string address_;
    const TRefusal refusal_;
    const uint64_t record_;             // the serial of the record that counts the attempt
    const std::optional<int64_t> turn_; // the next turn, as taking the address's turn set it
    const int64_t turnBefore_;          // the next turn before that
    bool ended_;                        // checked, refused, or moved from
  };

  explicit TFailureThrottle(TThrottleSettings settings = {},
                            rtl::MonotonicClock clock = rtl::SinceBoot);

  // Call before checking an attempt from `address`, and keep the answer until the check is made.
  // When its Refusal is not None, the attempt must be refused unchecked.
  TAttempt Attempt(const std::string &address);

private:
  struct TRecord {
    uint64_t serial = 0;  // tells the record from an earlier one of the same address
    int failures = 0;     // those since the last quiet spell, as of the last failure
    int inFlight = 0;     // attempts let through and not yet checked
    int64_t last = 0;     // milliseconds of the clock at the last failure
    int64_t nextTurn = 0; // the earliest moment at which the next attempt may be checked
  };

  int64_t NowMilliseconds() const;
  // Whether a quiet spell has passed since the record's last failure.
  bool Forgiven(const TRecord &record, int64_t now) const;
  // The failures that have not been forgiven.
  int Failures(const TRecord &record, int64_t now) const;
  // Whether the address's attempts take turns: its failures reached the free ones, unforgiven.
  bool HeldBack(const TRecord &record, int64_t now) const;
  // The address's record, made when there is none; a full table makes room first.
  TRecord &RecordOf(const std::string &address, int64_t now);
  // The address's record when it is still the one of that serial, or nullptr.
  TRecord *Record(const std::string &address, uint64_t serial);
  enum class TOutcome { Failed, Passed, NotChecked };
  // Ends an attempt that was let through.
  void End(const TAttempt &attempt, TOutcome outcome);

  const TThrottleSettings settings_;
  const rtl::MonotonicClock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, TRecord> addresses_;
  uint64_t serials_ = 0;
};

} // namespace iw
