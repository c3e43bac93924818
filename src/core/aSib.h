// Date-times written into SQL text as timestamp literals that the database reads in any locale.
#pragma once

#include <string>

#include "platform/rtl/datetime.h"

namespace core {

// "year-month-day hour:minute:second" without leading zeros, as "2024-1-5 7:0:0". The parts are
// those of the time rounded to the millisecond; the milliseconds are dropped.
std::string ftoTimeStamp(rtl::TDateTime x);

} // namespace core
