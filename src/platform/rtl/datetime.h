// Date-time numbers: a time is a double counting days since 30 December 1899, and its fraction is
// the time of day. Splitting a number into its parts rounds it to the nearest millisecond first,
// so 0.99999999999 is midnight of the next day, not 23:59:59.999.
#pragma once

#include <cstdint>

namespace rtl {

using TDateTime = double;

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = MinsPerDay * 60;
constexpr double MSecsPerDay = SecsPerDay * 1000;

// Days from 1 January of year 1 (day 1) to 30 December 1899.
constexpr int64_t DateDelta = 693594;

// A date-time rounded to the millisecond and split into whole days since 1 January of year 1
// (that day being 1) and milliseconds since midnight.
struct TTimeStamp {
  int64_t Date;
  int64_t Time;
};
TTimeStamp DateTimeToTimeStamp(TDateTime value);

// -1, 0 or 1 as a is before, at or after b, compared at the millisecond, the resolution at which
// date-times are split into their parts. Two forms of one time that differ in the last bits (a
// whole minute held as a double and the same minute computed in extended precision) are equal.
int CompareDateTime(long double a, long double b);

// Whole part toward zero, and the rest.
int64_t Trunc(long double x);
long double Frac(long double x);

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// EncodeDate raises EConvertError "Invalid argument to date encode" outside 1.1.1..31.12.9999,
// EncodeTime "Invalid argument to time encode" outside 0:00:00.000..23:59:59.999.
bool TryEncodeDate(int year, int month, int day, TDateTime &date);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);

// The parts of a date-time. A number before 1.1.1 decodes to year, month and day 0.
void DecodeDate(TDateTime date, int &year, int &month, int &day);
void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);
// 1 = Monday .. 7 = Sunday.
int DayOfTheWeek(TDateTime date);

// The same day and time `months` months later; a day past the end of the target month becomes its
// last day (31 January + 1 month is 28 or 29 February).
TDateTime IncMonth(TDateTime date, int months = 1);

} // namespace rtl
