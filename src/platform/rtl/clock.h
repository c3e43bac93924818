// The clocks. Now() and SinceBoot() are the one place that reads the machine's clock; everything
// else that needs the current time takes a Clock, or a MonotonicClock for durations, so that tests
// can set the time.
#pragma once

#include <chrono>
#include <functional>

#include "platform/rtl/datetime.h"

namespace rtl {

using Clock = std::function<TDateTime()>;

// A count that only goes forward, at the pace of time, whatever the date and time are set to: for
// measuring durations, never shown as a date.
using MonotonicClock = std::function<std::chrono::milliseconds()>;

// The local date and time, to the millisecond.
TDateTime Now();

// The milliseconds since the machine started, the time it was suspended included, so that what
// expires after a while of quiet also expires across a suspend.
std::chrono::milliseconds SinceBoot();

} // namespace rtl
