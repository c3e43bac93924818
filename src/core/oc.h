// Conversions that the engine, the pages and the export share: day fractions shown as hours and
// minutes, rounding a time to a step of minutes, day numbers and names, numbers written with a
// decimal point for SQL text, and parameter texts such as "9/48" read as fractions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"

namespace core {

// x with two decimals and a decimal point, without ".00": 12 gives "12", 12.5 gives "12.50".
std::string FloatToStrDigest(double x);

// A parameter text as a number: "a/b" gives the quotient (-1 when b is empty, b itself when b is
// below 1e-11, and the conversion error when a part is no number); otherwise a decimal number with
// a comma or a point, or -1 when it is none.
long double procStrToFloat(std::string_view s);

// A duration or time of day as hours and minutes ("36:00", "-12:00"), with 45 seconds and more
// counting as a full minute; empty for less than 45 seconds, "nAn" beyond 80000 days.
std::string FloatToTime(double x);

// t with its time of day rounded down, or up, to a step of minutes; seconds are dropped, and a
// started second counts when rounding up. Step 0 gives |t|.
rtl::TDateTime ZCas(rtl::TDateTime t, uint16_t step, bool up);

// The day of the month as two digits.
std::string numDay(rtl::TDateTime dt);
// The short day name ("po"), without diacritics when `remove` is set.
std::string namDay(rtl::TDateTime dt, bool remove);
// The time of day as "hh:mm"; empty below one minute, "24:00" for exactly one day.
std::string hrDay(double x);

// A number for SQL text: written with the regional settings, its first "," made a ".".
std::string dtp(double x);
std::string dtp(std::string_view s);

// Item i of the list, or "111" when there is none.
std::string Cp(const std::vector<std::string> &list, int i);

} // namespace core
