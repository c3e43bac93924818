// The fund logics, each case a day-row table before the pass and the table after it, worked out
// by hand. The settings: kind 1 and 2 at the doctor's probe, a one-hour fund and a fund to 15:30
// at probe 3, lunch at 4, a fund from 7:00 at 5, floating time 6:00/18:00 at 6, service at 7.
// A probe's setting that a case also lists shows whether the pass examined that punch.
#include "engine/aFondyInsert.h"

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "support/memtable_rows.h"
#include "support/tempfile.h"
#include "unit/engine/fundsfixture.h"

namespace engine::fundtest {
namespace {

using testsupport::MessageOf;
using Lines = std::vector<std::string>;

// One table-driven scenario. The name goes into the failure message. The triggers go to the
// settings. The rows form the day table before the pass, and expected lists the rendered table
// after it, line by line. The group and tini fields default to empty, so most cases give only the
// first four fields.
struct Case {
  const char *name;
  std::vector<Trigger> triggers;
  std::vector<R> rows;
  Lines expected;
  // Value-initialised by default. A case sets only the designated fields its result depends on
  // (dpr, dsmena, dden, dod); every other group field keeps the fixture's default.
  GroupSettings group = {};
  // Name/value pairs handed to Pass. The only case here that uses it sets FondyVikend to 1, which
  // turns an empty Saturday into a whole-day fund row of 0:00:00 instead of leaving it empty.
  std::vector<std::pair<std::string, std::string>> tini = {};
};

// Adds only Check to the FundsTest fixture; every case still goes through the fixture's Pass.
class Logics : public FundsTest {
protected:
  // Each case runs its own Pass and compares the whole rendered table at once, so a row that is
  // missing, extra or misplaced fails the case. EXPECT_EQ does not stop the loop, so one failing
  // case does not hide the cases after it.
  void Check(const std::vector<Case> &cases) {
    for (const Case &c : cases)
      EXPECT_EQ(Pass(c.triggers, c.rows, c.group, c.tini), c.expected) << c.name;
  }
};

// Returns a copy, so the trigger it was given stays unchanged. The 6:00 here matches the Tuesday
// fund 6:00-8:10 that the floating-time case expects.
Trigger WithFloating(Trigger t) {
  t.plovpr1 = T(6, 0);
  return t;
}

// Returns a copy with obednarok set to 1. The cases that use it expect the lunch to be added to
// the fund that runs to the end of the working day.
Trigger WithLunchRight(Trigger t) {
  t.obednarok = 1;
  return t;
}

// Keeps every other TopAt7 setting and moves only the start. With 0 the fund starts at midnight,
// so a 12:01 punch is longer than the longest span. With a negative value the start falls in the
// evening before, which the pass reports as crossing midnight.
Trigger FromMidnight(double cprichod) {
  Trigger t = TopAt7();
  t.cprichod = cprichod;
  return t;
}

// A punch without influence.
R Through(int day, double time) { return {.day = day, .time = time, .vliv = 0}; }

// For a rounded arrival, trace the first case. With dpr 4 the arrival at 12:05 becomes 12:15, so
// the Doctor departure at 10:00 gets the fund 10:00-12:15, shown as 2:15:10. The AddHour trigger
// on that arrival adds nothing, which shows the pass did not examine it.
TEST_F(Logics, FromADepartureToTheNextPunch) {
  // The rest of the working day is worked out as follows. 9:00-13:00 gives 4 h, and the fund
  // 13:00-17:00 adds 4 h. With dsmena 11, 5 h of work leaves 3:30 to 16:30. On Saturday, 3 h plus
  // 5 h runs to 16:00. With no worked time at all, the pass gives a FOND ERROR row.
  Check({
      {"to the arrival of the same day, rounded as an arrival; that arrival is not examined",
       {Btw(8), AddHour()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(12, 5), Add), Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 10:00", "4 fund 10:00-12:15 2:15:10 b2 v11 k21 s2:15:10",
        "4 punch 12:05", "4 punch 16:00"},
       {.dpr = 4}},
      {"the last punch of the period, no options: nothing, no error",
       {Btw(8)},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(10, 0), Doctor)},
       {"4 punch 7:00", "4 punch 10:00"}},
      {"the rest of the working day after 4 h",
       {Btw(1)},
       {Arr(Mon, T(9, 0)), Dep(Mon, T(13, 0), Doctor, T(4, 0)), Total(Mon, T(4, 0))},
       {"4 punch 9:00", "4 punch 13:00", "4 fund 13:00-17:00 4:00:10 b2 v11 k21 s4:00:10",
        "4 total"}},
      {"the rest of the working day after 5 h and the rule's lunch",
       {Btw(1)},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(13, 0), Doctor, T(5, 0)), Total(Mon, T(5, 0))},
       {"4 punch 8:00", "4 punch 13:00", "4 fund 13:00-16:30 3:30:10 b2 v11 k21 s3:30:10",
        "4 total"},
       {.dsmena = 11}},
      {"the rest of the working day when a lunch fund took the lunch",
       {Btw(1), LunchFund()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(11, 0), Lunch), Arr(Mon, T(11, 30)),
        Dep(Mon, T(14, 0), Doctor, T(5, 30))},
       {"4 punch 8:00", "4 punch 11:00", "4 fund 11:00-11:30 0:30:10 b3 v-12 k21 s0:30:10",
        "4 punch 11:30", "4 punch 14:00", "4 fund 14:00-16:30 2:30:10 b2 v11 k41 s2:30:10"},
       {.dsmena = 11}},
      {"the rest of the working day on a Saturday: the group's working time",
       {Btw(1)},
       {Arr(Sat, T(8, 0)), Dep(Sat, T(11, 0), Doctor, T(3, 0)), Total(Sat, T(3, 0))},
       {"9 punch 8:00", "9 punch 11:00", "9 fund 11:00-16:00 5:00:10 b2 v11 k21 s5:00:10",
        "9 total"}},
      {"the rest of a day without worked time: an error",
       {Btw(1)},
       {Dep(Mon, T(13, 0), Doctor)},
       {"4 punch 13:00", "4 error FOND ERROR"}},
      {"floating time to the next arrival, on the period's last punch: nothing",
       {WithFloating(Btw(4))},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(13, 0), Doctor)},
       {"4 punch 7:00", "4 punch 13:00"}},
      {"floating time to the next morning's arrival, which is not examined",
       {WithFloating(Btw(4)), AddHour()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(13, 0), Doctor), Total(Mon, T(6, 0)), Arr(Tue, T(8, 10), Add),
        Dep(Tue, T(16, 0))},
       {"4 punch 7:00", "4 punch 13:00", "4 total", "5 fund 6:00-8:10 2:10:10 b2 v11 k21 s2:10:10",
        "5 punch 8:10", "5 punch 16:00"}},
      {"whole empty working days to the next punch",
       {Btw(8)},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(13, 0), Doctor), Total(Mon, T(6, 0)), Empty(Tue), Empty(Wed),
        Arr(Thu, T(7, 0)), Dep(Thu, T(15, 0))},
       {"4 punch 7:00", "4 punch 13:00", "4 total",
        "5 empty fund whole day 8:00:00 b2 v11 k40 s8:00:00",
        "6 empty fund whole day 8:00:00 b2 v11 k50 s8:00:00", "7 punch 7:00", "7 punch 15:00"}},
      {"an empty Saturday is no working day",
       {Btw(8)},
       {Arr(Fri, T(7, 0)), Dep(Fri, T(13, 0), Doctor), Total(Fri, T(6, 0)), Empty(Sat),
        Arr(Sun, T(7, 0))},
       {"8 punch 7:00", "8 punch 13:00", "8 total", "9 empty", "10 punch 7:00"}},
      {"an empty Saturday when funds go into weekends: its working time, none",
       {Btw(8)},
       {Arr(Fri, T(7, 0)), Dep(Fri, T(13, 0), Doctor), Total(Fri, T(6, 0)), Empty(Sat),
        Arr(Sun, T(7, 0))},
       {"8 punch 7:00", "8 punch 13:00", "8 total",
        "9 empty fund whole day 0:00:00 b2 v11 k40 s0:00:00", "10 punch 7:00"},
       {},
       {{"FondyVikend", "1"}}},
  });
}

// Pass is called only for its effect on the table. Its rendered lines are ignored, and the running
// fields of the empty days are read back row by row.
TEST_F(Logics, WholeEmptyDaysCarryTheRunningTotals) {
  // Monday has worked 6 h with its Total row. Tuesday and Wednesday are empty, and Thursday's
  // arrival ends the search for the next punch.
  Pass({Btw(8)}, {Arr(Mon, T(7, 0)), Dep(Mon, T(13, 0), Doctor), Total(Mon, T(6, 0)), Empty(Tue),
                  Empty(Wed), Arr(Thu, T(7, 0))});
  // Monday ended at 6 h; each empty day adds its 8 h against a plan that grows by 8 h a day.
  const struct {
    // The key passed to GoToRow. Keys follow the write order, so 4 and 5 are the empty Tuesday and
    // Wednesday rows.
    int64_t pkey;
    // The numbers in the table below work out as follows. The running sum is 6 + 8 = 14 h, then 14
    // + 8 = 22 h. The plan grows from 16 to 24 h. The balance stays at 14 - 16 = 22 - 24 = -2 h,
    // so the empty days' funds neither close nor widen Monday's shortfall.
    double den, soucetKeDnu, saldoKeDnu, planKeDnu;
  } days[] = {{4, T(8, 0), T(14, 0), -T(2, 0), T(16, 0)},
              {5, T(8, 0), T(22, 0), -T(2, 0), T(24, 0)}};
  // Each expectation streams the key, so a failure names the row it came from.
  for (const auto &d : days) {
    GoToRow(d.pkey);
    EXPECT_NEAR(kTb.FieldByName("DEN").AsFloat(), d.den, 1e-9) << d.pkey;
    EXPECT_NEAR(kTb.FieldByName("SOUCET_KE_DNU").AsFloat(), d.soucetKeDnu, 1e-9) << d.pkey;
    EXPECT_NEAR(kTb.FieldByName("SALDO_KE_DNU").AsFloat(), d.saldoKeDnu, 1e-9) << d.pkey;
    EXPECT_NEAR(kTb.FieldByName("PLAN_KE_DNU").AsFloat(), d.planKeDnu, 1e-9) << d.pkey;
    // The text form of the day's total. It reads 08:00 on both empty days, not the running sum.
    EXPECT_EQ(kTb.FieldByName("SOUCETS").AsString(), "08:00") << d.pkey;
  }
  // The summary kept beside the table also has the 8 h: Tuesday as counted time and Wednesday as
  // added day time. The long double values are cast to double for EXPECT_NEAR.
  EXPECT_NEAR(static_cast<double>(funds->Sum().Pocitane(Tue)), T(8, 0), 1e-9);
  EXPECT_NEAR(static_cast<double>(funds->Sum().PlusDen(Wed)), T(8, 0), 1e-9);
}

// Here the fund runs to the end of the working day. In these cases the end is the day's working
// time counted from the worked time. On a weekend day the end is the next punch of that day. A
// Saturday with no later punch gets no fund and no error.
TEST_F(Logics, ToTheEndOfTheWorkingDay) {
  // In the case of worked time from the rows, the trigger carries no worked time. The pass
  // therefore adds 4:00 and 1:30 from the day's departures to get 5:30, and the fund runs
  // 14:00-16:30. The Total of 5:30 is not counted again.
  Check({
      {"after 4 h",
       {FinSou(1)},
       {Arr(Mon, T(9, 0)), Dep(Mon, T(13, 0), Doctor, T(4, 0)), Total(Mon, T(4, 0))},
       {"4 punch 9:00", "4 punch 13:00", "4 fund 13:00-17:00 4:00:10 b2 v11 k21 s4:00:10",
        "4 total"}},
      {"a weekend day, nothing later that day: nothing, no error",
       {FinSou(1)},
       {Arr(Sat, T(8, 0)), Dep(Sat, T(11, 0), Doctor, T(3, 0))},
       {"9 punch 8:00", "9 punch 11:00"}},
      {"a weekend day with a later punch: to that punch",
       {FinSou(1)},
       {Arr(Sat, T(8, 0)), Dep(Sat, T(11, 0), Doctor, T(3, 0)), Arr(Sat, T(12, 0)),
        Dep(Sat, T(14, 0))},
       {"9 punch 8:00", "9 punch 11:00", "9 fund 11:00-12:00 1:00:10 b2 v11 k21 s1:00:10",
        "9 punch 12:00", "9 punch 14:00"}},
      {"worked time from the day's rows when the trigger has none; totals do not count",
       {FinSou(1)},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(12, 0), 1, 0, T(4, 0)), Arr(Mon, T(12, 30)),
        Dep(Mon, T(14, 0), Doctor, 0, T(1, 30)), Total(Mon, T(5, 30))},
       {"4 punch 8:00", "4 punch 12:00", "4 punch 12:30", "4 punch 14:00",
        "4 fund 14:00-16:30 2:30:10 b2 v11 k41 s2:30:10", "4 total"}},
      {"the lunch as its own row first",
       {FinSou(3), LunchFund()},
       {Arr(Mon, T(9, 0)), Dep(Mon, T(13, 0), Doctor, T(4, 0)), Total(Mon, T(4, 0))},
       {"4 punch 9:00", "4 punch 13:00", "4 fund 13:30-17:00 3:30:10 b2 v11 k22 s3:30:10",
        "4 fund 13:00-13:30 0:30:10 b3 v-12 k21 s0:30:10", "4 total"},
       {.dsmena = 11}},
      {"a fund with a right to lunch adds the lunch",
       {WithLunchRight(FinSou(1))},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(13, 0), Doctor, T(5, 0)), Total(Mon, T(5, 0))},
       {"4 punch 8:00", "4 punch 13:00", "4 fund 13:00-16:30 3:30:10 b2 v11 k21 s3:30:10",
        "4 total"},
       {.dsmena = 11}},
      {"a right to lunch after a short lunch fund adds what the lunch lacks",
       {WithLunchRight(FinSou(1)), LunchFund()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(11, 0), Lunch), Arr(Mon, T(11, 20)),
        Dep(Mon, T(14, 0), Doctor, T(5, 40))},
       {"4 punch 8:00", "4 punch 11:00", "4 fund 11:00-11:20 0:20:10 b3 v-12 k21 s0:20:10",
        "4 punch 11:20", "4 punch 14:00", "4 fund 14:00-16:29:50 2:30:00 b2 v11 k41 s2:30:00"},
       {.dsmena = 11}},
  });
}

// A one-hour fund or a fund to 15:30 that would pass the next punch of the same day is cut at that
// punch. The place of the inserted row depends on what follows. When the next punch is the next
// day, the fund row comes after the trigger. When no later punch is in the period, it comes before
// the trigger.
TEST_F(Logics, ADurationOrATimeOfDayCutAtTheNextPunchOfTheDay) {
  // For the rounding, take the departure at 14:05 with dpr 4. It rounds to 14:15, and one hour on
  // gives 15:15, so the fund reads 14:05-15:15, 1:10:10. For the 15:30 fund, the next punch at
  // 16:00 on the same day ends it there, at 3:00 instead of 2:30.
  Check({
      {"one hour, the next punch of the day sooner; that punch is not examined",
       {AddHour(), Btw(8)},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(14, 0), Add), Arr(Mon, T(14, 30), Doctor),
        Dep(Mon, T(16, 0))},
       {"4 punch 8:00", "4 punch 14:00", "4 fund 14:00-14:30 0:30:10 b2 v11 k21 s0:30:10",
        "4 punch 14:30", "4 punch 16:00"}},
      {"one hour, the next punch of the day later: to that punch",
       {AddHour()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(14, 0), Add), Arr(Mon, T(16, 0)), Dep(Mon, T(18, 0))},
       {"4 punch 8:00", "4 punch 14:00", "4 fund 14:00-16:00 2:00:10 b2 v11 k21 s2:00:10",
        "4 punch 16:00", "4 punch 18:00"}},
      {"one hour from the rounded departure, the next punch tomorrow: after the trigger",
       {AddHour()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(14, 5), Add), Total(Mon), Arr(Tue, T(8, 0))},
       {"4 punch 8:00", "4 punch 14:05", "4 fund 14:05-15:15 1:10:10 b2 v11 k21 s1:10:10",
        "4 total", "5 punch 8:00"},
       {.dpr = 4}},
      {"one hour, no later punch in the period: before the trigger",
       {AddHour()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(14, 5), Add)},
       {"4 punch 8:00", "4 fund 14:05-15:15 1:10:10 b2 v11 k21 s1:10:10", "4 punch 14:05"},
       {.dpr = 4}},
      {"one hour from a later arrival of the day",
       {AddHour()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(11, 0)), Arr(Mon, T(12, 0), Add), Dep(Mon, T(16, 0))},
       {"4 punch 8:00", "4 punch 11:00", "4 punch 12:00",
        "4 fund 12:00-16:00 4:00:10 b2 v11 k31 s4:00:10", "4 punch 16:00"}},
      {"to 15:30, the last punch of the period",
       {Botm()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(13, 0), Add)},
       {"4 punch 8:00", "4 fund 13:00-15:30 2:30:10 b2 v11 k21 s2:30:10", "4 punch 13:00"}},
      {"to 15:30, the next punch of the day later: to that punch",
       {Botm()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(13, 0), Add), Arr(Mon, T(16, 0)), Dep(Mon, T(18, 0))},
       {"4 punch 8:00", "4 punch 13:00", "4 fund 13:00-16:00 3:00:10 b2 v11 k21 s3:00:10",
        "4 punch 16:00", "4 punch 18:00"}},
      {"to 15:30, the next punch tomorrow",
       {Botm()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(13, 0), Add), Arr(Tue, T(8, 0))},
       {"4 punch 8:00", "4 punch 13:00", "4 fund 13:00-15:30 2:30:10 b2 v11 k21 s2:30:10",
        "5 punch 8:00"}},
  });
}

// The fund starts at a time of day, 7:00 from TopAt7, and ends at the arrival. With dpr 4 the
// arrival at 9:32 rounds up to 9:45, giving 2:45:10. When the arrival is the day's first punch,
// the row after it is skipped, so the AddHour there adds nothing. For a later arrival of the day,
// the next row is examined and its AddHour adds 16:00-17:00.
TEST_F(Logics, FromATimeOfDayToTheArrival) {
  // The error cases work like this. An arrival at 6:59 lies before the 7:00 start and is too
  // short. From midnight, 12:01 goes past the longest span. From one hour before midnight, the
  // fund crosses midnight. Each of these writes its message and then FOND ERROR on the trigger's
  // day.
  Check({
      {"the first punch of the day, rounded; the row after it is passed over",
       {TopAt7(), AddHour()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(16, 0)), Arr(Tue, T(9, 32), Top), Dep(Tue, T(12, 0), Add),
        Arr(Tue, T(12, 30)), Dep(Tue, T(16, 0))},
       {"4 punch 8:00", "4 punch 16:00", "5 fund 7:00-9:45 2:45:10 b2 v11 k31 s2:45:10",
        "5 punch 9:32", "5 punch 12:00", "5 punch 12:30", "5 punch 16:00"},
       {.dpr = 4}},
      {"the first punch of the period; the row after it is passed over",
       {TopAt7(), AddHour()},
       {Arr(Mon, T(9, 30), Top), Dep(Mon, T(12, 0), Add), Arr(Mon, T(12, 30)), Dep(Mon, T(16, 0))},
       {"4 fund 7:00-9:30 2:30:10 b2 v11 k11 s2:30:10", "4 punch 9:30", "4 punch 12:00",
        "4 punch 12:30", "4 punch 16:00"}},
      {"a later arrival of the day: the row after it is examined",
       {TopAt7(), AddHour()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(11, 0)), Arr(Mon, T(12, 0), Top), Dep(Mon, T(16, 0), Add)},
       {"4 punch 8:00", "4 punch 11:00", "4 fund 7:00-12:00 5:00:10 b2 v11 k31 s5:00:10",
        "4 punch 12:00", "4 fund 16:00-17:00 1:00:10 b2 v11 k41 s1:00:10", "4 punch 16:00"}},
      {"an arrival before 7:00 later in the period: nothing",
       {TopAt7()},
       {Dep(Mon, T(16, 0)), Arr(Tue, T(6, 30), Top)},
       {"4 punch 16:00", "5 punch 6:30"}},
      {"the first punch of the period at 6:59",
       {TopAt7()},
       {Arr(Mon, T(6, 59), Top), Dep(Mon, T(15, 0))},
       {"4 punch 6:59", "4 punch 15:00", "4 error Fond je kratší než 1 minuta",
        "4 error FOND ERROR"}},
      {"the first punch of the period longer than the longest span",
       {FromMidnight(0)},
       {Arr(Mon, T(12, 1), Top), Dep(Mon, T(15, 0))},
       {"4 punch 12:01", "4 punch 15:00", "4 error Fond je delší než maximální doba",
        "4 error FOND ERROR"}},
      {"the first punch of the period from the evening before",
       {FromMidnight(-T(1, 0))},
       {Arr(Mon, T(1, 0), Top), Dep(Mon, T(9, 0))},
       {"4 punch 1:00", "4 punch 9:00", "4 error Fond přes půlnoc", "4 error FOND ERROR"}},
  });
}

// Both ends of the lunch are rounded. With dod 4 the departure at 11:31 goes down to 11:30, and
// with dpr 4 the arrival at 12:02 goes up to 12:15, giving 0:45:10. LunchFund(1) passes over a
// punch without influence. A next punch on the next day gives an error row keyed to the lunch's
// day, written after that punch.
TEST_F(Logics, LunchToTheNextPunch) {
  Check({
      {"departure and arrival rounded each their way",
       {LunchFund()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(11, 31), Lunch), Arr(Mon, T(12, 2)), Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 11:31", "4 fund 11:30-12:15 0:45:10 b3 v-12 k21 s0:45:10",
        "4 punch 12:02", "4 punch 16:00"},
       {.dden = 0, .dpr = 4, .dod = 4}},
      {"no next punch: nothing",
       {LunchFund()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(15, 0), Lunch)},
       {"4 punch 7:00", "4 punch 15:00"}},
      {"the next punch the next morning",
       {LunchFund()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(15, 0), Lunch), Arr(Tue, T(7, 0))},
       {"4 punch 7:00", "4 punch 15:00", "5 punch 7:00", "4 error Oběd přes půlnoc"}},
      {"a next punch that is earlier",
       {LunchFund()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(12, 10), Lunch), Arr(Mon, T(12, 0)), Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 12:10", "4 punch 12:00", "4 punch 16:00",
        // SONDA holds 50 characters
        "4 error Konec oběda 12:00:00 je před jeho začátkem 12:10:0"}},
      {"to a pass without influence",
       {LunchFund()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(11, 30), Lunch), Through(Mon, T(11, 45)), Arr(Mon, T(12, 0)),
        Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 11:30", "4 fund 11:30-11:45 0:15:10 b3 v-12 k21 s0:15:10",
        "4 punch 11:45", "4 punch 12:00", "4 punch 16:00"}},
      {"ended by a punch with influence: over the pass",
       {LunchFund(1)},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(11, 30), Lunch), Through(Mon, T(11, 45)), Arr(Mon, T(12, 0)),
        Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 11:30", "4 punch 11:45",
        "4 fund 11:30-12:00 0:30:10 b3 v-12 k21 s0:30:10", "4 punch 12:00", "4 punch 16:00"}},
      {"ended by a punch with influence, none after: nothing",
       {LunchFund(1)},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(11, 30), Lunch), Through(Mon, T(11, 45))},
       {"4 punch 7:00", "4 punch 11:30", "4 punch 11:45"}},
      {"ended by a punch with influence the next morning",
       {LunchFund(1)},
       {Dep(Mon, T(11, 30), Lunch), Through(Mon, T(11, 45)), Arr(Tue, T(7, 0))},
       {"4 punch 11:30", "4 punch 11:45", "5 punch 7:00", "4 error Oběd přes půlnoc"}},
  });
}

// With the same lunch, the row's OBED depends on dsmena. With dsmena 1 it is the whole fund,
// 0:45:10. With 11 it is capped at 0:30. The text total stays 00:45 either way, and the summary's
// lunch value follows OBED.
TEST_F(Logics, TheLunchOfALunchRowIsCutByThePause) {
  const struct {
    int64_t dsmena;
    double obed;
  } cases[] = {{1, T(0, 45, 10)}, {11, T(0, 30)}};
  for (const auto &c : cases) {
    Pass({LunchFund()},
         {Arr(Mon, T(7, 0)), Dep(Mon, T(11, 31), Lunch), Arr(Mon, T(12, 2)), Dep(Mon, T(16, 0))},
         {.dsmena = c.dsmena, .dpr = 4, .dod = 4});
    // Keys 1 to 4 are the written punches, so key 5 is the lunch fund row the pass inserted.
    GoToRow(5);
    EXPECT_NEAR(kTb.FieldByName("OBED").AsFloat(), c.obed, 1e-9) << c.dsmena;
    EXPECT_EQ(kTb.FieldByName("OBEDi").AsInteger(), 2);
    EXPECT_EQ(kTb.FieldByName("SOUCETS").AsString(), "00:45");
    EXPECT_NEAR(static_cast<double>(funds->Sum().Obed(Mon)), c.obed, 1e-9) << c.dsmena;
    // Both the row's OBEDi and the summary's isObed read 2 for either dsmena.
    EXPECT_EQ(funds->Sum().isObed(Mon), 2);
  }
}

// The floating time has a window of 6:00 to 18:00. An arrival gets a fund from 6:00 and a
// departure gets one to 18:00, or to the next punch if that comes sooner. An arrival at 5:50 lies
// before the window, so it is too short and an error. When an earlier punch of the same day
// exists, the fund row goes before that punch, not just before the trigger.
TEST_F(Logics, FloatingTime) {
  // In the last case, the next arrival at 19:00 lies past 18:00. It is still examined, so its
  // Btw(8) trigger adds 19:00-20:00 after the floating fund 15:00-18:00.
  Check({
      {"the first punch of the period",
       {Plov()},
       {Arr(Mon, T(8, 10), Floating), Dep(Mon, T(16, 0))},
       {"4 fund 6:00-8:10 2:10:10 b2 v11 k11 s2:10:10", "4 punch 8:10", "4 punch 16:00"}},
      {"the first punch of the period out of range",
       {Plov()},
       {Arr(Mon, T(5, 50), Floating), Dep(Mon, T(16, 0))},
       {"4 punch 5:50", "4 punch 16:00", "4 error Fond je kratší než 1 minuta",
        "4 error FOND ERROR"}},
      {"index 1, the punch before it the day before",
       {Plov()},
       {Dep(Mon, T(16, 0)), Arr(Tue, T(8, 10), Floating), Dep(Tue, T(16, 0))},
       {"4 punch 16:00", "5 fund 6:00-8:10 2:10:10 b2 v11 k21 s2:10:10", "5 punch 8:10",
        "5 punch 16:00"}},
      {"index 1, the punch before it the same day: before that punch",
       {Plov()},
       {Dep(Mon, T(7, 30)), Arr(Mon, T(8, 10), Floating), Dep(Mon, T(16, 0))},
       {"4 fund 6:00-8:10 2:10:10 b2 v11 k21 s2:10:10", "4 punch 7:30", "4 punch 8:10",
        "4 punch 16:00"}},
      {"the second punch of the day: before the first",
       {Plov()},
       {Dep(Mon, T(16, 0)), Dep(Tue, T(7, 30)), Arr(Tue, T(8, 10), Floating)},
       {"4 punch 16:00", "5 fund 6:00-8:10 2:10:10 b2 v11 k31 s2:10:10", "5 punch 7:30",
        "5 punch 8:10"}},
      {"a later arrival of the day",
       {Plov()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(11, 0)), Arr(Mon, T(12, 0), Floating), Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 11:00", "4 fund 6:00-12:00 6:00:10 b2 v11 k31 s6:00:10",
        "4 punch 12:00", "4 punch 16:00"}},
      {"an arrival set aside as repeated: before the arrival before it",
       {Plov()},
       {Dep(Mon, T(16, 0)),
        Arr(Tue, T(7, 30)),
        {.day = Tue, .time = T(8, 10), .vliv = 4, .so = Floating}},
       {"4 punch 16:00", "5 fund 6:00-8:10 2:10:10 b2 v11 k31 s2:10:10", "5 punch 7:30",
        "5 punch 8:10"}},
      {"a departure, the last punch of the day: to 18:00",
       {Plov()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(15, 0), Floating), Total(Mon)},
       {"4 punch 8:00", "4 punch 15:00", "4 fund 15:00-18:00 3:00:10 b2 v11 k21 s3:00:10",
        "4 total"}},
      {"a departure, the next punch sooner",
       {Plov()},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(15, 0), Floating), Arr(Mon, T(17, 0)), Dep(Mon, T(20, 0))},
       {"4 punch 8:00", "4 punch 15:00", "4 fund 15:00-17:00 2:00:10 b2 v11 k21 s2:00:10",
        "4 punch 17:00", "4 punch 20:00"}},
      {"a departure, the next punch after 18:00, which is examined",
       {Plov(), Btw(8)},
       {Arr(Mon, T(8, 0)), Dep(Mon, T(15, 0), Floating), Arr(Mon, T(19, 0), Doctor),
        Dep(Mon, T(20, 0))},
       {"4 punch 8:00", "4 punch 15:00", "4 fund 15:00-18:00 3:00:10 b2 v11 k21 s3:00:10",
        "4 punch 19:00", "4 fund 19:00-20:00 1:00:10 b2 v11 k31 s1:00:10", "4 punch 20:00"}},
  });
}

// The first punch of the period one whole minute after the fund's start, for a fund from a
// time of day (kind 5) and from the floating start (kind 7): too short at every minute of the
// morning, however the minute rounds in the day's number.
TEST_F(Logics, ASpanOfExactlyOneMinuteIsTooShortAtEveryMinute) {
  // Gives a kind-5 trigger that starts at the given time instead of TopAt7's 7:00.
  const auto fromTop = [](double start) {
    Trigger t = TopAt7();
    t.cprichod = start;
    return t;
  };
  // Gives a kind-7 trigger whose floating start is moved to the given time.
  const auto fromFloating = [](double start) {
    Trigger t = Plov();
    t.plovpr1 = start;
    return t;
  };
  // There are 240 starts, 6:00 through 9:59. Each has a punch exactly one minute later, so the
  // span is 1 minute at every start.
  for (int minute = 6 * 60; minute < 10 * 60; ++minute) {
    const double start = T(0, minute), punch = T(0, minute + 1);
    // The same four lines are expected for both kinds. The punch and the 15:00 departure are kept,
    // then come the too-short message and FOND ERROR.
    const Lines expected = {"4 punch " + Clock(punch), "4 punch 15:00",
                            "4 error Fond je kratší než 1 minuta", "4 error FOND ERROR"};
    // The streamed kind and start name the failing minute, since the loop runs all 240 minutes on
    // every failure.
    EXPECT_EQ(Pass({fromTop(start)}, {Arr(Mon, punch, Top), Dep(Mon, T(15, 0))}), expected)
        << "kind 5 from " << Clock(start);
    EXPECT_EQ(Pass({fromFloating(start)}, {Arr(Mon, punch, Floating), Dep(Mon, T(15, 0))}),
              expected)
        << "kind 7 from " << Clock(start);
  }
}

// A span of exactly the longest span, 12 hours, stays a fund on every day of the week and from
// starts whose minute is not exact in a day's number.
TEST_F(Logics, ASpanOfExactlyTheLongestSpanIsAFund) {
  // Each day is checked separately. The rendered day number is day - Mon + 4, so Monday shows 4
  // and Sunday shows 10.
  for (int day = Mon; day <= Sun; ++day) {
    const std::string d = std::to_string(day - Mon + 4);
    // The starts are 0:00, 0:01 and 7:37. Each punch is exactly 12 h after its start, and a single
    // fund row of 12:00:10 is expected before the punch.
    for (const int minute : {0, 1, 7 * 60 + 37}) {
      const double start = T(0, minute), punch = T(12, minute);
      EXPECT_EQ(Pass({FromMidnight(start)}, {Arr(day, punch, Top)}),
                (Lines{d + " fund " + Clock(start) + "-" + Clock(punch) +
                           " 12:00:10 b2 v11 k11 s12:00:10",
                       d + " punch " + Clock(punch)}))
          << d << ". from " << Clock(start);
    }
  }
}

// A service fund runs to the next punch and may cross midnight, as 22:00-6:00 does for 8:00:10.
// With no later punch in the period, a departure gets a fund of only 10 s. An arrival as the last
// punch is first rounded with dpr 4, from 13:05 to 13:15, so it gets 0:10:10.
TEST_F(Logics, ServiceToTheNextPunch) {
  Check({
      {"to the next punch",
       {Sluzba()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(10, 0), Service), Arr(Mon, T(12, 0)), Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 10:00", "4 fund 10:00-12:00 2:00:10 b4 v- k210 s2:00:10",
        "4 punch 12:00", "4 punch 16:00"}},
      {"over midnight",
       {Sluzba()},
       {Dep(Mon, T(22, 0), Service), Arr(Tue, T(6, 0))},
       {"4 punch 22:00", "4 fund 22:00-6:00 8:00:10 b4 v- k110 s8:00:10", "5 punch 6:00"}},
      {"a departure, the last punch of the period: 10 s",
       {Sluzba()},
       {Arr(Mon, T(7, 0)), Dep(Mon, T(10, 0), Service)},
       {"4 punch 7:00", "4 fund 10:00-10:00 0:00:10 b4 v- k210 s0:00:10", "4 punch 10:00"}},
      {"an arrival, the last punch of the period: rounded, and 10 s",
       {Sluzba()},
       {Dep(Mon, T(7, 0)), Arr(Mon, T(13, 5), Service)},
       {"4 punch 7:00", "4 fund 13:05-13:15 0:10:10 b4 v- k210 s0:10:10", "4 punch 13:05"},
       {.dpr = 4}},
  });
  // Checked after the last case has run. After those service funds, the summary's fund flag for
  // Monday is still false.
  EXPECT_EQ(funds->Sum().isFond(Mon), false);
}

// A departure at 23:55 on the last day rounds as an arrival into the day after the period, of
// which the day rows have no row.
TEST_F(Logics, TheRestOfADayAfterThePeriod) {
  // Sunday renders as day 10. The single Doctor departure at 23:55 is the period's last punch.
  const std::vector<R> rows = {Dep(Sun, T(23, 55), Doctor)};
  const int after = Sun + 1;
  // Pins the day number that the log line and the exception message below contain.
  ASSERT_EQ(after, 45362);
  {
    // Under the ravk kind the missing day is not thrown. The pass writes FOND ERROR and logs the
    // failed search instead.
    const ProgramKindScope kind(core::TProgramKind::ravk);
    const testsupport::TempFolder folder;
    // The log goes to a fresh temporary folder. Logging is turned off before the file is read
    // back.
    si::Enable(folder.path() / "ravk.log");
    EXPECT_EQ(Pass({Btw(1)}, rows, {.dpr = 4}), (Lines{"10 punch 23:55", "10 error FOND ERROR"}));
    si::Disable();
    EXPECT_NE(testsupport::ReadTextFile((folder.path() / "ravk.log").string())
                  .find("fondVypocty.hledejKSoucet gid(5)/di(45362) [11.3.2024]nenalezen"),
              std::string::npos);
  }
  // Under ravkservice the same search throws. Settings, Start and Write are done step by step so
  // that InsertFond alone runs inside MessageOf and its message can be compared.
  const ProgramKindScope kind(core::TProgramKind::ravkservice);
  Settings({Btw(1)});
  Start({.dpr = 4});
  Write(rows);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { funds->InsertFond(); }),
            "HledejKSoucet->fGl.Gid=5,di[45362]=po.03.2024");
}

// --- The day searches --------------------------------------------------------------------------

class DaySearches : public FundsTest {
protected:
  // The rows are written deliberately out of day order. Monday's two departures carry 4:00 and
  // 1:30, followed by two Monday totals and Tuesday's 3:00 departure. A Monday 18:00 departure
  // comes after Tuesday's row, and Wednesday is empty. Keys follow the write order, 1 to 9. The
  // cursor starts on key 3, and every test checks that it is still there.
  DaySearches() {
    Settings({Btw(8)});
    Start();
    Write({Arr(Mon, T(8, 0)), Dep(Mon, T(12, 0), 1, 0, T(4, 0)), Arr(Mon, T(12, 30)),
           Dep(Mon, T(14, 0), 1, 0, T(1, 30)), Total(Mon, T(5, 30)), Total(Mon, T(6, 0)),
           Dep(Tue, T(10, 0), 1, 0, T(3, 0)), Dep(Mon, T(18, 0), 1, 0, T(1, 0)), Empty(Wed)});
    GoToRow(3);
  }
  // The key of the row the cursor stands on. The tests use it to show that a search leaves the
  // cursor where it was.
  int64_t At() { return kTb.FieldByName("PKEY").AsInteger(); }
};

// Monday has two totals, and the search takes the last one: 6:00, not 5:30, with plan 8:00 and
// balance -2:00. Tuesday has rows but no total, so the search returns false. The record is first
// set to ones to show it gets zeroed. Saturday has no rows at all, so the search throws.
TEST_F(DaySearches, TheDaysLastTotal) {
  RKum rec;
  EXPECT_TRUE(funds->HledejUcet(Mon, rec));
  EXPECT_NEAR(rec.Soucet, T(6, 0), 1e-9);
  EXPECT_NEAR(rec.Plan, T(8, 0), 1e-9);
  EXPECT_NEAR(rec.Saldo, -T(2, 0), 1e-9);
  rec = {1, 1, 1};
  EXPECT_FALSE(funds->HledejUcet(Tue, rec));
  EXPECT_EQ(rec.Soucet, 0);
  EXPECT_EQ(rec.Plan, 0);
  EXPECT_EQ(rec.Saldo, 0);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { funds->HledejUcet(Sat, rec); }),
            "Pro den so.03.2024 nebyl nalezen žádný řádek");
  EXPECT_EQ(At(), 3);
}

// Monday adds only its departures, 4:00 + 1:30 = 5:30. The totals are skipped, and the search
// stops at Tuesday's row before it reaches the Monday 18:00 row. Each sum starts at -1 to show the
// search overwrites it. Each expected value adds the fixture's Zero.
TEST_F(DaySearches, TheDaysWorkedTimeStopsAtTheFirstRowOfAnotherDay) {
  const struct {
    int day;
    bool found;
    double sum;
  } cases[] = {
      {Mon, true, T(5, 30)}, // the totals and the row after Tuesday's do not count
      {Tue, true, T(3, 0)},
      {Wed, false, 0},
  };
  for (const auto &c : cases) {
    long double sum = -1;
    EXPECT_EQ(funds->HledejKSoucet(c.day, sum), c.found) << c.day;
    EXPECT_NEAR(static_cast<double>(sum), c.sum + Zero, 1e-9) << c.day;
    EXPECT_EQ(At(), 3);
  }
}

// The appended row gets key 10. It belongs to GID 6 and lies on Thursday, where none of the
// written rows are.
TEST_F(DaySearches, ADayWithoutRowsByProgram) {
  // Another person's row on Thursday, where the person has none.
  kTb.Append();
  kTb.FieldByName("GID").SetAsInteger(6);
  kTb.FieldByName("DI").SetAsInteger(Thu);
  kTb.FieldByName("SOUCET").SetAsFloat(T(2, 0));
  kTb.Post();
  long double sum = -1;
  {
    // Under ravk, a search from key 3 finds nothing for Thursday, returns false and sets sum to
    // the fixture's Zero. From key 10 the search does find the appended row's 2:00, even though
    // its GID is 6.
    const ProgramKindScope kind(core::TProgramKind::ravk);
    GoToRow(3);
    EXPECT_FALSE(funds->HledejKSoucet(Thu, sum));
    EXPECT_NEAR(static_cast<double>(sum), Zero, 1e-15);
    EXPECT_EQ(At(), 3);
    // Summed from the row where the table stands, within the day.
    GoToRow(10);
    EXPECT_TRUE(funds->HledejKSoucet(Thu, sum));
    EXPECT_NEAR(static_cast<double>(sum), T(2, 0), 1e-9);
  }
  // Under ravkservice, a day the search cannot find throws instead, and its message carries the
  // person's GID and the day number.
  const ProgramKindScope kind(core::TProgramKind::ravkservice);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { funds->HledejKSoucet(Thu, sum); }),
            "HledejKSoucet->fGl.Gid=5,di[45358]=čt.03.2024");
}

} // namespace
} // namespace engine::fundtest
