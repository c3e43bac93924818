// The month evaluator over punches and fund entries answered by a fake select callback: pairing of
// a day, the fund entries, the second pass (lunch funds, the end of a balancing period, notes,
// print marks) and, in ravk, the balance carried in and the paid-out overtime. Each case compares
// the whole day-row table, one line per row in the order of di_idx:
//   "4 punch 16:30 v2 08:00-16:30 08:30"  day of the month, kind, time, influence, pair, SOUCETS
//   "4 total 08:00-16:30 08:30 den 08:00 obed 00:30 cut 00:30"
//   "4 fund Dovolena 08:00 neg"            TLD, SOUCETS, "neg" for REZ 29999
//   "4 error4 09:00"                       PRIZNAK and time
//   "1 carry Převod salda únor -11:00 ed=COMPUTER"     TLD, SONDA, the amount
//   "4 punch* ..."                         "*": bUcet 6, shown by the print filter
// and, at the end of a line, "'note' ed=editor" where a row carries them.
#include "engine/shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "core/oc.h"
#include "engine/aFinal.h"
#include "platform/rtl/formatdatetime.h"
#include "support/carryover.h"
#include "support/dayrows.h"
#include "support/evalcontext.h"
#include "support/memtable_rows.h"
#include "unit/engine/fundsfixture.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;
using testsupport::Lines;
using testsupport::Num;
using testsupport::Row;
using testsupport::Sheet;
using testsupport::T;

const int Fri1 = static_cast<int>(rtl::EncodeDate(2024, 3, 1));
const int Mon4 = Fri1 + 3, Tue5 = Fri1 + 4, Wed6 = Fri1 + 5;

// A punch of person 5 at terminal 1.
struct P {
  int day;
  double time;
  int vliv;
  int so = 1;
  int64_t rez = 0;
  std::string note = "";
  int64_t sp = 0;
};

// A fund entry of person 5: the fund's key and the amount in the time of day.
struct E {
  int day;
  double amount;
  int fund;
  int64_t rez = 0;
  int64_t rezi = 0;
};

// The funds that entries refer to, as the fund select joins them.
struct Fund {
  int key;
  const char *nazev;
  int pricitej, plus, minus, nhvolno, prevod;
};
const Fund Funds[] = {{21, "Dovolená", 1, 1, 0, 0, 0},        {22, "Nemoc", 1, 0, 1, 0, 0},
                      {23, "Lékař vyšetření", 0, 1, 0, 0, 0}, {24, "Služba", 1, 0, 0, 0, 0},
                      {25, "NPP150", 1, 0, 0, 4, 0},          {26, "Převod salda", 1, 1, 0, 0, 1},
                      {19, "Proplaceno", 1, 1, 0, 0, 2},      {27, "Čerpání NH", 1, 1, 0, 2, 0}};

const Fund &FundOf(int key) {
  for (const Fund &f : Funds)
    if (f.key == key)
      return f;
  throw std::logic_error("no fund " + std::to_string(key));
}

// The fund definitions of the data module: the funds above.
void FundTable(TkbmMemTable &table) {
  std::vector<Row> rows;
  for (const Fund &f : Funds)
    rows.push_back({int64_t{f.key}, std::string(f.nazev), int64_t{f.pricitej}, int64_t{f.plus},
                    int64_t{f.minus}, int64_t{0}, int64_t{0}, int64_t{f.nhvolno},
                    int64_t{f.prevod}});
  const TFieldType I = TFieldType::ftInteger;
  testsupport::Build(table,
                     {{"PKEY", I},
                      {"NAZEV", TFieldType::ftString, 30},
                      {"PRICITEJ_K_FONDU", I},
                      {"PLUS_DNY", I},
                      {"MINUS_NORMA", I},
                      {"STRAVENKY", I},
                      {"OBED_NAROK", I},
                      {"NHVOLNO", I},
                      {"PREVODSALDA", I}},
                     rows);
}

std::string PunchSql(int odI, int doI, bool struck = false) {
  return "select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,"
         "REGISTER.PKEY,TLD.\"Tlds\" AS TLDNAME from REGISTER inner join TSONDY on "
         "TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID  inner join TLD on "
         "TLD.TID=REGISTER.TID  where " +
         std::string(struck ? "" : "REGISTER.REZ<30000 and ") +
         "REGISTER.DT>=" + std::to_string(odI) + " and REGISTER.DT<" + std::to_string(doI + 1) +
         " and REGISTER.GID=5 order by REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY";
}

std::string FundSql(int odI, int doI, bool struck = false) {
  return "select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES  where "
         "FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and " +
         std::string(struck ? "" : "  register.rez<30000 and ") +
         " (REGISTER.DT >=" + std::to_string(odI) + " and REGISTER.DT <" + std::to_string(doI + 1) +
         ") and   REGISTER.GID=5  order by REGISTER.DT, REGISTER.PKEY ";
}

void AddEntry(TkbmMemTable &table, const E &e, int64_t pkey) {
  const Fund &f = FundOf(e.fund);
  testsupport::AddRow(table, {pkey, e.day + e.amount, int64_t{5}, int64_t{0}, int64_t{e.fund - 20},
                              int64_t{0}, e.rez, e.rezi, std::string(), int64_t{f.key},
                              std::string(f.nazev), int64_t{f.pricitej}, int64_t{f.plus},
                              int64_t{f.minus}, int64_t{0}, int64_t{0}, int64_t{f.nhvolno},
                              int64_t{f.prevod}, int64_t{f.key}});
}

class Workaday : public ::testing::Test {
protected:
  Workaday() {
    core::SetProgramKind(core::TProgramKind::ravkservice);
    core::SetupMessages[13] = "Uživatel %d";
    core::SetupMessages[24] = "nepočítá se";
    core::SetupMessages[25] = "Pár od %f do %f je delší než 10 dnů";
    core::SetupMessages[26] = "Chybí příchod";
    core::SetupMessages[27] = "Chybí odchod";
    core::SetupMessages[28] = "Jen průchody";
    core::SetupMessages[29] = "Žádný pár";
    core::SetupMessages[30] = "Neplatný den %d %s";
    core::SetupMessages[43] = "Nelze vytvořit výpočet fondů: %s";
    CreatekTb(kTb);
    kTb.SetAutoIncMinValue(1);
    FundTable(kFondy);
    Settings({});
    Person({});
  }
  ~Workaday() override { core::SetProgramKind(core::TProgramKind::ravk); }

  void Settings(const std::vector<fundtest::Trigger> &triggers) {
    fundtest::SettingsRows(ctx.db.Answer(fundtest::SettingsSql()), triggers);
  }
  void Person(const testsupport::Person &p) { testsupport::PersonTable(ctx.persons, p); }
  // The TINI parameters; warnings are on unless the rows say otherwise.
  void Tini(std::vector<std::pair<std::string, std::string>> rows) {
    if (std::none_of(rows.begin(), rows.end(),
                     [](const auto &row) { return row.first == "VarovneHlasky"; }))
      rows.emplace_back("VarovneHlasky", "1");
    ctx.Tini(std::move(rows));
  }

  // Answers the selects of the period with the punches and entries, each given a key from 1000.
  void Data(int odI, int doI, const std::vector<P> &punches, const std::vector<E> &entries = {},
            bool struck = false) {
    std::vector<Row> rows;
    int64_t pkey = 1000;
    for (const P &p : punches) {
      const char *sos = p.so == fundtest::Lunch ? "Oběd"
                        : p.vliv == 1           ? "Příchod"
                        : p.vliv == 2           ? "Odchod"
                                                : "Průchod";
      rows.push_back({p.note, p.day + p.time, int64_t{5}, int64_t{1}, int64_t{p.so}, p.sp, p.rez,
                      std::string(sos), int64_t{p.vliv}, "", "", "", "", pkey++,
                      std::string("Vrátnice")});
    }
    const TFieldType I = TFieldType::ftInteger, S = TFieldType::ftString, F = TFieldType::ftFloat;
    punchAnswer = &ctx.db.Answer(PunchSql(odI, doI, struck));
    testsupport::Build(*punchAnswer,
                       {{"POZNAMKA", S, 50},
                        {"DT", F},
                        {"GID", I},
                        {"TID", I},
                        {"SO", I},
                        {"SP", I},
                        {"REZ", I},
                        {"SOS", S, 30},
                        {"VLIV", I},
                        {"T1", S, 100},
                        {"T2", S, 100},
                        {"T1D", S, 20},
                        {"T2D", S, 20},
                        {"PKEY", I},
                        {"TLDNAME", S, 30}},
                       rows);
    fundAnswer = &ctx.db.Answer(FundSql(odI, doI, struck));
    testsupport::Build(*fundAnswer,
                       {{"PKEY", I},
                        {"DT", F},
                        {"GID", I},
                        {"TID", I},
                        {"SO", I},
                        {"SP", I},
                        {"REZ", I},
                        {"REZI", I},
                        {"POZNAMKA", S, 50},
                        {"PKEY_1", I},
                        {"NAZEV", S, 30},
                        {"PRICITEJ_K_FONDU", I},
                        {"PLUS_DNY", I},
                        {"MINUS_NORMA", I},
                        {"STRAVENKY", I},
                        {"OBED_NAROK", I},
                        {"NHVOLNO", I},
                        {"PREVODSALDA", I},
                        {"FRESKEY", I}},
                       {});
    for (const E &e : entries)
      AddEntry(*fundAnswer, e, pkey++);
  }

  // Answers the select `to` with the rows of the answer `from`.
  void Copy(const std::string &to, TkbmMemTable &from) {
    ctx.db.Answer(to).LoadFromDataSet(from, memtable::mtcpoStructure | memtable::mtcpoProperties);
  }

  // Wires the evaluator as the data module does and evaluates person 5 over the days as the
  // attendance page passes them.
  bool Run(int odI, int doI, int tid = -1) {
    w.SetShadTable(&ctx.shad);
    w.SetOsoby(&ctx.persons);
    w.SetIniPar(ctx.par.get());
    w.SetKtb(&kTb);
    w.SetKBazen(&ctx.persons);
    w.OnDataSet = ctx.db.Callback();
    if (!w.OnSql)
      w.OnSql = [this](rtl::TObject *, const std::string &sql) { statements.push_back(sql); };
    w.SetKFondy(&kFondy);
    w.OnFinish = [this](rtl::TObject *) { ++finished; };
    w.OnDetailRadek = [this](const RFinType &line) { details.push_back(line); };
    rLine res;
    return w.InsertEvents(odI + 1e-11, doI + 0.9999, 5, tid, res);
  }

  std::vector<std::string> Evaluate(int odI, int doI) {
    EXPECT_TRUE(Run(odI, doI));
    return Sheet(kTb);
  }

  // FINSAL holding one stamp that ends a balancing period, loaded into `finish`; the evaluator
  // sees it once it is handed `finish`.
  void Stamp(double final) {
    testsupport::Build(ctx.db.Answer("select * from FINSAL"),
                       {{"PKEY", TFieldType::ftInteger}, {"FINAL", TFieldType::ftDateTime}},
                       {{int64_t{1}, final}});
    finish.SetDataSet(ctx.db.Callback());
  }

  testsupport::EvalContext ctx;
  TkbmMemTable kTb{"kTb"};
  TkbmMemTable kFondy{"kFondy"};
  TkbmMemTable *punchAnswer = nullptr;
  TkbmMemTable *fundAnswer = nullptr;
  TSaldoFinish finish;
  TWorkaday w{[] { return rtl::EncodeDate(2024, 3, 15) + 0.5; }};
  std::vector<std::string> statements;
  std::vector<RFinType> details;
  int finished = 0;
};

// --- Pairing
// --------------------------------------------------------------------------------------

struct PairingCase {
  const char *name;
  std::vector<P> punches;
  Lines expected;
  testsupport::Person person = {};
  std::vector<std::pair<std::string, std::string>> tini = {};
  int lastDay = Mon4;
};

TEST_F(Workaday, PairsTheDaysPunches) {
  const std::vector<PairingCase> cases = {
      {"arrival and departure",
       {{Mon4, T(8, 0), 1}, {Mon4, T(16, 30), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 16:30 v2 08:00-16:30 08:30",
        "4 total 08:00-16:30 08:30 den 08:00 obed 00:30"}},
      {"a struck punch is shown, opens nothing and names who struck it",
       {{Mon4, T(7, 0), 1, 1, 30001}, {Mon4, T(8, 0), 1}, {Mon4, T(16, 0), 2}},
       {"4 punch 07:00 v1 ed=správce", "4 punch 08:00 v1 08:00",
        "4 punch 16:00 v2 08:00-16:00 08:00", "4 total 08:00-16:00 08:00 den 07:30 obed 00:30"},
       {},
       {{"ZobrazujSkrty", "1"}}},
      {"a second arrival is ignored where several arrivals are allowed",
       {{Mon4, T(8, 0), 1}, {Mon4, T(9, 0), 1}, {Mon4, T(16, 0), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 09:00 v-1", "4 punch 16:00 v2 08:00-16:00 08:00",
        "4 total 08:00-16:00 08:00 den 07:30 obed 00:30"}},
      {"a second arrival is a missing departure otherwise; the first arrival pairs",
       {{Mon4, T(8, 0), 1}, {Mon4, T(9, 0), 1}, {Mon4, T(16, 0), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 09:00 v1", "4 error4 09:00",
        "4 punch 16:00 v2 08:00-16:00 08:00", "4 total 08:00-16:00 08:00 den 07:30 obed 00:30"},
       {.dsmena = 10}},
      {"a departure 30 s after the arrival leaves it open for the next departure",
       {{Mon4, T(8, 0), 1}, {Mon4, T(8, 0, 30), 2}, {Mon4, T(12, 0), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 08:00 v2 08:00-08:00",
        "4 punch 12:00 v2 08:00-12:00 04:00", "4 total 08:00-12:00 04:00 den 04:00"}},
      {"an arrival at 8:00:40 is taken as 8:00 before the 15-minute step",
       {{Mon4, T(8, 0, 40), 1}, {Mon4, T(16, 0), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 16:00 v2 08:00-16:00 08:00",
        "4 total 08:00-16:00 08:00 den 07:30 obed 00:30"},
       {.dpr = 4}},
      {"the lone last punch of the period: missing departure and no pair at its time",
       {{Mon4, T(8, 0), 1}},
       {"4 punch* 08:00 v1 08:00", "4 error4 08:00", "4 error8 08:00"}},
      {"a day of passes only, before a day with punches",
       {{Mon4, T(10, 0), 0}, {Mon4, T(11, 0), 0}, {Tue5, T(8, 0), 1}, {Tue5, T(16, 0), 2}},
       {"4 error6* 11:00", "4 punch 10:00 v0", "4 punch 11:00 v0", "5 punch 08:00 v1 08:00",
        "5 punch 16:00 v2 08:00-16:00 08:00", "5 total 08:00-16:00 08:00 den 07:30 obed 00:30"},
       {},
       {},
       Tue5},
      {"without warnings the day's first row is shown",
       {{Mon4, T(8, 0), 1}},
       {"4 punch* 08:00 v1 08:00"},
       {},
       {{"VarovneHlasky", "0"}}},
      {"overtime exactly as long as UrizniPrescasVal is cut",
       {{Mon4, T(8, 0), 1}, {Mon4, T(16, 30), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 16:30 v2 08:00-16:30 08:30",
        "4 total 08:00-16:30 08:30 den 08:00 cut 00:30"},
       {.dsmena = 1},
       {{"UrizniPrescas", "1"}}},
      {"a minute more of overtime counts whole",
       {{Mon4, T(8, 0), 1}, {Mon4, T(16, 31), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 16:31 v2 08:00-16:31 08:31",
        "4 total 08:00-16:31 08:31 den 08:31"},
       {.dsmena = 1},
       {{"UrizniPrescas", "1"}}},
  };
  for (const PairingCase &c : cases) {
    SCOPED_TRACE(c.name);
    Person(c.person);
    Tini(c.tini);
    const bool struck = !c.tini.empty() && c.tini.front().first == "ZobrazujSkrty";
    Data(Mon4, c.lastDay, c.punches, {}, struck);
    EXPECT_EQ(Evaluate(Mon4, c.lastDay), c.expected);
  }
}

// --- Fund entries
// ---------------------------------------------------------------------------------

TEST_F(Workaday, WritesEachKindOfFundEntry) {
  struct Case {
    const char *name;
    E entry;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"adds to the days", {Mon4, T(8, 0), 21}, {"4 fund Dovolena 08:00"}},
      {"lowers the plan", {Mon4, T(8, 0), 22}, {"4 fund Nemoc 08:00"}},
      {"does not count: shown by the print marks",
       {Mon4, T(8, 0), 23},
       {"4 fund* Lekar vysetreni nepočítá se"}},
      {"counts but neither adds nor lowers", {Mon4, T(8, 0), 24}, {"4 fund Sluzba nepočítá se"}},
      {"NPP150 shows its amount", {Mon4, T(2, 0), 25}, {"4 fund NPP150 02:00"}},
      {"a balance transfer counts negatively",
       {Mon4, T(2, 0), 26},
       {"4 fund Prevod salda -02:00 neg"}},
      {"paid-out overtime", {Mon4, T(2, 0), 19}, {"4 fund Proplaceno 02:00 neg"}},
      {"compensatory leave taken",
       {Mon4, T(2, 0), 27, 0, 202402},
       {"4 fund Cerpani NH -02:00 neg"}},
      {"a struck entry gets a row and nothing else",
       {Mon4, T(8, 0), 21, 30001},
       {"4 fund* Dovolena"}},
  };
  Tini({{"ZobrazujSkrty", "1"}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Data(Mon4, Mon4, {}, {c.entry}, true);
    EXPECT_EQ(Evaluate(Mon4, Mon4), c.expected);
  }
}

TEST_F(Workaday, FundEntriesMoveTheRunningSums) {
  // Monday: 8 h of leave, counted; Tuesday: a sick day lowers the plan; Wednesday 6 h worked.
  Data(Mon4, Wed6, {{Wed6, T(8, 0), 1}, {Wed6, T(14, 0), 2}},
       {{Mon4, T(8, 0), 21}, {Tue5, T(8, 0), 22}});
  ASSERT_EQ(Evaluate(Mon4, Wed6),
            (Lines{"4 fund Dovolena 08:00", "5 fund Nemoc 08:00", "6 punch 08:00 v1 08:00",
                   "6 punch 14:00 v2 08:00-14:00 06:00",
                   "6 total 08:00-14:00 06:00 den 05:30 obed 00:30"}));
  // Worked 8:00 + 5:30 against a plan of 8:00 + 0:00 + 8:00.
  kTb.Last();
  EXPECT_EQ(core::FloatToTime(Num(kTb, "soucet_ke_dnu")), "13:30");
  EXPECT_EQ(core::FloatToTime(Num(kTb, "plan_ke_dnu")), "16:00");
  EXPECT_EQ(core::FloatToTime(Num(kTb, "saldo_ke_dnu")), "-02:30");
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(details[0].Gid, -2);
  EXPECT_EQ(details[1].Gid, 5);
  EXPECT_EQ(core::FloatToTime(details[1].Saldo_Celkem), "-02:30");
  EXPECT_EQ(finished, 1);
}

TEST_F(Workaday, UncountedAutomaticFundMovesNeitherWorkedTimeNorPlan) {
  // Monday 7:00-9:00 and 10:00-15:00, both departures at the doctor's probe: a fund from 9:00 to
  // the arrival at 10:00 (1:00:10) on Monday, and, with the next punch on Wednesday, Tuesday
  // filled as a whole day of 8:00. Wednesday 8:00-16:30.
  const std::vector<P> punches = {{Mon4, T(7, 0), 1},  {Mon4, T(9, 0), 2, fundtest::Doctor},
                                  {Mon4, T(10, 0), 1}, {Mon4, T(15, 0), 2, fundtest::Doctor},
                                  {Wed6, T(8, 0), 1},  {Wed6, T(16, 30), 2}};
  struct Case {
    const char *name;
    std::vector<fundtest::Trigger> triggers;
    int funds;
    const char *worked, *plan, *saldo;
  };
  fundtest::Trigger uncounted = fundtest::Btw(8);
  uncounted.pricitej = 0;
  fundtest::Trigger uncountedLowering = uncounted;
  uncountedLowering.plusdny = 0;
  uncountedLowering.minusnorma = 1;
  const std::vector<Case> cases = {
      // Monday 7:00 less the lunch of 0:30 = 6:30; Wednesday 8:30 less 0:30 = 8:00: 14:30 worked
      // against the plan of three days, 24:00.
      {"no fund", {}, 0, "14:30", "24:00", "-09:30"},
      {"an uncounted fund adding to the day", {uncounted}, 2, "14:30", "24:00", "-09:30"},
      {"an uncounted fund lowering the plan", {uncountedLowering}, 2, "14:30", "24:00", "-09:30"},
      // Monday 7:00 + 1:00:10 less 0:30 = 7:30 in whole minutes, Tuesday 8:00, Wednesday 8:00.
      {"a counted fund adds on both days", {fundtest::Btw(8)}, 2, "23:30", "24:00", "-00:30"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.triggers);
    Data(Mon4, Wed6, punches);
    ASSERT_TRUE(Run(Mon4, Wed6));
    int funds = 0;
    for (kTb.First(); !kTb.Eof(); kTb.Next())
      funds += kTb.FieldByName("fondComp").AsBoolean() ? 1 : 0;
    EXPECT_EQ(funds, c.funds);
    kTb.Last();
    EXPECT_EQ(core::FloatToTime(Num(kTb, "soucet_ke_dnu")), c.worked);
    EXPECT_EQ(core::FloatToTime(Num(kTb, "plan_ke_dnu")), c.plan);
    EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), c.saldo);
  }
}

// --- The month's bounds
// -----------------------------------------------------------------------------

TEST_F(Workaday, SelectsWholeDaysWhateverTheTimesOfDay) {
  const int last = Fri1 + 30; // 31 March
  Data(Fri1, last, {});
  ASSERT_TRUE(Run(Fri1, last));
  EXPECT_NE(std::find(ctx.db.asked.begin(), ctx.db.asked.end(), PunchSql(Fri1, last)),
            ctx.db.asked.end());
  EXPECT_NE(PunchSql(Fri1, last).find("REGISTER.DT>=45352 and REGISTER.DT<45383"),
            std::string::npos);
  // A month without punches: a row for every day.
  EXPECT_EQ(kTb.RecordCount(), 31);
}

// --- Holidays and empty days
// ------------------------------------------------------------------------

TEST_F(Workaday, HolidaysAndEmptyDays) {
  // Friday 1 March a holiday, Saturday 2 a holiday too, Monday 4 a holiday with work. Weekday
  // holidays are planned and credited as working days.
  Tini({{"SvatkyToPrace", "1"}});
  testsupport::Holidays(ctx.db, {static_cast<double>(Fri1), static_cast<double>(Fri1 + 1),
                                 static_cast<double>(Mon4)});
  Data(Fri1, Mon4, {{Mon4, T(8, 0), 1}, {Mon4, T(10, 0), 2}});
  EXPECT_EQ(Evaluate(Fri1, Mon4),
            (Lines{"1 holiday Svátek den 08:00", "2 empty Svátek", "3 empty",
                   "4 holiday Svátek den 08:00", "4 punch 08:00 v1 08:00",
                   "4 punch 10:00 v2 08:00-10:00 02:00", "4 total 08:00-10:00 02:00 den 02:00"}));
  // Credited 8 h on Friday and Monday, 2 h worked, against the plan of the two weekdays.
  kTb.Last();
  EXPECT_EQ(core::FloatToTime(Num(kTb, "soucet_ke_dnu")), "18:00");
}

// --- The second pass
// --------------------------------------------------------------------------------

TEST_F(Workaday, LunchFunds) {
  Settings({fundtest::LunchFund()});
  struct Case {
    const char *name;
    std::vector<P> punches;
    Lines expected;
  };
  // The fund runs from the lunch punch to the next punch, plus 10 s.
  const std::vector<Case> cases = {
      // Mode 0, 0:45:10 against a rule lunch of 0:30 on 4:40: delta -0:15:10; the day keeps the
      // rule lunch of 4:40 and loses the excess: 4:40 - 0:15:10 - 0:30 = 3:54:50.
      {"mode 0 replaces the rule lunch by the longer fund",
       {{Mon4, T(8, 0), 1}, {Mon4, T(11, 55), 0, fundtest::Lunch}, {Mon4, T(12, 40), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 11:55 v0", "4 lunch 11:55-12:40 00:45 ed=COMPUTER",
        "4 punch 12:40 v2 08:00-12:40 04:40", "4 total 08:00-12:40 04:40 den 03:54 obed 00:45"}},
      // Mode 2 (a departure probe): the fund, cut to the pause, is worked time: 8:00 + 0:30,
      // less the rule lunch of 8:30.
      {"mode 1 adds the lunch to the day",
       {{Mon4, T(8, 0), 1},
        {Mon4, T(12, 0), 2, fundtest::Lunch},
        {Mon4, T(12, 45), 1},
        {Mon4, T(16, 45), 2}},
       {"4 punch 08:00 v1 08:00", "4 punch 12:00 v2 08:00-12:00 04:00",
        "4 lunch 12:00-12:45 00:45 ed=COMPUTER", "4 punch 12:45 v1 12:45",
        "4 punch 16:45 v2 12:45-16:45 04:00", "4 total 08:00-16:45 08:30 den 08:00 obed 00:30"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Data(Mon4, Mon4, c.punches);
    EXPECT_EQ(Evaluate(Mon4, Mon4), c.expected);
  }
}

TEST_F(Workaday, NoteReachesTheDayTotal) {
  // The day total takes the note of the day's last punch as its own, without an editor; a note
  // of an earlier punch reaches it with that punch's editor.
  Data(Mon4, Mon4, {{Mon4, T(8, 0), 1}, {Mon4, T(16, 30), 2, 1, 0, "lékař", 1}});
  EXPECT_EQ(
      Evaluate(Mon4, Mon4),
      (Lines{"4 punch 08:00 v1 08:00", "4 punch 16:30 v2 08:00-16:30 08:30 'lékař' ed=správce",
             "4 total 08:00-16:30 08:30 den 08:00 obed 00:30 'lékař'"}));
  Data(Mon4, Mon4, {{Mon4, T(8, 0), 1, 1, 0, "pozdě", 1}, {Mon4, T(16, 30), 2}});
  EXPECT_EQ(
      Evaluate(Mon4, Mon4),
      (Lines{"4 punch 08:00 v1 08:00 'pozdě' ed=správce", "4 punch 16:30 v2 08:00-16:30 08:30",
             "4 total 08:00-16:30 08:30 den 08:00 obed 00:30 'pozdě' ed=správce"}));
}

TEST_F(Workaday, EndOfBalancingPeriodOnlyInThePeriodOfTheStamp) {
  Stamp(Wed6 + T(12, 0));
  // Monday 10:30 and Tuesday 8:30: 3:00 above the plan when Wednesday begins.
  const std::vector<P> days = {{Mon4, T(8, 0), 1},  {Mon4, T(19, 30), 2}, {Tue5, T(8, 0), 1},
                               {Tue5, T(17, 0), 2}, {Wed6, T(8, 0), 1},   {Wed6, T(16, 30), 2}};
  Data(Mon4, Wed6, days);
  ASSERT_TRUE(Run(Mon4, Wed6));
  const double kept = fVys->MapIdxToDouble(5, 15);
  w.SetSaldoFinish(&finish);
  EXPECT_EQ(
      Evaluate(Mon4, Wed6),
      (Lines{"4 punch 08:00 v1 08:00", "4 punch 19:30 v2 08:00-19:30 11:30",
             "4 total 08:00-19:30 11:30 den 10:30 obed 01:00", "5 punch 08:00 v1 08:00",
             "5 punch 17:00 v2 08:00-17:00 09:00", "5 total 08:00-17:00 09:00 den 08:30 obed 00:30",
             "6 punch 08:00 v1 08:00 'Konec vyrovnávacího období' ed=COMPUTER",
             "6 punch 16:30 v2 08:00-16:30 08:30",
             "6 total 08:00-16:30 08:30 den 08:00 obed 00:30"}));
  kTb.Last();
  EXPECT_EQ(core::FloatToTime(Num(kTb, "saldo_ke_dnu")), "");
  EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), "");
  // The results lose the erased 3:00.
  EXPECT_EQ(core::FloatToTime(kept - fVys->MapIdxToDouble(5, 15)), "03:00");

  // A balance below zero on the day of the stamp is not touched.
  Data(Mon4, Wed6,
       {{Mon4, T(8, 0), 1}, {Mon4, T(12, 0), 2}, {Wed6, T(8, 0), 1}, {Wed6, T(16, 30), 2}});
  EXPECT_EQ(Evaluate(Mon4, Wed6),
            (Lines{"4 punch 08:00 v1 08:00", "4 punch 12:00 v2 08:00-12:00 04:00",
                   "4 total 08:00-12:00 04:00 den 04:00", "5 empty", "6 punch 08:00 v1 08:00",
                   "6 punch 16:30 v2 08:00-16:30 08:30",
                   "6 total 08:00-16:30 08:30 den 08:00 obed 00:30"}));
  EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), "-12:00");

  // April 2024, after the stamp of the same year: the balance stays.
  const int apr1 = static_cast<int>(rtl::EncodeDate(2024, 4, 1));
  Data(apr1, apr1, {{apr1, T(8, 0), 1}, {apr1, T(19, 30), 2}});
  EXPECT_EQ(Evaluate(apr1, apr1),
            (Lines{"1 punch 08:00 v1 08:00", "1 punch 19:30 v2 08:00-19:30 11:30",
                   "1 total 08:00-19:30 11:30 den 10:30 obed 01:00"}));
  EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), "02:30");
}

TEST_F(Workaday, EndOfBalancingPeriodIsJudgedOnTheBalanceAtTheEndOfTheDayBefore) {
  // Stamp Wednesday 00:00. Monday 08:00-20:30 less a lunch of 1:00 = 11:30, 3:30 above its plan.
  // Tuesday holds no work, and its plan of 8:00 leaves -4:30 at its end: nothing is erased on
  // Wednesday, and Wednesday's 8:00 ends the days at 19:30 against 24:00.
  Stamp(Wed6);
  w.SetSaldoFinish(&finish);
  struct Case {
    const char *name;
    std::vector<E> entries;
    const char *tuesday;
  };
  const std::vector<Case> cases = {
      {"an empty working day", {}, "5 empty"},
      {"a day of an uncounted fund entry only",
       {{Tue5, T(2, 0), 23}},
       "5 fund* Lekar vysetreni nepočítá se"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Data(Mon4, Wed6,
         {{Mon4, T(8, 0), 1}, {Mon4, T(20, 30), 2}, {Wed6, T(8, 0), 1}, {Wed6, T(16, 30), 2}},
         c.entries);
    EXPECT_EQ(Evaluate(Mon4, Wed6),
              (Lines{"4 punch 08:00 v1 08:00", "4 punch 20:30 v2 08:00-20:30 12:30",
                     "4 total 08:00-20:30 12:30 den 11:30 obed 01:00", c.tuesday,
                     "6 punch 08:00 v1 08:00", "6 punch 16:30 v2 08:00-16:30 08:30",
                     "6 total 08:00-16:30 08:30 den 08:00 obed 00:30"}));
    EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), "-04:30");
  }
}

TEST_F(Workaday, EndOfBalancingPeriodOnAFundEntryBooksOnlyWhatCounts) {
  // Stamp Wednesday 00:00; Monday 10:30 and Tuesday 8:30 leave +3:00 at the end of Tuesday. A
  // fund entry of Wednesday sorts before the day's punches, so it is the row that closes the
  // period: it takes the note, 3:00 is erased there, and the entry adds what it adds without the
  // stamp. Wednesday's 8:00 meets its plan.
  Stamp(Wed6);
  w.SetSaldoFinish(&finish);
  Tini({{"ZobrazujSkrty", "1"}});
  struct Case {
    const char *name;
    E entry;
    const char *row;
    const char *end;
  };
  const std::vector<Case> cases = {
      {"an uncounted entry adds nothing",
       {Wed6, T(2, 0), 23},
       "6 fund Lekar vysetreni nepočítá se 'Konec vyrovnávacího období' ed=COMPUTER",
       ""},
      {"a struck entry adds nothing",
       {Wed6, T(8, 0), 21, 30001},
       "6 fund Dovolena 'Konec vyrovnávacího období' ed=COMPUTER",
       ""},
      {"a counted entry adds its time after the erasure",
       {Wed6, T(2, 0), 21},
       "6 fund Dovolena 02:00 'Konec vyrovnávacího období' ed=COMPUTER",
       "02:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Data(Mon4, Wed6,
         {{Mon4, T(8, 0), 1},
          {Mon4, T(19, 30), 2},
          {Tue5, T(8, 0), 1},
          {Tue5, T(17, 0), 2},
          {Wed6, T(8, 0), 1},
          {Wed6, T(16, 30), 2}},
         {c.entry}, true);
    EXPECT_EQ(Evaluate(Mon4, Wed6),
              (Lines{"4 punch 08:00 v1 08:00", "4 punch 19:30 v2 08:00-19:30 11:30",
                     "4 total 08:00-19:30 11:30 den 10:30 obed 01:00", "5 punch 08:00 v1 08:00",
                     "5 punch 17:00 v2 08:00-17:00 09:00",
                     "5 total 08:00-17:00 09:00 den 08:30 obed 00:30", c.row,
                     "6 punch 08:00 v1 08:00", "6 punch 16:30 v2 08:00-16:30 08:30",
                     "6 total 08:00-16:30 08:30 den 08:00 obed 00:30"}));
    EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), c.end);
  }
}

TEST_F(Workaday, EndOfBalancingPeriodIsJudgedOnceOnTheStampsDay) {
  const int Thu7 = Fri1 + 6;
  Stamp(Tue5 + T(12, 0));
  w.SetSaldoFinish(&finish);
  // Monday 4:00 worked (-4:00), Tuesday 8:00 (-4:00 still), Wednesday 6:00-22:00 less a lunch of
  // 1:00 = 15:00 (+3:00), Thursday empty (-5:00). The period is judged on Tuesday's first row at
  // -4:00: nothing is erased, and Wednesday's +3:00 stays.
  Data(Mon4, Thu7,
       {{Mon4, T(8, 0), 1},
        {Mon4, T(12, 0), 2},
        {Tue5, T(8, 0), 1},
        {Tue5, T(16, 30), 2},
        {Wed6, T(6, 0), 1},
        {Wed6, T(22, 0), 2}});
  EXPECT_EQ(
      Evaluate(Mon4, Thu7),
      (Lines{"4 punch 08:00 v1 08:00", "4 punch 12:00 v2 08:00-12:00 04:00",
             "4 total 08:00-12:00 04:00 den 04:00", "5 punch 08:00 v1 08:00",
             "5 punch 16:30 v2 08:00-16:30 08:30", "5 total 08:00-16:30 08:30 den 08:00 obed 00:30",
             "6 punch 06:00 v1 06:00", "6 punch 22:00 v2 06:00-22:00 16:00",
             "6 total 06:00-22:00 16:00 den 15:00 obed 01:00", "7 empty"}));
  EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), "-05:00");
}

// --- Failures
// ---------------------------------------------------------------------------------------

TEST_F(Workaday, PersonOutsideThePoolIsNotEvaluated) {
  rLine res;
  w.SetKBazen(&ctx.persons);
  w.SetKtb(&kTb);
  EXPECT_FALSE(w.InsertEvents(Mon4, Mon4, 77, -1, res));
  EXPECT_TRUE(ctx.db.asked.empty());
}

TEST_F(Workaday, MissingCallbacksStopTheEvaluation) {
  Data(Mon4, Mon4, {{Mon4, T(8, 0), 1}, {Mon4, T(16, 0), 2}});
  ASSERT_TRUE(Run(Mon4, Mon4));
  w.OnFinish = nullptr;
  EXPECT_EQ(testsupport::MessageOf<rtl::Exception>([&] {
              rLine res;
              w.InsertEvents(Mon4, Mon4, 5, -1, res);
            }),
            "shadow.InsertEvents.OnFinish is not assigned");
  w.OnDetailRadek = nullptr;
  EXPECT_EQ(testsupport::MessageOf<rtl::Exception>([&] {
              rLine res;
              w.InsertEvents(Mon4, Mon4, 5, -1, res);
            }),
            "shadow.PrepisVypocty2.OnDetailRadek is not assigned");
  // The temporary tables are gone and kTb can be evaluated again.
  EXPECT_EQ(w.Temp(), nullptr);
  EXPECT_EQ(w.kRegister(), nullptr);
  w.OnFinish = [](rtl::TObject *) {};
  w.OnDetailRadek = [](const RFinType &) {};
  ASSERT_TRUE(Run(Mon4, Mon4));
  EXPECT_EQ(Sheet(kTb).size(), 3u);
}

// --- Other terminals and persons
// -------------------------------------------------------------------

TEST_F(Workaday, OneTerminalOnly) {
  Data(Mon4, Mon4, {{Mon4, T(8, 0), 1}, {Mon4, T(16, 30), 2}});
  Copy("select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,"
       "REGISTER.PKEY,TLD.\"Tlds\" AS TLDNAME from REGISTER inner join TSONDY on "
       "TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID inner join TLD on TLD.TID=REGISTER.TID "
       "where REGISTER.DT>=45355 and REGISTER.DT<45356 and REGISTER.REZ<30000 and REGISTER.GID=5 "
       "and REGISTER.TID in (1) order by REGISTER.TID,REGISTER.DT,REGISTER.PKEY",
       *punchAnswer);
  Copy("select * from REGISTER,FONDYRES   where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 "
       "and  (REGISTER.DT >=45355 and REGISTER.DT <45356) and   REGISTER.GID=5 and   "
       "REGISTER.TID in (1)   order by REGISTER.TID, REGISTER.DT, REGISTER.PKEY ",
       *fundAnswer);
  ASSERT_TRUE(Run(Mon4, Mon4, 1));
  EXPECT_EQ(Sheet(kTb), (Lines{"4 punch 08:00 v1 08:00", "4 punch 16:30 v2 08:00-16:30 08:30",
                               "4 total 08:00-16:30 08:30 den 08:00 obed 00:30"}));
}

TEST_F(Workaday, BulkEvaluationOfAList) {
  Data(Mon4, Mon4, {{Mon4, T(8, 0), 1}, {Mon4, T(16, 30), 2}});
  // The bulk selects of persons 5 and 4 answer with person 5's punches.
  const std::string punches =
      "select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,"
      "REGISTER.PKEY,TLD.\"Tlds\" AS TLDNAME from REGISTER inner join TSONDY on "
      "TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID inner join TLD on TLD.TID=REGISTER.TID "
      "where REGISTER.DT>'45355' and REGISTER.DT<'45356' and REGISTER.REZ<30000 and REGISTER.GID "
      "in (5, 4) order by REGISTER.GID,REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY";
  const std::string entries =
      "select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES   where "
      "FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and  (REGISTER.DT > 45355 and "
      "REGISTER.DT<45356)AND   REGISTER.GID in (5, 4)  order by REGISTER.GID, REGISTER.DT, "
      "REGISTER.PKEY ";
  Copy(punches, *punchAnswer);
  Copy(entries, *fundAnswer);
  testsupport::Plans(ctx.db, 4, {});
  Run(Mon4, Mon4); // wires the callbacks
  finished = 0;
  w.HromadneGID(Mon4, Mon4, "5, 4", 2);
  // Person 4 has no punches: an empty day. Person 5's closing row has no day and sorts first.
  EXPECT_EQ(Sheet(kTb), (Lines{"4 empty", "30 punch 00:00 v", "4 punch 08:00 v1 08:00",
                               "4 punch 16:30 v2 08:00-16:30 08:30",
                               "4 total 08:00-16:30 08:30 den 08:00 obed 00:30"}));
  EXPECT_EQ(testsupport::Walk(kTb, "GID"), "4,5,5,5,5");
  EXPECT_EQ(finished, 1);
}

// --- ravk: the balance carried in and paid-out overtime
// ---------------------------------------------

class CarryOver : public Workaday {
protected:
  CarryOver() {
    core::SetProgramKind(core::TProgramKind::ravk);
    w.SetPrevodSalda(&carry);
    Tini({{"PrevodPrescasu", "1"}});
    Data(Fri1, Fri1, {});
  }
  testsupport::FakeCarry carry;
};

TEST_F(CarryOver, CarryOverRowByBalance) {
  struct Case {
    const char *name;
    double saldo;
    bool minusove;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"two hours", T(2, 0), false, {"1 carry Převod salda únor 02:00 ed=COMPUTER", "1 empty"}},
      {"30 s", T(0, 0, 30), false, {"1 empty"}},
      {"ten hours short",
       -T(10, 0),
       false,
       {"1 carry Převod salda únor -10:00 ed=COMPUTER", "1 empty"}},
      {"eleven hours short", -T(11, 0), false, {"1 empty"}},
      {"eleven hours short with MinusoveSaldo",
       -T(11, 0),
       true,
       {"1 carry Převod salda únor -11:00 ed=COMPUTER", "1 empty"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tini({{"PrevodPrescasu", "1"}, {"MinusoveSaldo", c.minusove ? "1" : "0"}});
    carry.in.SaldoFloat = c.saldo;
    EXPECT_EQ(Evaluate(Fri1, Fri1), c.expected);
  }
}

TEST_F(CarryOver, CarriedBalanceAddsToTheRunningTotalButNotToTheNetBalance) {
  carry.in.SaldoFloat = T(2, 0);
  ASSERT_EQ(Evaluate(Fri1, Fri1),
            (Lines{"1 carry Převod salda únor 02:00 ed=COMPUTER", "1 empty"}));
  kTb.First();
  EXPECT_EQ(core::FloatToTime(Num(kTb, "soucet_ke_dnu")), "02:00");
  EXPECT_EQ(core::FloatToTime(Num(kTb, "csaldo_ke_dnu")), "-08:00");
  // The plan of Friday 8:00 against 2:00 carried in.
  EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), "-06:00");
  EXPECT_EQ(core::FloatToTime(details.back().Prevedeny_Prescas), "02:00");
}

TEST_F(CarryOver, PaidOutEntryIsWrittenOnceAndCountedAtOnce) {
  carry.in.proplatitNh = T(1, 30);
  carry.in.proplatitMesic = 2;
  carry.in.proplatitRok = 2024;
  // The database as the statement leaves it: the entry is among the fund entries read again.
  w.OnSql = [this](rtl::TObject *, const std::string &sql) {
    statements.push_back(sql);
    AddEntry(*fundAnswer, {Fri1, T(1, 30), 19}, 5000);
  };
  ASSERT_TRUE(Run(Fri1, Fri1));
  EXPECT_EQ(statements,
            (Lines{"insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) values  "
                   "(gen_id(register_gen,1),'45352.0625',5,0,-1,0,0,'Propl. prescas za 2/2024')"}));
  EXPECT_EQ(Sheet(kTb), (Lines{"1 fund Proplaceno 01:30 neg"}));
  // The next evaluation finds the entry and writes nothing.
  rLine res;
  ASSERT_TRUE(w.InsertEvents(Fri1, Fri1, 5, -1, res));
  EXPECT_EQ(statements.size(), 1u);
}

TEST_F(CarryOver, PaidOutDayOrMoreIsSplitOnTheFirstDay) {
  carry.in.proplatitNh = T(30, 0);
  carry.in.proplatitMesic = 2;
  carry.in.proplatitRok = 2024;
  ASSERT_TRUE(Run(Fri1, Fri1));
  EXPECT_EQ(statements,
            (Lines{"insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) select "
                   "gen_id(register_gen,1),'45352.5',5,0,-1,0,0,'Propl. prescas za 2/2024' from "
                   "rdb$database union all select gen_id(register_gen,1),'45352.5',5,0,-1,0,0,"
                   "'Propl. prescas za 2/2024' from rdb$database union all select "
                   "gen_id(register_gen,1),'45352.25',5,0,-1,0,0,'Propl. prescas za 2/2024' from "
                   "rdb$database"}));
}

TEST_F(CarryOver, NoPaidOutEntry) {
  struct Case {
    const char *name;
    int day;
    bool withFund19;
    bool onlyUpToNow;
  };
  const int jan2016 = static_cast<int>(rtl::EncodeDate(2016, 1, 1));
  const int apr2024 = static_cast<int>(rtl::EncodeDate(2024, 4, 1));
  const std::vector<Case> cases = {
      {"January 2016 and before", jan2016, true, false},
      {"the fund definitions lack paid-out overtime", Fri1, false, false},
      {"a month after now when transfers are only up to the current month", apr2024, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    statements.clear();
    carry.in.proplatitNh = T(1, 30);
    carry.in.SaldoFloat = T(2, 0);
    if (!c.withFund19) {
      kFondy.First();
      ASSERT_TRUE(kFondy.Locate("PKEY", {int64_t{19}}));
      kFondy.Delete();
    }
    Tini({{"PrevodPrescasu", "1"}, {"PrevodyJenProMesic", c.onlyUpToNow ? "1" : "0"}});
    Data(c.day, c.day, {});
    ASSERT_TRUE(Run(c.day, c.day));
    EXPECT_TRUE(statements.empty());
    // The carry-over row only where transfers are allowed.
    kTb.First();
    EXPECT_EQ(testsupport::Line(kTb).find("carry") != std::string::npos, !c.onlyUpToNow);
  }
}

TEST_F(CarryOver, StoresTheBalanceOfAnAutomaticGroup) {
  TAutoSaldo autoSaldo;
  const TFieldType I = TFieldType::ftInteger, S = TFieldType::ftString;
  testsupport::Build(ctx.db.Answer("select GROUPS.* from AUTOSALDO left join GROUPS on "
                                   "AUTOSALDO.PSID=GROUPS.ID "),
                     {{"ID", I}, {"PS", S, 30}}, {{int64_t{10}, "Dílna"}});
  testsupport::Build(ctx.db.Answer(" select GROUPS.* from GROUPS where GROUPS.id not in (select "
                                   "psid from AUTOSALDO)  and (groups.id<>3) and (groups.id<>1) "
                                   "order by groups.ps "),
                     {{"ID", I}, {"PS", S, 30}}, {});
  autoSaldo.OnDataSet = ctx.db.Callback();
  autoSaldo.Load();
  w.SetAutoSaldo(&autoSaldo);
  carry.in.SaldoFloat = T(2, 0);
  ASSERT_TRUE(Run(Fri1, Fri1));
  const std::string fri = std::to_string(Fri1);
  EXPECT_EQ(carry.calls,
            (Lines{"GetComplexSaldo 5 " + fri, "SetDi " + fri, "SetGid 5", "SetNPP150 ",
                   "SetDi " + fri, "SetLockSalda 0", "SaveResult", "SaveNhRegistrace 5 202403 "}));

  carry.calls.clear();
  Tini({{"PrevodPrescasu", "1"}, {"LockSalda", "1"}});
  ASSERT_TRUE(Run(Fri1, Fri1));
  EXPECT_EQ(carry.calls,
            (Lines{"GetComplexSaldo 5 " + fri, "SetDi " + fri, "SetGid 5", "SetNPP150 ",
                   "SetDi " + fri, "SetLockSalda 1", "SaveNhRegistrace 5 202403 "}));
}

TEST_F(CarryOver, EndOfBalancingPeriodOnTheFirstDayClosesOnTheBalanceCarriedIn) {
  // A stamp a second before a month begins ends the period on the month's first day, whose own
  // plan belongs to the new period: what is judged there is the balance carried in.
  const int jan1 = static_cast<int>(rtl::EncodeDate(2025, 1, 1));
  const int jan2 = jan1 + 1, jan3 = jan1 + 2;
  const int jul1 = static_cast<int>(rtl::EncodeDate(2024, 7, 1)), jul2 = jul1 + 1;
  const double lateOn = rtl::EncodeTime(23, 59, 59, 0);
  w.SetSaldoFinish(&finish);
  // 1 January is a holiday (plan 0); Monday 1 July a working day of 8:00.
  testsupport::Holidays(ctx.db, {static_cast<double>(jan1)});
  struct Case {
    const char *name;
    double stamp;
    int first, last;
    double saldo;
    std::vector<P> punches;
    Lines expected;
    const char *end;
  };
  const std::vector<P> july = {
      {jul1, T(8, 0), 1}, {jul1, T(16, 30), 2}, {jul2, T(8, 0), 1}, {jul2, T(16, 30), 2}};
  const Lines julyRows = {"1 punch 16:30 v2 08:00-16:30 08:30",
                          "1 total 08:00-16:30 08:30 den 08:00 obed 00:30",
                          "2 punch 08:00 v1 08:00", "2 punch 16:30 v2 08:00-16:30 08:30",
                          "2 total 08:00-16:30 08:30 den 08:00 obed 00:30"};
  const auto closedInJuly = [&julyRows](const std::string &carried) {
    Lines lines = {"1 carry Převod salda červen " + carried + " ed=COMPUTER",
                   "1 punch 08:00 v1 08:00 'Konec vyrovnávacího období' ed=COMPUTER"};
    lines.insert(lines.end(), julyRows.begin(), julyRows.end());
    return lines;
  };
  const std::vector<Case> cases = {
      // +5:00 carried in against the holiday's plan of 0: erased on the holiday row, which keeps
      // the note. Thursday and Friday are empty: 0:00 against 16:00.
      {"a positive balance carried in is erased on the holiday",
       (jan1 - 1) + lateOn,
       jan1,
       jan3,
       T(5, 0),
       {},
       {"1 carry Převod salda prosinec 05:00 ed=COMPUTER",
        "1 holiday Svátek den  'Konec vyrovnávacího období' ed=COMPUTER", "2 empty", "3 empty"},
       "-16:00"},
      // -3:00 carried in: nothing closes on 1 January. Thursday and Friday 7:00-20:00 less a
      // lunch of 1:00 = 12:00 each: -3:00 + 24:00 against 16:00 = +5:00, with nothing erased
      // when the balance turns positive.
      {"a balance below zero carried in stays, however the month goes on",
       (jan1 - 1) + lateOn,
       jan1,
       jan3,
       -T(3, 0),
       {{jan2, T(7, 0), 1}, {jan2, T(20, 0), 2}, {jan3, T(7, 0), 1}, {jan3, T(20, 0), 2}},
       {"1 carry Převod salda prosinec -03:00 ed=COMPUTER", "1 holiday Svátek den ",
        "2 punch 07:00 v1 07:00", "2 punch 20:00 v2 07:00-20:00 13:00",
        "2 total 07:00-20:00 13:00 den 12:00 obed 01:00", "3 punch 07:00 v1 07:00",
        "3 punch 20:00 v2 07:00-20:00 13:00", "3 total 07:00-20:00 13:00 den 12:00 obed 01:00"},
       "05:00"},
      // +3:00 carried in, all of it erased on 1 July's first row after the carry-over row, 1 July
      // left out of the judgement. Monday and Tuesday 8:00 each against their plan: 0:00.
      {"a positive balance carried in is erased whole on a working day", (jul1 - 1) + lateOn, jul1,
       jul2, T(3, 0), july, closedInJuly("03:00"), ""},
      // +10:00 is erased whole too, not 10:00 less the 8:00 planned on 1 July.
      {"a balance carried in above the first day's plan is erased whole", (jul1 - 1) + lateOn, jul1,
       jul2, T(10, 0), july, closedInJuly("10:00"), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stamp(c.stamp);
    carry.in.SaldoFloat = c.saldo;
    Data(c.first, c.last, c.punches);
    EXPECT_EQ(Evaluate(c.first, c.last), c.expected);
    EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), c.end);
  }
}

TEST_F(CarryOver, RavkserviceCarriesNothing) {
  core::SetProgramKind(core::TProgramKind::ravkservice);
  carry.in.SaldoFloat = T(2, 0);
  carry.in.proplatitNh = T(1, 30);
  EXPECT_EQ(Evaluate(Fri1, Fri1), (Lines{"1 empty"}));
  EXPECT_TRUE(carry.calls.empty());
  EXPECT_TRUE(statements.empty());
}

} // namespace
} // namespace engine
