/*
 * Tests dates and times held as a number of days from 30 Dec 1899, with the time of day as the
 * fraction. The tests cover encoding and decoding, rejection of invalid parts, rounding to the
 * millisecond, comparison at millisecond precision, truncation and weekdays, month steps,
 * formatting with Czech day and month names, and parsing regional texts. Each test runs a table of
 * cases through the function under test. The failure message names the case that broke.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatdatetime.h"

namespace rtl {
namespace {

// Day 0 is 30 Dec 1899, and 1900 has no 29 February. So 1 Mar 1900 is 2 days of 1899, plus 31 of
// January, plus 28 of February, which gives 61.
TEST(DateTime, EncodeAndDecodeDates) {
  const struct {
    int year, month, day;
    double number;
  } cases[] = {
      {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 3, 1, 61},
      {2000, 2, 29, 36585}, {2017, 1, 31, 42766}, {2017, 12, 31, 43100},
      {2064, 4, 8, 60000},  {1, 1, 1, -693593},   {9999, 12, 31, 2958465},
  };
  // Each case checks both ways. Decoding the number plus three quarters of a day must still give
  // the same date, so the time is ignored.
  for (const auto &c : cases) {
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.number) << c.year << "-" << c.month;
    int y, m, d;
    // The time of a date before 1899 is the fraction below its negative day number.
    DecodeDate(c.number + (c.number < 0 ? -0.75 : 0.75), y, m, d);
    // Packing the parts as 20170131 checks all three in one comparison, and shows one readable
    // number on failure.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day) << c.number;
  }
}

// 2017 and 2100 are not leap years, since 2100 is divisible by 100 but not 400. Hour 24, minute
// 60, month 13 and year 0 are out of range. The Try variants report the same faults by their
// return value instead of throwing.
TEST(DateTime, InvalidPartsRaise) {
  EXPECT_THROW(EncodeDate(2017, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2017, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(12, 60, 0, 0), EConvertError);
  TDateTime t;
  EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, t));
  EXPECT_FALSE(TryEncodeDate(2100, 2, 29, t));
}

// 0.9999 of a day is 86391.36 s, so it reads as 23:59:51.360. 0.99999999999 falls less than half a
// millisecond short of midnight, so it rounds into 1 February. -0.25 reads as 06:00 because the
// fraction is taken without its sign.
TEST(DateTime, DecodeRoundsToTheMillisecond) {
  const struct {
    double value;
    const char *expected;
  } cases[] = {
      {0.5, "30.12.1899 12:00:00.000"},
      {45.0 / 86400, "30.12.1899 00:00:45.000"},
      {42766 + 0.9999, "31.01.2017 23:59:51.360"},
      {42766 + 0.99999999999, "01.02.2017 00:00:00.000"},
      {42766 + EncodeTime(8, 15, 0, 0) - 1e-10, "31.01.2017 08:15:00.000"},
      {-0.25, "30.12.1899 06:00:00.000"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", c.value), c.expected) << c.value;
}

// ms is one millisecond as a fraction of a day. Values 0.4 ms apart compare equal, while a full
// millisecond orders them. The first case is the same minute held once as double and once as long
// double.
TEST(DateTime, CompareAtTheMillisecond) {
  const long double ms = 1.0L / 86400000;
  const struct {
    long double a, b;
    int expected;
  } cases[] = {
      {static_cast<double>(260.0L / 1440), 260.0L / 1440, 0}, // one minute, two precisions
      {42766 + 0.5L, 42766 + 0.5L + 0.4L * ms, 0},
      {42766 + 0.5L, 42766 + 0.5L + ms, -1},
      {1.0L / 1440 + ms, 1.0L / 1440, 1},
      {-1.0L / 48, -1.0L / 48 - 0.4L * ms, 0},
      {-1.0L / 48, 1.0L / 48, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CompareDateTime(c.a, c.b), c.expected) << static_cast<double>(c.a);
    EXPECT_EQ(CompareDateTime(c.b, c.a), -c.expected) << static_cast<double>(c.a);
  }
}

// Trunc cuts toward zero, and Frac keeps the sign. 31 Dec 2017 is a Sunday. DayOfWeek counts
// Sunday as 1, while DayOfTheWeek counts Monday 1 to Sunday 7, and the time of day does not change
// either.
TEST(DateTime, TruncFracAndWeekdays) {
  EXPECT_EQ(Trunc(2.75), 2);
  EXPECT_EQ(Trunc(-2.75), -2);
  EXPECT_DOUBLE_EQ(static_cast<double>(Frac(-2.75)), -0.75);
  const TDateTime sunday = EncodeDate(2017, 12, 31);
  EXPECT_EQ(DayOfWeek(sunday), 1);
  EXPECT_EQ(DayOfTheWeek(sunday), 7);
  EXPECT_EQ(DayOfWeek(sunday + 1.5), 2);
  EXPECT_EQ(DayOfTheWeek(sunday + 1), 1);
}

// The time of day rides along unchanged. The day is cut to the last day of the target month, so 31
// Mar 2017 minus 13 months lands on 29 Feb 2016.
TEST(DateTime, IncMonthKeepsTheTimeAndClampsTheDay) {
  const struct {
    TDateTime from;
    int months;
    TDateTime expected;
  } cases[] = {
      {EncodeDate(2017, 1, 31) + 0.25, 1, EncodeDate(2017, 2, 28) + 0.25},
      {EncodeDate(2016, 1, 31), 1, EncodeDate(2016, 2, 29)},
      {EncodeDate(2017, 12, 15), 1, EncodeDate(2018, 1, 15)},
      {EncodeDate(2018, 1, 15), -1, EncodeDate(2017, 12, 15)},
      {EncodeDate(2017, 3, 31), -13, EncodeDate(2016, 2, 29)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IncMonth(c.from, c.months), c.expected) << c.from;
}

// mm means minutes right after an hour token and month elsewhere, so "d.mm  HH:mm" gives 2.01 and
// then 07:05. A slash becomes the date separator, text in single or double quotes is copied as it
// stands, and c, t, tt and ddddd are whole regional patterns.
TEST(FormatDateTime, Tokens) {
  const TDateTime dt = EncodeDate(2017, 1, 2) + EncodeTime(7, 5, 9, 30); // a Monday
  const struct {
    const char *format;
    const char *expected;
  } cases[] = {
      {"d.m.yy", "2.1.17"},
      {"dd.mm.yyyy", "02.01.2017"},
      {"ddd dddd", "po pondělí"},
      {"DDD.mm.yyyy", "po.01.2017"},
      {"mmm mmmm yyyy", "led leden 2017"},
      {"h:n:s", "7:5:9"},
      {"hh:mm", "07:05"},
      {"HH:mm", "07:05"},
      {"d.mm  HH:mm", "2.01  07:05"},
      {"yy:mm:dd", "17:01:02"},
      {"ddd_mm_yyyy", "po_01_2017"},
      {"ddddd", "2.1.2017"},
      {"hh:nn:ss.zzz", "07:05:09.030"},
      {"dd/mm", "02.01"},
      {"\"den\" d 'mm' m", "den 2 mm 1"},
      {"c", "2.1.2017 7:05:09"},
      {"t|tt", "7:05|7:05:09"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatDateTime(c.format, dt), c.expected) << c.format;
}

// DateTimeToStr leaves out the time only when it is exactly midnight. 0.9999 of a day still shows
// 23:59:51.
TEST(FormatDateTime, DateTimeToStrLeavesOutMidnight) {
  EXPECT_EQ(DateTimeToStr(EncodeDate(2017, 1, 31) + 0.9999), "31.1.2017 23:59:51");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2017, 1, 31)), "31.1.2017");
  EXPECT_EQ(DateToStr(EncodeDate(2017, 1, 31) + 0.5), "31.1.2017");
  EXPECT_EQ(TimeToStr(0.5), "12:00:00");
}

} // namespace
} // namespace rtl

namespace rtl {
namespace {

// Two-digit years up to 49 become 20xx, and from 50 on they become 19xx. 24:00 is accepted as one
// whole day, but 24:01 is not. Trailing text or a missing year fails the parse.
TEST(StrToDateTime, RegionalTexts) {
  const double jan31 = EncodeDate(2017, 1, 31);
  const struct {
    const char *text;
    bool (*read)(std::string_view, TDateTime &, const TFormatSettings &);
    bool ok;
    double value;
  } cases[] = {
      {"31.1.2017", TryStrToDate, true, jan31},
      {" 31.01.17 ", TryStrToDate, true, jan31},
      {"1.1.49", TryStrToDate, true, EncodeDate(2049, 1, 1)},
      {"1.1.50", TryStrToDate, true, EncodeDate(1950, 1, 1)},
      {"31.4.2017", TryStrToDate, false, 0},
      {"31.1.", TryStrToDate, false, 0},
      {"7:05", TryStrToTime, true, EncodeTime(7, 5, 0, 0)},
      {"07:05:09.030", TryStrToTime, true, EncodeTime(7, 5, 9, 30)},
      {"24:00", TryStrToTime, true, 1},
      {"24:01", TryStrToTime, false, 0},
      {"7:5x", TryStrToTime, false, 0},
      {"", TryStrToTime, false, 0},
      {"31.1.2017 7:30", TryStrToDateTime, true, jan31 + EncodeTime(7, 30, 0, 0)},
      {"31.1.2017", TryStrToDateTime, true, jan31},
      {"31.1.2017 x", TryStrToDateTime, false, 0},
  };
  for (const auto &c : cases) {
    // Seeded with -1, so a success that never wrote the value cannot pass by accident.
    TDateTime value = -1;
    EXPECT_EQ(c.read(c.text, value, FormatSettings()), c.ok) << c.text;
    if (c.ok) {
      // 1e-9 of a day is about 86 microseconds, well under the millisecond the texts carry.
      EXPECT_NEAR(value, c.value, 1e-9) << c.text;
    }
  }
}

} // namespace
} // namespace rtl
