/*
 * Converts between the day-count number and its calendar parts. Every split goes through
 * Milliseconds, so all parts agree on one rounding into a TTimeStamp. DecodeDate counts Gregorian
 * cycles back from that day count, EncodeDate builds it forward, and IncMonth decodes, shifts the
 * month and encodes again.
 */
#include "platform/rtl/datetime.h"

#include <cmath>

#include "platform/rtl/exceptions.h"

namespace rtl {

namespace {

constexpr int64_t MSecsPerDayInt = 86400000;

// The date-time as whole milliseconds since 30 December 1899, rounded to the nearest (half to
// even). llrint rounds as nearbyint does, without saving and restoring the floating-point
// environment on every call: the evaluators compare times this way many times per punch.
int64_t Milliseconds(long double value) { return std::llrint(value * MSecsPerDayInt); }

} // namespace

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  const int64_t msecs = Milliseconds(value);
  // Division truncates toward zero, and the time of day is taken from the absolute value. So -1.25
  // gives -108000000 ms, Date DateDelta-1 and Time 21600000, which is 6:00.
  return {DateDelta + msecs / MSecsPerDayInt, std::llabs(msecs) % MSecsPerDayInt};
}

// Rounding both sides to whole milliseconds first is what makes nearly equal doubles compare as
// equal.
int CompareDateTime(long double a, long double b) {
  const int64_t left = Milliseconds(a), right = Milliseconds(b);
  return left < right ? -1 : left > right ? 1 : 0;
}

// The cast truncates toward zero: 2.7 gives 2 and -2.7 gives -2. Frac(-2.7) keeps the sign and
// gives -0.7.
int64_t Trunc(long double x) { return static_cast<int64_t>(x); }

long double Frac(long double x) { return x - std::trunc(x); }

// By the Gregorian rule 1900 is not a leap year and 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1..12, because it indexes the table directly.
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  // This adds the lengths of the earlier months, turning day into the day of the year.
  for (int m = 1; m < month; ++m)
    day += DaysInAMonth(year, m);
  const int64_t y = year - 1;
  // A day counts 365 per earlier year plus the leap days y/4 - y/100 + y/400. For 31.12.1899 that
  // is 692770 + 460 + 365 = 693595, and minus DateDelta gives 1.
  date = static_cast<TDateTime>(y * 365 + y / 4 - y / 100 + y / 400 + day - DateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid argument to date encode");
  return date;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // This is the fraction of a day, so 12:00 gives 0.5.
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDayInt;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime time;
  if (!TryEncodeTime(hour, min, sec, msec, time))
    throw EConvertError("Invalid argument to time encode");
  return time;
}

void DecodeDate(TDateTime date, int &year, int &month, int &day) {
  int64_t days = DateTimeToTimeStamp(date).Date;
  // A zero or negative count lies before 1.1.1.
  if (days <= 0) {
    year = month = day = 0;
    return;
  }
  // Count 400-, 100-, 4- and 1-year cycles from 1 January of year 1.
  constexpr int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  // t is zero-based, so 1.1.1 is t 0.
  int64_t t = days - 1;
  int64_t y = 1;
  y += t / D400 * 400;
  t %= D400;
  int64_t i = t / D100;
  int64_t d = t % D100;
  // An i of 4 occurs only on the last day of a 400-year cycle, whose fourth century is one day
  // longer. That day is folded back into the third century.
  if (i == 4) {
    --i;
    d += D100;
  }
  y += i * 100;
  y += d / D4 * 4;
  d %= D4;
  i = d / D1;
  d %= D1;
  // In the same way, 31 December of the leap year ending a 4-year cycle is folded back into year 3
  // of that cycle.
  if (i == 4) {
    --i;
    d += D1;
  }
  y += i;
  year = static_cast<int>(y);
  month = 1;
  // Whole month lengths are taken off the zero-based day of the year until the rest fits in the
  // month.
  while (d >= DaysInAMonth(year, month)) {
    d -= DaysInAMonth(year, month);
    ++month;
  }
  day = static_cast<int>(d) + 1;
}

void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec) {
  int64_t ms = DateTimeToTimeStamp(time).Time;
  hour = static_cast<int>(ms / 3600000);
  ms %= 3600000;
  min = static_cast<int>(ms / 60000);
  ms %= 60000;
  sec = static_cast<int>(ms / 1000);
  msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime date) {
  // 1.1.1 is Date 1 and comes out as 2 (Monday). 30.12.1899 gives 693594 % 7 = 6, so 7 (Saturday).
  // The added 7 keeps the remainder of a negative Date from going below zero.
  return static_cast<int>((DateTimeToTimeStamp(date).Date % 7 + 7) % 7) + 1;
}

// Sunday 1 becomes (1+5)%7+1 = 7, and Monday 2 becomes 1.
int DayOfTheWeek(TDateTime date) { return (DayOfWeek(date) + 5) % 7 + 1; }

TDateTime IncMonth(TDateTime date, int months) {
  int year, month, day;
  DecodeDate(date, year, month, day);
  // Year and month as one month index: November 2023 plus 3 gives 24289, which is February 2024.
  int index = year * 12 + (month - 1) + months;
  year = index / 12;
  month = index % 12 + 1;
  if (day > DaysInAMonth(year, month))
    day = DaysInAMonth(year, month);
  // In a negative number the size of the fraction is the time of day, so it is subtracted there.
  const long double time = std::fabs(Frac(date));
  const TDateTime day0 = EncodeDate(year, month, day);
  return static_cast<TDateTime>(day0 >= 0 ? day0 + time : day0 - time);
}

} // namespace rtl
