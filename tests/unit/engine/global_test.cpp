// The evaluation context and its period: building from the parameters, the person's row and the
// users; the plan with holidays and working-time plans; the rounding, cut and lunch rules.
#include "engine/global.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "platform/rtl/format.h"
#include "support/evalcontext.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::Build;
using testsupport::CrkolSql;
using testsupport::FakeDb;
using testsupport::Holidays;
using testsupport::MessageOf;
using testsupport::Person;
using testsupport::PersonTable;
using testsupport::Plans;
using testsupport::Row;
using testsupport::T;

// The small positive value the rules return in place of an exact zero. The lunch, overtime and
// plan expectations compare against it, and sums of several such parts appear below as 2 * Zero or
// 3 * Zero.
constexpr double Zero = 1e-11;

// Whole minutes as the rules produce them.
double Minutes(int m) { return static_cast<double>(static_cast<long double>(m) / 1440); }

// Every test builds its days as offsets from this serial: adding 0 to 6 walks Monday to Sunday,
// and T(h, m) adds a time of day as a fraction of the day, so T(8, 0) equals Minutes(480).
const double Mon4March = rtl::EncodeDate(2024, 3, 4); // a Monday
// The whole day number, used for the period bounds OdI and DoI and for the period queries that
// take a day.
const int Day = static_cast<int>(Mon4March);

// The exact query text the fake database matches on, so it must equal what the plan loader asks.
// For example, fkey 3 gives "select * from DFWDS where fkey=3 order by pkey".
std::string DfwdsSql(int fkey) {
  return "select * from DFWDS where fkey=" + std::to_string(fkey) + " order by pkey";
}

// One row of a working-time plan. As the tests use it, a cutFrom or cutInto of 0 leaves the
// group's cut in force.
struct PlanDay {
  int den;
  double pd1, cutFrom, cutInto;
};

// The rows of working-time plan fkey: DEN, PD1, CUTFROM, CUTINTO.
void PlanRows(FakeDb &db, int fkey, std::initializer_list<PlanDay> days) {
  // Rows are built in the order given.
  std::vector<Row> rows;
  // Keys climb from 100, so the query's "order by pkey" returns the rows in the order they were
  // listed.
  int64_t pkey = 100;
  for (const PlanDay &d : days)
    rows.push_back({pkey++, int64_t{fkey}, int64_t{d.den}, d.pd1, d.cutFrom, d.cutInto});
  // Registers the rows as the answer to DfwdsSql(fkey), with the column names and types the loader
  // reads.
  Build(db.Answer(DfwdsSql(fkey)),
        {{"PKEY", TFieldType::ftInteger},
         {"FKEY", TFieldType::ftInteger},
         {"DEN", TFieldType::ftSmallint},
         {"PD1", TFieldType::ftFloat},
         {"CUTFROM", TFieldType::ftFloat},
         {"CUTINTO", TFieldType::ftFloat}},
        rows);
}

// Fixture joining gtest with EvalContext. EvalContext supplies the fake database, the person
// table, Tini and Sources() that every Make draws on.
class Context : public ::testing::Test, protected testsupport::EvalContext {
protected:
  // The message table is shared state. Each test gets the same templates here, and several
  // expected texts below are these templates formatted with the test's numbers.
  Context() {
    core::SetupMessages[12] = "Záporná délka oběda %f";
    core::SetupMessages[13] = "Uživatel číslo %d";
    core::SetupMessages[15] = "Období od %d do %d je delší než 62 dnů";
    core::SetupMessages[16] = "Den %d leží mimo období";
    core::SetupMessages[18] = "Záporné datum %d při hledání svátku";
    core::SetupMessages[25] = "Pár od %f do %f je delší než 10 dnů";
  }

  // A context of a person for the week from Monday 4 March 2024.
  std::unique_ptr<TGlobal> Make(const Person &p = {}, int odI = Day, int doI = Day + 6) {
    // The default person and the week Day to Day + 6 are what most expectations below assume.
    return EvalContext::Make(p, odI, doI);
  }
};

// --- Construction ----------------------------------------------------------------------------

TEST(Codes, StepsAndWorkingTimesAreLookedUpWithinTheirTables) {
  // Code 0 gives step 0, code 4 gives 15 and code 11 gives 60. For working times, code 16 gives
  // 8.0 and code 48 gives 24.0.
  EXPECT_EQ(den(0, "DPR"), 0);
  EXPECT_EQ(den(4, "DPR"), 15);
  EXPECT_EQ(den(11, "DPR"), 60);
  EXPECT_EQ(dmes(16, "DMES"), 8.0);
  EXPECT_EQ(dmes(48, "DMES"), 24.0);
  // An out-of-range code is refused with a message naming the table exactly as the caller spelled
  // it; the lower-case "dpr" below is kept.
  EXPECT_EQ(MessageOf<rtl::Exception>([] { den(12, "DOD"); }),
            "Kód zaokrouhlení DOD=12 leží mimo rozsah 0 až 11");
  EXPECT_EQ(MessageOf<rtl::Exception>([] { den(-1, "dpr"); }),
            "Kód zaokrouhlení dpr=-1 leží mimo rozsah 0 až 11");
  EXPECT_EQ(MessageOf<rtl::Exception>([] { dmes(49, "DMES"); }),
            "Kód pracovní doby DMES=49 leží mimo rozsah 0 až 48");
}

// The step codes 4, 5 and 11 become the minutes 15, 30 and 60. Cut flags 1 and 2 both switch their
// cut on, and each cut keeps its time.
TEST_F(Context, TakesThePersonAndTheGroupSettings) {
  auto g = Make({.dden = 4,
                 .dpr = 5,
                 .dod = 11,
                 .cutprichod = 1,
                 .cprichod = T(6, 0),
                 .cutodchod = 2,
                 .codchod = T(18, 0)});
  EXPECT_EQ(g->GidS(), "Nováková Jana 105");
  EXPECT_EQ(g->Pr(), "Nováková");
  EXPECT_EQ(g->pid(), "105");
  EXPECT_EQ(g->Psid(), 10);
  EXPECT_EQ(g->PsidS(), "Dílna");
  EXPECT_EQ(g->Dden(), 15);
  EXPECT_EQ(g->Dpr(), 30);
  EXPECT_EQ(g->Dod(), 60);
  EXPECT_TRUE(g->Urizni_Prichod());
  EXPECT_EQ(g->Urizni_Prichod_Val(), T(6, 0));
  EXPECT_TRUE(g->Urizni_Odchod());
  EXPECT_EQ(g->Urizni_Odchod_Val(), T(18, 0));
  EXPECT_TRUE(g->Vikend_To_Prescas());
  // MaxDoba is compared bit for bit with 12 hours over the divisor 23.9999999, not 24, so it lies
  // slightly above T(12, 0).
  EXPECT_EQ(g->MaxDoba(), static_cast<double>(12 / 23.9999999L));
  EXPECT_EQ(g->Obdobi().OdI(), Day);
  EXPECT_EQ(g->Obdobi().DoI(), Day + 6);
}

// The shift code alone decides both switches: 11 turns on lunch and several arrivals, 10 only
// lunch, 1 only several arrivals, and 9 neither.
TEST_F(Context, ShiftCodeCarriesTheLunchSwitch) {
  const struct {
    int64_t dsmena;
    bool lunch, several;
  } cases[] = {{11, true, true}, {10, true, false}, {1, false, true}, {9, false, false}};
  for (const auto &c : cases) {
    auto g = Make({.dsmena = c.dsmena});
    EXPECT_EQ(g->OdectiObed(), c.lunch) << c.dsmena;
    EXPECT_EQ(g->VicPrichoduOK(), c.several) << c.dsmena;
  }
}

// Working time is rounded to whole minutes with 15 seconds of grace. 7:59:45 becomes 480 minutes
// and 7:59:44 becomes 479. A zero time, or IND 1 with DMES 0, yields one second. With IND 1, DMES
// 16 gives 8 over the near-24 divisor.
TEST_F(Context, WorkingTimeIsWholeMinutesWithFifteenSecondsGrace) {
  const struct {
    double pracdoba;
    int64_t ind, dmes;
    long double expected;
  } cases[] = {
      {T(7, 59, 45), 0, 0, 480.0L / 1440},
      {T(7, 59, 44), 0, 0, 479.0L / 1440},
      {0, 0, 0, 1.0L / 86400},
      {T(8, 0), 0, 99, 480.0L / 1440}, // the code of an individual time is read only with IND 1
      {T(8, 0), 1, 16, 8 / 23.9999999L},
      {T(8, 0), 1, 0, 1.0L / 86400},
  };
  for (const auto &c : cases) {
    auto g = Make({.pracdoba = c.pracdoba, .ind = c.ind, .dmes = c.dmes});
    EXPECT_EQ(g->PrD(), c.expected) << c.pracdoba << " " << c.ind << " " << c.dmes;
  }
  // The near-24 divisor puts the coded eight hours just above T(8, 0), so it cannot be compared
  // with T.
  EXPECT_GT(static_cast<double>(8 / 23.9999999L), T(8, 0));
}

// Range checks run while the context is built, so a bad group code stops Make. DMES is checked
// only when IND is 1.
TEST_F(Context, GroupCodesOutsideTheirTablesAreRefused) {
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { Make({.dpr = 12}); }),
            "Kód zaokrouhlení DPR=12 leží mimo rozsah 0 až 11");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { Make({.ind = 1, .dmes = 49}); }),
            "Kód pracovní doby DMES=49 leží mimo rozsah 0 až 48");
}

// Building the person table without its last column makes MaxDoba 10.0.
TEST_F(Context, LongestSpanIsTenDaysWithoutTheColumn) {
  PersonTable(persons, {}, false);
  EXPECT_EQ(TGlobal::Create(5, Day, Day, Sources())->MaxDoba(), 10.0);
}

// A section with entries brings the defaults for every key it lacks: FinalSumColor, the overtime
// minimum of 1/48 and the warnings. The empty section in the next test gives zero and false
// instead.
TEST_F(Context, ParametersWithTheirDefaults) {
  Tini({{"svatkytoprace", "1"}, {"PAUSE1", "1/48"}, {"DTDPAUSE", "0.5"}, {"LockSalda", "1"}});
  auto g = Make();
  EXPECT_TRUE(g->SvatkyToPrace());
  EXPECT_TRUE(g->Obdobi().SvatkyToPrace());
  EXPECT_TRUE(g->LockSalda());
  EXPECT_TRUE(g->Zobrazuj_Varovna_hlaseni());
  EXPECT_TRUE(g->FinalSumShow());
  EXPECT_EQ(g->FinalSumColor(), 0xF0CAA6);
  EXPECT_EQ(g->UrizniPrescasVal(), static_cast<double>(1.0L / 48));
  EXPECT_FALSE(g->UrizniPrescas());
  EXPECT_FALSE(g->PrevodPrescasu());
  // The group's lunch settings replace those of the parameters.
  EXPECT_EQ(g->Pause1(), T(4, 30));
  EXPECT_EQ(g->dPause(), T(0, 30));
}

TEST_F(Context, AnEmptyParameterSectionLeavesEverythingOff) {
  Tini({});
  auto g = Make();
  EXPECT_FALSE(g->Zobrazuj_Varovna_hlaseni());
  EXPECT_FALSE(g->FinalSumShow());
  EXPECT_EQ(g->FinalSumColor(), 0);
  EXPECT_EQ(g->UrizniPrescasVal(), 0.0);
  // The second pause threshold still comes from the group even with no parameters.
  EXPECT_EQ(g->Pause2(), T(9, 0));
}

// A value that does not convert raises the library's own conversion error out of Make, with its
// untranslated message.
TEST_F(Context, AParameterThatDoesNotConvertStopsTheBuild) {
  Tini({{"NtFD", "ano"}});
  EXPECT_EQ(MessageOf<rtl::EConvertError>([&] { Make(); }), "'ano' is not a valid boolean value");
  Tini({{"FinalSumColor", "modrá"}});
  EXPECT_EQ(MessageOf<rtl::EConvertError>([&] { Make(); }), "'modrá' is not a valid integer value");
}

// Person 99 is not in the table and raises a lookup error. Id 0 fails an assertion before any
// lookup. Each missing source is reported by name.
TEST_F(Context, MisuseAndAMissingPersonAreReported) {
  PersonTable(persons, {});
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { TGlobal::Create(99, Day, Day, Sources()); }),
            "Global.SetOsoby Gid 99 nebyl nalezen");
  EXPECT_EQ(MessageOf<rtl::EAssertionFailed>([&] { TGlobal::Create(0, Day, Day, Sources()); }),
            "\nIdentifikátor osoby v TGlobal.Create 0<=0 (global.pas, line 378)");
  // Sources() returns a fresh set each call, so reassigning s at the next step restores ShadTable
  // before OnDataSet is removed.
  TGlobalSources s = Sources();
  s.ShadTable = nullptr;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { TGlobal::Create(5, Day, Day, s); }),
            "TGlobal.Create: chybí tabulka uživatelů");
  s = Sources();
  s.OnDataSet = nullptr;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { TGlobal::Create(5, Day, Day, s); }),
            "TObdobi.PripravSvatky neni pripojen OnDataSet");
}

// User 1 takes the name of the last row with that number. User 2's text is formatted from message
// 13. An unknown number gives an empty string.
TEST_F(Context, EditorsByUserNumber) {
  auto g = Make();
  EXPECT_EQ(g->Editoval(1), "správce"); // a later row of the same number replaces the name
  EXPECT_EQ(g->Editoval(2), "Uživatel číslo 2");
  EXPECT_EQ(g->Editoval(7), "");
}

// --- Rounding and cuts -----------------------------------------------------------------------

TEST(ZMinuty, TruncatesToMinutesButKeepsAMinuteJustBelow) {
  // 7:59:59.9 truncates to 479 minutes. A value 1e-13 below 480 minutes still counts as 480, while
  // 1e-8 below drops to 479, so the tolerance lies between those two.
  EXPECT_EQ(ZMinuty(T(7, 59, 59) + 0.9L / 86400), 479.0L / 1440);
  EXPECT_EQ(ZMinuty(480.0L / 1440 - 1e-13L), 480.0L / 1440);
  EXPECT_EQ(ZMinuty(480.0L / 1440 - 1e-8L), 479.0L / 1440);
}

// With code 4 (15 minutes), arrivals round up: 7:07:40 becomes 7:15, and 23:50 becomes the next
// midnight. 7:00:50 stays 7:00. Departures and the day total round down: 16:14 becomes 16:00 and
// 7:59:59 becomes 7:45. Code 0 keeps whole minutes: 16:14:30 becomes 16:14.
TEST_F(Context, ArrivalsAndDeparturesRoundToTheirSteps) {
  auto g = Make({.dden = 4, .dpr = 4, .dod = 4});
  const double d = Mon4March;
  EXPECT_DOUBLE_EQ(g->Zpr(d + T(7, 7, 40)), d + T(7, 15));
  EXPECT_DOUBLE_EQ(g->Zpr(d + T(7, 0, 50)), d + T(7, 0));
  EXPECT_DOUBLE_EQ(g->Zpr(d + T(23, 50)), d + 1);
  EXPECT_DOUBLE_EQ(g->ZOd(d + T(16, 14)), d + T(16, 0));
  EXPECT_DOUBLE_EQ(g->ZDen(T(7, 59, 59)), T(7, 45));
  auto exact = Make({.dod = 0});
  EXPECT_DOUBLE_EQ(exact->ZOd(d + T(16, 14, 30)), d + T(16, 14));
}

// Three steps below Tuesday's midnight, both Zpr overloads return exactly that midnight.
// Truncation with the 1e-11 nudge then gives Day + 1, and the 6:00 arrival cut does not fire.
TEST_F(Context, APunchJustBeforeMidnightLandsOnTheNextDay) {
  auto g = Make({.dpr = 4, .cutprichod = 1, .cprichod = T(6, 0)});
  double d = Mon4March + 1;
  for (int i = 0; i < 3; ++i)
    d = std::nextafter(d, 0.0);
  core::RGroundRec terminal;
  for (long double r : {g->Zpr(d), g->Zpr(d, terminal)}) {
    EXPECT_EQ(static_cast<double>(r), Mon4March + 1);
    EXPECT_EQ(rtl::Trunc(r + 1e-11L), Day + 1);
  }
  EXPECT_FALSE(g->Cut());
}

// Plans links person 5 to plan 3, whose weekday rows add day cuts on top of the group's 6:00
// arrival and 18:00 departure cuts.
TEST_F(Context, CutsOfArrivalsAndDepartures) {
  // Tuesday's plan row cuts arrivals at 7:00, Wednesday's at one minute (no cut of its own).
  Plans(db, 5, {3});
  PlanRows(db, 3,
           {{1, T(8, 0), 0, 0},
            {2, T(8, 0), T(7, 0), 0},
            {3, T(8, 0), T(0, 1), 0},
            {4, T(8, 0), 0, T(17, 0)},
            {5, T(8, 0), 0, 0},
            {6, 0, 0, 0},
            {7, 0, 0, 0}});
  // Cut() reports only the most recent Zpr or ZOd call, so it is checked straight after each call.
  auto g = Make({.cutprichod = 1, .cprichod = T(6, 0), .cutodchod = 1, .codchod = T(18, 0)});
  const struct {
    int day;
    double time;
    int sp;
    double expected;
    bool cut;
  } arrivals[] = {
      {0, T(5, 40), 0, T(6, 0), true},   {0, T(6, 10), 0, T(6, 10), false},
      {0, T(5, 40), 3, T(5, 40), false}, {1, T(6, 30), 0, T(7, 0), true},
      {2, T(5, 40), 0, T(6, 0), true},   {0, T(19, 0), 0, T(18, 0), true},
      {3, T(17, 30), 0, T(17, 0), true},
  };
  for (const auto &c : arrivals) {
    core::RGroundRec rec;
    rec.sp = c.sp;
    const double d = Mon4March + c.day;
    EXPECT_DOUBLE_EQ(g->Zpr(d + c.time, rec), d + c.expected) << c.day << " " << c.time;
    EXPECT_EQ(g->Cut(), c.cut) << c.day << " " << c.time;
  }
  // The plain rule knows no hand entries and no day cuts.
  EXPECT_DOUBLE_EQ(g->Zpr(Mon4March + 1 + T(6, 30)), Mon4March + 1 + T(6, 30));
  EXPECT_DOUBLE_EQ(g->Zpr(Mon4March + T(5, 40)), Mon4March + T(6, 0));
  EXPECT_TRUE(g->Cut());

  const struct {
    int day;
    double time;
    int sp;
    double expected;
    bool cut;
  } departures[] = {
      {0, T(18, 30), 0, T(18, 0), true},
      {0, T(17, 30), 0, T(17, 30), false},
      {0, T(18, 30), 2, T(18, 30), false},
      {3, T(17, 30), 0, T(17, 0), true},
  };
  for (const auto &c : departures) {
    core::RGroundRec rec;
    rec.sp = c.sp;
    const double d = Mon4March + c.day;
    EXPECT_DOUBLE_EQ(g->ZOd(d + c.time, rec), d + c.expected) << c.day << " " << c.time;
    EXPECT_EQ(g->Cut(), c.cut) << c.day << " " << c.time;
  }
  EXPECT_DOUBLE_EQ(g->ZOd(Mon4March + T(18, 30)), Mon4March + T(18, 0));
}

// With dynzao set, the record overloads ask the handler for the codes. Without a handler they
// raise. The handler's codes pass the same range check, so dod = tid = 12 is refused under the
// name dod.
TEST_F(Context, RoundingByProbeAsksTheHandler) {
  auto g = Make({.dpr = 4, .dynzao = 1});
  core::RGroundRec rec;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { g->Zpr(Mon4March + T(7, 5), rec); }),
            "global.onDynZao not assigned");
  g->SetOnDynZao([](rtl::TObject *, core::RGroundRec &r) {
    r.dpr = 5;
    r.dod = r.tid;
    r.den = 0;
  });
  // The handler's dpr 5 (30 minutes) rounds 7:05 up to 7:30.
  EXPECT_DOUBLE_EQ(g->Zpr(Mon4March + T(7, 5), rec), Mon4March + T(7, 30));
  rec.tid = 12;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { g->ZOd(Mon4March + T(7, 5), rec); }),
            "Kód zaokrouhlení dod=12 leží mimo rozsah 0 až 11");
}

// 7:00 to 15:20 is 8:20, and dden 4 rounds it down to 8:15. Equal punches push the departure 1e-11
// later through the reference and return 5e-12. A span of 10 days fails an assertion whose numbers
// use a decimal comma.
TEST_F(Context, WorkedTimeOfAPair) {
  auto g = Make({.dden = 4});
  long double a = Mon4March + T(7, 0), d = Mon4March + T(15, 20);
  EXPECT_DOUBLE_EQ(g->OmP(a, d), T(8, 15));
  d = a;
  EXPECT_EQ(g->OmP(a, d), 5e-12L);
  EXPECT_EQ(d, a + 1e-11L);
  d = a + 10;
  EXPECT_EQ(MessageOf<rtl::EAssertionFailed>([&] {
              g->OmP(a, d);
            }).rfind("Pár od 45355,29 do 45365,29 je delší než 10 dnů (global.pas", 0),
            0u);
}

// The minimum is 1/48, which is 30 minutes. Here 20 and 2 minutes are cut to Zero, while 30
// seconds, 30 and 40 minutes are kept.
TEST_F(Context, OvertimeBelowTheMinimumIsDropped) {
  Tini({{"UrizniPrescas", "1"}, {"UrizniPrescasVal", "1/48"}});
  auto g = Make();
  const struct {
    double prescas;
    double expected;
    bool cut;
  } cases[] = {
      {T(0, 20), Zero, true}, {T(0, 0, 30), T(0, 0, 30), false}, {T(0, 40), T(0, 40), false},
      {T(0, 2), Zero, true},  {T(0, 30), T(0, 30), false},
  };
  for (const auto &c : cases) {
    // Starting cut at the opposite of the expected value shows the call writes the flag in both
    // directions.
    bool cut = !c.cut;
    EXPECT_EQ(static_cast<double>(g->UrizniPrescasFCE(c.prescas, cut)), c.expected) << c.prescas;
    EXPECT_EQ(cut, c.cut) << c.prescas;
  }
}

// For each minimum from 2 to 240 minutes, overtime exactly on it must stay and one minute less
// must be cut. This holds whether the overtime is a difference of two date serials or a plain
// fraction of a day.
TEST_F(Context, OvertimeExactlyOnTheMinimumStays) {
  // Every whole-minute minimum, with the overtime as a difference of two punches and as a plain
  // number: exactly on the minimum it stays, a minute less is cut.
  for (int m = 2; m <= 240; ++m) {
    Tini({{"UrizniPrescas", "1"}, {"UrizniPrescasVal", std::to_string(m) + "/1440"}});
    auto g = Make();
    for (int over : {m, m - 1}) {
      const double from = Mon4March + T(16, 0);
      // Subtracting two large serials leaves rounding error, which ZMinuty must bring back to
      // whole minutes before the comparison with the minimum.
      const long double fromPunches = ZMinuty(static_cast<long double>(from + T(0, over)) - from);
      for (long double prescas : {fromPunches, static_cast<long double>(over / 1440.0)}) {
        bool cut = false;
        g->UrizniPrescasFCE(prescas, cut);
        EXPECT_EQ(cut, over < m) << "minimum " << m << " overtime " << over;
      }
    }
  }
}

// --- Lunch -----------------------------------------------------------------------------------

TEST_F(Context, LunchByThresholds) {
  // The default group has a pause of 0:30 and thresholds 4:30, 9:00 and 18:00. Obed deducts one
  // pause from 4:31, two from 9:01 and three from 18:01. ObedSmeny counts the pause inside the
  // shift, so 4:50 deducts nothing while 5:10 deducts one.
  auto g = Make();
  const double p = T(0, 30);
  const struct {
    double worked;
    double obed, smeny;
    int pauses;
  } cases[] = {
      {T(4, 30), Zero, Zero, 0},   {T(4, 31), p, Zero, 1},      {T(4, 50), p, Zero, 1},
      {T(5, 10), p, p, 1},         {T(9, 0), p, p, 1},          {T(9, 1), 2 * p, p, 2},
      {T(9, 40), 2 * p, 2 * p, 2}, {T(18, 1), 3 * p, 2 * p, 3}, {Zero, Zero, 0, 0},
      {T(0, 10), Zero, 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(static_cast<double>(g->Obed(c.worked)), c.obed) << c.worked;
    EXPECT_EQ(static_cast<double>(g->ObedG(c.worked)), c.obed) << c.worked;
    EXPECT_EQ(g->ObedI(c.worked), c.pauses) << c.worked;
    EXPECT_EQ(static_cast<double>(g->ObedSmeny(c.worked)), c.smeny) << c.worked;
  }
  // Shift code 1 turns lunch off, so even ten hours deduct only Zero and count no pauses.
  auto none = Make({.dsmena = 1});
  EXPECT_EQ(none->Obed(T(10, 0)), 1e-11L);
  EXPECT_EQ(none->ObedSmeny(T(10, 0)), 1e-11L);
  EXPECT_EQ(none->ObedI(T(10, 0)), 0);
}

// The worked time of a day as the rules see it: whole minutes from ZMinuty of a pair of punches,
// or a plain number of minutes.
std::array<long double, 2> WorkedMinutes(int minutes) {
  // Arriving at 6:00 of a real date makes the punch difference carry the same rounding error a
  // day's record would.
  const double arrival = Mon4March + T(6, 0);
  return {ZMinuty(static_cast<long double>(arrival + minutes / 1440.0) - arrival),
          static_cast<long double>(minutes / 1440.0)};
}

// Thresholds of m, m + 1 and m + 2 minutes mean that m + k minutes worked meets exactly k of them.
// That must give k pauses, not k + 1.
TEST_F(Context, AWorkedTimeExactlyOnAThresholdGetsTheSmallerDeduction) {
  // Thresholds at every whole minute from 0:01 to 18:00, three in a row, each met exactly.
  const double p = T(0, 30);
  for (int m = 1; m <= 18 * 60; ++m) {
    auto g = Make({.ob1 = m / 1440.0, .ob2 = (m + 1) / 1440.0, .ob3 = (m + 2) / 1440.0});
    for (int pauses = 0; pauses <= 3; ++pauses)
      for (long double worked : WorkedMinutes(m + pauses)) {
        EXPECT_EQ(g->ObedI(worked), pauses) << m << " + " << pauses;
        EXPECT_EQ(static_cast<double>(g->Obed(worked)), pauses == 0 ? Zero : pauses * p)
            << m << " + " << pauses;
      }
  }
}

// The shift thresholds are a threshold plus the pause minus one minute. At that point the shift
// still deducts the smaller count, and one minute more adds a pause. The test covers every pause
// from 1 to 60 minutes.
TEST_F(Context, AShiftExactlyOnAThresholdGetsTheSmallerDeduction) {
  // A shift still holds one pause: 4:59 with a pause of 0:30 is 4:30 worked, on the threshold.
  const int thresholds[] = {4 * 60 + 30, 9 * 60, 18 * 60};
  for (int pause = 1; pause <= 60; ++pause) {
    auto g = Make({.dpausa = pause / 1440.0});
    for (int k = 0; k < 3; ++k)
      for (int above = 0; above <= 1; ++above) {
        const int pauses = k + above;
        for (long double shift : WorkedMinutes(thresholds[k] + pause - 1 + above))
          EXPECT_EQ(static_cast<double>(g->ObedSmeny(shift)),
                    pauses == 0 ? Zero : static_cast<double>(pauses * (pause / 1440.0)))
              << "pause " << pause << " threshold " << thresholds[k] << " above " << above;
      }
  }
}

// Every minute of the day is tried as both cuts at once. A punch lying exactly on the cut must be
// returned unchanged, with Cut() false, by all four rounding calls, even though the cut and the
// punch are computed by different arithmetic.
TEST_F(Context, APunchExactlyOnTheCutIsNotCut) {
  // Every minute of the day as the group's arrival and departure cut, kept as hours and minutes,
  // with the punch on it as the database gives it.
  for (int m = 0; m < 24 * 60; ++m) {
    const double cut = (m / 60) / 24.0 + (m % 60) / 1440.0;
    auto g = Make({.cutprichod = 1, .cprichod = cut, .cutodchod = 1, .codchod = cut});
    const double punch = Mon4March + m * 600000 / 864000000.0;
    core::RGroundRec rec;
    for (long double r : {g->Zpr(punch), g->Zpr(punch, rec), g->ZOd(punch), g->ZOd(punch, rec)}) {
      EXPECT_DOUBLE_EQ(static_cast<double>(r), punch) << m;
      EXPECT_FALSE(g->Cut()) << m;
    }
  }
}

// A negative worked time gives Obed Zero. It is silent without broadcasters and a warning through
// jStartApplication with them. ObedG raises EInsertException instead.
TEST_F(Context, ANegativeWorkedTimeIsAWarningOrAnError) {
  auto g = Make();
  EXPECT_EQ(g->Obed(-T(0, 10)), 1e-11L); // no broadcaster: nothing to tell
  core::CreateBroadcasters();
  EXPECT_EQ(g->Obed(-T(0, 10)), 1e-11L);
  EXPECT_EQ(core::jStartApplication->Kind, core::TMessageKind::mWarning);
  EXPECT_EQ(core::jStartApplication->Msg,
            "Osoba Nováková Jana 105, Parametr pro vypocet obeda <-0,01");
  core::FreeBroadcasters();
  EXPECT_EQ(MessageOf<EInsertException>([&] { g->ObedG(-T(0, 10)); }), "Záporná délka oběda -0,01");
}

// Worked 9:01 deducts two pauses, 1:00. A fund lunch of 0:20 gives 0:30, one of 0:45 gives 1:00 -
// 0:45, and one of 1:15 replaces the deduction with 1:15. At 3:00 worked, with no pause due, the
// fund's 0:45 stands alone.
TEST_F(Context, LunchWithTheLunchOfFunds) {
  auto g = Make();
  const struct {
    double worked, fund;
    long double expected;
  } cases[] = {
      {T(9, 1), 0, T(1, 0)},
      {T(9, 1), T(0, 20), 1.0L / 48},
      {T(9, 1), T(0, 45), T(1, 0) - static_cast<long double>(T(0, 45))},
      {T(9, 1), T(1, 15), T(1, 15)},
      {T(3, 0), T(0, 45), T(0, 45)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(g->Obed(c.worked, c.fund), c.expected) << c.worked << " " << c.fund;
}

// The pause is split where the worked time crosses the threshold. 4:40 before and 3:00 after put
// 0:10 before and 0:20 after. 9:10 before and 1:00 after give two pauses: 0:40 before and 0:20
// after. The Zero parts show which sums were built from the 1e-11 floor.
TEST_F(Context, LunchOfAShiftAcrossMidnight) {
  auto g = Make();
  const double p = T(0, 30);
  const struct {
    double before, after;
    double obBef, obAft;
  } cases[] = {
      {T(4, 40), T(3, 0), T(0, 10) + 2 * Zero, T(0, 20) + 2 * Zero},
      {T(6, 0), T(3, 0), p + 2 * Zero, 3 * Zero},
      {T(2, 0), T(3, 0), 3 * Zero, p + 2 * Zero},
      {T(4, 30), T(0, 2), 3 * Zero, p + 2 * Zero},
      {T(9, 10), T(1, 0), p + T(0, 10) + Zero, T(0, 20) + 2 * Zero},
  };
  for (const auto &c : cases) {
    RDen r;
    r.ksBefMid = c.before;
    r.ksAftMid = c.after;
    g->OdectiObedMid(r);
    // Parts of a minute not on a binary fraction differ in the last digits only; the 1e-11
    // parts stand well above that.
    const double tolerance = 1e-15;
    EXPECT_NEAR(r.obBef, c.obBef, tolerance) << c.before;
    EXPECT_NEAR(r.obAft, c.obAft, tolerance) << c.before;
    EXPECT_NEAR(r.bef, c.before - c.obBef, tolerance) << c.before;
    EXPECT_NEAR(r.aft, c.after - c.obAft, tolerance) << c.before;
  }
  // Practically nothing after midnight: the shift's lunch, all before.
  RDen r;
  r.ksBefMid = T(5, 0);
  r.ksAftMid = T(0, 0, 30);
  r.obBef = r.obAft = -1;
  g->OdectiObedMid(r);
  EXPECT_DOUBLE_EQ(r.bef, T(4, 30));
  EXPECT_EQ(r.aft, Zero);
  EXPECT_EQ(r.obBef, -1);
  EXPECT_EQ(r.obAft, -1);

  // Worked time that ends with the end of a pause holds the whole pause, as a second later does.
  // A pause of 0:45 after 4:30 ends at 5:15, all three binary fractions with no rounding.
  auto quarter = Make({.dpausa = T(0, 45)});
  for (double before : {T(5, 15), T(5, 15, 1)}) {
    RDen q;
    q.ksBefMid = before;
    q.ksAftMid = T(3, 0);
    quarter->OdectiObedMid(q);
    EXPECT_DOUBLE_EQ(q.obBef, T(0, 45) + 2 * Zero) << before;
    EXPECT_DOUBLE_EQ(q.obAft, 3 * Zero) << before;
  }
}

// --- The period ------------------------------------------------------------------------------

class Period : public Context {
protected:
  // Builds a period for person 5 with the given plan time. OnDataSet must be set before
  // PrepareData, which queries holidays and plans through it.
  std::unique_ptr<TObdobi> Prepared(int odI, int doI, bool svatkyToPrace = false,
                                    double pracDoba = T(8, 0)) {
    auto o = std::make_unique<TObdobi>(odI, doI, pracDoba, 5);
    o->OnDataSet = db.Callback();
    o->SetSvatkyToPrace(svatkyToPrace);
    o->PrepareData(pracDoba);
    return o;
  }
};

// 62 days inclusive (Day to Day + 61) is accepted. The constructor itself refuses 63.
TEST_F(Period, AtMostSixtyTwoDays) {
  EXPECT_NO_THROW(Prepared(Day, Day + 61));
  EXPECT_EQ(MessageOf<EObdobiException>([] { TObdobi(Day, Day + 62, 0, 5); }),
            rtl::Format("Období od %d do %d je delší než 62 dnů", {Day, Day + 62}));
}

// Ten days from each weekday, with 8 hours a day Monday to Friday. From Monday: five days, the
// weekend, then Monday to Wednesday, giving 8. From Thursday: Thursday, Friday and the next Monday
// to Friday, giving 7. PracovniDoba2 of the day before reads its plan. Plan_Tento_Den before the
// start is -100, and of the last day equals the total.
TEST_F(Period, FixedPlanFromEachWeekday) {
  const double h8 = T(8, 0);
  const struct {
    int start; // days after Monday
    int workdays;
    double dayBefore;
  } cases[] = {{0, 8, Zero}, {1, 8, h8}, {2, 8, h8},  {3, 7, h8},
               {4, 6, h8},   {5, 6, h8}, {6, 7, Zero}};
  for (const auto &c : cases) {
    const int first = Day + c.start;
    auto o = Prepared(first, first + 9);
    EXPECT_EQ(o->PracDnu(), c.workdays) << c.start;
    EXPECT_EQ(o->TotalPlan(), Minutes(480 * c.workdays)) << c.start;
    EXPECT_EQ(o->OriginalPlan(), o->TotalPlan());
    EXPECT_EQ(o->PracovniDoba2(first - 1), c.dayBefore) << c.start;
    EXPECT_EQ(o->Plan_Tento_Den(first - 1), -100);
    EXPECT_EQ(o->Plan_Tento_Den(first + 9), o->TotalPlan());
    EXPECT_FALSE(o->PruznaDoba());
  }
}

// June 2024 starts on Saturday: 30 days hold 20 workdays. The running plan stays Zero over the
// weekend and reaches 480 minutes on Monday.
TEST_F(Period, AMonthStartingOnSaturday) {
  const int first = static_cast<int>(rtl::EncodeDate(2024, 6, 1));
  auto o = Prepared(first, first + 29);
  EXPECT_EQ(o->PracovniDoba(first - 1), T(8, 0)); // Friday before, planned but not counted
  EXPECT_EQ(o->PracovniDoba(first), Zero);
  EXPECT_EQ(o->Plan_Tento_Den(first), Zero);
  EXPECT_EQ(o->Plan_Tento_Den(first + 1), Zero);
  EXPECT_EQ(o->Plan_Tento_Den(first + 2), Minutes(480));
  EXPECT_EQ(o->PracDnu(), 20);
  EXPECT_EQ(o->TotalPlan(), Minutes(20 * 480));
}

// Only the weekday holiday counts in SvatkyDnu. With the switch on, it stays a workday of 8 hours.
// DayType marks the Sunday holiday and DayType2 the Saturday one. Otherwise, a plain Sunday is
// Vikend to DayType and Nedele to DayType2.
TEST_F(Period, HolidaysInTheFixedPlan) {
  // Monday 4 March is a holiday, and so are Saturday 9 and Sunday 10 March.
  Holidays(db, {Mon4March, Mon4March + 5, Mon4March + 6});
  for (bool toPrace : {false, true}) {
    auto o = Prepared(Day, Day + 6, toPrace);
    EXPECT_EQ(o->SvatkyDnu(), 1) << toPrace;
    EXPECT_EQ(o->PracDnu(), toPrace ? 5 : 4);
    EXPECT_EQ(o->PracovniDoba(Day), toPrace ? T(8, 0) : Zero);
    EXPECT_EQ(o->TotalPlan(), Minutes(toPrace ? 5 * 480 : 4 * 480));
    EXPECT_EQ(o->DayType(Mon4March), TypDne::Svatek);
    EXPECT_EQ(o->DayType(Mon4March + 6), TypDne::Svatek);
    EXPECT_EQ(o->DayType2(Mon4March + 5), TypDne::Svatek);
    EXPECT_EQ(o->PracovniDoba(Day + 6), Zero);
  }
  auto o = Prepared(Day, Day + 6);
  EXPECT_EQ(o->DayType(Mon4March + 1 + T(13, 0)), TypDne::Pracovni);
  EXPECT_EQ(o->DayType(Mon4March - 1), TypDne::Vikend);
  EXPECT_EQ(o->DayType2(Mon4March - 1), TypDne::Nedele);
  EXPECT_EQ(o->DayType2(Mon4March - 2), TypDne::Sobota);
  EXPECT_EQ(o->DayType2(Mon4March + 2), TypDne::Pracovni);
  // The negative date is truncated before it is formatted, so -1.5 reports -1.
  EXPECT_EQ(MessageOf<EObdobiException>([&] { o->HolidayTest(-1.5); }),
            "Záporné datum -1 při hledání svátku");
}

// The period starts on Wednesday and begins at row 3. The running minutes count 3:00:20 as 181:
// 181, +240, +300, +0 (Saturday), +420, +60, +120 for the holiday Tuesday, +181, +240, giving
// 1742.
TEST_F(Period, ThePersonsPlanCycledFromTheFirstWeekday) {
  // The person's plan 7 comes before the group's plan 3; it starts on Wednesday 6 March.
  Plans(db, 5, {7, 3});
  PlanRows(db, 3, {{3, T(1, 0), 0, 0}});
  PlanRows(db, 7,
           {{1, T(1, 0), T(6, 1), 0},
            {2, T(2, 0), T(6, 2), 0},
            {3, T(3, 0, 20), T(6, 3), 0},
            {4, T(4, 0), T(6, 4), T(14, 0)},
            {5, T(5, 0), T(6, 5), 0},
            {6, 0, 0, 0},
            {7, T(7, 0), T(6, 7), 0}});
  Holidays(db, {Mon4March + 8}); // Tuesday 12 March
  const int first = Day + 2;
  auto o = Prepared(first, first + 8);
  EXPECT_TRUE(o->PruznaDoba());
  const double planned[] = {T(3, 0, 20), T(4, 0), T(5, 0),     Zero,   T(7, 0),
                            T(1, 0),     T(2, 0), T(3, 0, 20), T(4, 0)};
  const double cuts[] = {T(6, 3), T(6, 4), T(6, 5), 0, T(6, 7), T(6, 1), T(6, 2), T(6, 3), T(6, 4)};
  const int running[] = {181, 421, 721, 721, 1141, 1201, 1321, 1502, 1742};
  for (int r = 0; r < 9; ++r) {
    EXPECT_EQ(o->PracovniDoba(first + r), planned[r]) << r;
    EXPECT_EQ(o->CutPrichod(first + r), cuts[r]) << r;
    EXPECT_DOUBLE_EQ(o->Plan_Tento_Den(first + r), Minutes(running[r])) << r;
  }
  EXPECT_EQ(o->CutOdchod(first + 1), T(14, 0));
  // The weekday holiday keeps its planned time and counts both ways; Saturday's empty row not.
  EXPECT_EQ(o->PracDnu(), 8);
  EXPECT_EQ(o->SvatkyDnu(), 1);
  EXPECT_DOUBLE_EQ(o->TotalPlan(), Minutes(1742));
}

// A plan whose rows stop before the period's first weekday leaves every day unplanned. PruznaDoba
// is still true.
TEST_F(Period, APlanWithoutTheFirstWeekdayPlansNothing) {
  Plans(db, 5, {3});
  PlanRows(db, 3, {{1, T(8, 0), T(7, 0), 0}, {2, T(8, 0), T(7, 0), 0}});
  auto o = Prepared(Day + 2, Day + 8);
  EXPECT_TRUE(o->PruznaDoba());
  EXPECT_EQ(o->PracDnu(), 0);
  EXPECT_EQ(o->TotalPlan(), Zero);
  EXPECT_EQ(o->PracovniDoba(Day + 7), 0.0);
  EXPECT_EQ(o->CutPrichod(Day + 7), 0.0);
}

// With no rows at all, the fixed Monday to Friday rule applies.
TEST_F(Period, AnEmptyPlanFallsBackToTheFixedRule) {
  Plans(db, 5, {3});
  PlanRows(db, 3, {});
  auto o = Prepared(Day, Day + 6);
  EXPECT_FALSE(o->PruznaDoba());
  EXPECT_EQ(o->PracDnu(), 5);
}

// Reading before the start raises, except through PracovniDoba2, which returns -100. Reading past
// the end of a 62-day period returns 0. Writing outside the entries fails an assertion, as does
// Fond_Tento_Den before the start.
TEST_F(Period, DaysOutOfReach) {
  auto o = Prepared(Day, Day + 61);
  const int last = Day + 61;
  EXPECT_EQ(MessageOf<EObdobiException>([&] { o->PracovniDoba(Day - 2); }),
            "Doba mimo rozsah den:2.3.2024 < zac 4.3.2024  ");
  EXPECT_EQ(MessageOf<EObdobiException>([&] { o->CutOdchod(Day - 2); }),
            "Doba mimo rozsah den:2.3.2024 < zac 4.3.2024  ");
  EXPECT_EQ(o->PracovniDoba2(Day - 2), -100);
  // The day after a period of 62 days lies past the entries: it reads like any day not planned.
  EXPECT_EQ(o->PracovniDoba(last + 1), 0.0);
  EXPECT_EQ(o->CutPrichod(last + 1), 0.0);
  EXPECT_EQ(o->Plan_Tento_Den(last + 1), 0.0);
  EXPECT_EQ(o->Fond_Tento_Den(last + 2), 0.0);
  const std::string before = rtl::Format("Den %d leží mimo období (global.pas", {Day - 2});
  const std::string after = rtl::Format("Den %d leží mimo období (global.pas", {last + 2});
  EXPECT_EQ(MessageOf<rtl::EAssertionFailed>([&] { o->Set_Plan_Den(Day - 2, 1); }).rfind(before, 0),
            0u);
  EXPECT_EQ(MessageOf<rtl::EAssertionFailed>([&] {
              o->Set_Original_Plan_Den(last + 2, 1);
            }).rfind(after, 0),
            0u);
  EXPECT_EQ(MessageOf<rtl::EAssertionFailed>([&] { o->Set_fond(last + 2, 1); }).rfind(after, 0),
            0u);
  EXPECT_EQ(MessageOf<rtl::EAssertionFailed>([&] {
              o->Fond_Tento_Den(Day - 1);
            }).rfind(rtl::Format("Den %d leží mimo období", {Day - 1}), 0),
            0u);
  // The day after a shorter period is within the entries and can be written.
  auto shorter = Prepared(Day, Day + 6);
  shorter->Set_Plan_Den(Day + 7, 3);
  EXPECT_EQ(shorter->Plan_Tento_Den(Day + 7), 3);
  shorter->Set_fond(Day, 0.25);
  shorter->Set_fond(Day, 0.25);
  EXPECT_EQ(shorter->Fond_Tento_Den(Day), 0.5);
}

// UpravPlan before the start changes nothing. Lowering Sunday by 1:00 lowers its running value and
// the total, not Saturday's value or the daily plan.
TEST_F(Period, LoweringAndRestoringThePlan) {
  auto o = Prepared(Day, Day + 6); // Monday to Sunday: 8 h a day from Monday to Friday
  const double total = o->TotalPlan();
  o->UpravPlan(Day - 1, T(1, 0));
  EXPECT_EQ(o->TotalPlan(), total);
  EXPECT_EQ(o->Plan_Tento_Den(Day + 6), total);
  o->UpravPlan(Day + 6, T(1, 0));
  EXPECT_EQ(o->Plan_Tento_Den(Day + 5), total);
  EXPECT_DOUBLE_EQ(o->Plan_Tento_Den(Day + 6), total - T(1, 0));
  EXPECT_DOUBLE_EQ(o->TotalPlan(), total - T(1, 0));
  EXPECT_EQ(o->PracovniDoba(Day + 4), T(8, 0));
  EXPECT_EQ(o->OriginalPlan(), total);
  o->RestoreOriginalPlan();
  EXPECT_EQ(o->Plan_Tento_Den(Day + 6), total);
  EXPECT_EQ(o->TotalPlan(), total);
  // Once CopyPlanToOriginalPlan has run, restoring keeps the lowered plan: Monday's 8:00 minus
  // 8:00 leaves 0, and the total is 8 hours less.
  o->UpravPlan(Day, T(8, 0));
  o->CopyPlanToOriginalPlan();
  o->RestoreOriginalPlan();
  EXPECT_DOUBLE_EQ(o->Plan_Tento_Den(Day), 0);
  EXPECT_DOUBLE_EQ(o->TotalPlan(), total - T(8, 0));
}

TEST_F(Period, TheSelectsItRuns) {
  Prepared(Day, Day + 6);
  // PrepareData asks for the holidays first, then the person's plans, and nothing else.
  EXPECT_EQ(db.asked, (std::vector<std::string>{"select * from SVIATKY", CrkolSql(5)}));
  EXPECT_EQ(MessageOf<rtl::Exception>([] { TObdobi(Day, Day, 0, 5).PrepareData(0); }),
            "TObdobi.PripravSvatky neni pripojen OnDataSet");
}

} // namespace
} // namespace engine
