/*
 * Implements the conversions declared in oc.h with the run-time library's formatting and parsing.
 * A number's text is made ready for SQL by turning its first decimal comma into a point. Fractions
 * of a day become hours and minutes by scaling by 24 and 1440. ZCas splits a date into a day and
 * the milliseconds of that day before it rounds the minutes. The functions share no state: each
 * reads only its arguments and the regional settings.
 */
#include "core/oc.h"

#include <cmath>

#include "core/aFdt.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace core {

namespace {

// Only the first occurrence changes; a text without `from` comes back unchanged.
std::string ReplaceFirst(std::string s, char from, char to) {
  const size_t i = s.find(from);
  if (i != std::string::npos)
    s[i] = to;
  return s;
}

} // namespace

std::string FloatToStrDigest(double x) {
  // Any regional decimal comma is made a point before the fraction is looked for, so the check
  // below works whatever the settings are.
  const std::string text = ReplaceFirst(rtl::Format("%2f", {x}), ',', '.');
  const size_t point = text.find('.');
  if (point != std::string::npos && text.substr(point + 1) == "00")
    return text.substr(0, point);
  return text;
}

long double procStrToFloat(std::string_view s) {
  const size_t slash = s.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view after = s.substr(slash + 1);
    if (rtl::Trim(after).empty())
      return -1.0L;
    const long double den = rtl::StrToFloat(after);
    // A denominator below 1e-11, zero or negative included, is returned as it stands instead of
    // dividing: "5/0" gives 0 and "5/-2" gives -2.
    if (den < 1e-11L)
      return den;
    return rtl::StrToFloat(s.substr(0, slash)) / den;
  }
  std::string text(s);
  const char regional = rtl::FormatSettings().DecimalSeparator;
  // Whichever of comma or point appears, with the comma checked first, is replaced by the regional
  // separator, so "1.5" and "1,5" both read as 1.5 under either setting; with neither, the text is
  // parsed as it is.
  const char found = text.find(',') != std::string::npos   ? ','
                     : text.find('.') != std::string::npos ? '.'
                                                           : regional;
  if (found != regional)
    text = ReplaceFirst(text, found, regional);
  long double value = 0;
  return rtl::TryStrToFloat(text, value) ? value : -1.0L;
}

std::string FloatToTime(double x) {
  const char *sign = "";
  if (x < 0) {
    sign = "-";
    x = -x;
  }
  if (x > 80000)
    return "nAn";
  // Adding 15 seconds before scaling, and 1e-11 before each truncation, makes 45 seconds count as
  // a minute: x = 45/86400 gives a = 1/60 hour, so h is 0 and m is 1, which gives "00:01".
  const double a = (x + 15.0 / 86400) * 24;
  const int64_t h = rtl::Trunc(a + 1e-11);
  const int64_t m = rtl::Trunc((a - h) * 60 + 1e-11);
  // The hours are padded to at least two digits but not cut: 1.5 days gives h 36 and m 0, which
  // gives "36:00".
  return h == 0 && m == 0 ? "" : rtl::Format("%s%2.2d:%2.2d", {sign, h, m});
}

rtl::TDateTime ZCas(rtl::TDateTime t, uint16_t step, bool up) {
  if (step == 0)
    return std::fabs(t);
  // Day and time come from one rounding to the millisecond, so that a time a fraction of a
  // millisecond before midnight counts as midnight of the next day, not of its own.
  const rtl::TTimeStamp stamp = rtl::DateTimeToTimeStamp(t);
  // DateDelta turns the stamp's day count back into the TDateTime day number.
  int64_t day = stamp.Date - rtl::DateDelta;
  int hour = static_cast<int>(stamp.Time / 3600000);
  int minute = static_cast<int>(stamp.Time / 60000 % 60);
  const int second = static_cast<int>(stamp.Time / 1000 % 60);

  // Rounding up moves to the next step when anything beyond a whole step has passed: with step 15,
  // 10:07:00 gives q 1 and minute 15, 10:15:00 stays at 15, and 10:15:01 gives q 2 and minute 30.
  int q = minute / step;
  if (up && (second != 0 || minute % step != 0))
    ++q;
  const int b = q * step;
  // Reaching 60 carries into the hour, and 24 carries into the day: 23:50 rounded up with step 15
  // gives b 60, then hour 24, then 00:00 of the next day.
  if (b < 60) {
    minute = b;
  } else {
    minute = b - 60;
    ++hour;
  }
  if (hour > 23) {
    hour -= 24;
    ++day;
  }
  return static_cast<rtl::TDateTime>(day) + rtl::EncodeTime(hour, minute, 0, 0);
}

std::string numDay(rtl::TDateTime dt) { return formatDateTime2("dd", dt); }

std::string namDay(rtl::TDateTime dt, bool remove) {
  const std::string name = formatDateTime2("ddd", dt);
  return remove ? rtl::RemoveCzechDiacritics(name) : name;
}

std::string hrDay(double x) {
  if (x < 1.0 / 1440)
    return "";
  // Whole days are dropped only above 1, so exactly 1 keeps its value and gives "24:00", while 1.5
  // gives "12:00".
  if (x > 1)
    x -= static_cast<double>(rtl::Trunc(x));
  auto h = static_cast<uint8_t>(rtl::Trunc(x * 24));
  // One second is added before truncation so that a minute computed a hair below its integer is
  // not lost; m can then reach 60, which the next step carries into the hour.
  int m = static_cast<int>(rtl::Trunc(x * 1440 - h * 60 + 1.0 / 86400));
  if (m == 60) {
    ++h;
    m = 0;
  }
  if (h > 24)
    h = 0;
  return rtl::Format("%2.2d:%2.2d", {h, m});
}

std::string dtp(double x) { return dtp(rtl::FloatToStr(x)); }

std::string dtp(std::string_view s) { return ReplaceFirst(std::string(s), ',', '.'); }

std::string Cp(const std::vector<std::string> &list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : "111";
}

} // namespace core
