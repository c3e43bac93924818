// A clock of the date and time that a test moves by hand; the server's threads may read it while
// the test moves it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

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
