// The per-day summary: the rows it takes from day totals and fund rows, the meal voucher of a day,
// the closing rows, the voucher table and its digest.
#include "engine/aMoRe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/aTableTypes.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "support/memtable_rows.h"
#include "support/tempfile.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;
using testsupport::Cell;
using testsupport::MessageOf;
using testsupport::Walk;

// One hour as a fraction of a day, because date-time values count in days: 8 * H is eight hours,
// and 1.0 / 1440 is one minute.
constexpr double H = 1.0 / 24;
// D1 is a day number. The fixture's period runs from D1 to D1 + 2, so D1 + 1 is the Saturday used
// in the tests below.
const int D1 = static_cast<int>(rtl::EncodeDate(2024, 3, 1)); // a Friday

using Fields = std::vector<std::pair<const char *, Value>>;

// Builds a person table with persons 7 and 8 and a kTb table, hands both to the summary by
// pointer, and sets the period to 1–3 March 2024. Tests append a row to kTb and then call
// AddbUcet, which works on the row the kTb cursor stands on.
class Summary : public ::testing::Test {
protected:
  Summary() {
    // The summary's name texts come from these columns. For example, PR "Novák", JM "Jan" and PID
    // "123" appear later as "Novák J. 123".
    testsupport::Build(bazen,
                       {{"GID", TFieldType::ftInteger},
                        {"PR", TFieldType::ftString, 20},
                        {"JM", TFieldType::ftString, 20},
                        {"PID", TFieldType::ftString, 20},
                        {"SKUPINA", TFieldType::ftString, 25}},
                       {{int64_t{7}, "Novák", "Jan", "123", "Dílna"},
                        {int64_t{8}, "Černá", "Eva", "456", "Sklad"}});
    // Gives kTb the columns the tests write, such as bUcet, GID, DI, SOUCET and fondStravenka. It
    // also gives the stravenka column, which the tests read back after AddbUcet.
    CreatekTb(kTb);
    // The summary keeps only these pointers. That is why bazen and kTb are declared before more
    // and outlive it.
    more.SetKtb(&kTb);
    more.SetkBazen(&bazen);
    // AddbUcet checks each day against these bounds. A day after D1 + 2 raises an exception (see
    // RowsOutsideTheMonthOrWithoutKindAreRefusedOrLeftOut).
    more.SetOdI(D1);
    more.SetdoI(D1 + 2);
  }

  // Appends a row to t, posted, with the cursor left on it.
  static void Row(TkbmMemTable &t, const Fields &fields) {
    // Append and Post leave the cursor on the new row, which is the row AddbUcet and AddBUcet2
    // then read.
    t.Append();
    for (const auto &[name, value] : fields)
      t.FieldByName(name).SetValue(value);
    t.Post();
  }

  // A day total of person gid that the summary then adds.
  void DayTotal(int64_t gid, int64_t di, double planDen, double den, double soucetPlusFondy) {
    // bUcet 1 marks a day total. SOUCET is set to the same value as DEN, so only SOUCET_PLUS_FONDY
    // can differ from the day's time.
    Row(kTb, {{"bUcet", int64_t{1}},
              {"GID", gid},
              {"DI", di},
              {"plan_den", planDen},
              {"DEN", den},
              {"SOUCET", den},
              {"SOUCET_PLUS_FONDY", soucetPlusFondy}});
    // Called at once, while the cursor is still on the new kTb row, so the summary takes exactly
    // this row.
    more.AddbUcet();
  }

  // A counted fund row with the fund's voucher setting that the summary then adds.
  void Fund(int64_t gid, int64_t di, int64_t fondStravenka) {
    // bUcet 2 marks a fund row, here always fund 21 for 8 h. fondStravenka is the case's setting:
    // TheVoucherOfADay names 1 as entitling, 2 as excluding and 0 as neutral.
    Row(kTb, {{"bUcet", int64_t{2}},
              {"GID", gid},
              {"DI", di},
              {"fondIndex", int64_t{21}},
              {"TLD", "Dovolená"},
              {"SOUCET", 8 * H},
              {"fondPricitani", int64_t{1}},
              {"fondStravenka", fondStravenka}});
    more.AddbUcet();
  }

  // Puts the summary on the person's row of the day.
  void AtDen(int64_t gid, int64_t di) {
    // An ASSERT inside a void helper ends only the helper. The failure is still recorded, and the
    // caller's next checks then read whatever row the cursor is on. The "DI;GID" order matches the
    // default index fields of KDen.
    ASSERT_TRUE(more.KDen().Locate("DI;GID", {di, gid})) << gid << " " << di;
  }

  TkbmMemTable bazen{"kBazen"};
  TkbmMemTable kTb{"kTb"};
  TMore more;
};

// "name:type:size" of every field in order.
std::string Structure(TkbmMemTable &t) {
  // Each field becomes "name:type", plus ":size" only when the size is positive. For example, the
  // auto-increment Pit gives "Pit:14" and a 40-character text gives "Gids:1:40".
  std::string text;
  for (int i = 0; i < t.FieldCount(); ++i) {
    const memtable::TField &f = t.Fields(i);
    text += (i == 0 ? "" : " ") + f.FieldName() + ":" +
            std::to_string(static_cast<int>(f.DataType())) +
            (f.Size() > 0 ? ":" + std::to_string(f.Size()) : "");
  }
  return text;
}

TEST_F(Summary, ANewSummaryHasItsEmptyTablesAndDefaults) {
  // Constructed with no setup at all, so these checks cover only what the constructor builds.
  TMore fresh;
  // 14 auto-increment, 3 integer, 2 small integer, 1 text, 5 Boolean, 6 float.
  EXPECT_EQ(Structure(fresh.KDen()),
            "Pit:14 Gid:3 Psid:3 Gids:1:40 Prijmeni:1:40 Jmeno:1:40 di:3 dei:2 Pr:1:6 Od:1:6 "
            "Obed:1:7 DenSuma:1:6 Puldny:3 ym:3 soucet_celkem:6 Saldo:6 foKey:3 Stravenky:5 "
            "foZkratka:1:9 foVal:1:9 Val:1:9 Smena:3 Smenas:1:20");
  EXPECT_EQ(Structure(fresh.kFond()), "Pit:14 Gid:3 Psid:3 Gids:1:40 PRIJMENI:1:40 JMENO:1:40 "
                                      "di:3 dei:2 foKey:3 fondPricitani:2 foZkratka:1:3 Fond:6 "
                                      "Ym:3 Stravenky:5");
  EXPECT_EQ(Structure(fresh.kStravenky()), "Pit:14 Gid:3 PSID:3 PID:1:10 Gids:1:40 Skupina:1:40 "
                                           "Odpocet:3 Narok:6 Hodnota:6 Srazeno:6");
  // AtDen's Locate relies on this default index being on DI;GID.
  EXPECT_EQ(fresh.KDen().IndexName(), "diGid_idx");
  EXPECT_EQ(fresh.KDen().IndexFieldNames(), "DI;GID");
  for (const char *index : {"Gid_idx", "Gids_idx", "prjm_idx", "ymprjm_idx"})
    EXPECT_TRUE(fresh.KDen().HasIndex(index)) << index;
  EXPECT_EQ(fresh.kStravenky().IndexName(), "Gid_idx");
  EXPECT_TRUE(fresh.kStravenky().HasIndex("Gids_idx"));
  EXPECT_TRUE(fresh.KDen().IsEmpty() && fresh.kFond().IsEmpty() && fresh.kStravenky().IsEmpty());
  // The default voucher price of 20 shows up in the Vouchers tests: 18 flagged days × 20 gives the
  // 360 deducted.
  EXPECT_EQ(fresh.DFieldName(), "Den");
  EXPECT_EQ(fresh.CenaStravenky(), 20.0);
}

TEST_F(Summary, APeriodGivesOneRowPerDay) {
  // Builds one KDen row per day of person 7. dei counts 1, 2, 3 from the first day, and ym is year
  // × 100 + month.
  more.NastavObdobi(7, D1, D1 + 2);
  EXPECT_EQ(Walk(more.KDen(), "dei"), "1,2,3");
  EXPECT_EQ(Walk(more.KDen(), "ym"), "202403,202403,202403");
  EXPECT_EQ(Walk(more.KDen(), "Gids"), "Novák J. 123,Novák J. 123,Novák J. 123");
  EXPECT_EQ(Walk(more.KDen(), "Prijmeni"), "Novák,Novák,Novák");
  EXPECT_EQ(Walk(more.KDen(), "Jmeno"), "Jan,Jan,Jan");

  // A right bound before the left bound is refused, and the message shows both dates.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { more.NastavObdobi(7, D1, D1 - 1); }),
            "Pravy interval 29.2.2024 <levy interval 1.3.2024");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { more.NastavObdobi(9, D1, D1); }),
            "Neznama osoba gid=9 v souhrnne tabulce. Restartujte software");
  // With no person table, even the known gid 7 gets the same message as an unknown one.
  more.SetkBazen(nullptr);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { more.NastavObdobi(7, D1, D1); }),
            "Neznama osoba gid=7 v souhrnne tabulce. Restartujte software");
}

TEST_F(Summary, ADayTotalFillsItsDayAndTheRunningTotal) {
  Row(kTb, {{"bUcet", int64_t{1}},
            {"GID", int64_t{7}},
            {"DI", int64_t{D1}},
            {"PRICHOD", D1 + 7 * H},
            {"ODCHOD", D1 + 15.5 * H},
            {"OBED", 0.5 * H},
            {"SOUCET", 8.5 * H},
            {"DEN", 8 * H},
            {"plan_den", 8 * H},
            {"SMENA", int64_t{3}},
            {"SmShort", "R"}});
  // AddbUcet is given no field name here, so Val is filled from DEN (08:00) rather than SOUCET
  // (08:30).
  more.AddbUcet();
  // The first row of a person makes the person's days.
  EXPECT_EQ(more.KDen().RecordCount(), 3);
  AtDen(7, D1);
  EXPECT_EQ(Cell(more.KDen(), "Val"), "08:00");
  EXPECT_EQ(Cell(more.KDen(), "Pr"), "07:00");
  EXPECT_EQ(Cell(more.KDen(), "Od"), "15:30");
  EXPECT_EQ(Cell(more.KDen(), "Obed"), "00:30");
  EXPECT_EQ(Cell(more.KDen(), "DenSuma"), "08:30");
  EXPECT_EQ(Cell(more.KDen(), "Smena"), "3");
  EXPECT_EQ(Cell(more.KDen(), "Smenas"), "R");
  // 8:30 against half days of 4 h gives "2". For person 8 further down, 2 h with a plan of 8 h
  // gives "1".
  EXPECT_EQ(Cell(more.KDen(), "Puldny"), "2"); // 8:30 against half days of 4 h
  // The running total starts from 1e-11 rather than 0. Each day adds its SOUCET, so day two gives
  // 1e-11 + 8.5 h + 3 h.
  EXPECT_DOUBLE_EQ(more.KDen().FieldByName("soucet_celkem").AsFloat(),
                   1e-11 + 8.5 * H); // from zero

  // Saturday without a plan: half days against 4 whole days, so none.
  Row(kTb, {{"bUcet", int64_t{1}},
            {"GID", int64_t{7}},
            {"DI", int64_t{D1 + 1}},
            {"SOUCET", 3 * H},
            {"DEN", 3 * H}});
  more.AddbUcet();
  AtDen(7, D1 + 1);
  EXPECT_EQ(Cell(more.KDen(), "Puldny"), "0");
  EXPECT_DOUBLE_EQ(more.KDen().FieldByName("soucet_celkem").AsFloat(), 1e-11 + 11.5 * H);

  // Exactly one minute is not above one minute; the value shown comes from the field named in
  // the call.
  Row(kTb, {{"bUcet", int64_t{1}},
            {"GID", int64_t{7}},
            {"DI", int64_t{D1 + 2}},
            {"SOUCET", 1.0 / 1440},
            {"PRESCAS", 1.5 * H}});
  // PRESCAS is named here, so Val shows 01:30 of overtime, while DenSuma still shows SOUCET.
  more.AddbUcet("PRESCAS");
  AtDen(7, D1 + 2);
  EXPECT_EQ(Cell(more.KDen(), "Val"), "01:30");
  EXPECT_EQ(Cell(more.KDen(), "DenSuma"), "00:01");
  // A day of only one minute shows "-" for both half days and the running total.
  EXPECT_EQ(Cell(more.KDen(), "Puldny"), "-");
  EXPECT_EQ(Cell(more.KDen(), "soucet_celkem"), "-");

  // Another person starts from nothing.
  more.SetGid(8);
  Row(kTb, {{"bUcet", int64_t{1}},
            {"GID", int64_t{8}},
            {"DI", int64_t{D1}},
            {"SOUCET", 2 * H},
            {"plan_den", 8 * H}});
  more.AddbUcet();
  EXPECT_EQ(more.KDen().RecordCount(), 6);
  AtDen(8, D1);
  EXPECT_DOUBLE_EQ(more.KDen().FieldByName("soucet_celkem").AsFloat(), 1e-11 + 2 * H);
  EXPECT_EQ(Cell(more.KDen(), "Puldny"), "1");
}

TEST_F(Summary, AFundRowAddsAFundRowAndMarksItsDay) {
  // fondPricitani 2 and fondStravenka 1 on a fund row that also carries arrival and departure
  // times.
  Row(kTb, {{"bUcet", int64_t{2}},
            {"GID", int64_t{7}},
            {"DI", int64_t{D1}},
            {"PRICHOD", D1 + 6 * H},
            {"ODCHOD", D1 + 14 * H},
            {"fondIndex", int64_t{21}},
            {"TLD", "Dovolená"},
            {"SOUCET", 8 * H},
            {"fondPricitani", int64_t{2}},
            {"fondStravenka", int64_t{1}}});
  more.AddbUcet();
  // kFond gets one row per fund row. It copies the person, date, month and name texts, cuts the
  // fund name to "Dov", and takes SOUCET as Fond.
  TkbmMemTable &fond = more.kFond();
  ASSERT_EQ(fond.RecordCount(), 1);
  fond.First();
  EXPECT_EQ(Cell(fond, "Gid"), "7");
  EXPECT_EQ(Cell(fond, "di"), std::to_string(D1));
  EXPECT_EQ(Cell(fond, "dei"), "1");
  EXPECT_EQ(Cell(fond, "Ym"), "202403");
  EXPECT_EQ(Cell(fond, "Gids"), "Novák J. 123");
  EXPECT_EQ(Cell(fond, "PRIJMENI"), "Novák");
  EXPECT_EQ(Cell(fond, "foKey"), "21");
  EXPECT_EQ(Cell(fond, "fondPricitani"), "2");
  EXPECT_EQ(Cell(fond, "foZkratka"), "Dov");
  EXPECT_DOUBLE_EQ(fond.FieldByName("Fond").AsFloat(), 8 * H);
  EXPECT_TRUE(fond.FieldByName("Stravenky").AsBoolean());

  // The same fund row also marks the person's day row with the times, the fund's key and
  // abbreviation, its value, and the voucher flag.
  AtDen(7, D1);
  EXPECT_EQ(Cell(more.KDen(), "Pr"), "06:00");
  EXPECT_EQ(Cell(more.KDen(), "Od"), "14:00");
  EXPECT_EQ(Cell(more.KDen(), "foZkratka"), "Dov");
  EXPECT_EQ(Cell(more.KDen(), "foKey"), "21");
  EXPECT_EQ(Cell(more.KDen(), "foVal"), "08:00");
  EXPECT_TRUE(more.KDen().FieldByName("Stravenky").AsBoolean());
  // The voucher mark is written back to the kTb row as well.
  EXPECT_TRUE(kTb.FieldByName("stravenka").AsBoolean());
}

TEST_F(Summary, RowsOutsideTheMonthOrWithoutKindAreRefusedOrLeftOut) {
  // A row without bUcet, and a total with DI 0, are both passed over without error.
  Row(kTb, {{"GID", int64_t{7}}, {"DI", int64_t{D1}}});
  more.AddbUcet();
  Row(kTb, {{"bUcet", int64_t{1}}, {"GID", int64_t{7}}, {"DI", int64_t{0}}});
  more.AddbUcet();
  EXPECT_TRUE(more.KDen().IsEmpty());

  // D1 + 4 is 5 March, outside the 1–3 March period, so this raises an exception instead of being
  // left out.
  Row(kTb, {{"bUcet", int64_t{1}}, {"GID", int64_t{7}}, {"DI", int64_t{D1 + 4}}});
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { more.AddbUcet(); }),
            "Pro konstrukci obdobi <1.3.2024,3.3.2024> gid[7] nebyl nalezen pozadovany den "
            "5.3.2024");
}

// The voucher of a day total: a fund row of the same day decides it, else the day's time against
// the minimal day. S is the summary's flag, e the day row's mark.
TEST_F(Summary, TheVoucherOfADay) {
  // Marks the cases that add no fund row before the day total.
  constexpr int None = -1;
  const struct {
    const char *name;
    int fund;        // fondStravenka of a fund row before the total, or None
    int fundDay;     // days after the first of the month; the total is on day 1
    int64_t fundGid; // whose fund row
    double plan, den, spf;
    double minimal; // the voucher object's minimal day, 0 for no voucher object
    bool s, e;
    int logs;
  } cases[] = {
      {"time above 4 h", None, 0, 7, 8 * H, 4 * H + 1.0 / 86400, 0, 0, true, true, 0},
      {"exactly 4 h", None, 0, 7, 8 * H, 4 * H, 4 * H, 0, false, false, 1},
      {"only with funds", None, 0, 7, 8 * H, 3 * H, 5 * H, 0, false, false, 0},
      {"no plan", None, 0, 7, 0, 5 * H, 5 * H, 0, false, true, 0},
      {"the voucher object's minimum", None, 0, 7, 8 * H, 5 * H, 5 * H, 6 * H, false, false, 1},
      {"entitling fund that day", 1, 1, 7, 8 * H, 1 * H, 1 * H, 0, true, false, 0},
      {"excluding fund that day", 2, 1, 7, 8 * H, 8 * H, 8 * H, 0, false, false, 0},
      {"neutral fund that day", 0, 1, 7, 8 * H, 5 * H, 5 * H, 0, true, true, 0},
      {"entitling fund the day before, with funds", 1, 0, 7, 8 * H, 3 * H, 5 * H, 0, true, true, 0},
      {"excluding fund the day before", 2, 0, 7, 8 * H, 5 * H, 5 * H, 0, true, true, 0},
      {"another's entitling fund that day", 1, 1, 8, 8 * H, 3 * H, 5 * H, 0, false, false, 0},
  };
  // Each case starts clean: Clear empties the summary and its log, and EmptyTable empties kTb.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    more.Clear();
    kTb.EmptyTable();
    TStravenky stravenky;
    stravenky.SetMinimalDen(c.minimal);
    // A voucher object goes to the summary only when a minimal day is given; otherwise the summary
    // gets nullptr. stravenky lives for one iteration only, and the next case replaces the
    // pointer.
    more.SetStravenky(c.minimal > 0 ? &stravenky : nullptr);
    if (c.fund != None)
      Fund(c.fundGid, D1 + c.fundDay, c.fund);
    DayTotal(7, D1 + 1, c.plan, c.den, c.spf);
    EXPECT_EQ(kTb.FieldByName("stravenka").AsBoolean(), c.e);
    AtDen(7, D1 + 1);
    EXPECT_EQ(more.KDen().FieldByName("Stravenky").AsBoolean(), c.s);
    ASSERT_EQ(static_cast<int>(more.StravenkyLog().size()), c.logs);
    if (c.logs > 0) {
      // The log line carries the person's name text and the date. The two spaces before the date
      // are part of the expected text.
      EXPECT_EQ(more.StravenkyLog()[0], "Osoba Novák J. 123 nemá  2.3.2024 nárok na stravenky");
    }
  }
}

TEST_F(Summary, TheFundOfADayTakesItsVoucherOnlyOnce) {
  // A same-day fund row holding the voucher of day D1.
  Fund(7, D1, 1);
  DayTotal(7, D1, 8 * H, 8 * H, 8 * H);
  // The first total of the fund's day leaves its own kTb mark unset, because the fund row already
  // carries the voucher.
  EXPECT_FALSE(kTb.FieldByName("stravenka").AsBoolean()); // the fund row has it
  DayTotal(7, D1, 8 * H, 8 * H, 8 * H);
  // A second total of the same day is marked normally, so the fund's voucher is used only once.
  EXPECT_TRUE(kTb.FieldByName("stravenka").AsBoolean()); // a second total of that day
  // Clear forgets the fund: a short day after it earns nothing.
  Fund(7, D1 + 1, 1);
  // Clear comes between the fund row and the total, so the 1 h total of an 8 h plan no longer sees
  // the entitling fund. It earns nothing and adds one log line.
  more.Clear();
  DayTotal(7, D1 + 1, 8 * H, 1 * H, 1 * H);
  AtDen(7, D1 + 1);
  EXPECT_FALSE(more.KDen().FieldByName("Stravenky").AsBoolean());
  EXPECT_FALSE(kTb.FieldByName("stravenka").AsBoolean());
  EXPECT_TRUE(more.kFond().IsEmpty());
  EXPECT_EQ(more.StravenkyLog().size(), 1u);
  // A second Clear empties the day rows and the log as well.
  more.Clear();
  EXPECT_TRUE(more.KDen().IsEmpty());
  EXPECT_TRUE(more.StravenkyLog().empty());
}

TEST_F(Summary, RowsOfAResultsTable) {
  TkbmMemTable final{"final"};
  // The results table uses its own column names: PDT/ODT for the times, SM_KEY/SMShort for the
  // shift, plan_ke_dnu for the plan, and fokey/soucet for fund rows.
  testsupport::Build(final,
                     {{"bUcet", TFieldType::ftSmallint},
                      {"DI", TFieldType::ftInteger},
                      {"GID", TFieldType::ftInteger},
                      {"SM_KEY", TFieldType::ftInteger},
                      {"SMShort", TFieldType::ftString},
                      {"PDT", TFieldType::ftDateTime},
                      {"ODT", TFieldType::ftDateTime},
                      {"OBED", TFieldType::ftFloat},
                      {"foShort", TFieldType::ftString},
                      {"foVal", TFieldType::ftFloat},
                      {"plan_ke_dnu", TFieldType::ftFloat},
                      {"DEN", TFieldType::ftFloat},
                      {"fokey", TFieldType::ftInteger},
                      {"soucet", TFieldType::ftFloat},
                      {"fondPricitani", TFieldType::ftSmallint},
                      {"Stravenky", TFieldType::ftBoolean}},
                     {});
  const struct {
    int64_t day;
    double plan, den;
    bool s;
    size_t logs;
  } totals[] = {
      {D1, 8 * H, 5 * H, true, 0}, {D1 + 1, 8 * H, 4 * H, false, 1}, {D1 + 2, 0, 9 * H, false, 1}};
  for (const auto &t : totals) {
    // A night shift from 22:00 to 06:00 the next day. The day row shows only the times of day.
    Row(final, {{"bUcet", int64_t{1}},
                {"DI", t.day},
                {"GID", int64_t{7}},
                {"SM_KEY", int64_t{2}},
                {"SMShort", "N"},
                {"PDT", t.day + 22 * H},
                {"ODT", t.day + 1 + 6 * H},
                {"OBED", 0.5 * H},
                {"foShort", "Lékař"},
                {"foVal", 1.5 * H},
                {"plan_ke_dnu", t.plan},
                {"DEN", t.den}});
    // "DEN" names the column shown as Val, so Val reads 05:00 for the first day.
    more.AddBUcet2("DEN", final);
    AtDen(7, t.day);
    EXPECT_EQ(more.KDen().FieldByName("Stravenky").AsBoolean(), t.s) << t.day;
    EXPECT_EQ(more.StravenkyLog().size(), t.logs) << t.day;
  }
  EXPECT_EQ(more.StravenkyLog()[0], "Osoba Novák J. 123 nemá  2.3.2024 nárok na stravenky");
  AtDen(7, D1);
  EXPECT_EQ(Cell(more.KDen(), "Val"), "05:00");
  EXPECT_EQ(Cell(more.KDen(), "Smena"), "2");
  EXPECT_EQ(Cell(more.KDen(), "Smenas"), "N");
  EXPECT_EQ(Cell(more.KDen(), "Pr"), "22:00");
  EXPECT_EQ(Cell(more.KDen(), "Od"), "06:00");
  EXPECT_EQ(Cell(more.KDen(), "Obed"), "00:30");
  EXPECT_EQ(Cell(more.KDen(), "foZkratka"), "Lék");
  EXPECT_EQ(Cell(more.KDen(), "foVal"), "01:30");
  // DenSuma stays "-" here, because the results rows carry no SOUCET.
  EXPECT_EQ(Cell(more.KDen(), "DenSuma"), "-");

  // A fund row for a day that already has a total. Its fund columns replace the day's fund columns
  // and add one kFond row.
  Row(final, {{"bUcet", int64_t{2}},
              {"DI", int64_t{D1}},
              {"GID", int64_t{7}},
              {"foShort", "Lékař"},
              {"fokey", int64_t{23}},
              {"soucet", 2 * H},
              {"fondPricitani", int64_t{1}},
              {"Stravenky", true}});
  more.AddBUcet2("DEN", final);
  AtDen(7, D1);
  EXPECT_EQ(Cell(more.KDen(), "foKey"), "23");
  EXPECT_EQ(Cell(more.KDen(), "foVal"), "02:00");
  // The fund row has no PDT, so the day's arrival now reads 00:00.
  EXPECT_EQ(Cell(more.KDen(), "Pr"), "00:00");
  EXPECT_EQ(Walk(more.kFond(), "foKey"), "23");
  EXPECT_EQ(Walk(more.kFond(), "foZkratka"), "Lék");
  EXPECT_EQ(Walk(more.kFond(), "fondPricitani"), "1");
  EXPECT_EQ(Walk(more.kFond(), "Stravenky"), "True");
}

TEST_F(Summary, ClosingRowsOfAPerson) {
  // Full results of person 7. The expected texts trace them: UpravenyPlan 16 h gives "*P16:00",
  // DenPlusFondy gives "*D17:00", Saldo gives "*D-02:00", and FoPlan plus FoDen (8 h + 1 h) gives
  // "*P09:00".
  RResultType full;
  full.Prescas = 1.5 * H;
  full.FoDen = 1 * H;
  full.FoPlan = 8 * H;
  full.DenPlusFondy = 17 * H;
  full.UpravenyPlan = 16 * H;
  full.Saldo = -2 * H;
  full.ObedCelkem = 1 * H;
  full.ObedDnu = 2;
  full.PracDnu = 3;
  full.FoPlani = 1;
  full.OdpracDnu = 2;
  // Overtime of exactly a minute and no fund rows leave the markers bare.
  RResultType bare;
  bare.Prescas = 1.0 / 1440;
  // 24 h is shown as "*P24:00", not wrapped to 00:00.
  bare.UpravenyPlan = 24 * H;
  bare.PracDnu = 3;
  const struct {
    int64_t gid;
    const RResultType &r;
    const char *plan[7]; // Pr, Od, Obed, Val, Smenas, foVal, foZkratka
    const char *day[7];
  } cases[] = {
      {7,
       full,
       {"*P<", "*P>", "*P2", "*P16:00", "*P3", "*P09:00", "*P0+1"},
       {"*D", "*D", "*D01:00", "*D17:00", "*D2", "*Dp01:30", "*D-02:00"}},
      {8,
       bare,
       {"*P<", "*P>", "*P0", "*P24:00", "*P3", "*P", "*P"},
       {"*D", "*D", "*D", "*D", "*D0", "*D", "*D"}},
  };
  const char *fields[] = {"Pr", "Od", "Obed", "Val", "Smenas", "foVal", "foZkratka"};
  for (const auto &c : cases) {
    // AddFinal writes a plan row and a day row for the person. Both are found under the DI values
    // TMore::PlanRow and TMore::DayRow, and their texts begin with "*P" and "*D".
    more.AddFinal(static_cast<int>(c.gid), c.r);
    TkbmMemTable &den = more.KDen();
    for (int i = 0; i < 7; ++i) {
      AtDen(c.gid, TMore::PlanRow);
      EXPECT_EQ(Cell(den, fields[i]), c.plan[i]) << c.gid << " " << fields[i];
      AtDen(c.gid, TMore::DayRow);
      EXPECT_EQ(Cell(den, fields[i]), c.day[i]) << c.gid << " " << fields[i];
    }
  }
  // The days of the month come first, then the plan row and the day row.
  more.KDen().SetIndexName("Gid_idx");
  // Under Gid_idx, the person's three days come first and then the two closing rows, whose DI
  // values sort after every day of the period.
  EXPECT_EQ(Walk(more.KDen(), "di"), std::to_string(D1) + "," + std::to_string(D1 + 1) + "," +
                                         std::to_string(D1 + 2) + ",100032,100033," +
                                         std::to_string(D1) + "," + std::to_string(D1 + 1) + "," +
                                         std::to_string(D1 + 2) + ",100032,100033");
  // AddFinal also gives each person a voucher row, and they are listed 8 before 7, not in gid
  // order.
  EXPECT_EQ(Walk(more.kStravenky(), "Gid"), "8,7");

  TMore empty;
  empty.SetkBazen(&bazen);
  // A summary with no rows for gid 8 refuses both closing rows.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { empty.AddCelkemDen(8, {}); }), "Nelze najit gid=8");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { empty.AddCelkemPlan(8, {}); }), "Nelze najit gid=8");
}

// Adds Month, which builds a person's days and flags the first days for vouchers before
// PripravStravenky counts them.
class Vouchers : public Summary {
protected:
  // The person's month of `days` days, the first `flagged` of them with the voucher flag.
  void Month(int gid, int days, int flagged) {
    // Keeps the summary's end day the same as the end of the month built on the next line.
    more.SetdoI(D1 + days - 1);
    more.NastavObdobi(gid, D1, D1 + days - 1);
    for (int i = 0; i < flagged; ++i) {
      AtDen(gid, D1 + i);
      // Each flag is posted before the cursor moves to the next day.
      more.KDen().FieldByName("Stravenky").SetAsBoolean(true);
      more.KDen().Post();
    }
  }
};

TEST_F(Vouchers, WorkingDaysEarnAndUnflaggedDaysAreDeducted) {
  Month(7, 20, 18);
  // Of 20 days, 18 are flagged: Odpocet is 20 − 18 = 2, and Srazeno is 18 × the default price 20 =
  // 360. Narok here is 20, matching both the count passed and the number of days.
  more.PripravStravenky(7, 20);
  TkbmMemTable &s = more.kStravenky();
  ASSERT_EQ(s.RecordCount(), 1);
  s.First();
  EXPECT_EQ(Cell(s, "Gid"), "7");
  EXPECT_EQ(Cell(s, "Gids"), "Novák Jan");
  EXPECT_EQ(Cell(s, "Skupina"), "Dílna");
  EXPECT_EQ(Cell(s, "PID"), "123");
  EXPECT_EQ(Cell(s, "Odpocet"), "2");
  EXPECT_EQ(s.FieldByName("Narok").AsFloat(), 20);
  EXPECT_EQ(s.FieldByName("Hodnota").AsFloat(), 20);
  EXPECT_EQ(s.FieldByName("Srazeno").AsFloat(), 360);
  // Afterwards kStravenky is on Gids_idx, while KDen is back on its default index.
  EXPECT_EQ(s.IndexName(), "Gids_idx");
  EXPECT_EQ(more.KDen().IndexName(), "diGid_idx");
  // A second call for the same person is refused and names the person.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { more.PripravStravenky(7, 20); }),
            "V tabulce stravenky je jiz tato osoba: Novák Jan zpracovana");
  // Person 8 has no days built, so the call is refused. KDen still ends on diGid_idx.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { more.PripravStravenky(8, 20); }), "Nelze najit gid=8");
  EXPECT_EQ(more.KDen().IndexName(), "diGid_idx");
}

TEST_F(Vouchers, PricesKeepFourDecimalsAndExcludedPersonsGetNoRow) {
  TStravenky stravenky;
  // Answers the voucher object's queries. The groups query returns group 11 "Sklad", and any other
  // query puts gid 8 in group 11. Each call resets t before building it.
  stravenky.SetOnDataSet([](rtl::TObject *, const std::string &sql, TkbmMemTable &t) {
    t.Reset();
    if (sql.starts_with("select GROUPS"))
      testsupport::Build(t, {{"ID", TFieldType::ftInteger}, {"PS", TFieldType::ftString, 25}},
                         {{int64_t{11}, "Sklad"}});
    else
      testsupport::Build(t, {{"GID", TFieldType::ftInteger}, {"PS", TFieldType::ftInteger}},
                         {{int64_t{8}, int64_t{11}}});
  });
  Month(7, 3, 2);
  more.NastavObdobi(8, D1, D1 + 2);
  more.SetCenaStravenky(12.345678);
  more.SetStravenky(&stravenky);
  // Person 8 is in group 11 and gets no voucher row. Person 7 is not in that group and does.
  more.PripravStravenky(8, 3);
  more.PripravStravenky(7, 3);
  TkbmMemTable &s = more.kStravenky();
  EXPECT_EQ(Walk(s, "Gid"), "7");
  s.First();
  // The price 12.345678 is kept as 12.3457, and Srazeno is 2 flagged days × 12.3457 = 24.6914.
  EXPECT_DOUBLE_EQ(s.FieldByName("Hodnota").AsFloat(), 12.3457);
  EXPECT_DOUBLE_EQ(s.FieldByName("Srazeno").AsFloat(), 24.6914);
}

TEST_F(Vouchers, TheDigestListsThePersonsByName) {
  Month(7, 20, 18);
  more.NastavObdobi(8, D1, D1 + 19);
  more.PripravStravenky(7, 20);
  more.PripravStravenky(8, 20);
  TkbmMemTable &s = more.kStravenky();
  ASSERT_TRUE(s.Locate("GID", {int64_t{8}}));
  // Changes Narok so that the digest has a fractional value to print.
  s.FieldByName("Narok").SetAsFloat(20.5);
  s.Post();
  testsupport::TempFolder folder;
  // The digest is written in cp1250 with CRLF line ends. Rows follow name order, Černá (456)
  // before Novák (123). Whole values print without decimals, and 20.5 prints as 20.50.
  more.ExportDigest("Dílna", folder.path() / "digest.csv");
  EXPECT_EQ(testsupport::ReadTextFile(folder.path() / "digest.csv"),
            rtl::Utf8ToCp1250("Stravné skupiny \"Dílna\" za měsíc březen 2024 \r\n"
                              "\"Osobní č.\",\"Pracovník\",\"Odpočet\",\"Nárok\",\"Hodnota\","
                              "\"Sraženo\"\r\n"
                              "\"Vse\",,,,,\r\n"
                              "456,\"Černá Eva\",20,20.50,20,0\r\n"
                              "123,\"Novák Jan\",2,20,20,360\r\n"));
}

TEST_F(Summary, ADayRowCanBeRemoved) {
  more.NastavObdobi(7, D1, D1 + 2);
  // Removes the day row of person 7 on D1 + 1, so dei 2 drops out of the walk.
  more.DeletebUcet(7, D1 + 1);
  // Person 8 has no rows here, so the call does nothing and raises nothing.
  more.DeletebUcet(8, D1); // none: nothing happens
  EXPECT_EQ(Walk(more.KDen(), "dei"), "1,3");
}

} // namespace
} // namespace engine
