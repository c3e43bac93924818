// The clock. Now() is the one place that reads the machine's clock; everything else that needs the
// current time takes a Clock, so that tests can set the time.
#pragma once

#include <functional>

#include "platform/rtl/datetime.h"

namespace rtl {

using Clock = std::function<TDateTime()>;

// The local date and time, to the millisecond.
TDateTime Now();

} // namespace rtl
