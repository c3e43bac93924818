// The automatic funds' settings, day sums, lunch cut, registration of punch rows and the
// insertion pass with its row writers. The fund logics are in aFondyInsertLogic_test.cpp.
#include "engine/aFondyInsert.h"

#include <gtest/gtest.h>

#include "support/memtable_rows.h"
#include "unit/engine/fundsfixture.h"

namespace engine::fundtest {
namespace {

using testsupport::MessageOf;

// --- Settings ----------------------------------------------------------------------------------

class FundSettings : public FundsTest {
protected:
  // The settings of the rows, loaded as the funds load them.
  TFondNastaveni &Load(const std::vector<Trigger> &triggers) {
    // The fixture's Settings writes the trigger rows; OnDataSet is assigned before PrepareData,
    // which reads them through it, so each call reloads the settings from scratch.
    FundsTest::Settings(triggers);
    settings.OnDataSet = context.db.Callback();
    settings.PrepareData();
    return settings;
  }
  // Reads the setting of terminal 1 and probe so; a missing one fails the test with the probe
  // printed, and the default FondLogic is returned, because Value leaves its output unchanged when
  // it finds nothing.
  FondLogic Of(int so) {
    FondLogic fl;
    EXPECT_TRUE(settings.Value(1, so, fl)) << so;
    return fl;
  }
  // Shared by every Load in one test, so each case in a loop replaces what the case before it
  // loaded.
  TFondNastaveni settings;
};

// Each case sets two flags in one row, and the expected logic is the one of the flag that wins.
// For example, iprichod beats adtime and gives bTop, ctoendtime beats ctoendday 1 and gives bBotm,
// and ctoendday 3 beats obed and gives bFin.
TEST_F(FundSettings, TheFirstFlagInOrderChoosesTheLogic) {
  const struct {
    Trigger t;
    lOf kind;
  } cases[] = {
      {{.ctoev = 8, .iprichod = 1}, lOf::bBtw},
      {{.ctoev = 1, .sluzba = 1}, lOf::bSluzba},
      {{.adtime = 1, .iprichod = 1}, lOf::bTop},
      {{.adtime = 1, .ctoendtime = 1}, lOf::bAdd},
      {{.ctoendday = 1, .ctoendtime = 1}, lOf::bBotm},
      {{.ctoendday = 3, .obed = 1}, lOf::bFin},
      {{.obed = 1, .iplovouci = 1}, lOf::bObed},
      {{.iplovouci = 1, .sluzba = 1}, lOf::bPlov}, // a service flag without cToEv is no service
  };
  // Rows without .so land on Doctor, which is why Of(Doctor) must find a setting for every case.
  for (const auto &c : cases) {
    Load({c.t});
    EXPECT_EQ(Of(Doctor).finTyp, c.kind) << static_cast<int>(c.kind);
  }
}

// The ctoev cases read as bits: 1 and 2 set DopocitejDen, 4 sets DopocitejDoPrichodu, and 5 sets
// both. Only stravenky 1 sets Stravenky, while StravenkyInt keeps the raw value, so 2 gives false
// and 2.
TEST_F(FundSettings, FlagsAndValuesOfARow) {
  const struct {
    Trigger t;
    bool dopocitejDen, doPrichodu, obedKFondu, sluzba, stravenky;
    int stravenkyInt;
  } cases[] = {
      {{.ctoev = 1}, true, false, false, false, false, 0},
      {{.ctoev = 2}, true, false, false, false, false, 0},
      {{.ctoev = 4}, false, true, false, false, false, 0},
      {{.ctoev = 8}, false, false, false, false, false, 0},
      {{.ctoev = 5, .sluzba = 1}, true, true, false, true, false, 0},
      {{.ctoendday = 3}, false, false, true, false, false, 0},
      {{.ctoendday = 2}, false, false, false, false, false, 0},
      {{.ctoev = 8, .stravenky = 1}, false, false, false, false, true, 1},
      {{.ctoev = 8, .stravenky = 2}, false, false, false, false, false, 2},
  };
  for (const auto &c : cases) {
    Load({c.t});
    const FondLogic fl = Of(Doctor);
    // The label holds only ctoev and ctoendday, so the two stravenky cases both print "8/0".
    const std::string name = std::to_string(c.t.ctoev) + "/" + std::to_string(c.t.ctoendday);
    EXPECT_EQ(fl.DopocitejDen, c.dopocitejDen) << name;
    EXPECT_EQ(fl.DopocitejDoPrichodu, c.doPrichodu) << name;
    EXPECT_EQ(fl.ObedKFondu, c.obedKFondu) << name;
    EXPECT_EQ(fl.bSluzba, c.sluzba) << name;
    EXPECT_EQ(fl.Stravenky, c.stravenky) << name;
    EXPECT_EQ(fl.StravenkyInt, c.stravenkyInt) << name;
  }
  // One full row, to pin each column to its member: ctime to vAdd, codchod to vBotm, cprichod to
  // vTop, fondkey to FondIndex, nazev to JmenoSondy, plusdny 0 to a false PlusDen, minusnorma to
  // MinusPlan.
  Load({{.fondkey = 31,
         .nazev = "Lékař",
         .ctoev = 8,
         .ctovliv = 1,
         .ctime = T(1, 0),
         .codchod = T(15, 30),
         .cprichod = T(7, 0),
         .plovpr1 = T(6, 0),
         .plovpr2 = T(6, 30),
         .plovodchod = T(18, 0),
         .pricitej = 2,
         .plusdny = 0,
         .minusnorma = 1,
         .obednarok = 1}});
  const FondLogic fl = Of(Doctor);
  EXPECT_EQ(fl.FondIndex, 31);
  EXPECT_EQ(fl.JmenoSondy, "Lékař");
  EXPECT_EQ(fl.PricitejKFondu, 2);
  EXPECT_FALSE(fl.PlusDen);
  EXPECT_TRUE(fl.MinusPlan);
  EXPECT_TRUE(fl.ObedNarok);
  EXPECT_TRUE(fl.cToVliv);
  // The time members are long double and are cast to double so they compare with T's result.
  EXPECT_EQ(static_cast<double>(fl.vAdd), T(1, 0));
  EXPECT_EQ(static_cast<double>(fl.vBotm), T(15, 30));
  EXPECT_EQ(static_cast<double>(fl.vTop), T(7, 0));
  EXPECT_EQ(static_cast<double>(fl.vPlovPR1), T(6, 0));
  EXPECT_EQ(static_cast<double>(fl.vPlovPR2), T(6, 30));
  EXPECT_EQ(static_cast<double>(fl.vPlovOdchod), T(18, 0));
}

// Two rows for Doctor: the later one, fondkey 24 with adtime, replaces Btw(8). getIndex reports
// its position 2, and the lunch row is at 3. An unknown probe (9) or terminal (2) makes Value
// return false without touching the output, so FondIndex stays 77, and getIndex gives 0.
TEST_F(FundSettings, AProbesLaterRowWinsAndUnknownProbesHaveNone) {
  Load({Btw(8), {.so = Doctor, .fondkey = 24, .adtime = 1}, LunchFund()});
  EXPECT_EQ(Of(Doctor).finTyp, lOf::bAdd);
  EXPECT_EQ(Of(Doctor).FondIndex, 24);
  EXPECT_EQ(settings.getIndex(1, Doctor), 2);
  EXPECT_EQ(settings.getIndex(1, Lunch), 3);
  FondLogic untouched;
  untouched.FondIndex = 77;
  EXPECT_FALSE(settings.Value(1, 9, untouched));
  EXPECT_FALSE(settings.Value(2, Doctor, untouched));
  EXPECT_EQ(untouched.FondIndex, 77);
  EXPECT_EQ(settings.getIndex(1, 9), 0);
}

// The unnamed lunch row is skipped, "Oběd" wins over the later "Svačina", and with no lunch row at
// all the name is empty.
TEST_F(FundSettings, TheLunchRowNameIsTheFirstLunchSettingsThatHasOne) {
  Trigger unnamed = LunchFund();
  unnamed.nazev = "";
  Trigger second = LunchFund();
  second.so = 11;
  second.nazev = "Oběd";
  Trigger third = LunchFund();
  third.so = 12;
  third.nazev = "Svačina";
  Load({Btw(8), unnamed, second, third});
  EXPECT_EQ(settings.JmenoSondyObed(), "Oběd");
  Load({Btw(8)});
  EXPECT_EQ(settings.JmenoSondyObed(), "");
}

// Each bad row next to a valid Btw(8) makes the constructor throw EFondException, with the shared
// prefix in front of the inner message. An empty t1 or t2d leaves an empty probe name, hence the
// double space. Probes 7 and 16 are refused outright, and malformed t1 or t1d texts give their own
// parse messages.
TEST_F(FundSettings, ASettingWithoutLogicStopsTheFunds) {
  const struct {
    Trigger t;
    std::string message;
  } cases[] = {
      {{.so = 2}, "Fond terminálu Vrátnice a sondy Lékař nemá nastavenou logiku"},
      {{.so = 12}, "Fond terminálu Vrátnice a sondy Cesta nemá nastavenou logiku"},
      {{.so = 2, .t1 = ""}, "Fond terminálu Vrátnice a sondy  nemá nastavenou logiku"},
      {{.so = 12, .t2d = ""}, "Fond terminálu Vrátnice a sondy  nemá nastavenou logiku"},
      {{.so = 7}, "Sonda 7 nemůže nést fond"},
      {{.so = 16}, "Sonda 16 nemůže nést fond"},
      {{.so = 5, .t1 = "Příchod:Lékař"}, "Cannot assign name of probe Příchod:Lékař"},
      {{.so = 3, .t1d = "1:2"}, "Cannot get influence to attend 3 Odchod"},
      {{.so = 2, .t1d = "1:x"},
       "Cannot read influence of probe 2 from Příchod:Lékař:Odchod:Oběd:Ráno / 1:x"},
  };
  for (const auto &c : cases) {
    FundsTest::Settings({Btw(8), c.t});
    // The punch table must exist before the evaluator is built.
    CreatekTb(kTb);
    // MessageOf runs the lambda and returns the text of the EFondException it throws, so the
    // evaluator never outlives the lambda.
    EXPECT_EQ(
        MessageOf<EFondException>([&] { TFondVypocty f(context.db.Callback(), kTb, Mon, Sun); }),
        "Nelze vytvořit výpočet fondů: " + c.message);
  }
}

// Three construction failures, all wrapped in the same prefix: no callback, a period of 64 days
// (one more than the sums hold), and a callback whose own rtl::Exception text is passed through.
TEST_F(FundSettings, FailuresOfTheConstructionAreFundErrors) {
  FundsTest::Settings({Btw(8)});
  CreatekTb(kTb);
  EXPECT_EQ(MessageOf<EFondException>([&] { TFondVypocty f(nullptr, kTb, Mon, Sun); }),
            "Nelze vytvořit výpočet fondů: OnDataSet not assigned");
  EXPECT_EQ(
      MessageOf<EFondException>([&] { TFondVypocty f(context.db.Callback(), kTb, Mon, Mon + 63); }),
      rtl::Format("Nelze vytvořit výpočet fondů: Den nebo období mimo rozsah fondů: %d, %d",
                  {Mon, Mon + 63}));
  // Matches the TOnDataSet signature and throws on the first load, so construction fails while
  // reading settings.
  const core::TOnDataSet failing = [](rtl::TObject *, const std::string &, TkbmMemTable &) {
    throw rtl::Exception("Spojení přerušeno");
  };
  EXPECT_EQ(MessageOf<EFondException>([&] { TFondVypocty f(failing, kTb, Mon, Sun); }),
            "Nelze vytvořit výpočet fondů: Spojení přerušeno");
}

// --- Day sums ----------------------------------------------------------------------------------

FondLogic Counted(int pricitej, bool plusDen, bool minusPlan) {
  // Only the members the day-sum cases vary are set: whether the fund counts (PricitejKFondu), and
  // whether it adds to the day or lowers the plan.
  FondLogic fl;
  fl.finTyp = lOf::bBtw;
  fl.PricitejKFondu = pricitej;
  fl.PlusDen = plusDen;
  fl.MinusPlan = minusPlan;
  return fl;
}

// The lunch influence iv is what the day sums report through isObed.
FondLogic LunchOf(int iv) {
  FondLogic fl;
  fl.finTyp = lOf::bObed;
  fl.iv = iv;
  return fl;
}

// One day as the sums report it; obedI is -1 while no lunch has been added.
struct DaySums {
  double pocitane, plusDen, minusPlan, obed;
  bool fond, den, plan;
  int obedI;
};

// The amounts are long double in TFondSuma and are narrowed here so EXPECT_NEAR can compare them.
DaySums Read(const TFondSuma &s, int day) {
  return {static_cast<double>(s.Pocitane(day)),
          static_cast<double>(s.PlusDen(day)),
          static_cast<double>(s.MinusPlan(day)),
          static_cast<double>(s.Obed(day)),
          s.isFond(day),
          s.isDen(day),
          s.isPlan(day),
          s.isObed(day)};
}

// Times are fractions of a day (DT is day + T), so the 1e-9 tolerance is far below a second.
void ExpectSums(const TFondSuma &s, int day, const DaySums &e, const std::string &name) {
  const DaySums a = Read(s, day);
  EXPECT_NEAR(a.pocitane, e.pocitane, 1e-9) << name;
  EXPECT_NEAR(a.plusDen, e.plusDen, 1e-9) << name;
  EXPECT_NEAR(a.minusPlan, e.minusPlan, 1e-9) << name;
  EXPECT_NEAR(a.obed, e.obed, 1e-9) << name;
  EXPECT_EQ(a.fond, e.fond) << name;
  EXPECT_EQ(a.den, e.den) << name;
  EXPECT_EQ(a.plan, e.plan) << name;
  EXPECT_EQ(a.obedI, e.obedI) << name;
}

// An untouched day: zero amounts, no marks and no lunch influence.
constexpr DaySums Nothing = {0, 0, 0, 0, false, false, false, -1};

// Traced cases: PricitejKFondu 0 adds nothing, not even marks. With both flags the amount goes to
// PlusDen only. A lunch goes to Obed, not Pocitane. Two lunches sum to 0:30 and keep the last iv,
// 0. Adding 2:00 and then -2:00 zeroes the amounts but the marks stay set.
TEST_F(FundsTest, DaySumsByTheSettingOfEachAmount) {
  const struct {
    const char *name;
    std::vector<std::pair<FondLogic, double>> adds;
    DaySums expected;
  } cases[] = {
      {"a fund adding to the day",
       {{Counted(1, true, false), T(2, 0)}},
       {T(2, 0), T(2, 0), 0, 0, true, true, false, -1}},
      {"a fund lowering the plan",
       {{Counted(1, false, true), T(2, 0)}},
       {T(2, 0), 0, T(2, 0), 0, true, false, true, -1}},
      {"both flags: adding to the day wins",
       {{Counted(2, true, true), T(1, 0)}},
       {T(1, 0), T(1, 0), 0, 0, true, true, false, -1}},
      {"a counted fund of neither kind",
       {{Counted(1, false, false), T(1, 0)}},
       {T(1, 0), 0, 0, 0, true, false, false, -1}},
      {"a fund that does not count", {{Counted(0, true, false), T(2, 0)}}, Nothing},
      {"a lunch fund", {{LunchOf(2), T(0, 40)}}, {0, 0, 0, T(0, 40), false, false, false, 2}},
      {"two lunches: the last one's influence",
       {{LunchOf(2), T(0, 20)}, {LunchOf(0), T(0, 10)}},
       {0, 0, 0, T(0, 30), false, false, false, 0}},
      {"taken back: the flags stay",
       {{Counted(1, true, false), T(2, 0)}, {Counted(1, true, false), -T(2, 0)}},
       {0, 0, 0, 0, true, true, false, -1}},
  };
  for (const auto &c : cases) {
    // A fresh period per case; checking Tue and Thu shows Add touches only its own day.
    TFondSuma sums(Mon, Sun);
    for (const auto &[fl, amount] : c.adds)
      sums.Add(Wed, fl, amount);
    ExpectSums(sums, Wed, c.expected, c.name);
    ExpectSums(sums, Tue, Nothing, c.name);
    ExpectSums(sums, Thu, Nothing, c.name);
  }
}

// Mon..Mon+62 is the longest period accepted, 63 days. Adds outside it are dropped silently.
// Reading past the end gives the empty day, and the marks before the start read as empty. The four
// amounts before the start, though, throw with the day and the first day.
TEST_F(FundsTest, DaySumsHoldSixtyThreeDaysAndNothingOutside) {
  TFondSuma sums(Mon, Mon + 62);
  for (int day = Mon; day <= Mon + 62; ++day)
    ExpectSums(sums, day, Nothing, "fresh");
  sums.Add(Mon, Counted(1, true, false), T(1, 0));
  sums.Add(Mon + 62, Counted(1, false, true), T(3, 0));
  ExpectSums(sums, Mon, {T(1, 0), T(1, 0), 0, 0, true, true, false, -1}, "first day");
  ExpectSums(sums, Mon + 62, {T(3, 0), 0, T(3, 0), 0, true, false, true, -1}, "last day");

  // Days outside: nothing is added, and reading after the last day gives the empty day.
  sums.Add(Mon - 1, Counted(1, true, false), T(5, 0));
  // Both the counted add and the lunch add after the last day are ignored, so Mon+63 reads as
  // Nothing.
  sums.Add(Mon + 63, Counted(1, true, false), T(5, 0));
  sums.Add(Mon + 63, LunchOf(1), T(0, 30));
  ExpectSums(sums, Mon + 63, Nothing, "after the last day");
  EXPECT_EQ(sums.isObed(Mon - 1), -1);
  EXPECT_FALSE(sums.isFond(Mon - 1));
  ExpectSums(sums, Mon, {T(1, 0), T(1, 0), 0, 0, true, true, false, -1}, "first day unchanged");

  // A day before the first: the four sums refuse it.
  const std::string before =
      rtl::Format("Den nebo období mimo rozsah fondů: %d, %d", {Mon - 1, Mon});
  // The message holds the requested day (Mon-1) and the first day (Mon).
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { sums.Pocitane(Mon - 1); }), before);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { sums.PlusDen(Mon - 1); }), before);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { sums.MinusPlan(Mon - 1); }), before);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { sums.Obed(Mon - 1); }), before);

  // A 64-day period is refused at construction with its first and last day.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { TFondSuma(Mon, Mon + 63); }),
            rtl::Format("Den nebo období mimo rozsah fondů: %d, %d", {Mon, Mon + 63}));
}

// With the first day after the last, Add on Tue is dropped and reading Tue, which lies after the
// end, returns the empty day rather than throwing.
TEST_F(FundsTest, APeriodEndingBeforeItBeginsHasNoDays) {
  TFondSuma sums(Tue, Mon);
  sums.Add(Tue, Counted(1, true, false), T(1, 0));
  ExpectSums(sums, Tue, Nothing, "no day");
}

// The pause here is 0:30. iv 1 gave the pause for a 0:45 lunch, and iv 2 and -1 kept the lunch as
// it was. iv 0 gave the larger of the two: 0:20 became 0:30, and 0:45 stayed.
TEST(UpravFondObed, TheInfluenceDecidesBetweenThePauseAndTheLunch) {
  const struct {
    int iv;
    double lunch, expected;
  } cases[] = {
      {1, T(0, 45), T(0, 30)}, {2, T(0, 20), T(0, 20)},  {0, T(0, 20), T(0, 30)},
      {0, T(0, 45), T(0, 45)}, {-1, T(0, 45), T(0, 45)}, {-1, T(0, 10), T(0, 10)},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(UpravFondObed(LunchOf(c.iv), T(0, 30), c.lunch)),
                     c.expected)
        << c.iv << " " << c.lunch;
}

// --- Registration ------------------------------------------------------------------------------

TEST_F(FundsTest, PunchRowsAreRegisteredAndTriggersMarked) {
  // The three Doctor rows get the fund index 23 as their trigger mark. Only rows with a probe get
  // a BookIndex, numbered 1, 2, 3. The vliv 0 row has no bixDoch, so bixDoch numbers only the
  // Doctor punches that carry an influence: 1 and 2.
  Settings({Btw(8)});
  Start();
  Write({Arr(Mon, T(7, 0)),
         Dep(Mon, T(10, 0), Doctor),
         Total(Mon),
         {.day = Mon, .time = T(11, 0), .vliv = 0, .so = Doctor},
         Arr(Mon, T(12, 0), Doctor)});
  // IsFondTrigger, BookIndex, bixDoch of each row; a total is no punch and counts in neither.
  EXPECT_EQ(testsupport::Walk(kTb, "IsFondTrigger"), "-,23,-,23,23");
  EXPECT_EQ(testsupport::Walk(kTb, "BookIndex"), "-,1,-,2,3");
  EXPECT_EQ(testsupport::Walk(kTb, "bixDoch"), "-,1,-,-,2");
}

TEST_F(FundsTest, RowsAlreadyThereAreRegisteredButStartNoFund) {
  Settings({Btw(8)});
  Start();
  // Without an evaluator, the next rows are written unregistered, so the new one must find them
  // when it is built.
  funds.reset();
  Write({Arr(Mon, T(8, 0), Doctor),
         {.day = Mon, .time = T(9, 0), .vliv = 0, .so = Doctor},
         Dep(Mon, T(12, 0)),
         Total(Mon)});
  // Building over existing rows registers them, BookIndex from 0, and skips the vliv 0 row and the
  // total. Unlike live registration, it sets no trigger marks.
  funds = std::make_unique<TFondVypocty>(context.db.Callback(), kTb, Mon, Sun);
  // The new evaluator needs the fixture's context, as ThePassNeedsTheContext shows for InsertFond.
  funds->SetGl(global.get());
  // Only punches with an influence, numbered from 0, without trigger marks.
  EXPECT_EQ(testsupport::Walk(kTb, "BookIndex"), "0,-,1,-");
  EXPECT_EQ(testsupport::Walk(kTb, "IsFondTrigger"), "-,-,-,-");
  // A punch registered afterwards goes on with the numbering.
  Write({Dep(Mon, T(13, 0), Doctor)});
  // The punch written live continues the numbering at 2, after the two found at construction.
  EXPECT_EQ(testsupport::Walk(kTb, "BookIndex"), "0,-,1,-,2");

  const std::vector<std::string> before = Rows();
  // With no marked trigger, InsertFond leaves the table as it was.
  funds->InsertFond();
  EXPECT_EQ(Rows(), before);
  // The bulk pass runs every registered trigger, including those found at construction.
  funds->VlozFondy();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"4 punch 8:00", "4 punch 9:00",
                                              "4 fund 8:00-12:00 4:00:10 b2 v11 k11 s4:00:10",
                                              "4 punch 12:00", "4 total", "4 punch 13:00"}));
}

TEST_F(FundsTest, ATriggerWhoseProbeLostItsSettingStopsThePass) {
  Settings({Btw(8)});
  Start();
  Write({Arr(Mon, T(7, 0))});
  // The cursor is still on the row just written. It gets a probe with no setting but keeps a
  // trigger mark, so InsertFond cannot find its setting and reports the terminal and probe.
  kTb.Edit();
  kTb.FieldByName("SO").SetAsInteger(9);
  kTb.FieldByName("IsFondTrigger").SetAsInteger(23);
  kTb.Post();
  EXPECT_EQ(MessageOf<EFondException>([&] { funds->InsertFond(); }),
            "Spatne linkovani PoleDochazka, PoleFondu tid=1 so=9");
}

TEST_F(FundsTest, ThePassNeedsTheContext) {
  Settings({Btw(8)});
  Start();
  // A null context makes the pass throw EFondException instead of running.
  funds->SetGl(nullptr);
  EXPECT_THROW(funds->InsertFond(), EFondException);
}

// --- Operations of bulk evaluations --------------------------------------------------------------

TEST_F(FundsTest, ClearForgetsThePunchesAndTheDaySums) {
  Settings({Btw(8)});
  Start();
  Write({Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(11, 0))});
  funds->InsertFond();
  // The pass put the Doctor fund into Monday's sums, so there is something for Clear to remove.
  ASSERT_GT(funds->Sum().Pocitane(Mon), 0);
  // Clear empties the day sums and the registration, so the next punch is numbered from 0 again.
  funds->Clear();
  ExpectSums(funds->Sum(), Mon, Nothing, "cleared");
  Write({Dep(Tue, T(10, 0), Doctor)});
  EXPECT_EQ(testsupport::Walk(kTb, "BookIndex"), "0,-,-,0");
}

// Next moves to the next registered punch: PKEYs 1, 3 and 4. It skips the total (PKEY 2) and wraps
// from the last back to the first.
TEST_F(FundsTest, NextGoesRoundTheRegisteredPunches) {
  Settings({Btw(8)});
  Start();
  Write({Arr(Mon, T(7, 0)), Total(Mon), Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(11, 0))});
  std::string visited;
  for (int step = 0; step < 5; ++step) {
    funds->Next();
    visited += testsupport::Cell(kTb, "PKEY") + " ";
  }
  EXPECT_EQ(visited, "1 3 4 1 3 ");
}

// Pair rows, as a bulk evaluation would leave them: each carries its arrival's and departure's
// terminal and probe.
void PairProbes(TkbmMemTable &kTb, int64_t pkey, int pso, int oso) {
  // Moves to the row with this PKEY, then gives both ends terminal 1 and the given arrival and
  // departure probes.
  testsupport::GoTo(kTb, pkey, "PKEY");
  kTb.Edit();
  for (const char *field : {"PTID", "OTID"})
    kTb.FieldByName(field).SetAsInteger(1);
  kTb.FieldByName("PSO").SetAsInteger(pso);
  kTb.FieldByName("OSO").SetAsInteger(oso);
  kTb.Post();
}

// The pair fund is chosen by the pair's own probes. The first pair ends on Doctor, so it gets the
// 10:00-12:00 fund, while the second pair, probe 1 at both ends, gets none.
TEST_F(FundsTest, PairFundsByTheProbesOfEachPair) {
  Settings({Btw(8)});
  Start();
  Write({Dep(Mon, T(10, 0)), Arr(Mon, T(12, 0))});
  PairProbes(kTb, 1, 1, Doctor);
  PairProbes(kTb, 2, 1, 1);
  funds->InsertPairFondy();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"4 punch 10:00",
                                              "4 fund 10:00-12:00 2:00:10 b2 v11 k11 s2:00:10",
                                              "4 punch 12:00"}));

  // A registered trigger whose pair has no setting at either end.
  Start();
  // A punch written live is a registered trigger, and its pair has no setting at either end, so
  // InsertPairFondy throws naming terminal 1 and probe 1.
  Write({Dep(Mon, T(10, 0), Doctor)});
  PairProbes(kTb, 1, 1, 1);
  EXPECT_EQ(MessageOf<EFondException>([&] { funds->InsertPairFondy(); }),
            "Terminál 1 a sonda 1 nemají nastavení fondu");
}

// --- Fund rows and error rows ------------------------------------------------------------------

TEST_F(FundsTest, AFundRowWrittenWithoutAHandler) {
  Trigger doctor = Btw(8);
  doctor.stravenky = 1;
  Settings({doctor});
  Start();
  // ASCII conversion shows in DENVTYDNU as "ut", where the error-row test without it gets "út".
  funds->SetConvertToAscii(true);
  // Tuesday: the Doctor departure at 10:00 starts a fund ending at the next punch, 12:00.
  Write({Arr(Tue, T(7, 0)), Dep(Tue, T(10, 0), Doctor), Arr(Tue, T(12, 0)), Dep(Tue, T(16, 0))});
  funds->InsertFond();
  // With no handler the evaluator fills the fund row itself. stravenky 1 shows as stravenka True
  // and fondStravenka 1, the logic's index as fondindex 23, and the probe name as TLD.
  GoToRow(5);
  const struct {
    const char *field;
    std::string value;
  } cells[] = {
      {"TYPDNE", "0"},
      {"POMKEY", "21"},
      {"CISLOVTYDNU", "5"},
      {"DENVTYDNU", "ut"},
      {"GID", "5"},
      {"PRICHODS", "10:00"},
      {"ODCHODS", "12:00"},
      {"SOUCETS", "02:00"},
      {"bUcet", "2"},
      {"FKEY", "100002"},
      {"TLD", "Lékař"},
      {"fondindex", "23"},
      {"editoval", "COMPUTER"},
      {"stravenka", "True"},
      {"fondStravenka", "1"},
      {"fondComp", "True"},
      {"fondPricitani", "1"},
      {"vliv", "11"},
      {"OBED", "-"},
      {"SONDA", "-"},
  };
  for (const auto &c : cells)
    EXPECT_EQ(testsupport::Cell(kTb, c.field), c.value) << c.field;
  EXPECT_EQ(kTb.FieldByName("DI").AsInteger(), Tue);
  EXPECT_DOUBLE_EQ(kTb.FieldByName("DT").AsFloat(), Tue + T(10, 0));
  EXPECT_DOUBLE_EQ(kTb.FieldByName("PRICHOD").AsFloat(), Tue + T(10, 0));
  EXPECT_NEAR(kTb.FieldByName("ODCHOD").AsFloat(), Tue + T(12, 0), 1e-9);
  // SOUCET carries the ten extra seconds while SOUCETS shows only hours and minutes, "02:00".
  EXPECT_NEAR(kTb.FieldByName("SOUCET").AsFloat(), T(2, 0, 10), 1e-9);
  EXPECT_NEAR(kTb.FieldByName("PLAN_KE_DNU").AsFloat(), T(16, 0), 1e-9);
  // The amount written to the row is the same one added to Tuesday's Pocitane, and PlusDen marks
  // the day.
  EXPECT_NEAR(static_cast<double>(funds->Sum().Pocitane(Tue)), T(2, 0, 10), 1e-9);
  EXPECT_TRUE(funds->Sum().isDen(Tue));
}

// The kind decides bUcet: b2 for counted funds, b3 for lunches, b4 for the service. The plan case
// adds to MinusPlan, the neither case leaves vliv empty, and a lunch's influence is -11 at an
// arrival (isObed 1) or -12 at a departure (isObed 2). The service adds nothing to the sums.
TEST_F(FundsTest, TheFundsKindDecidesItsMarks) {
  Trigger plan = Btw(8);
  plan.plusdny = 0;
  plan.minusnorma = 1;
  Trigger neither = Btw(8);
  neither.plusdny = 0;
  Trigger lunchAtArrival = LunchFund();
  const struct {
    const char *name;
    Trigger t;
    std::vector<R> rows;
    std::string fund;
    DaySums sums;
  } cases[] = {
      {"adds to the day",
       Btw(8),
       {Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(11, 0))},
       "4 fund 10:00-11:00 1:00:10 b2 v11 k11 s1:00:10",
       {T(1, 0, 10), T(1, 0, 10), 0, 0, true, true, false, -1}},
      {"lowers the plan",
       plan,
       {Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(11, 0))},
       "4 fund 10:00-11:00 1:00:10 b2 v11 k11 s1:00:10",
       {T(1, 0, 10), 0, T(1, 0, 10), 0, true, false, true, -1}},
      {"neither",
       neither,
       {Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(11, 0))},
       "4 fund 10:00-11:00 1:00:10 b2 v- k11 s1:00:10",
       {T(1, 0, 10), 0, 0, 0, true, false, false, -1}},
      {"lunch at an arrival",
       lunchAtArrival,
       {Arr(Mon, T(11, 0), Lunch), Dep(Mon, T(11, 30))},
       "4 fund 11:00-11:30 0:30:10 b3 v-11 k11 s0:30:10",
       {0, 0, 0, T(0, 30, 10), false, false, false, 1}},
      {"lunch at a departure",
       LunchFund(),
       {Dep(Mon, T(11, 0), Lunch), Arr(Mon, T(11, 30))},
       "4 fund 11:00-11:30 0:30:10 b3 v-12 k11 s0:30:10",
       {0, 0, 0, T(0, 30, 10), false, false, false, 2}},
      {"service",
       Sluzba(),
       {Dep(Mon, T(10, 0), Service), Arr(Mon, T(11, 0))},
       "4 fund 10:00-11:00 1:00:10 b4 v- k110 s1:00:10",
       Nothing},
  };
  for (const auto &c : cases) {
    const auto rows = Pass({c.t}, c.rows);
    // Two punches and exactly one fund row between them.
    ASSERT_EQ(rows.size(), 3u) << c.name;
    EXPECT_EQ(rows[1], c.fund) << c.name;
    ExpectSums(funds->Sum(), Mon, c.sums, c.name);
  }
}

// After the service setting's row, the Doctor row on the next probe still gets its own counted
// fund, with b2 and v11.
TEST_F(FundsTest, AServiceSettingLeavesTheNextSettingAlone) {
  EXPECT_EQ(
      Pass({Sluzba(), Btw(8)}, {Dep(Mon, T(8, 0), Service), Arr(Mon, T(9, 0)),
                                Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(11, 0))}),
      (std::vector<std::string>{
          "4 punch 8:00", "4 fund 8:00-9:00 1:00:10 b4 v- k110 s1:00:10", "4 punch 9:00",
          "4 punch 10:00", "4 fund 10:00-11:00 1:00:10 b2 v11 k31 s1:00:10", "4 punch 11:00"}));
}

// Each AddHour fund row gets 1:00:10, and the day sum is both together: 2:00:20.
TEST_F(FundsTest, EachFundRowCarriesItsOwnAmount) {
  Trigger add = AddHour();
  // Two counted one-hour funds on one working day.
  EXPECT_EQ(Pass({add}, {Arr(Mon, T(8, 0)), Dep(Mon, T(10, 0), Add), Arr(Mon, T(11, 0)),
                         Dep(Mon, T(14, 0), Add), Arr(Mon, T(15, 0)), Dep(Mon, T(17, 0))}),
            (std::vector<std::string>{
                "4 punch 8:00", "4 punch 10:00", "4 fund 10:00-11:00 1:00:10 b2 v11 k21 s1:00:10",
                "4 punch 11:00", "4 punch 14:00", "4 fund 14:00-15:00 1:00:10 b2 v11 k41 s1:00:10",
                "4 punch 15:00", "4 punch 17:00"}));
  EXPECT_NEAR(static_cast<double>(funds->Sum().Pocitane(Mon)), T(2, 0, 20), 1e-9);
}

// The Top arrival at 6:59 gives a fund under a minute, so an error row with the reason and a "FOND
// ERROR" row are appended instead of a fund.
TEST_F(FundsTest, AnErrorRowIsAppendedAndTheCursorGoesBack) {
  Settings({TopAt7()});
  Start();
  Write({Arr(Tue, T(6, 59), Top), Dep(Tue, T(15, 0))});
  funds->InsertFond();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"5 punch 6:59", "5 punch 15:00",
                                              "5 error Fond je kratší než 1 minuta",
                                              "5 error FOND ERROR"}));
  // The error rows carry the day, week and trigger time, without ASCII conversion ("út"). Fund
  // fields such as bUcet, vliv, PRICHOD and fondComp stay empty.
  GoToRow(4);
  const struct {
    const char *field;
    std::string value;
  } cells[] = {{"POMKEY", "11"}, {"GID", "5"},  {"CISLOVTYDNU", "5"}, {"DENVTYDNU", "út"},
               {"bUcet", "-"},   {"vliv", "-"}, {"PRICHOD", "-"},     {"fondComp", "-"}};
  for (const auto &c : cells)
    EXPECT_EQ(testsupport::Cell(kTb, c.field), c.value) << c.field;
  EXPECT_EQ(kTb.FieldByName("DI").AsInteger(), Tue);
  EXPECT_DOUBLE_EQ(kTb.FieldByName("DT").AsFloat(), Tue + T(6, 59));
}

// --- Second lunches ----------------------------------------------------------------------------

TEST_F(FundsTest, ALunchWithinTwoHoursOfTheLunchBeforeItIsNone) {
  const struct {
    const char *name;
    std::vector<R> rows;
    std::vector<std::string> expected;
  } cases[] = {
      {"1:30 after the first: none; 1:00 after that one: a lunch",
       {Arr(Mon, T(7, 0)), Dep(Mon, T(10, 0), Lunch), Arr(Mon, T(10, 20)),
        Dep(Mon, T(11, 30), Lunch), Arr(Mon, T(11, 50)), Dep(Mon, T(12, 30), Lunch),
        Arr(Mon, T(12, 45)), Dep(Mon, T(16, 0))},
       {"4 punch 7:00", "4 punch 10:00", "4 fund 10:00-10:20 0:20:10 b3 v-12 k21 s0:20:10",
        "4 punch 10:20", "4 punch 11:30", "4 punch 11:50", "4 punch 12:30",
        "4 fund 12:30-12:45 0:15:10 b3 v-12 k61 s0:15:10", "4 punch 12:45", "4 punch 16:00"}},
      {"2:05 after the first",
       {Dep(Mon, T(10, 0), Lunch), Arr(Mon, T(10, 20)), Dep(Mon, T(12, 5), Lunch),
        Arr(Mon, T(12, 20))},
       {"4 punch 10:00", "4 fund 10:00-10:20 0:20:10 b3 v-12 k11 s0:20:10", "4 punch 10:20",
        "4 punch 12:05", "4 fund 12:05-12:20 0:15:10 b3 v-12 k31 s0:15:10", "4 punch 12:20"}},
      {"another trigger between them",
       {Dep(Mon, T(10, 0), Lunch), Arr(Mon, T(10, 20)), Dep(Mon, T(10, 30), Add),
        Arr(Mon, T(10, 40)), Dep(Mon, T(11, 0), Lunch), Arr(Mon, T(11, 15))},
       {"4 punch 10:00", "4 fund 10:00-10:20 0:20:10 b3 v-12 k11 s0:20:10", "4 punch 10:20",
        "4 punch 10:30", "4 fund 10:30-10:40 0:10:10 b2 v11 k31 s0:10:10", "4 punch 10:40",
        "4 punch 11:00", "4 fund 11:00-11:15 0:15:10 b3 v-12 k51 s0:15:10", "4 punch 11:15"}},
  };
  // The two hours count from the last lunch that got a fund. 11:30 is 1:30 after 10:00 and gets
  // none, but 12:30 is 2:30 after 10:00 and gets one. 12:05 is 2:05 after and counts too. An Add
  // trigger in between lets a lunch one hour later count.
  for (const auto &c : cases)
    EXPECT_EQ(Pass({LunchFund(), AddHour()}, c.rows), c.expected) << c.name;
}

// --- Replacing a fund at the same point --------------------------------------------------------

TEST_F(FundsTest, RegisterKeysEqualToRowNumbersLoseNoRow) {
  // Each point of insertion carries a REGISTER key that is also the PKEY of another day row: the
  // punch before it, the trigger, the day total.
  const struct {
    // Each case's FKEY values repeat other rows' PKEYs on purpose.
    const char *name;
    Trigger t;
    std::vector<R> rows;
    std::vector<std::string> expected;
  } cases[] = {
      {"a fund to the next punch",
       Btw(8),
       {{.day = Mon, .time = T(7, 0), .vliv = 1, .fkey = 3},
        {.day = Mon, .time = T(10, 0), .vliv = 2, .so = Doctor, .fkey = 1},
        {.day = Mon, .time = T(12, 0), .vliv = 1, .fkey = 2},
        {.day = Mon, .time = T(16, 0), .vliv = 2, .fkey = 4}},
       {"4 punch 7:00", "4 punch 10:00", "4 fund 10:00-12:00 2:00:10 b2 v11 k21 s2:00:10",
        "4 punch 12:00", "4 punch 16:00"}},
      {"the rest of the day",
       Btw(1),
       {{.day = Mon, .time = T(7, 0), .vliv = 1, .fkey = 2},
        {.day = Mon, .time = T(13, 0), .vliv = 2, .so = Doctor, .ksoucet = T(6, 0), .fkey = 3},
        Total(Mon, T(6, 0))},
       {"4 punch 7:00", "4 punch 13:00", "4 fund 13:00-15:00 2:00:10 b2 v11 k21 s2:00:10",
        "4 total"}},
  };
  // Each case still gives exactly one fund row and a day sum of 2:00:10, so no row was overwritten
  // by the shared key. Btw(1) from 13:00, with 6:00 worked, fills the rest of the day up to 15:00.
  for (const auto &c : cases) {
    EXPECT_EQ(Pass({c.t}, c.rows), c.expected) << c.name;
    EXPECT_NEAR(static_cast<double>(funds->Sum().Pocitane(Mon)), T(2, 0, 10), 1e-9) << c.name;
  }
}

// A handler that writes the row as the shift evaluator does in the parts that matter here: the
// row's PKEY becomes the REGISTER key of the point of insertion.
class WithHandler : public FundsTest {
protected:
  // The handler first takes a snapshot: the arguments, the table state and Monday's sums as they
  // stand when it is called. Only then does it fill the row, using fl.fkey as its PKEY.
  void Attach() {
    funds->OnVlozFondy = [this](long double Pr, long double Od, long double Result,
                                const FondLogic &fl) {
      calls.push_back({static_cast<double>(Pr), static_cast<double>(Od),
                       static_cast<double>(Result), fl, kTb.State(),
                       static_cast<double>(funds->Sum().Pocitane(Mon)),
                       static_cast<double>(funds->Sum().Obed(Mon))});
      auto set = [this](const char *name, memtable::Value v) { kTb.FieldByName(name).SetValue(v); };
      set("PKEY", int64_t{fl.fkey});
      set("POMKEY", fl.pomkey);
      set("GID", int64_t{5});
      set("DT", static_cast<double>(Pr));
      set("DI", rtl::Trunc(Pr + Zero));
      set("PRICHOD", static_cast<double>(Pr));
      set("ODCHOD", static_cast<double>(Od));
      set("SOUCET", static_cast<double>(Result));
      set("bUcet", int64_t{fl.bObed ? 3 : 2});
      set("fondindex", int64_t{fl.FondIndex});
      set("fondComp", true);
      // The row arrives in insert state, so the handler posts it itself.
      kTb.Post();
    };
  }
  // One snapshot per handler call, taken before the handler writes anything.
  struct Call {
    double pr, od, result;
    FondLogic fl;
    memtable::TDataSetState state;
    double pocitane, obed;
  };
  // Attach leaves the vector empty; only OnVlozFondy appends to it, once per call.
  std::vector<Call> calls;
};

TEST_F(WithHandler, TheHandlerFillsEachFundRowAndTheRowGetsItsAmount) {
  Settings({Btw(8)});
  // With this start option the departure's point of insertion, the arrival at 12:05, is rounded to
  // 12:15.
  Start({.dpr = 4});
  Attach();
  Write({Arr(Mon, T(7, 0)), Dep(Mon, T(10, 0), Doctor), Arr(Mon, T(12, 5)), Dep(Mon, T(16, 0))});
  // The handler sets no vliv, so the row shows "v-", unlike the rows the evaluator writes itself.
  funds->InsertFond();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"4 punch 7:00", "4 punch 10:00",
                                              "4 fund 10:00-12:15 2:15:10 b2 v- k21 s2:15:10",
                                              "4 punch 12:05", "4 punch 16:00"}));
  ASSERT_EQ(calls.size(), 1u);
  const Call &c = calls[0];
  EXPECT_DOUBLE_EQ(c.pr, Mon + T(10, 0));
  EXPECT_NEAR(c.od, Mon + T(12, 15), 1e-9); // rounded: the point of insertion is an arrival
  EXPECT_NEAR(c.result, T(2, 15, 10), 1e-9);
  // The amount is in the sums before the handler runs, so the handler sees the day already
  // counted.
  EXPECT_NEAR(c.pocitane, T(2, 15, 10), 1e-9); // already in the day sums
  EXPECT_EQ(c.state, memtable::TDataSetState::dsInsert);
  EXPECT_EQ(c.fl.pomkey, 21);
  EXPECT_EQ(c.fl.fkey, 100002);
  EXPECT_EQ(c.fl.iv, 2);
  EXPECT_DOUBLE_EQ(c.fl.dt, Mon + T(10, 0));
  EXPECT_EQ(c.fl.FondIndex, 23);
  EXPECT_EQ(c.fl.JmenoSondy, "Lékař");
}

TEST_F(WithHandler, ASecondFundAtOnePointReplacesTheFirst) {
  // The lunch part that logic 2 writes first and the rest of the day after it go in at the same
  // trigger: the rest replaces the lunch row, and the lunch leaves the day sums again.
  Settings({FinSou(3), LunchFund()});
  // Settings and start option for this case: FinSou(3) with a lunch row, started with dsmena 11.
  Start({.dsmena = 11});
  Attach();
  Write({Arr(Mon, T(9, 0)), Dep(Mon, T(13, 0), Doctor, T(4, 0)), Total(Mon, T(4, 0))});
  funds->InsertFond();
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"4 punch 9:00", "4 punch 13:00",
                                      "4 fund 13:30-17:00 3:30:10 b2 v- k22 s3:30:10", "4 total"}));
  // Two calls at one point: the lunch part, named after the lunch row, and then the rest of the
  // day. Only the second row remains.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].fl.bObed);
  EXPECT_EQ(calls[0].fl.JmenoSondy, "Oběd");
  EXPECT_NEAR(calls[1].obed, 0, 1e-12); // the lunch is out of the sums before the rest goes in
  // Obed went back to zero, but the lunch influence 2 stays, as marks do when an amount is taken
  // back.
  ExpectSums(funds->Sum(), Mon, {T(3, 30, 10), T(3, 30, 10), 0, 0, true, true, false, 2},
             "after the pass");
}

TEST_F(WithHandler, WholeEmptyDaysNeverReachTheHandler) {
  Settings({Btw(8)});
  Start();
  Attach();
  Write({Arr(Mon, T(7, 0)), Dep(Mon, T(13, 0), Doctor), Total(Mon, T(6, 0)), Empty(Tue),
         Arr(Wed, T(7, 0))});
  // There is no handler call at all, yet Tuesday still gets its whole-day row of 8:00:00, written
  // without the handler.
  funds->InsertFond();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Rows()[3], "5 empty fund whole day 8:00:00 b2 v11 k40 s8:00:00");
}

} // namespace
} // namespace engine::fundtest
