// The shift evaluator over a month of April 2024 (1 April a Monday): pairing of punches into
// shifts, the choice of the shift, the results per day and shift, and the day rows of the printed
// sheet. Expected lines are worked out by hand; the notes give the steps that matter.
#include "engine/aShift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "engine/aFinal.h"
#include "platform/log/log.h"
#include "unit/engine/shiftfixture.h"

namespace engine::shifttest {
namespace {

using Lines = std::vector<std::string>;
using testsupport::MessageOf;

// --- Pairing ------------------------------------------------------------------------------------

TEST_F(ShiftRun, OneShiftIsPairedCutToTheShiftAndClosedAtTheEnd) {
  // 06:00-14:00 is the morning shift: the arrival moves to 06:00:01, the departure to 14:00:15;
  // 8:00:14 + 5 s in whole minutes is 8:00, plus 30 s. Above the 8 hours of the shift 30 s are
  // overtime, which the day step drops.
  Run(TriSmeny, {}, {In(At(2, 6, 0)), Out(At(2, 14, 0))});
  EXPECT_EQ(Vys(), Lines({"2 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"}));
  EXPECT_EQ(Ktb(1, 3), Lines({"1 empty", "2 in 06:00 v6", "2 out 14:00 v7 8:00:30",
                              "2 total R 8:00:00", "3 empty"}));
}

TEST_F(ShiftRun, PairingEdgeCases) {
  const Smena denni{4, "Denní", "D", T(6, 0), T(18, 0), T(8, 0)};
  struct Case {
    const char *name;
    std::vector<Smena> smeny;
    std::vector<Punch> punches;
    Lines vys;
    Lines ktb; // days 1 and 2
  };
  const std::vector<Case> cases = {
      {"07:00-15:30 inside a 06-18 shift: 8:30 + 30 s, 30 min over the 8 hours",
       {denni},
       {In(At(1, 7, 0)), Out(At(1, 15, 30))},
       {"1 k4 8:30:00 den 8:30:00 pre 0:30:00 obed 0:00:00 noc 0:00:01"},
       {"1 in 07:00 v6", "1 out 15:30 v7 8:30:30", "1 total D 8:30:00", "2 empty"}},
      {"a lone arrival replaced 13 hours later is dropped silently",
       TriSmeny,
       {In(At(1, 6, 0)), In(At(1, 19, 0)), Out(At(2, 3, 0))},
       // 19:00-03:00 meets the night shift for 5 hours (22:00-03:00), the afternoon for 3.
       {"2 N 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 5:00:01"},
       {"1 in 06:00 v6", "1 in 19:00 v1 shown", "2 out 03:00 v7 8:00:30", "2 total N 8:00:00"}},
      {"a second arrival 10 minutes on is ignored",
       TriSmeny,
       {In(At(1, 6, 0)), In(At(1, 6, 10)), Out(At(1, 14, 0))},
       {"1 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"},
       {"1 in 06:00 v6", "1 in 06:10 v4", "1 out 14:00 v7 8:00:30", "1 total R 8:00:00",
        "2 empty"}},
      {"a pair under a minute is ignored when its shift closes",
       TriSmeny,
       {In(At(1, 6, 0)), Out(At(1, 6, 0) + 30.0 / 86400), In(At(2, 6, 0)), Out(At(2, 14, 0))},
       {"2 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"},
       {"1 in 06:00 v6", "1 out 06:00 v4 0:00:30 shown", "2 in 06:00 v6", "2 out 14:00 v7 8:00:30",
        "2 total R 8:00:00"}},
      {"13 hours under a 12-hour limit: overtime above the shift",
       TriSmeny,
       {In(At(1, 6, 0)), Out(At(1, 19, 0))},
       {"1 R 13:00:00 den 13:00:00 pre 5:00:00 obed 0:00:00 noc 0:00:01"},
       {"1 in 06:00 v6", "1 out 19:00 v7 13:00:30", "1 total R 13:00:00", "2 empty"}},
      {"a departure 1:59 after the shift's end moves to the end",
       TriSmeny,
       {In(At(1, 6, 0)), Out(At(1, 15, 59))},
       {"1 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"},
       {"1 in 06:00 v6", "1 out 15:59 v7 8:00:30", "1 total R 8:00:00", "2 empty"}},
      {"a departure 2:00 after it stays",
       TriSmeny,
       {In(At(1, 6, 0)), Out(At(1, 16, 0))},
       {"1 R 10:00:00 den 10:00:00 pre 2:00:00 obed 0:00:00 noc 0:00:01"},
       {"1 in 06:00 v6", "1 out 16:00 v7 10:00:30", "1 total R 10:00:00", "2 empty"}},
      {"a punch of a probe outside the terminal list does not pair",
       TriSmeny,
       {In(At(1, 6, 0)), {At(1, 10, 0), 9, 1, "", 0}, Out(At(1, 14, 0))},
       {"1 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"},
       {"1 in 06:00 v6", "1 in 10:00 v0", "1 out 14:00 v7 8:00:30", "1 total R 8:00:00",
        "2 empty"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.smeny, {}, c.punches);
    EXPECT_EQ(Vys(), c.vys);
    EXPECT_EQ(Ktb(1, 2), c.ktb);
  }
}

TEST_F(ShiftRun, AShiftOverTheLimitGetsANoteAndNoResult) {
  Run(TriSmeny, {}, {In(At(1, 6, 0)), Out(At(1, 20, 0))});
  EXPECT_EQ(Vys(), Lines{});
  kTb.SetIndexName(DiIdx);
  ASSERT_TRUE(kTb.Locate("DI;vliv", {int64_t{first}, int64_t{7}}));
  const std::string note = kTb.FieldByName("poznamka").AsString();
  EXPECT_EQ(note.rfind("Nelze parovat od(", 0), 0u) << note;
  EXPECT_NE(note.find(") =14:00>12 (max.doba)"), std::string::npos) << note;
  EXPECT_EQ(kTb.FieldByName("bEdit").AsInteger(), 4);
}

// A lone first arrival of the month, another 20 hours later: "Chybí pár" is dated at the lone
// arrival (not at day 0 of the calendar, which would drop it) and the later arrival opens a shift.
// 02:00-12:00 meets the morning shift for 6 hours and the night for 4 (02:00-06:00).
TEST_F(ShiftRun, ALoneArrivalFarFromTheNextGetsAnErrorRowOnItsDay) {
  Run(TriSmeny, {}, {In(At(1, 6, 0)), In(At(2, 2, 0)), Out(At(2, 12, 0))});
  EXPECT_EQ(Vys(), Lines({"2 R 10:00:00 den 10:00:00 pre 2:00:00 obed 0:00:00 noc 4:00:01"}));
  EXPECT_EQ(Ktb(1, 2), Lines({"1 in 06:00 v6", "1 error Chybí pár shown", "2 in 02:00 v6",
                              "2 out 12:00 v7 10:00:30", "2 total R 10:00:00"}));
}

// A flagged arrival whose departure comes 32 hours later is left alone: the departure pairs with
// nothing, and the next shift counts its own 8 hours.
TEST_F(ShiftRun, AnArrivalClosedByAMissingPairDoesNotPairLater) {
  Run(TriSmeny, {}, {In(At(1, 6, 0)), Out(At(2, 14, 0)), In(At(3, 6, 0)), Out(At(3, 14, 0))});
  EXPECT_EQ(Vys(), Lines({"3 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"}));
  EXPECT_EQ(Ktb(1, 3), Lines({"1 in 06:00 v6", "1 error Chybí pár shown", "2 out 14:00 v7",
                              "3 in 06:00 v6", "3 out 14:00 v7 8:00:30", "3 total R 8:00:00"}));
}

// 06:00-10:00, a lone 10:30, then 16:00-22:00. The long break closes the morning at 16:00; the
// 16:00 arrival opens the afternoon with its own time, so the afternoon is 6 hours, not 11:30.
TEST_F(ShiftRun, AnArrivalAfterAClosedShiftOpensTheNextShift) {
  Run(TriSmeny, {},
      {In(At(1, 6, 0)), Out(At(1, 10, 0)), In(At(1, 10, 30)), In(At(1, 16, 0)), Out(At(1, 22, 0))});
  EXPECT_EQ(Vys(), Lines({"1 R 4:00:00 den 4:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01",
                          "1 O 6:00:00 den 6:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"}));
}

// --- Night shifts --------------------------------------------------------------------------------

// 22:00-02:00 and 02:30-06:00 with the night on the calendar of day 1 and the morning on day 2:
// the second pair misses day 2's calendar shift, measures its own 3:30 of night and its lunch in
// the night window a day later. Night: 3:59:59 + 1 s + 3:30 + 1 s. Worked 4:00:30 + 3:30:30;
// lunch of 7:31 less the pause plus a minute is one pause.
TEST_F(ShiftRun, ANightBrokenAfterMidnightCountsItsNightOnce) {
  person.dsmena = 11;
  Run(TriSmeny, {{first, Nocni}, {first + 1, Ranni}},
      {In(At(1, 22, 0)), Out(At(2, 2, 0)), In(At(2, 2, 30)), Out(At(2, 6, 0))});
  EXPECT_EQ(Vys(), Lines({"2 N 7:31:00 den 7:01:00 pre 0:00:00 obed 0:30:00 noc 7:30:01"}));
  shift->Vys().First();
  EXPECT_EQ(Hms(shift->Vys().FieldByName("NocObed").AsFloat()), "0:30:00");
}

TEST_F(ShiftRun, AnUnbrokenNightHasItsLunchInTheNightWindow) {
  person.dsmena = 11;
  Run(TriSmeny, {{first, Nocni}, {first + 1, Ranni}}, {In(At(1, 22, 0)), Out(At(2, 6, 0))});
  EXPECT_EQ(Vys(), Lines({"2 N 8:00:00 den 7:30:00 pre 0:00:00 obed 0:30:00 noc 8:00:00"}));
  shift->Vys().First();
  EXPECT_EQ(Hms(shift->Vys().FieldByName("NocObed").AsFloat()), "0:30:00");
}

// A night counts for its departure day and is written on the departure's row; with NtFD it counts
// for its arrival day, on the arrival's row, with the day total under it.
TEST_F(ShiftRun, ANightIsWrittenOnItsResultDay) {
  const Lines night = {"N 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 8:00:00"};
  Run(TriSmeny, {}, {In(At(1, 22, 0)), Out(At(2, 6, 0))});
  EXPECT_EQ(Vys(), Lines({"2 " + night[0]}));
  EXPECT_EQ(Ktb(1, 2), Lines({"1 in 22:00 v6", "2 out 06:00 v7 8:00:30", "2 total N 8:00:00"}));
  ctx.Tini({{"NtFD", "1"}});
  shift->SetIniPar(ctx.par.get());
  Run(TriSmeny, {}, {In(At(1, 22, 0)), Out(At(2, 6, 0))});
  EXPECT_EQ(Vys(), Lines({"1 " + night[0]}));
  EXPECT_EQ(Ktb(1, 2), Lines({"1 in 22:00 v6 8:00:30", "1 total N 8:00:00", "2 out 06:00 v7"}));
}

// A night departure 30 minutes after the shift's end stays where it is (the counted end keeps
// its next day); with a latest departure of 06:00 in force it moves to 06:00:15 and the 15
// seconds past the latest departure leave the overtime.
TEST_F(ShiftRun, ANightDepartureMovesOnlyWithALatestDeparture) {
  Run(TriSmeny, {}, {In(At(1, 22, 0)), Out(At(2, 6, 30))});
  EXPECT_EQ(Vys(), Lines({"2 N 8:30:00 den 8:30:00 pre 0:30:00 obed 0:00:00 noc 8:00:00"}));
  Smena nocni = Nocni;
  nocni.odj = T(6, 0);
  nocni.odje = 1;
  Run({Ranni, Odpoledni, nocni}, {}, {In(At(1, 22, 0)), Out(At(2, 6, 30))});
  EXPECT_EQ(Vys(), Lines({"2 N 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 8:00:00"}));
}

// Without several arrivals allowed a repeated arrival keeps its influence, and the pair still
// starts at the first: 8:00 less the group's 30 minutes of lunch.
TEST_F(ShiftRun, ARepeatedArrivalNeverReplacesTheOpenOne) {
  person.dsmena = 10; // lunch deducted, one arrival at a time
  Run(TriSmeny, {}, {In(At(1, 6, 0)), In(At(1, 6, 10)), Out(At(1, 14, 0))});
  EXPECT_EQ(Vys(), Lines({"1 R 8:00:00 den 7:30:00 pre 0:00:00 obed 0:30:00 noc 0:00:01"}));
  EXPECT_EQ(Ktb(1, 1), Lines({"1 in 06:00 v6", "1 in 06:10 v1", "1 out 14:00 v7 8:00:30",
                              "1 total R 8:00:00"}));
}

// Without NtFD the night ending at 06:00 and 22:00-23:30 both count for day 2 under the night
// shift: their night time adds up (8:00:00 + 1:30:15).
TEST_F(ShiftRun, TwoShiftsOfOneKeyOnOneDayAddTheirNight) {
  Run(TriSmeny, {}, {In(At(1, 22, 0)), Out(At(2, 6, 0)), In(At(2, 22, 0)), Out(At(2, 23, 30))});
  EXPECT_EQ(Vys(), Lines({"2 N 9:30:00 den 9:30:00 pre 0:00:00 obed 0:00:00 noc 9:30:15"}));
}

// A night from the last day of April into May counts in exactly one of the two months: on
// 30 April with NtFD or PosNocNaKonec, else on 1 May.
TEST_F(ShiftRun, ANightAcrossTheMonthsEndCountsOnce) {
  struct Case {
    bool ntfd, naKonec;
    Lines april, may;
  };
  const std::string night = " N 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 8:00:00";
  const std::vector<Case> cases = {{false, false, {}, {"1" + night}},
                                   {true, false, {"30" + night}, {}},
                                   {false, true, {"30" + night}, {}},
                                   {true, true, {"30" + night}, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.ntfd) + std::to_string(c.naKonec));
    ctx.Tini({{"NtFD", c.ntfd ? "1" : "0"}, {"PosNocNaKonec", c.naKonec ? "1" : "0"}});
    shift->SetIniPar(ctx.par.get());
    const double in = rtl::EncodeDate(2024, 4, 30) + T(22, 0);
    const double out = rtl::EncodeDate(2024, 5, 1) + T(6, 0);
    Month(2024, 4);
    Run(TriSmeny, {}, {In(in), Out(out)});
    EXPECT_EQ(Vys(), c.april);
    Month(2024, 5);
    Run(TriSmeny, {}, {In(in), Out(out)});
    EXPECT_EQ(Vys(), c.may);
  }
}

// --- Lunch and windows ---------------------------------------------------------------------------

// With Kernel only the 8 hours inside the afternoon shift count, less than the 10 hours from the
// arrival to the night window: the night window gets no lunch, the afternoon window 30 minutes.
TEST_F(ShiftRun, KernelTimeBelowTheTimeBeforeTheNightWindowEvaluates) {
  person.dsmena = 11;
  ctx.Tini({{"Kernel", "1"}});
  shift->SetIniPar(ctx.par.get());
  Run(TriSmeny, {}, {In(At(1, 12, 0)), Out(At(1, 23, 30))});
  EXPECT_EQ(Vys(), Lines({"1 O 8:00:00 den 7:30:00 pre 0:00:00 obed 0:30:00 noc 0:00:01"}));
  shift->Vys().First();
  EXPECT_EQ(Hms(shift->Vys().FieldByName("OdpObed").AsFloat()), "0:30:00");
  EXPECT_EQ(Hms(shift->Vys().FieldByName("NocObed").AsFloat()), "0:00:00");
}

// --- One evaluation after another ----------------------------------------------------------------

// The note of a punch whose shift is rejected as too long does not reach the next shift, and an
// evaluation that fails leaves nothing that changes the next one.
TEST_F(ShiftRun, NothingCrossesFromOneShiftOrEvaluationToTheNext) {
  std::vector<Punch> punches = {
      {At(1, 6, 0), 1, 1, "Porucha", 0}, Out(At(1, 20, 0)), In(At(2, 6, 0)), Out(At(2, 14, 0))};
  Run(TriSmeny, {}, punches);
  const Lines vys = Vys(), ktb = Ktb(0, 31);
  shift->Vys().First();
  EXPECT_EQ(shift->Vys().FieldByName("Poznamka").AsString(), "");
  EXPECT_EQ(vys, Lines({"2 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"}));

  EXPECT_EQ(MessageOf<EShift>([&] { shift->Prepare(99, first + Zero, last + 0.9999, 0.5); }),
            "Nelze nalezt pozadovany gid 99 v seznamu osob");
  Run(TriSmeny, {}, punches);
  EXPECT_EQ(Vys(), vys);
  EXPECT_EQ(Ktb(0, 31), ktb);
}

// --- Result day, results and their finishing -----------------------------------------------------

// The result day of an interval under NtFD and PosNocNaKonec (days of April; 31 is 1 May).
TEST_F(ShiftRun, TheResultDayOfAnInterval) {
  struct Case {
    double pr, od;
    int plain, ntfd, naKonec, both;
  };
  const std::vector<Case> cases = {
      {At(2, 6, 0), At(2, 14, 0), 2, 2, 2, 2},       // one day
      {At(2, 22, 0), At(3, 6, 0), 3, 2, 3, 2},       // across midnight
      {At(30, 22, 0), At(31, 6, 0), 31, 30, 30, 30}, // across the month's end
      {At(29, 22, 0), At(31, 6, 0), 31, 29, 31, 29}, // two midnights: not a night at the end
      {-(first + 4.0), -(first + 4.0), 5, 5, 5, 5},  // a fund entry of the whole day
  };
  for (int setting = 0; setting < 4; ++setting) {
    const bool ntfd = setting & 1, naKonec = setting & 2;
    ctx.Tini({{"NtFD", ntfd ? "1" : "0"}, {"PosNocNaKonec", naKonec ? "1" : "0"}});
    shift->SetIniPar(ctx.par.get());
    shift->NewContext(5, first, last, first, last);
    for (const Case &c : cases) {
      const int expected[] = {c.plain, c.ntfd, c.naKonec, c.both};
      EXPECT_EQ(shift->setDi(c.pr, c.od) - first + 1, expected[setting])
          << "setting " << setting << " pr " << c.pr;
    }
  }
}

// Lunch rows, funds and the weekend rule as the finishing of the results applies them, with the
// group's pause of 30 minutes deducted and weekend work going to overtime:
// - Monday: a shift of 8 hours and an automatic lunch of 20 minutes at a probe without influence;
//   the lunch is at least the pause, 30 minutes, and is deducted once.
// - Tuesday: two adding funds of 4 hours of different keys make one row named "Sum".
// - Wednesday: a lunch row after an arrival (influence 1) counts nothing.
// - Thursday: a lunch row of 20 minutes after a departure counts up to the pause: 8:20 worked,
//   30 minutes of lunch by the shift's rule.
// - Saturday: the shift's 8 hours less lunch are all overtime.
// The running total ends at 7:30 + 8:00 + 7:30 + 7:50 + 7:30.
TEST_F(ShiftRun, FinishingTheResults) {
  person.dsmena = 11;
  ctx.Tini({{"VikendToPrescas", "1"}});
  shift->SetIniPar(ctx.par.get());
  testsupport::PersonTable(ctx.persons, person);
  shift->NewContext(5, first, last, first, last);
  const TSmena ranni{1, "Ranní", "R", T(6, 0), T(14, 0), T(8, 0), false, false, false, 0, 0};
  const auto worked = [&](int day) {
    RVysDateChunk c;
    c.Pr = At(day, 6, 0);
    c.Od = At(day, 14, 0);
    c.Soucet = c.Den = T(8, 0);
    shift->AddToVys(ranni, c);
  };
  worked(1);
  RVysDateChunk lunch;
  lunch.Pr = At(1, 12, 0);
  lunch.Od = At(1, 12, 20);
  lunch.ob = T(0, 20);
  lunch.Sm_key = 1;
  shift->AddFondToVys(lunch, {-10, -10, 0, "", false});
  RVysDateChunk fund;
  fund.Pr = fund.Od = -(first + 1.0);
  fund.Soucet = fund.Den = T(4, 0);
  shift->AddFondToVys(fund, {1, 1, 21, "Dovol", true});
  shift->AddFondToVys(fund, {1, 1, 24, "Služe", false});
  worked(3);
  lunch.Pr = At(3, 12, 0);
  lunch.Od = At(3, 12, 40);
  lunch.ob = T(0, 40);
  shift->AddFondToVys(lunch, {-11, -11, 0, "", false});
  worked(4);
  lunch.Pr = At(4, 12, 0);
  lunch.Od = At(4, 12, 20);
  lunch.ob = T(0, 20);
  shift->AddFondToVys(lunch, {-12, -12, 0, "", false});
  worked(6);
  shift->FinalizeVys2();
  EXPECT_EQ(
      Vys(),
      Lines({"1 fond -10 0:00:00 ", "1 R 8:00:00 den 7:30:00 pre 0:00:00 obed 0:30:00 noc 0:00:00",
             "2 fond 1 8:00:00 Sum", "3 fond -11 0:00:00 ",
             "3 R 8:00:00 den 7:30:00 pre 0:00:00 obed 0:30:00 noc 0:00:00", "4 fond -12 0:00:00 ",
             "4 R 8:20:00 den 7:50:00 pre 0:00:00 obed 0:30:00 noc 0:00:00",
             "6 R 8:00:00 den 0:00:00 pre 7:30:00 obed 0:30:00 noc 0:00:00"}));
  TkbmMemTable &v = shift->Vys();
  ASSERT_TRUE(v.Locate("DI;SM_KEY", {int64_t{first + 5}, int64_t{1}}));
  EXPECT_EQ(Hms(v.FieldByName("soucet_ke_dnu").AsFloat()), "38:20:00");
  ASSERT_TRUE(v.Locate("DI;SM_KEY;bUcet", {int64_t{first + 3}, int64_t{1}, int64_t{1}}));
  EXPECT_EQ(Hms(v.FieldByName("Delta_obed").AsFloat()), "0:20:00");
  ASSERT_TRUE(v.Locate("DI;SM_KEY;bUcet", {int64_t{first}, int64_t{1}, int64_t{1}}));
  EXPECT_EQ(Hms(v.FieldByName("bObed").AsFloat()), "0:30:00");
}

// --- Shift determination -------------------------------------------------------------------------

TEST_F(ShiftRun, TheShiftWithTheLargestOverlapWinsTheFirstOnATie) {
  Smena ranni2 = Ranni;
  ranni2.key = 5;
  Run({Ranni, ranni2, Odpoledni, Nocni}, {}, {});
  RSmena sm;
  TShift::ClRSmena(sm);
  EXPECT_TRUE(shift->UrciSmenu(At(1, 7, 0), At(1, 13, 0), sm));
  EXPECT_EQ(sm.sm, 1);
  EXPECT_EQ(priorities.psid, 10);

  // Nothing above the start value: no shift.
  Run({Ranni}, {}, {});
  TShift::ClRSmena(sm);
  EXPECT_FALSE(shift->UrciSmenu(At(1, 15, 0), At(1, 16, 0), sm));
  EXPECT_EQ(sm.sm, 0);
}

TEST_F(ShiftRun, TheGroupsPriorityRowsAreTheCandidates) {
  Run(TriSmeny, {}, {});
  RSmena sm;
  priorities.Allow(20, Ranni);
  EXPECT_TRUE(shift->UrciSmenu(At(1, 7, 0), At(1, 15, 0), sm));
  EXPECT_EQ(sm.sm, 1) << "group 10 has no rows of its own: all shifts";
  priorities.Allow(10, Odpoledni);
  EXPECT_TRUE(shift->UrciSmenu(At(1, 7, 0), At(1, 15, 0), sm));
  EXPECT_EQ(sm.sm, 2) << "only the afternoon is allowed";
}

// A priority row's shift is cut by its own earliest arrival: 05:00-13:00 against 06:00-14:00
// with arrivals counted from 05:30 is 30 minutes outside the shift, not an hour.
TEST_F(ShiftRun, ACandidateIsCutByItsOwnEarliestArrival) {
  Run(TriSmeny, {}, {});
  Smena ranni = Ranni;
  ranni.prj = T(5, 30);
  ranni.prje = 1;
  priorities.Allow(10, ranni);
  RSmena sm;
  TShift::ClRSmena(sm);
  EXPECT_TRUE(shift->UrciSmenu(At(1, 5, 0), At(1, 13, 0), sm));
  EXPECT_EQ(sm.sm, 1);
  EXPECT_EQ(Hms(sm.prescas), "0:30:00");
}

TEST_F(ShiftRun, OverlapTestsAgainstAWindowAcrossMidnight) {
  Run(TriSmeny, {}, {});
  RInput night;
  night.zac = T(22, 0);
  night.kon = T(6, 0);
  RSmena sm;

  night.Prichod = At(1, 22, 0);
  night.Odchod = At(2, 6, 0);
  EXPECT_TRUE(shift->UrciPrunik2(night, sm));
  EXPECT_NEAR(static_cast<double>(sm.Prunik), T(8, 0), 1e-9);
  EXPECT_LT(static_cast<double>(sm.Mimo), 1e-10);

  // A day interval misses the night both on its day and a day later: 2e-11 and True.
  night.Prichod = At(1, 8, 0);
  night.Odchod = At(1, 16, 0);
  EXPECT_TRUE(shift->UrciPrunik2(night, sm));
  EXPECT_NEAR(static_cast<double>(sm.Prunik), 2e-11, 1e-13);
  EXPECT_NEAR(static_cast<double>(sm.Mimo), T(16, 0), 1e-9);
}

TEST_F(ShiftRun, AnEarliestArrivalInForceWidensTheCore) {
  Smena ranni = Ranni;
  ranni.prj = T(5, 30);
  ranni.prje = 1;
  Run({ranni}, {}, {});
  shift->Smeny().First();
  RSmena sm;
  TShift::ClRSmena(sm);
  EXPECT_TRUE(shift->SmenaAdHoc(shift->Smeny(), At(1, 5, 0), At(1, 13, 0), sm));
  EXPECT_NEAR(static_cast<double>(sm.Prunik), T(7, 0), 1e-9);
  EXPECT_NEAR(static_cast<double>(sm.Mimo), T(0, 30), 1e-9);
  EXPECT_NEAR(static_cast<double>(sm.PrunikJadro), T(7, 30), 1e-9);
  EXPECT_LT(static_cast<double>(sm.MimoJadro), 1e-10);
  EXPECT_NEAR(sm.cpr, T(5, 30), 1e-9);
  EXPECT_NEAR(sm.cod, T(13, 0), 1e-9);
}

TEST_F(ShiftRun, AnIntervalOutsideTheCalendarShiftHasNoShift) {
  Run(TriSmeny, {{first, Ranni}}, {});
  RSmena sm;
  TShift::ClRSmena(sm);
  EXPECT_FALSE(shift->LocateSm(At(1, 15, 0), At(1, 21, 0), sm));
  EXPECT_TRUE(shift->LocateSm(At(1, 7, 0), At(1, 15, 0), sm));
  EXPECT_EQ(sm.sm, 1);
}

// --- Funds, holidays and printed rows ------------------------------------------------------------

// Fund entries: 8 hours of leave (adds to the day) on Wednesday the 3rd, 4 hours of a fund that
// claims both kinds on Thursday the 4th (an entry of it lowers the plan, as for everyone else), 8
// hours of sickness (lowers the plan) on Friday the 5th. Without a calendar the plan is 8 hours
// each weekday: 32 hours to the 4th less 4 is 28; the 5th adds 8 and lowers 8, 28 again; the
// month's 22 weekdays, 176 hours, less 4 and 8 leave 164.
TEST_F(ShiftRun, FundEntriesBecomeFundRowsAndResults) {
  Run(TriSmeny, {},
      {{At(3, 8, 0), 1, 0, "", 0}, {At(4, 4, 0), 4, 0, "", 0}, {At(5, 8, 0), 2, 0, "", 0}});
  EXPECT_EQ(Vys(),
            Lines({"3 fond 1 8:00:00 Dovol", "4 fond 2 0:00:00 Služe", "5 fond 2 0:00:00 Nemoc"}));
  EXPECT_EQ(Ktb(3, 5), Lines({"3 fund Dovolená", "4 fund Služební cesta", "5 fund Nemoc"}));
  ASSERT_TRUE(kTb.Locate("DI", {int64_t{first + 3}}));
  EXPECT_EQ(kTb.FieldByName("fondPricitani").AsInteger(), 2);
  EXPECT_EQ(kTb.FieldByName("vliv").AsInteger(), 12);
  const auto plan = [&](int day) {
    return Hms(shift->Global()->Obdobi().Plan_Tento_Den(first - 1 + day));
  };
  EXPECT_EQ(Lines({plan(3), plan(4), plan(5), plan(30)}),
            Lines({"24:00:00", "28:00:00", "28:00:00", "164:00:00"}));
  // The month's results: the leave adds to the worked time, the other two lower the plan.
  TkbmMemTable &results = shift->FinVysledky()->kVys();
  const auto result = [&](int64_t key) {
    if (!results.Locate("GID;Pkey", {int64_t{5}, key}))
      return std::string("no row ") + std::to_string(key);
    return Hms(results.FieldByName("Value").AsFloat()) + " " +
           results.FieldByName("Count").AsString();
  };
  EXPECT_EQ(Lines({result(10), result(12)}), Lines({"8:00:00 1", "12:00:00 2"}));
}

// A departure at the doctor's probe starts a fund up to the next punch, 10:00-12:00 (2 hours
// and the 10 seconds the funds add): it goes under the morning shift of its interval and adds to
// the shift's day. The two-hour break after four hours of work closes the first shift at 12:00.
TEST_F(ShiftRun, AnAutomaticFundJoinsTheShiftOfItsDay) {
  fundtest::SettingsRows(ctx.db.Answer(fundtest::SettingsSql()), {fundtest::AddHour()});
  Run(TriSmeny, {},
      {In(At(1, 6, 0)), {At(1, 10, 0), 3, 1, "", 0}, In(At(1, 12, 0)), Out(At(1, 14, 0))});
  EXPECT_EQ(Vys(), Lines({"1 fond 1 2:00:10 Lékař",
                          "1 R 8:01:00 den 8:01:00 pre 0:00:00 obed 0:00:00 noc 0:00:02"}));
  EXPECT_EQ(Ktb(1, 1), Lines({"1 in 06:00 v6", "1 out 10:00 v7 4:00:30", "1 fund Lékař",
                              "1 in 12:00 v6", "1 out 14:00 v7 2:00:30", "1 total R 8:01:00"}));
}

// A weekday holiday without punches gets a holiday result, and its empty day becomes the holiday
// row; with SvatkyToPrace the holiday credits the day's working time.
TEST_F(ShiftRun, AWeekdayHolidayIsCredited) {
  testsupport::Holidays(ctx.db, {static_cast<double>(first), first + 5.0});
  Run(TriSmeny, {}, {});
  EXPECT_EQ(Vys(), Lines({"1 svatek 0:00:00"})) << "Saturday the 6th is no weekday";
  EXPECT_EQ(Ktb(1, 2), Lines({"1 holiday COMPUTER", "2 empty"}));

  ctx.Tini({{"SvatkyToPrace", "1"}});
  shift->SetIniPar(ctx.par.get());
  Run(TriSmeny, {}, {});
  EXPECT_EQ(Vys(), Lines({"1 svatek 8:00:00"}));
}

// A day whose rows are none of them printed, with neither a plain arrival nor a departure (the
// arrival opened a shift), shows its last row.
TEST_F(ShiftRun, ADayWithoutAPrintedRowShowsItsLastRow) {
  Run(TriSmeny, {}, {In(At(10, 6, 0)), {At(10, 7, 0), 9, 1, "", 0}});
  EXPECT_EQ(Ktb(10, 10), Lines({"10 in 06:00 v6", "10 in 07:00 v0 shown"}));
}

// In ravk the driver marks its steps in the diagnostic log, in the order they run. Day 10 has no
// printed row, so the print marks make its last row visible.
TEST_F(ShiftRun, TheStepsAreLoggedInOrder) {
  const std::filesystem::path file = folder.path() / "ravk.log";
  si::Enable(file);
  Run(TriSmeny, {}, {In(At(10, 6, 0)), {At(10, 7, 0), 9, 1, "", 0}});
  si::Disable();
  const Lines steps = {"kTb pred InsertFond",
                       "kTb po InsertFond",
                       "kTb po DeleteScrap",
                       "Pred InjectEmpty",
                       "kTb po InjectEmpty",
                       "kVys pred ZapisSvatky",
                       "kVys po ZapisSvatky",
                       "TShift.FinalizeVys2 enter",
                       "TShift.FinalizeVys2 exit",
                       "kTb pred InjectVys",
                       "RafinujTisk",
                       "ZviditelniPosledni",
                       "kTb po RafinujTisk"};
  // A line is "date time level message"; the other messages of the evaluation are left out.
  Lines logged;
  std::istringstream log(testsupport::ReadTextFile(file.string()));
  for (std::string line; std::getline(log, line);) {
    std::size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field)
      at = line.find(' ', at + 1);
    const std::string message = at == std::string::npos ? line : line.substr(at + 1);
    if (std::find(steps.begin(), steps.end(), message) != steps.end())
      logged.push_back(message);
  }
  EXPECT_EQ(logged, steps);
}

// --- The period and its plan ---------------------------------------------------------------------

// With a longest shift over a day the loading window reaches beyond the month, but only the
// month's days get rows.
TEST_F(ShiftRun, ALongestShiftOverADayKeepsRowsInsideTheMonth) {
  person.dmax = 25;
  Run(TriSmeny, {}, {In(At(0, 10, 0)), Out(At(0, 18, 0)), In(At(32, 10, 0)), Out(At(32, 18, 0))});
  Lines expected;
  for (int d = 1; d <= 30; ++d)
    expected.push_back(std::to_string(d) + " empty");
  EXPECT_EQ(Ktb(-5, 40), expected);
  EXPECT_EQ(Vys(), Lines{});
}

TEST_F(ShiftRun, ThePlanComesFromTheCalendar) {
  const auto plan = [&](int day) {
    return Hms(shift->Global()->Obdobi().Plan_Tento_Den(first - 1 + day));
  };
  Run(TriSmeny, {{first, Ranni}, {first + 1, Ranni}, {first + 4, Nocni}}, {});
  EXPECT_EQ(Lines({plan(1), plan(2), plan(3), plan(4), plan(5), plan(30)}),
            Lines({"8:00:00", "16:00:00", "16:00:00", "16:00:00", "24:00:00", "24:00:00"}));
  EXPECT_EQ(Hms(shift->Global()->Obdobi().OriginalPlan()), "24:00:00");

  // Without calendar rows the context's plan stays: Monday to Friday 8 hours.
  Run(TriSmeny, {}, {});
  EXPECT_EQ(Lines({plan(1), plan(5), plan(7), plan(30)}),
            Lines({"8:00:00", "40:00:00", "40:00:00", "176:00:00"}));
  EXPECT_EQ(shift->Global()->Obdobi().OriginalPlan(), Zero);
}

// A fund that lowers the plan, dated 30 April, which a longest shift of a day or more loads with
// May. May's plan comes from its calendar, the morning shift on each of its 23 weekdays, and
// starts afresh on 1 May: the fund belongs to April's plan and lowers none of May's. With 2 May
// worked 06:00-14:00 (8 hours), 16 hours are planned by the 2nd, the balance is -8 hours and the
// month plans 184 hours, as with a longest shift of 12 hours, whose context begins on 1 May.
// Without calendar rows the context's own plan stays, and with a longest shift of a day it counts
// from 30 April: 8 hours that day, so the sickness of 8 hours lowers it to the same figures.
TEST_F(ShiftRun, AFundBeforeTheMonthLowersOnlyAPlanThatCountsItsDay) {
  Month(2024, 5);
  std::vector<CalRow> weekdays;
  for (int d = first; d <= last; ++d)
    if (rtl::DayOfWeek(d) >= 2 && rtl::DayOfWeek(d) <= 6)
      weekdays.push_back({d, Ranni});
  // A departure at the doctor's probe on 30 April 10:00 starts a fund up to 12:00.
  fundtest::Trigger doctor = fundtest::AddHour();
  doctor.plusdny = 0;
  doctor.minusnorma = 1;
  struct Case {
    const char *name;
    int dmax;
    std::vector<CalRow> calendar;
    std::vector<fundtest::Trigger> triggers;
    std::vector<Punch> april;
  };
  const std::vector<Case> cases = {
      {"a sickness of 8 hours", 25, weekdays, {}, {{At(0, 8, 0), 2, 0, "", 0}}},
      {"4 hours of a fund that claims both kinds", 25, weekdays, {}, {{At(0, 4, 0), 4, 0, "", 0}}},
      {"a sickness of 8 hours before a context that begins on 1 May",
       12,
       weekdays,
       {},
       {{At(0, 8, 0), 2, 0, "", 0}}},
      {"an automatic fund that lowers the plan",
       25,
       weekdays,
       {doctor},
       {In(At(0, 6, 0)), {At(0, 10, 0), 3, 1, "", 0}, In(At(0, 12, 0)), Out(At(0, 14, 0))}},
      {"a sickness of 8 hours against the context's own plan",
       25,
       {},
       {},
       {{At(0, 8, 0), 2, 0, "", 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    person.dmax = c.dmax;
    fundtest::SettingsRows(ctx.db.Answer(fundtest::SettingsSql()), c.triggers);
    std::vector<Punch> punches = c.april;
    punches.push_back(In(At(2, 6, 0)));
    punches.push_back(Out(At(2, 14, 0)));
    Run(TriSmeny, c.calendar, punches);
    TkbmMemTable &v = shift->Vys();
    ASSERT_TRUE(v.Locate("DI;SM_KEY", {int64_t{first + 1}, int64_t{Ranni.key}}));
    EXPECT_EQ(Lines({Hms(v.FieldByName("plan_ke_dnu").AsFloat()),
                     Hms(v.FieldByName("saldo_ke_dnu").AsFloat()),
                     Hms(shift->Global()->Obdobi().Plan_Tento_Den(last))}),
              Lines({"16:00:00", "-8:00:00", "184:00:00"}));
  }
}

// A night that misses day 1's calendar shift gets its error row after the departure of day 2 was
// written; the empty days added later are numbered after every row, so no two rows share a PKEY.
TEST_F(ShiftRun, RowsAddedAfterThePairingGetNewNumbers) {
  Run(TriSmeny, {{first, Ranni}}, {In(At(1, 22, 0)), Out(At(2, 6, 0))});
  EXPECT_EQ(Ktb(1, 2), Lines({"1 in 22:00 v6", "1 error Smena mimo kalendár shown",
                              "2 out 06:00 v7 8:00:30"}));
  std::set<int64_t> keys;
  for (kTb.First(); !kTb.Eof(); kTb.Next())
    EXPECT_TRUE(keys.insert(kTb.FieldByName("PKEY").AsInteger()).second)
        << kTb.FieldByName("PKEY").AsInteger();
}

// --- Bad input and wiring ------------------------------------------------------------------------

TEST_F(ShiftRun, AMissingAttachmentIsNamedAndChangesNothing) {
  testsupport::AddRow(kTb,
                      {memtable::Value(), int64_t{1}, int64_t{0}, int64_t{first}, memtable::Value(),
                       memtable::Value(), memtable::Value(), memtable::Value(), memtable::Value(),
                       memtable::Value(), memtable::Value(), int64_t{5}});
  shift->SetSearchTLD(nullptr);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { Run(TriSmeny, {}, {}); }),
            "Neni pripojena property SearchTLD");
  EXPECT_EQ(kTb.RecordCount(), 1);
}

TEST_F(ShiftRun, AGroupWithoutALongestShiftIsNamed) {
  person.dmax = 0;
  EXPECT_EQ(MessageOf<EShift>([&] { Run(TriSmeny, {}, {}); }),
            "Skupina Dílna nema zadanou nejdelsi smenu (DMAX)");
}

TEST_F(ShiftRun, AShiftTimeOfADayOrMoreFailsAnAssertion) {
  Smena bad = Ranni;
  bad.kon = 1.25;
  const std::string text = MessageOf<rtl::EAssertionFailed>([&] {
    Run({bad}, {}, {In(At(1, 6, 0)), Out(At(1, 14, 0))});
  });
  EXPECT_EQ(text.rfind("Konec musi byt v hodinach", 0), 0u) << text;
}

TEST_F(ShiftRun, OnLoadFinalIsCalledWithTheEvaluator) {
  rtl::TObject *sender = nullptr;
  shift->OnLoadFinal = [&](rtl::TObject *s) { sender = s; };
  Run(TriSmeny, {}, {});
  EXPECT_EQ(sender, shift.get());
  EXPECT_EQ(priorities.refreshed, 1);
  EXPECT_EQ(shift->JsonLine(), "[]");
}

} // namespace
} // namespace engine::shifttest
