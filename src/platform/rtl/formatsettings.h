// The regional settings that every text conversion uses. They are fixed to Czech, whatever the
// machine's locale, so that a sheet reads the same on every server.
#pragma once

#include <array>
#include <string>

namespace rtl {

struct TFormatSettings {
  char DecimalSeparator;
  char DateSeparator;
  char TimeSeparator;
  std::string ShortDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::array<std::string, 12> ShortMonthNames; // January first
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames; // Sunday first, as DayOfWeek counts
  std::array<std::string, 7> LongDayNames;
};

// The process-wide settings: Czech names, "d.m.yyyy", "h:mm:ss" and the decimal comma.
const TFormatSettings &FormatSettings();

} // namespace rtl
