// Monthly results over a hand-built month: the sums of day totals, holidays, lunches, night and
// afternoon work, funds, carry-over and paid-out overtime, voucher days; the result rows with
// their keys, labels, counts and flags; overtime transfers and the other variants of the balance;
// several persons in one run; and the readers of the results.
#include "engine/aFinal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "core/joMsgs.h"
#include "engine/aFinCros.h"
#include "engine/aTableTypes.h"
#include "support/evalcontext.h"
#include "support/funds.h"
#include "support/memtable_rows.h"
#include "support/resultrows.h"

namespace engine {
namespace {

using memtable::TkbmMemTable;
using memtable::Value;
using testsupport::MessageOf;
using testsupport::OfDay;
using testsupport::T;

constexpr double Zero = 1e-11;

// March 2024: Friday 1 to Sunday 31, with the holiday on Friday 29. Twenty planned working days
// of 8 hours: 9600 minutes.
const int March1 = static_cast<int>(rtl::EncodeDate(2024, 3, 1));
int March(int day) { return March1 + day - 1; }

double Minutes(double value) { return std::round(value * 1440 * 1000) / 1000; }

// A result row: key, label in quotes, value in minutes, then the count, "hidden" and "bold" when
// they apply. A Visible or Bold that is neither true nor what every row has shows as such.
std::string ResultLine(TkbmMemTable &t) {
  char value[32];
  std::snprintf(value, sizeof value, "%g", Minutes(t.FieldByName("Value").AsFloat()));
  std::string line =
      t.FieldByName("Pkey").AsString() + " '" + t.FieldByName("Name").AsString() + "' " + value;
  if (!t.FieldByName("Count").IsNull())
    line += " n=" + t.FieldByName("Count").AsString();
  if (t.FieldByName("Visible").IsNull())
    line += " visible=null";
  else if (!t.FieldByName("Visible").AsBoolean())
    line += " hidden";
  if (!t.FieldByName("Bold").IsNull())
    line += t.FieldByName("Bold").AsBoolean() ? " bold" : " bold=false";
  return line;
}

std::vector<std::string> ResultLines(TkbmMemTable &t, int gid = 5) {
  std::vector<std::string> lines;
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("GID").AsInteger() == gid)
      lines.push_back(ResultLine(t));
  return lines;
}

// The keys of the person's rows, comma-separated.
std::string Keys(TkbmMemTable &t, int gid = 5) {
  std::string keys;
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("GID").AsInteger() == gid)
      keys += (keys.empty() ? "" : ",") + t.FieldByName("Pkey").AsString();
  return keys;
}

using Cells = std::vector<std::pair<const char *, Value>>;

class Vysledky : public ::testing::Test, protected testsupport::EvalContext {
protected:
  Vysledky() {
    testsupport::ResultLabels();
    testsupport::Holidays(db, {static_cast<double>(March(29))});
    context = Make({}, March(1), March(31));
    CreatekTb(kTb);
    testsupport::FundDefinitions(definitions);
    cros = std::make_unique<TCrosTable>(context.get());
    cros->ClearTable();
    vys = std::make_unique<TVysledky>(kTb, definitions);
    vys->Setglobal(context.get());
    vys->SetKCro(&cros->kCross());
  }

  // Appends a day row of the person on the day; PKEY and GID are always filled.
  void Add(int gid, int day, const Cells &cells) {
    kTb.Append();
    kTb.FieldByName("PKEY").SetAsInteger(++pkey);
    kTb.FieldByName("GID").SetAsInteger(gid);
    kTb.FieldByName("DI").SetAsInteger(March(day));
    for (const auto &[name, value] : cells)
      kTb.FieldByName(name).SetValue(value);
    kTb.Post();
  }

  // A fund row of kind bUcet: its fund index, its fondPricitani, its signed amount and fondSuma.
  void Fund(int gid, int day, int64_t bUcet, int64_t index, int64_t pricitani, double soucet,
            double suma, const Cells &more = {}) {
    Cells cells = {{"bUcet", bUcet},   {"fondIndex", index}, {"fondPricitani", pricitani},
                   {"SOUCET", soucet}, {"fondSuma", suma},   {"TID", int64_t{0}}};
    cells.insert(cells.end(), more.begin(), more.end());
    Add(gid, day, cells);
  }

  // The month of person 5, worked out by hand:
  //   day totals S = 510 + 540 + 1 + 240 minutes, the holiday's 480 credited: fSoucet 1771;
  //   overtime 330, lunch 60 (twice above a minute), lunch correction D 10, overtime cut R 20;
  //   night work 120 with lunch 15, afternoon 180 (3:00:40 cut to minutes) with lunch 20;
  //   fund 21 counted to the days: F 480 (one row); fund 22 and probe-number fund 3 lower the
  //   plan: FP 540 (two rows); fund 21 struck out; carry-over C the last fund-18 row's 180;
  //   paid-out overtime P 60 + 30; voucher days 4 (a day total, a fund, a punch, the struck row).
  void Month() {
    Add(5, 4,
        {{"bUcet", int64_t{1}},
         {"SoucetBF", T(8, 30)},
         {"PRESCAS", T(0, 30)},
         {"bObed", T(0, 30)},
         {"OBED", T(0, 30)},
         {"DEN", T(8, 0)},
         {"stravenka", true}});
    Add(5, 5,
        {{"bUcet", int64_t{1}},
         {"SoucetBF", T(9, 0)},
         {"PRESCAS", T(1, 0)},
         {"bObed", T(0, 30)},
         {"OBED", T(0, 30)},
         {"delta_obed", T(0, 10)},
         {"URIZNUTY_PRESCAS", T(0, 20)},
         {"Noc", T(2, 0)},
         {"NocObed", T(0, 15)},
         {"JeNoc", true},
         {"Odp", T(3, 0, 40)},
         {"odpObed", T(0, 20)},
         {"JeOdp", true}});
    // Night work on a punch row counts nowhere, nor a minute of afternoon work.
    Add(5, 5, {{"Noc", T(0, 40)}, {"JeNoc", true}, {"stravenka", true}});
    Add(5, 6, {{"bUcet", int64_t{1}}, {"SoucetBF", T(0, 1)}, {"Odp", T(0, 1)}, {"JeOdp", true}});
    Add(5, 9, {{"bUcet", int64_t{1}}, {"SoucetBF", T(4, 0)}, {"PRESCAS", T(4, 0)}});
    Add(5, 29, {{"bUcet", int64_t{5}}, {"DEN", T(8, 0)}, {"PRAZDNYDEN", int64_t{0}}});
    Fund(5, 7, 2, 21, 1, T(8, 0), T(8, 0), {{"stravenka", true}});
    // Whole days of fondSuma are dropped from the fund sums.
    Fund(5, 8, 4, 22, 2, T(8, 0), 2 + T(8, 0));
    Fund(5, 6, 2, 3, 2, T(1, 0), T(1, 0));
    Fund(5, 11, 2, 21, 1, T(8, 0), T(8, 0), {{"REZ", int64_t{30005}}, {"stravenka", true}});
    Fund(5, 1, 2, 18, 1, T(2, 0), T(2, 0));
    Fund(5, 1, 2, 18, 1, T(3, 0), T(3, 0));
    Fund(5, 12, 2, 19, 0, 0, T(1, 0));
    Fund(5, 13, 2, 19, 0, 0, T(0, 30));
    // Weekend and holiday work as the month evaluator splits it; person 4's is not read.
    cros->RozdelDnyPlusPrescas(5, March(4), T(8, 0), T(0, 30));
    cros->RozdelDnyPlusPrescas(5, March(9), T(4, 0), T(4, 0));
    cros->RozdelDnyPlusPrescas(4, March(9), T(2, 0), 0);
    cros->RozdelDnyPlusPrescas(5, March(10), T(1, 30), 0);
    cros->RozdelDnyPlusPrescas(5, March(29), T(8, 0), 0);
  }

  void Feed() {
    for (kTb.First(); !kTb.Eof(); kTb.Next())
      vys->AddBUcet2();
  }

  double Result(int key, int gid = 5) { return Minutes(vys->MapIdxToDouble(gid, key)); }

  std::unique_ptr<TGlobal> context;
  TkbmMemTable kTb{"kTb"};
  TkbmMemTable definitions{"kfondy"};
  std::unique_ptr<TCrosTable> cros;
  std::unique_ptr<TVysledky> vys;
  int64_t pkey = 100000;
};

TEST_F(Vysledky, AHandBuiltMonth) {
  Month();
  Feed();
  vys->ZapisVysledky();
  EXPECT_EQ(ResultLines(vys->kVys()),
            (std::vector<std::string>{"1 'Odpracováno' 2111 n=3",
                                      "6 'Převod z min. měsíce ' 180",
                                      "7 'Proplacený přesčas ' 90",
                                      "8 'Odpracováno celkem' 2271 bold",
                                      "9 'Z toho započtené svátky' 480 n=1",
                                      "10 'Fondy započtené do odpracované doby' 480 n=1",
                                      "11 'Plán' 9600 n=20",
                                      "12 'Fondy snižující plán' 540 n=2",
                                      "13 'Plán po odečtení fondů' 9060 bold",
                                      "14 'Ciste saldo' -6969",
                                      "15 'Saldo' -6789 bold",
                                      "16 'Oběd Celkem' 60 n=2",
                                      "17 'Nárok na stravenky' 0 n=4",
                                      "18 'Práce v sobotu ' 240 n=1 hidden",
                                      "19 'Práce v neděli' 90 n=1 hidden",
                                      "20 'Práce o víkendu' 330 n=2",
                                      "21 'Práce ve svátek' 480 n=1",
                                      "22 'Práce odpoledne' 180 n=1",
                                      "23 'Práce odp. - obed' 160 n=1",
                                      "24 'Práce v noci' 120 n=1",
                                      "25 'Práce v noci - oběd' 105 n=1"}));
  ASSERT_TRUE(vys->kVys().Locate("GID;Pkey", {int64_t{5}, int64_t{17}}));
  EXPECT_EQ(vys->kVys().FieldByName("Value").AsFloat(), Zero);
  EXPECT_EQ(vys->kVys().FieldByName("ShowValue").DisplayText(), "");
  ASSERT_TRUE(vys->kVys().Locate("GID;Pkey", {int64_t{5}, int64_t{1}}));
  EXPECT_EQ(vys->kVys().FieldByName("ShowValue").DisplayText(), "35:11");
  ASSERT_TRUE(vys->kVys().Locate("GID;Pkey", {int64_t{5}, int64_t{15}}));
  EXPECT_EQ(vys->kVys().FieldByName("ShowValue").DisplayText(), "-113:09");

  const RResultType &r = vys->ResType();
  EXPECT_EQ(r.Gid, 5);
  const std::map<std::string, double> figures = {{"DenBezfondu", r.DenBezfondu},
                                                 {"Prescas", r.Prescas},
                                                 {"PrevedenyPrescas", r.PrevedenyPrescas},
                                                 {"FoDen", r.FoDen},
                                                 {"FoPlan", r.FoPlan},
                                                 {"DenPlusFondy", r.DenPlusFondy},
                                                 {"Plan", r.Plan},
                                                 {"UpravenyPlan", r.UpravenyPlan},
                                                 {"Saldo", r.Saldo},
                                                 {"ObedCelkem", r.ObedCelkem},
                                                 {"Noc", r.Noc},
                                                 {"ProplatitPrescas", r.ProplatitPrescas},
                                                 {"SaldoCiste", r.SaldoCiste}};
  const std::map<std::string, double> expected = {
      {"DenBezfondu", 1721}, {"Prescas", 330},       {"PrevedenyPrescas", 0},
      {"FoDen", 480},        {"FoPlan", 540},        {"DenPlusFondy", 2201},
      {"Plan", 9600},        {"UpravenyPlan", 9060}, {"Saldo", -6789},
      {"ObedCelkem", 60},    {"Noc", 120},           {"ProplatitPrescas", 90},
      {"SaldoCiste", -6969}};
  for (const auto &[name, value] : figures)
    EXPECT_EQ(Minutes(value), expected.at(name)) << name;
  EXPECT_EQ(r.ObedDnu, 2);
  EXPECT_EQ(r.PracDnu, 20);
  EXPECT_EQ(r.FoDeni, 1);
  EXPECT_EQ(r.FoPlani, 2);
  EXPECT_EQ(r.OdpracDnu, 0);
  EXPECT_EQ(r.Noci, 1);
  EXPECT_EQ(r.Gids, "Nováková Jana 105");
  EXPECT_EQ(r.Pr, "Nováková");
  EXPECT_EQ(r.Jm, "Jana");
  EXPECT_EQ(r.PID, "105");
  EXPECT_EQ(r.Psid, 10);
  EXPECT_EQ(r.Psids, "Dílna");
  EXPECT_EQ(Minutes(vys->Saldo()), 0) << "the balance is cleared after writing";

  // The fund sums: probe-number fund 3 is fund 23; the struck-out entry, the carry-over and the
  // paid-out overtime make no rows.
  EXPECT_EQ(
      testsupport::FilledRows(vys->getFondy(),
                              {.skip = {"Pit"}, .plain = {"Sof", "Nef", "SoNef", "PoPaf", "Svf"}}),
      (std::vector<std::string>{
          "FONDINDEX=23 FONDNAME=Lékař vyšetř GID=5 PoPa=01:00 PoPai=1 PoPaf=0.125 "
          "foNic=01:00 addType=0",
          "FONDINDEX=22 FONDNAME=Nemoc GID=5 PoPa=08:00 PoPai=1 PoPaf=1 foPlan=08:00 "
          "addType=2",
          "FONDINDEX=21 FONDNAME=Dovolená GID=5 PoPa=08:00 PoPai=1 PoPaf=1 foDen=08:00 "
          "addType=1"}));
  EXPECT_EQ(vys->getFondy().FieldByName("FONDNAME").DisplayName(), "Name");
  EXPECT_EQ(vys->getFondy().FieldByName("foDen").DisplayName(), "+den");
  EXPECT_EQ(vys->getFondy().FieldByName("foPlan").DisplayName(), "-plan");
  EXPECT_EQ(vys->getFondy().FieldByName("foNic").DisplayName(), "foNic");
}

TEST_F(Vysledky, TransfersAndTheOtherParts) {
  const struct {
    const char *name;
    double received, sent;
    bool overtime = false;
    double vaVePlan = 0;
    double erased = 0;
    const char *keys;
    std::map<int, double> values;
    double denBezfondu, saldo;
  } cases[] = {
      // Received 8 h, sent 1 h: keys 3 to 5, no 6; key 5 is the balance plus the transfer.
      {"transfer",
       T(8, 0),
       T(1, 0),
       false,
       0,
       0,
       "1,3,4,5,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
       {{3, 480}, {4, -60}, {5, -5949}, {8, 2271}, {14, -6549}, {15, -6369}},
       2141,
       -6369},
      {"more sent than received",
       T(1, 0),
       T(2, 0),
       false,
       0,
       0,
       "1,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
       {{6, 180}, {14, -7029}, {15, -6849}},
       1661,
       -6849},
      {"exactly five minutes",
       T(0, 10),
       T(0, 5),
       false,
       0,
       0,
       "1,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
       {{6, 180}, {15, -6784}},
       1726,
       -6784},
      {"overtime counted",
       0,
       0,
       true,
       0,
       0,
       "1,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
       {{1, 2111}, {15, -6789}},
       2051,
       -6789},
      {"own plan",
       0,
       0,
       false,
       T(100, 0),
       0,
       "1,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
       {{11, 6000}, {13, 5460}, {15, -3189}},
       1721,
       -3189},
      {"own plan of a minute",
       0,
       0,
       false,
       T(0, 1),
       0,
       "1,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
       {{11, 9600}, {15, -6789}},
       1721,
       -6789},
      {"erased balance",
       0,
       0,
       false,
       0,
       T(2, 0),
       "1,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
       {{8, 2271}, {14, -7089}, {15, -6909}},
       1721,
       -6909},
  };
  Month();
  for (const auto &c : cases) {
    vys = std::make_unique<TVysledky>(kTb, definitions);
    vys->Setglobal(context.get());
    vys->SetKCro(&cros->kCross());
    Feed();
    vys->SetPrijatyPrescas(c.received);
    vys->SetOdeslanyPrescas(c.sent);
    vys->SetZapoctiPrescas(c.overtime);
    vys->SetVaVe(c.vaVePlan > 0);
    vys->SetVaVePlan(c.vaVePlan);
    vys->CorFinSaldo(c.erased);
    vys->ZapisVysledky();
    EXPECT_EQ(Keys(vys->kVys()), c.keys) << c.name;
    for (const auto &[key, value] : c.values)
      EXPECT_EQ(Result(key), value) << c.name << " key " << key;
    EXPECT_EQ(Minutes(vys->ResType().DenBezfondu), c.denBezfondu) << c.name;
    EXPECT_EQ(Minutes(vys->ResType().Saldo), c.saldo) << c.name;
    EXPECT_EQ(Minutes(vys->ResType().PrevedenyPrescas), Minutes(c.received - c.sent)) << c.name;
  }
}

TEST_F(Vysledky, PaidOutOvertimeAboveAMinute) {
  const struct {
    double paid;
    const char *keys;
  } cases[] = {
      // One minute made from a date, and summed from the zero, is not above a minute.
      {OfDay(March(12), 0, 1), "1,6,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25"},
      {OfDay(March(12), 0, 2), "1,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25"},
  };
  for (const auto &c : cases) {
    kTb.EmptyTable();
    vys = std::make_unique<TVysledky>(kTb, definitions);
    vys->Setglobal(context.get());
    vys->SetKCro(&cros->kCross());
    Fund(5, 12, 2, 19, 0, 0, c.paid);
    Feed();
    vys->ZapisVysledky();
    EXPECT_EQ(Keys(vys->kVys()), c.keys) << Minutes(c.paid);
  }
  EXPECT_EQ(Result(7), 2);
}

TEST_F(Vysledky, AMonthWithoutRowsAndThePersonsOwnFigures) {
  vys->SetRidiciPracovnik(true);
  vys->SetNPP150(T(1, 0));
  vys->SetSumNhb150(T(3, 0));
  cros->RozdelDnyPlusPrescas(4, March(9), T(2, 0), 0);
  vys->ZapisVysledky();
  EXPECT_EQ(ResultLines(vys->kVys()),
            (std::vector<std::string>{"1 'Odpracováno' 0 n=0",
                                      "6 'Převod z min. měsíce ' 0",
                                      "8 'Odpracováno celkem' 0 bold",
                                      "9 'Z toho započtené svátky' 0 n=0",
                                      "10 'Fondy započtené do odpracované doby' 0 n=0",
                                      "11 'Plán' 9600 n=20",
                                      "12 'Fondy snižující plán' 0 n=0",
                                      "13 'Plán po odečtení fondů' 9600 bold",
                                      "14 'Ciste saldo' -9600",
                                      "15 'Saldo' -9600 bold",
                                      "16 'Oběd Celkem' 0 n=0",
                                      "17 'Nárok na stravenky' 0 n=0",
                                      "18 'Práce v sobotu ' 0 n=0 hidden",
                                      "19 'Práce v neděli' 0 n=0 hidden",
                                      "20 'Práce o víkendu' 0 n=0",
                                      "21 'Práce ve svátek' 0 n=0",
                                      "22 'Práce odpoledne' 0 n=0",
                                      "23 'Práce odp. - obed' 0 n=0",
                                      "24 'Práce v noci' 0 n=0",
                                      "25 'Práce v noci - oběd' 0 n=0",
                                      "26 'NPP150   ' 60",
                                      "27 'NPP150 - Celkem' 180"}));
  // A person without cross-table rows gets the zero of the figures themselves.
  ASSERT_TRUE(vys->kVys().Locate("GID;Pkey", {int64_t{5}, int64_t{18}}));
  EXPECT_EQ(vys->kVys().FieldByName("Value").AsFloat(), Zero);
}

TEST_F(Vysledky, TwoCountedFundsOfOneDayCountTheirOwnAmounts) {
  // Each fund row carries its own amount in fondSuma, not the day's running total.
  Fund(5, 4, 4, 21, 1, T(1, 0), T(1, 0));
  Fund(5, 4, 4, 21, 1, T(1, 0), T(1, 0));
  Feed();
  EXPECT_EQ(Minutes(vys->foDen()), 120);
  EXPECT_EQ(Minutes(vys->Fondy().foDen()), 120);
  TkbmMemTable &fo = vys->getFondy();
  ASSERT_TRUE(fo.Locate("GID;FONDINDEX", {int64_t{5}, int64_t{21}}));
  EXPECT_EQ(Minutes(fo.FieldByName("PoPa").AsFloat()), 120);
  EXPECT_EQ(fo.FieldByName("PoPai").AsInteger(), 2);
  vys->ZapisVysledky();
  EXPECT_EQ(Result(10), 120);
}

TEST_F(Vysledky, MissingPartsAreReported) {
  // A fund row without a context: its own sums are added first.
  TVysledky alone(kTb, definitions);
  Fund(5, 4, 2, 21, 1, T(1, 0), T(1, 0));
  kTb.First();
  EXPECT_EQ(MessageOf<EVysledky>([&] { alone.AddBUcet2(); }), "Global je nil");
  EXPECT_EQ(Minutes(alone.foDen()), 60);
  EXPECT_EQ(MessageOf<EVysledky>([&] { alone.ZapisVysledky(); }), "Global je nil");

  // Without a cross table the rows up to key 17 are written, and no figures.
  vys->SetKCro(nullptr);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { vys->ZapisVysledky(); }),
            "TVysledky.kCro neni pripojen");
  EXPECT_EQ(Keys(vys->kVys()), "1,6,8,9,10,11,12,13,14,15,16,17");
  EXPECT_EQ(vys->ResType().Gid, 0);

  // A fund without a definition stops the feed.
  kTb.EmptyTable();
  Fund(5, 4, 2, 25, 1, T(1, 0), T(1, 0));
  kTb.First();
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { vys->AddBUcet2(); }),
            "Fond s indexem 25 neexistuje. Fond byl vymazan ?");
}

TEST_F(Vysledky, PrepareGidWritesABlockPerPerson) {
  Add(4, 4, {{"bUcet", int64_t{1}}, {"SoucetBF", T(7, 0)}});
  Add(4, 5, {{"bUcet", int64_t{1}}, {"SoucetBF", T(6, 0)}, {"stravenka", true}});
  Add(5, 4, {{"bUcet", int64_t{1}}, {"SoucetBF", T(8, 0)}});
  Fund(5, 5, 2, 21, 1, T(2, 0), T(2, 0));
  Add(4, 6, {{"bUcet", int64_t{1}}, {"SoucetBF", T(5, 0)}}); // a later run of person 4
  cros->RozdelDnyPlusPrescas(5, March(9), T(3, 0), 0);
  kTb.Last();
  vys->PrepareGID();
  // Rows read by person and key, so person 4's two blocks interleave.
  EXPECT_EQ(Keys(vys->kVys(), 4), "1,1,6,6,8,8,9,9,10,10,11,11,12,12,13,13,14,14,15,15,16,16,17,"
                                  "17,18,18,19,19,20,20,21,21,22,22,23,23,24,24,25,25");
  EXPECT_EQ(Keys(vys->kVys(), 5), "1,6,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25");
  // Person 4's blocks: 13 hours with a voucher day, then 5 hours with none; person 5: 8 hours
  // and 2 hours of fund, and the Saturday of the cross table.
  std::vector<std::string> four;
  TkbmMemTable &k = vys->kVys();
  for (k.First(); !k.Eof(); k.Next())
    if (k.FieldByName("GID").AsInteger() == 4 &&
        (k.FieldByName("Pkey").AsInteger() == 1 || k.FieldByName("Pkey").AsInteger() == 17))
      four.push_back(ResultLine(k));
  EXPECT_EQ(four, (std::vector<std::string>{"1 'Odpracováno' 780 n=2", "1 'Odpracováno' 300 n=1",
                                            "17 'Nárok na stravenky' 0 n=1",
                                            "17 'Nárok na stravenky' 0 n=0"}));
  EXPECT_EQ(Result(1), 600);
  EXPECT_EQ(Result(10), 120);
  EXPECT_EQ(Result(18), 180);
  EXPECT_EQ(context->Gid(), 4);
  EXPECT_EQ(kTb.FieldByName("PKEY").AsInteger(), 100001);
  // The fund row went to the fund sums of the person it belongs to.
  EXPECT_EQ(testsupport::Walk(vys->getFondy(), "GID"), "5");
}

TEST_F(Vysledky, PrepareGidOnAnEmptyTableWritesNothing) {
  vys->PrepareGID();
  EXPECT_TRUE(vys->kVys().IsEmpty());
  EXPECT_EQ(context->Gid(), 5);
}

TEST_F(Vysledky, OlderSumAndPrepare) {
  Add(5, 4, {{"bUcet", int64_t{1}}, {"SoucetBF", T(9, 0)}, {"DEN", T(8, 0)}, {"PRESCAS", T(1, 0)}});
  Fund(5, 5, 2, 21, 1, T(2, 0), T(2, 0));
  Fund(5, 6, 4, 21, 1, T(3, 0), T(3, 0)); // computed funds are not summed by the older sum
  for (kTb.First(); !kTb.Eof(); kTb.Next())
    vys->AddBUcet();
  vys->ZapisVysledky();
  EXPECT_EQ(Result(1), 600);
  EXPECT_EQ(vys->ResType().OdpracDnu, 1);
  EXPECT_EQ(Minutes(vys->ResType().Prescas), 60);

  // Prepare starts the result table afresh, feeds every row and leaves kTb on its row.
  testsupport::GoTo(kTb, 100002, "PKEY");
  vys->Prepare();
  EXPECT_EQ(Keys(vys->kVys()), "1,6,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25");
  EXPECT_EQ(Result(1), 540 + 120 + 180);
  EXPECT_EQ(kTb.FieldByName("PKEY").AsInteger(), 100002);
}

TEST_F(Vysledky, ReadingBack) {
  Month();
  Feed();
  vys->ZapisVysledky();
  EXPECT_EQ(Result(15), -6789);
  EXPECT_EQ(MessageOf<EVysledky>([&] { vys->MapIdxToDouble(5, 2); }),
            "V tabulce vysledky neni radek Gid=5, Pkey=2");
  RResultType r;
  r.Prescas = 7;
  vys->GetRestructure(5, r);
  EXPECT_EQ(r.Gid, 5);
  // Keys 1 to 10 in turn; key 2 never exists and leaves its figure as it was.
  EXPECT_EQ(Minutes(r.DenBezfondu), 2111);
  EXPECT_EQ(r.Prescas, 7);
  EXPECT_EQ(r.PrevedenyPrescas, 0);
  EXPECT_EQ(Minutes(r.DenPlusFondy), 180);
  EXPECT_EQ(Minutes(r.Plan), 90);
  EXPECT_EQ(Minutes(r.UpravenyPlan), 2271);
  EXPECT_EQ(Minutes(r.ObedCelkem), 480);
  EXPECT_EQ(r.PracDnu, 20);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { vys->GetRestructure(4, r); }),
            "Osoba s Gid=4 neexistuje v tabulce vysledky");
  context->SetGid(4);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { vys->GetRestructure(5, r); }),
            "Ze zadanych udaju nelze zjistit poc. pracovnich dnu gid(4)<>AGid(5)");
  context->SetGid(5);
  EXPECT_EQ(Minutes(vys->GetPlan()), 9600);
  EXPECT_EQ(vys->getPracDnu(), 20);
}

TEST_F(Vysledky, NamesOfPersons) {
  TkbmMemTable persons{"kBazen"};
  testsupport::Build(persons,
                     {{"GID", memtable::TFieldType::ftInteger},
                      {"PR", memtable::TFieldType::ftString, 20},
                      {"JM", memtable::TFieldType::ftString, 20},
                      {"TI", memtable::TFieldType::ftString, 20},
                      {"PID", memtable::TFieldType::ftString, 20}},
                     {{int64_t{5}, "Nováková", "Jana", "Ing.", "105"}});
  TkbmMemTable table{"table"};
  testsupport::Build(table,
                     {{"GID", memtable::TFieldType::ftInteger},
                      {"gids", memtable::TFieldType::ftString, 40},
                      {"pid", memtable::TFieldType::ftString, 20}},
                     {{int64_t{5}}, {int64_t{9}, "stará", "77"}});
  vys->DoplnJmenaOsob(table, persons);
  EXPECT_EQ(testsupport::Walk(table, "gids"), "Nováková Jana Ing. ,Nenalezen");
  EXPECT_EQ(testsupport::Walk(table, "pid"), "105,");
  vys->SetKCro(nullptr);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { vys->DoplnJmenaOsob_RozpisSmen(persons); }),
            "TVysledky.kCro neni pripojen");
}

} // namespace
} // namespace engine
