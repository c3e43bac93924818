/*
 * Formats a date-time as timestamp text from its decoded calendar and clock parts.
 */
#include "core/aSib.h"

#include "platform/rtl/format.h"

namespace core {

std::string ftoTimeStamp(rtl::TDateTime x) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  rtl::DecodeDate(x, year, month, day);
  rtl::DecodeTime(x, hour, minute, second, msec);
  // msec is decoded but left out, and no part is zero-padded.
  return rtl::Format("%d-%d-%d %d:%d:%d", {year, month, day, hour, minute, second});
}

} // namespace core
