// A clock of the date and time that a test moves by hand; the server's threads may read it while
// the test moves it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

class TManualClock {
public:
  explicit TManualClock(rtl::TDateTime start = rtl::EncodeDate(2024, 3, 1) + 8.0 / 24)
      : now_(start) {}
  rtl::Clock Clock() {
    return [this] { return now_.load(); };
  }
  void Advance(std::chrono::milliseconds step) {
    now_ = now_.load() + step.count() / rtl::MSecsPerDay;
  }

private:
  std::atomic<rtl::TDateTime> now_;
};

// A monotonic clock that a test moves by hand, starting a day after the machine's start; the
// server's threads may read it while the test moves it.
class TManualMonotonicClock {
public:
  rtl::MonotonicClock Clock() {
    return [this] { return std::chrono::milliseconds(now_.load()); };
  }
  void Advance(std::chrono::milliseconds step) { now_ += step.count(); }

private:
  std::atomic<int64_t> now_ = std::chrono::milliseconds(std::chrono::hours(24)).count();
};

// The two clocks of one machine, moved by hand on one thread: the date and time and the monotonic
// count go forward together as time passes, and the date and time may be set apart from it once,
// as when someone sets the clock or summer time begins or ends.
class TManualMachineClock {
public:
  rtl::Clock Clock() { return dateTime_.Clock(); }
  rtl::MonotonicClock Monotonic() { return monotonic_.Clock(); }
  // Lets `step` pass on both clocks; the date and time takes the armed change on the way.
  void Advance(std::chrono::milliseconds step) {
    dateTime_.Advance(step);
    monotonic_.Advance(step);
    untilChange_ -= step;
    if (change_ && untilChange_ <= std::chrono::milliseconds(0))
      dateTime_.Advance(*std::exchange(change_, std::nullopt));
  }
  // Sets the date and time by `change` once `after` more has passed.
  void ChangeDateTimeAfter(std::chrono::milliseconds after, std::chrono::milliseconds change) {
    untilChange_ = after;
    change_ = change;
  }

private:
  TManualClock dateTime_;
  TManualMonotonicClock monotonic_;
  std::chrono::milliseconds untilChange_{0};
  std::optional<std::chrono::milliseconds> change_;
};
