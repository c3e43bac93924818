/*
 * Now reads the wall clock once and builds a local date-time from its whole seconds plus the
 * milliseconds below them. SinceBoot reads a clock that keeps counting through suspend.
 */
#include "platform/rtl/clock.h"

#include <time.h>

#include <chrono>
#include <ctime>

namespace rtl {

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taking away the whole seconds that to_time_t kept leaves the part below one second, so 12.345
  // s past the epoch gives 345.
  const auto msec = std::chrono::duration_cast<std::chrono::milliseconds>(
                        now.time_since_epoch() - std::chrono::seconds(seconds))
                        .count();
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(msec));
}

std::chrono::milliseconds SinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

} // namespace rtl
