// Date-time numbers as text, under the regional settings.
//
// FormatDateTime understands, in either letter case: d, dd, ddd (short day name), dddd (long day
// name), ddddd (short date); m, mm, mmm, mmmm (month, or minutes right after an
// hour); yy, yyyy; h, hh; n, nn; s, ss; z, zzz; c (short date and long time); t, tt (short and long
// time); "/" and ":" for the date and time separators; text in double or single quotes as it
// stands. Any other character is copied.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"

namespace rtl {

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings &settings = FormatSettings());

// The short date, then the long time unless the time is midnight ("31.1.2017 23:59:51").
std::string DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());

// Reading texts of the regional formats: a time "h:mm", "h:mm:ss" or "h:mm:ss.zzz" (24:00 is one
// whole day), a date "d.m.yyyy" (a two-digit year is 1950..2049), or a date and a time after
// it. Blanks around the parts are allowed. False when the text is none of these.
bool TryStrToTime(std::string_view text, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings());
bool TryStrToDate(std::string_view text, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(std::string_view text, TDateTime &value,
                      const TFormatSettings &settings = FormatSettings());

} // namespace rtl
