/*
 * Tests of TCal, a period with start and end bounds that begins as the month of an injected clock
 * and is moved by whole months or by single bounds. Each test fixes the clock with ClockAt and
 * wires a Calls recorder. It then changes the period and checks the bounds, the month number and
 * the order in which the callbacks fired.
 */
#include "core/aCalTime.h"

#include <gtest/gtest.h>

#include "core/joMsgs.h"

namespace core {
namespace {

using rtl::EncodeDate;

// Records the order in which the period's callbacks fire.
struct Calls : rtl::TObject {
  // One letter per callback in firing order: F start, T end, M month, C change, Q cube.
  std::string log;
  void From(rtl::TObject *) { log += "F"; }
  void To(rtl::TObject *) { log += "T"; }
  void Month(rtl::TObject *) { log += "M"; }
  void Change(rtl::TObject *) { log += "C"; }
  void Cube(rtl::TObject *) { log += "Q"; }
  void Wire(TCal &cal) {
    cal.OnFrom = rtl::NotifyEvent<&Calls::From>(this);
    cal.OnTo = rtl::NotifyEvent<&Calls::To>(this);
    cal.OnMonth = rtl::NotifyEvent<&Calls::Month>(this);
    cal.OnChange = rtl::NotifyEvent<&Calls::Change>(this);
    cal.OnCube = rtl::NotifyEvent<&Calls::Cube>(this);
  }
};

// The clock returns the same moment on every call, so the tests never depend on the real date.
rtl::Clock ClockAt(rtl::TDateTime now) {
  return [now] { return now; };
}

TEST(TCal, CreateTakesTheCurrentMonth) {
  // At 18:00 on 31 January 2017 the period is all of January. The end lies 0.9999 of a day into
  // the 31st, which is 86391 seconds and prints as 23:59:51.
  const TCal cal(ClockAt(EncodeDate(2017, 1, 31) + 0.75));
  EXPECT_EQ(cal.dFrom(), EncodeDate(2017, 1, 1) + 1e-11);
  EXPECT_EQ(cal.dTo(), EncodeDate(2017, 1, 31) + 0.9999);
  EXPECT_EQ(cal.Month(), 1);
  EXPECT_EQ(cal.getFormatFrom(), "1.1.2017");
  EXPECT_EQ(cal.getFormatTO(), "31.1.2017 23:59:51");
}

// From December, the next month rolls the year over. The month callback fires before the start,
// end and change ones.
TEST(TCal, NextAndPreviousMonth) {
  TCal cal(ClockAt(EncodeDate(2017, 12, 5)));
  Calls calls;
  calls.Wire(cal);
  cal.NextMonth();
  EXPECT_EQ(cal.dFrom(), EncodeDate(2018, 1, 1));
  EXPECT_EQ(cal.dTo(), EncodeDate(2018, 1, 31) + 0.99999);
  EXPECT_EQ(cal.Month(), 1);
  EXPECT_EQ(calls.log, "MFTC");
  cal.PrevMonth();
  cal.PrevMonth();
  EXPECT_EQ(cal.dFrom(), EncodeDate(2017, 11, 1));
  EXPECT_EQ(cal.dTo(), EncodeDate(2017, 11, 30) + 0.99999);
  EXPECT_EQ(cal.Month(), 11);
}

TEST(TCal, SetNewMonth) {
  SetupMessages[1] = "Číslo měsíce %d je mimo rozsah";
  TCal cal(ClockAt(EncodeDate(2016, 7, 5)));
  Calls calls;
  calls.Wire(cal);
  // The year comes from the clock, so February 2016 ends on the 29th. setNewMonth fires no month
  // callback.
  cal.setNewMonth(2);
  EXPECT_EQ(cal.dFrom(), EncodeDate(2016, 2, 1));
  EXPECT_EQ(cal.dTo(), EncodeDate(2016, 2, 29) + 0.99999);
  EXPECT_EQ(calls.log, "FTC");
  for (int bad : {0, 13, -1}) {
    try {
      cal.setNewMonth(bad);
      FAIL() << bad;
    } catch (const ECalendarException &e) {
      EXPECT_EQ(e.Message(), "Číslo měsíce " + std::to_string(bad) + " je mimo rozsah");
    }
  }
  // The rejected numbers neither changed the month nor fired any callback.
  EXPECT_EQ(cal.Month(), 2);
  EXPECT_EQ(calls.log, "FTC");
}

TEST(TCal, SettingOneBound) {
  const rtl::TDateTime jan1 = EncodeDate(2017, 1, 1);
  TCal cal(ClockAt(jan1));
  Calls calls;
  calls.Wire(cal);

  cal.setTo(jan1 + 30);
  EXPECT_EQ(cal.Month(), 1);
  EXPECT_EQ(calls.log, "FMC");
  // 10 February leaves the period spanning two months, shown as month 0.
  cal.setTo(jan1 + 40);
  EXPECT_EQ(cal.Month(), 0);

  calls.log.clear();
  cal.setFr(jan1 + 50.25); // after the end: the end moves to the start's day
  EXPECT_EQ(cal.dTo(), jan1 + 50 + 0.998);
  EXPECT_EQ(cal.Month(), 2);
  EXPECT_EQ(calls.log, "TMC");

  cal.setTo(jan1 + 45.5); // before the start: the start moves to the end's day
  EXPECT_EQ(cal.dFrom(), jan1 + 45);
}

TEST(TCal, SetFromToOverTwoMonthsKeepsTheMonth) {
  TCal cal(ClockAt(EncodeDate(2017, 3, 10)));
  Calls calls;
  calls.Wire(cal);
  cal.SetFromTo(EncodeDate(2017, 5, 20), EncodeDate(2017, 6, 10));
  EXPECT_EQ(cal.Month(), 3);
  EXPECT_EQ(calls.log, "FTCQ");
  calls.log.clear();
  cal.SetFromTo(EncodeDate(2017, 6, 1), EncodeDate(2017, 6, 10));
  EXPECT_EQ(cal.Month(), 6);
  EXPECT_EQ(calls.log, "FTMCQ");
}

} // namespace
} // namespace core
