/*
 * Formats a date-time with the regional settings, raising rtl::Exception for any value above day
 * number 60000.
 */
#include "core/aFdt.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"

namespace core {

std::string formatDateTime2(std::string_view fmt, rtl::TDateTime dt) {
  if (dt > 60000)
    throw rtl::Exception(rtl::Format("Suspektni datum %f", {dt}));
  return rtl::FormatDateTime(fmt, dt);
}

} // namespace core
