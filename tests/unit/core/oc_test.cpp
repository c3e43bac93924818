/*
 * Tests the time, date, number and list helpers of core/oc with tables of inputs and expected
 * outputs, each looped through EXPECT so that every failing row is reported with its input. Times
 * are TDateTime values, counted in days with the time of day as the fraction, so Second and Minute
 * are fractions of a day and At places a clock time on one fixed date. One test also rounds every
 * minute of a day and checks it against integer arithmetic.
 */
#include "core/oc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/aFdt.h"
#include "platform/rtl/exceptions.h"

namespace core {
namespace {

// One second as a fraction of a day: 1/86400 of the unit that TDateTime counts.
constexpr double Second = 1.0 / 86400;
constexpr double Minute = 1.0 / 1440;

// Every case built with this falls on the same date, so only the time of day differs between
// cases.
rtl::TDateTime At(int hour, int minute, int second = 0, int msec = 0) {
  return rtl::EncodeDate(2017, 1, 31) + rtl::EncodeTime(hour, minute, second, msec);
}

// The cases show rounding to the nearest minute. 44 s gives the empty text that zero also gives,
// 45 s gives 00:01, and 1:59:45 carries into 02:00. Hours run past 24, so 1.5 days is 36:00.
// Values as large as ±80000.5 give nAn.
TEST(FloatToTime, HoursAndMinutes) {
  const struct {
    double value;
    const char *expected;
  } cases[] = {
      {0, ""},
      {44 * Second, ""},
      {-44 * Second, ""},
      {45 * Second, "00:01"},
      {(3600 + 59 * 60 + 44) * Second, "01:59"},
      {(3600 + 59 * 60 + 45) * Second, "02:00"},
      {-0.5, "-12:00"},
      {1.5, "36:00"},
      {5.0 + 30 * Minute, "120:30"},
      {7 * Minute + 45 * Second, "00:08"},
      {80000.5, "nAn"},
      {-80000.5, "nAn"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FloatToTime(c.value), c.expected) << c.value;
}

// Rounds down or up to a multiple of step minutes counted from the full hour. 8:40 with step 35
// goes up to 8:00 + 70 min = 9:10, not to a multiple of 35 since midnight. 8:15:01 rounds up to
// 8:30, but 8:15:00.500 stays at 8:15. Step 0 returns the time unchanged, except that the negative
// input comes back positive.
TEST(ZCas, RoundsToTheStep) {
  const rtl::TDateTime day = rtl::EncodeDate(2017, 1, 31);
  const struct {
    rtl::TDateTime t;
    uint16_t step;
    bool up;
    rtl::TDateTime expected;
  } cases[] = {
      {At(8, 7), 15, false, At(8, 0)},
      {At(8, 7), 15, true, At(8, 15)},
      {At(8, 15), 15, true, At(8, 15)},
      {At(8, 15, 1), 15, true, At(8, 30)},
      {At(8, 15, 0, 500), 15, true, At(8, 15)},
      {At(8, 14, 59), 15, false, At(8, 0)},
      {At(23, 50), 15, true, day + 1},
      {At(8, 40), 35, true, At(9, 10)},
      {At(8, 7, 30), 0, true, At(8, 7, 30)},
      {-At(8, 7), 0, false, At(8, 7)},
      // A time a fraction of a millisecond before midnight is midnight of the next day.
      {day + 1 - 0.0004 * Second, 15, false, day + 1},
  };
  // 1e-9 of a day is under a tenth of a millisecond, which is tight enough to tell apart results
  // that differ by a whole minute.
  for (const auto &c : cases)
    EXPECT_NEAR(ZCas(c.t, c.step, c.up), c.expected, 1e-9) << c.t << " step " << c.step;
}

// Every whole minute of a day, against integer arithmetic: a minute that decodes a millisecond
// short would round to the wrong step.
TEST(ZCas, WholeMinutesOfADay) {
  // Each whole minute is rebuilt as minute / 1440.0, a fraction that can decode a hair short. For
  // example, with step 15, up rounding of minute 7 expects (7 + 14) / 15 * 15 = 15.
  const rtl::TDateTime day = rtl::EncodeDate(2017, 3, 26);
  for (const uint16_t step : {1, 15, 30})
    for (int minute = 0; minute < 1440; ++minute)
      for (const bool up : {false, true}) {
        const int expected = up ? (minute + step - 1) / step * step : minute / step * step;
        // Gives minute as a fraction of the day added to the date.
        const double result = ZCas(day + minute / 1440.0, step, up);
        // Multiplying back by 1440 and rounding turns the result into whole minutes, so floating
        // error in the day number does not count. ASSERT stops at the first wrong minute instead
        // of reporting thousands of failures.
        ASSERT_EQ(std::llround((result - day) * 1440), expected)
            << "minute " << minute << " step " << step << " up " << up;
      }
}

// Only the fraction of the value is used, so 2.25 and At(7, 5) read as times of day. A whole day
// reads 24:00, 30 s reads as empty, and a hair under an hour rounds to 01:00.
TEST(hrDay, TimeOfDay) {
  const struct {
    double value;
    const char *expected;
  } cases[] = {
      {0.5, "12:00"},      {30 * Second, ""},
      {2.25, "06:00"},     {1.0, "24:00"},
      {Minute, "00:01"},   {At(7, 5) - rtl::EncodeDate(2017, 1, 31), "07:05"},
      {At(7, 5), "07:05"}, {(60 - 1e-5) * Minute, "01:00"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(hrDay(c.value), c.expected) << c.value;
}

// Parses "a/b" as a fraction (9/48 gives 0.1875) and plain numbers with either a point or a comma,
// after trimming spaces. Malformed or empty text gives -1, a zero divisor gives 0, and "3/-2"
// gives -2.
TEST(procStrToFloat, ParameterTexts) {
  const struct {
    const char *text;
    double expected;
  } cases[] = {
      {"9/48", 0.1875}, {"1/2", 0.5}, {"1/", -1},       {"1/  ", -1}, {"3/0", 0},
      {"3/-2", -2},     {"0.5", 0.5}, {"0,5", 0.5},     {"", -1},     {"abc", -1},
      {"1.5.0", -1},    {"12", 12},   {" 2,25 ", 2.25},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(procStrToFloat(c.text)), c.expected) << c.text;
  // A non-numeric part inside a fraction raises instead of giving -1.
  EXPECT_THROW(procStrToFloat("x/2"), rtl::EConvertError);
  EXPECT_THROW(procStrToFloat("1/x"), rtl::EConvertError);
}

// dtp writes numbers with a point. On text it replaces only the first comma. FloatToStrDigest
// writes whole numbers bare and others with two decimals, so 0.125 becomes 0.13 and 0.001 becomes
// 0.
TEST(NumbersForSql, DecimalPoint) {
  EXPECT_EQ(dtp(1234.5), "1234.5");
  EXPECT_EQ(dtp(0.1875), "0.1875");
  EXPECT_EQ(dtp(-2.0), "-2");
  EXPECT_EQ(dtp("1,5,6"), "1.5,6");
  const struct {
    double value;
    const char *expected;
  } cases[] = {{12, "12"}, {12.5, "12.50"}, {0.125, "0.13"}, {-3, "-3"}, {0.001, "0"}};
  for (const auto &c : cases)
    EXPECT_EQ(FloatToStrDigest(c.value), c.expected) << c.value;
}

// Indexes outside the list on either side give the text "111". An empty item stays empty.
TEST(Cp, ItemOr111) {
  const std::vector<std::string> list = {"Vchod", "", "Lékař"};
  EXPECT_EQ(Cp(list, 0), "Vchod");
  EXPECT_EQ(Cp(list, 1), "");
  EXPECT_EQ(Cp(list, -1), "111");
  EXPECT_EQ(Cp(list, 3), "111");
}

// namDay gives the day's abbreviated name, with diacritics when its flag is false and without them
// when it is true.
TEST(DayTexts, NumberNameAndSuspectDates) {
  const rtl::TDateTime friday = rtl::EncodeDate(2017, 2, 3);
  EXPECT_EQ(numDay(friday), "03");
  EXPECT_EQ(namDay(friday, false), "pá");
  EXPECT_EQ(namDay(friday, true), "pa");
  // Day number 60000 formats normally, while 60000.5 raises the message checked below.
  EXPECT_EQ(formatDateTime2("DDD.mm.yyyy", 60000), "út.04.2064");
  try {
    formatDateTime2("dd", 60000.5);
    // Reached only if no exception was thrown.
    FAIL();
  } catch (const rtl::Exception &e) {
    EXPECT_STREQ(e.what(), "Suspektni datum 60000,50");
  }
}

} // namespace
} // namespace core
