// Date formatting that refuses implausible dates: a date-time far in the future is a sign of a
// day fraction or a corrupt value taken for a date.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"

namespace core {

// dt formatted with the regional settings; raises rtl::Exception "Suspektni datum %f" for dates
// after 8 April 2064 (day number 60000).
std::string formatDateTime2(std::string_view fmt, rtl::TDateTime dt);

} // namespace core
