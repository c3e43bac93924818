// The balance carry-over against selects answered from small tables and statements logged: the
// window of the months before, the withdrawals booked to a month, the NPP150 figures of a person
// and month, and what saving a month's result runs.
#include "engine/aPrevodSalda.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/aMsgCentral.h"
#include "support/evalcontext.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;
using testsupport::MessageOf;
using testsupport::Row;

// The evaluated day; GetComplexSaldo and SetDi take a day serial like this one.
constexpr int March2017 = 42795; // 1.3.2017
constexpr int Gid = 101;

// Hours as a fraction of a day, the unit SALDO amounts hold. For example, h(1.5) = 0.0625.
Value h(double hours) { return hours / 24; }

// The window select for a person, starting at month ym0, with its double spaces kept. The fake
// database's answers are registered under this text. For March 2017 the window starts at 201611,
// four months back.
std::string WindowSql(int ym0, int gid) {
  return "select SALDO.PKEY AS FKEY, SALDO.GID,SALDO.MFROM,SALDO.YEAR_FROM,SALDO.SALDO,SALDO.LCK, "
         "SALDO.NHB150, SALDO.SALBRUT,SALDO.COR,SALDO.SALNET,SALDO.YM,SALDO.NHBRUT,SALDO.NHCOR,"
         "SALDO.NhNet,SALDO.NhSum, PERSON.PR,PERSON.JM,PERSON.PID,GROUPS.PS AS SKUPINA,GROUPS.ID "
         "AS PSID from SALDO left join person ON saldo.gid=person.gid left join GROUPS on "
         "saldo.gid=person.gid and groups.id=person.ps where YM>=" +
         std::to_string(ym0) + "  and saldo.gid=" + std::to_string(gid) +
         " order by YM, SALDO.PKEY DESC";
}
// The withdrawals of person 101 from 1.11.2016 (day 42675) on.
const char *const WithdrawalsSql =
    "select FONDYRES.NHVOLNO,REGISTER.* from REGISTER inner join FONDYRES on "
    "FONDYRES.PKEY-20=register.so where GID=101 and Rezi>0 and REGISTER.REZ<30000 and "
    "DT>'42675' order by REGISTER.REZI,REGISTER.PKEY";
// Every window evaluation in these tests ends with this statement. It sets March's NHCOR to 1E-11
// and NHNET back to NHBRUT before any withdrawals are booked.
const char *const ResetMarch =
    "update SALDO set NHCOR='1E-11',NHNET=NHBRUT where ym=201703 and gid=101";

// The carry-over's selects answered by the fake database, its statements logged by it.
class FakeDb : public testsupport::FakeDb {
public:
  // Routes the carry-over's selects to the fake database's answers and its statements into its log
  // run.
  void Wire(TPrevodSalda &saldo) {
    saldo.OnDataSet = Callback();
    saldo.setSql(Statements());
  }
};

// A row of SALDO as the window select gives it; amounts not given are null. YEAR_FROM and MFROM
// follow YM unless given.
struct SaldoRow {
  // Becomes FKEY, the key a row is kept or deleted by when a month has several rows.
  int64_t fkey;
  int64_t ym;
  // Each amount is given in days, through h(), and left null when not given.
  Value saldo{}, cor{}, salnet{}, nhbrut{}, nhcor{}, nhb150{};
  // std::nullopt makes YEAR_FROM or MFROM follow YM. A given Value, even a null Value(), is
  // written as it is.
  std::optional<Value> year{}, month{};
};

// Columns follow the window select's order. For YM 201703 the defaults give MFROM 201703 % 100 = 3
// and YEAR_FROM 201703 / 100 = 2017. SALBRUT, NHNET and NHSUM stay null, LCK is 1 and PSID is 10.
void SaldoRows(TkbmMemTable &table, const std::vector<SaldoRow> &rows, int64_t gid = Gid) {
  std::vector<Row> cells;
  for (const SaldoRow &r : rows)
    cells.push_back({r.fkey,
                     gid,
                     r.month.value_or(Value(r.ym % 100)),
                     r.year.value_or(Value(r.ym / 100)),
                     r.saldo,
                     int64_t{1},
                     r.nhb150,
                     Value(),
                     r.cor,
                     r.salnet,
                     r.ym,
                     r.nhbrut,
                     r.nhcor,
                     Value(),
                     Value(),
                     std::string("Novák"),
                     std::string("Jan"),
                     std::string("1001"),
                     std::string("Kancelář"),
                     int64_t{10}});
  testsupport::Build(table,
                     {{"FKEY", TFieldType::ftInteger},       {"GID", TFieldType::ftInteger},
                      {"MFROM", TFieldType::ftSmallint},     {"YEAR_FROM", TFieldType::ftInteger},
                      {"SALDO", TFieldType::ftFloat},        {"LCK", TFieldType::ftSmallint},
                      {"NHB150", TFieldType::ftFloat},       {"SALBRUT", TFieldType::ftFloat},
                      {"COR", TFieldType::ftFloat},          {"SALNET", TFieldType::ftFloat},
                      {"YM", TFieldType::ftInteger},         {"NHBRUT", TFieldType::ftFloat},
                      {"NHCOR", TFieldType::ftFloat},        {"NHNET", TFieldType::ftFloat},
                      {"NHSUM", TFieldType::ftFloat},        {"PR", TFieldType::ftString, 20},
                      {"JM", TFieldType::ftString, 20},      {"PID", TFieldType::ftString, 20},
                      {"SKUPINA", TFieldType::ftString, 25}, {"PSID", TFieldType::ftInteger}},
                     cells);
}

// Compensatory-leave entries: fund kind (NHVOLNO), booked month (REZI), date-time.
void Withdrawals(TkbmMemTable &table, const std::vector<Row> &rows) {
  // DT holds a day serial whose fractional part is the hours withdrawn. For example, 42800.25
  // carries 0.25 day, which is 6 h.
  testsupport::Build(table,
                     {{"NHVOLNO", TFieldType::ftSmallint},
                      {"REZI", TFieldType::ftInteger},
                      {"DT", TFieldType::ftFloat}},
                     rows);
}

// Hours to two decimals, without a negative zero.
std::string Hours(double days) {
  char text[32];
  // Days become hours rounded to two places. For example, 0.0625 * 24 * 100 = 150, which rounds to
  // 1.5. Adding 0.0 turns -0 into 0, so a zero never prints as "-0".
  std::snprintf(text, sizeof text, "%g", std::round(days * 24 * 100) / 100 + 0.0);
  return text;
}

// The window as months 4, 3, 2, 1 (and 0 for the leave), in hours.
std::string Window(const RComplexSaldo &c) {
  auto list = [](std::initializer_list<double> values) {
    std::string text;
    for (double v : values)
      text += (text.empty() ? "" : ",") + Hours(v);
    return text;
  };
  // The slots run from the oldest month, 4, to the latest, 1. Leave figures add slot 0 for the
  // evaluated month. The payout shows its amount, then @month/year.
  return "p=" + list({c.p4, c.p3, c.p2, c.p1}) + " cr=" + list({c.cr4, c.cr3, c.cr2, c.cr1}) +
         " sn=" + list({c.sn4, c.sn3, c.sn2, c.sn1}) + " float=" + Hours(c.SaldoFloat) +
         " proplatit=" + Hours(c.proplatit) +
         " nhb=" + list({c.nhb4, c.nhb3, c.nhb2, c.nhb1, c.nhb0}) +
         " ncr=" + list({c.ncr4, c.ncr3, c.ncr2, c.ncr1, c.ncr0}) +
         " net=" + list({c.net4, c.net3, c.net2, c.net1, c.net0}) +
         " payout=" + Hours(c.proplatitNh) + "@" + std::to_string(c.proplatitMesic) + "/" +
         std::to_string(c.proplatitRok);
}

class PrevodSalda : public ::testing::Test {
protected:
  // Every evaluation in these tests goes through the fake database wired here.
  PrevodSalda() { db_.Wire(saldo_); }
  // The window of March 2017 of person 101 over these rows and withdrawals.
  RComplexSaldo March(const std::vector<SaldoRow> &rows, const std::vector<Row> &withdrawals = {}) {
    // Registers both answers before evaluating, because GetComplexSaldo runs the window select and
    // the withdrawals select.
    SaldoRows(db_.Answer(WindowSql(201611, Gid)), rows);
    Withdrawals(db_.Answer(WithdrawalsSql), withdrawals);
    return saldo_.GetComplexSaldo(Gid, March2017);
  }
  FakeDb db_;
  TPrevodSalda saldo_;
};

// Month arithmetic on day serials and year-month pairs. Subtracting carries back into the previous
// year: March 2017 - 4 gives November 2016. 42705, 90 days before March2017, is 1.12.2016. Taking
// 12 from it lands on December 2015, and taking 0 keeps December 2016.
TEST(MonthHelpers, CountMonthsAcrossTheYear) {
  const struct {
    int day, delta;
    int year, month;
  } back[] = {
      {March2017, 4, 2016, 11},  {March2017, 2, 2017, 1}, {March2017, 3, 2016, 12},
      {42736 + 14, 1, 2016, 12}, {42705, 12, 2015, 12},   {42705, 0, 2016, 12},
  };
  for (const auto &c : back) {
    // 42736 + 14 is 15.1.2017, and one month back is December 2016, whatever the day within the
    // month.
    const RDate d = OdectiMesice(c.day, static_cast<uint8_t>(c.delta));
    EXPECT_EQ(d.Year * 100 + d.Month, c.year * 100 + c.month) << c.day << " - " << c.delta;
  }
  // A delta above 12 is refused with an rtl::Exception rather than spanning more than a year.
  EXPECT_EQ(MessageOf<rtl::Exception>([] { OdectiMesice(March2017, 13); }),
            "Parametr MinusDelta 13 v OdectiMesice > 12");

  // Adding carries into the next year: 201612 + 1 gives 201701, and 201606 + 12 gives 201706.
  EXPECT_EQ(YMOf(PrictiMesice({2016, 11}, 1)), 201612);
  EXPECT_EQ(YMOf(PrictiMesice({2016, 12}, 1)), 201701);
  EXPECT_EQ(YMOf(PrictiMesice({2016, 6}, 12)), 201706);
  // CompareDat orders by year and then month, giving -1, 1 or 0.
  EXPECT_EQ(CompareDat({2016, 12}, {2017, 1}), -1);
  EXPECT_EQ(CompareDat({2017, 1}, {2016, 12}), 1);
  EXPECT_EQ(CompareDat({2017, 3}, {2017, 3}), 0);
  // ComputeMonth gives the number of the month before the day's month, so January gives 12 and
  // March gives 2.
  EXPECT_EQ(ComputeMonth(42736), 12) << "January";
  EXPECT_EQ(ComputeMonth(March2017), 2);
}

// Each case evaluates March 2017 from the rows given. In the first case, p holds SALDO of November
// to February (1, 2, -1, 3), and float is February's 3. cr and sn hold COR and SALNET. nhb holds
// NHBRUT, with March's 6 in slot 0. net is nhb less ncr, so November gives 4 - 1 = 3. The payout
// is November's open 3 h, as in 3@11/2016.
TEST_F(PrevodSalda, TheWindowOfTheFourMonthsBefore) {
  const struct {
    const char *name;
    std::vector<SaldoRow> rows;
    const char *window;
    std::vector<std::string> deleted;
  } cases[] = {
      {"March 2017 from November 2016; April is later and left alone",
       {{1, 201611, h(1), h(0.5), h(0.5), h(4), h(1)},
        {2, 201612, h(2), {}, h(2)},
        {3, 201701, h(-1), {}, h(-1)},
        {4, 201702, h(3), h(1), h(2)},
        {5, 201703, {}, {}, {}, h(6), h(2)},
        {6, 201704, h(9)}},
       "p=1,2,-1,3 cr=0.5,0,0,1 sn=0.5,2,0,2 float=3 proplatit=1 nhb=4,0,0,0,6 ncr=1,0,0,0,0 "
       "net=3,0,0,0,6 payout=3@11/2016",
       {}},
      {"no row for January: its slot stays 0, February and March still land",
       {{1, 201611, h(1)},
        {2, 201612, h(2)},
        {4, 201702, h(3), {}, h(3)},
        {5, 201703, {}, {}, {}, h(5)}},
       "p=1,2,0,3 cr=0,0,0,0 sn=0,0,0,3 float=3 proplatit=0 nhb=0,0,0,0,5 ncr=0,0,0,0,0 "
       "net=0,0,0,0,5 payout=0@0/0",
       {}},
      {"p1 positive: negative net balances become 0",
       {{3, 201701, {}, {}, h(-1)}, {4, 201702, h(2), {}, h(3)}},
       "p=0,0,0,2 cr=0,0,0,0 sn=0,0,0,3 float=2 proplatit=-1 nhb=0,0,0,0,0 ncr=0,0,0,0,0 "
       "net=0,0,0,0,0 payout=0@0/0",
       {}},
      {"p1 0: the net balances keep their signs",
       {{2, 201612, {}, {}, h(-0.5)}, {3, 201701, {}, {}, h(-1)}, {4, 201702, h(0), {}, h(3)}},
       "p=0,0,0,0 cr=0,0,0,0 sn=0,-0.5,-1,3 float=0 proplatit=0 nhb=0,0,0,0,0 ncr=0,0,0,0,0 "
       "net=0,0,0,0,0 payout=0@0/0",
       {}},
      {"leave of November all withdrawn: nothing to pay out",
       {{1, 201611, {}, {}, {}, h(4), h(4)}},
       "p=0,0,0,0 cr=0,0,0,0 sn=0,0,0,0 float=0 proplatit=0 nhb=4,0,0,0,0 ncr=4,0,0,0,0 "
       "net=0,0,0,0,0 payout=0@0/0",
       {}},
      {"two rows of January: the newest is kept, the other deleted",
       {{1, 201611, h(1)}, {9, 201701, h(5)}, {4, 201701, h(7)}, {10, 201702, h(3)}},
       "p=1,0,5,3 cr=0,0,0,0 sn=0,0,0,0 float=3 proplatit=3 nhb=0,0,0,0,0 ncr=0,0,0,0,0 "
       "net=0,0,0,0,0 payout=0@0/0",
       {"delete from SALDO where pkey=4"}},
      {"three rows of December: one is kept and the later months still fill",
       {{1, 201611, h(1)},
        {12, 201612, h(2)},
        {9, 201612, h(8)},
        {4, 201612, h(9)},
        {13, 201701, h(-1)},
        {14, 201702, h(3)},
        {15, 201703, {}, {}, {}, h(2)}},
       "p=1,2,-1,3 cr=0,0,0,0 sn=0,0,0,0 float=3 proplatit=3 nhb=0,0,0,0,2 ncr=0,0,0,0,0 "
       "net=0,0,0,0,2 payout=0@0/0",
       {"delete from SALDO where pkey=9", "delete from SALDO where pkey=4"}},
      {"rows whose YEAR_FROM and MFROM disagree with YM, or are null, are left out",
       {{1, 201611, h(1)},
        {2, 201612, h(2), {}, {}, {}, {}, {}, Value(int64_t{2016}), Value(int64_t{11})},
        {3, 201701, h(-1), {}, {}, {}, {}, {}, std::nullopt, Value()},
        {4, 201702, h(3)},
        {5, 201703, {}, {}, {}, h(1)}},
       "p=1,0,0,3 cr=0,0,0,0 sn=0,0,0,0 float=3 proplatit=3 nhb=0,0,0,0,1 ncr=0,0,0,0,0 "
       "net=0,0,0,0,1 payout=0@0/0",
       {}},
  };
  for (const auto &c : cases) {
    // The log is cleared per case, so each case expects only its own deletes followed by March's
    // reset.
    db_.run.clear();
    EXPECT_EQ(Window(March(c.rows)), c.window) << c.name;
    std::vector<std::string> statements = c.deleted;
    statements.push_back(ResetMarch);
    EXPECT_EQ(db_.run, statements) << c.name;
    // ComplexSaldo returns the result of the latest evaluation unchanged.
    EXPECT_EQ(Window(saldo_.ComplexSaldo()), c.window) << c.name;
  }
}

// The warning goes through the broadcasters, so they are created before the evaluation and freed
// after it.
TEST_F(PrevodSalda, ARowThatNamesTwoMonthsIsLeftOutWithAWarning) {
  core::CreateBroadcasters();
  // YEAR_FROM 2016 with MFROM following YM (1) names a month other than YM 201701.
  March({{1, 201611, h(1)}, {3, 201701, h(-1), {}, {}, {}, {}, {}, Value(int64_t{2016})}});
  EXPECT_EQ(core::jStartApplication->Kind, core::TMessageKind::mWarning);
  EXPECT_EQ(core::jStartApplication->Msg,
            "Saldo PKEY=3 osoby gid=101: YEAR_FROM/MFROM nesouhlasi s YM=201701, radek vynechan");
  core::FreeBroadcasters();
}

// Only NHVOLNO 2 is booked, and REZI is the month number it is booked to.
TEST_F(PrevodSalda, WithdrawalsBookedToTheEvaluatedMonth) {
  // 6 h and 3 h withdrawn for March, a registration for March that does not count, 1.5 h for
  // April. March holds 12 h registered and an old withdrawal of 5 h.
  const RComplexSaldo c =
      March({{5, 201703, {}, {}, {}, h(12), h(5)}}, {{int64_t{2}, int64_t{3}, 42800.25},
                                                     {int64_t{2}, int64_t{3}, 42801.125},
                                                     {int64_t{1}, int64_t{3}, 42802.5},
                                                     {int64_t{2}, int64_t{4}, 42803.0625}});
  // NHCOR becomes 6 h + 3 h = 0.375 days plus the reset's 1E-11. NHNET becomes NHBRUT 0.5 (12 h)
  // less that, which is 0.12499999999. The old 5 h withdrawal is replaced, not added to.
  EXPECT_EQ(db_.run, (std::vector<std::string>{ResetMarch, "update SALDO set "
                                                           "NHCOR='0.37500000001',NHNET='0."
                                                           "12499999999' where pkey=5"}));
  EXPECT_NEAR(saldo_.NhCor(), 0.375, 1e-10);
  // ncr0 is the 9 h booked, and net0 is the 12 h registered less those 9 h.
  EXPECT_EQ(Hours(c.ncr0) + " " + Hours(c.net0), "9 3");

  std::string view;
  TkbmMemTable &v = saldo_.NPpView();
  for (v.First(); !v.Eof(); v.Next())
    view += std::to_string(v.FieldByName("TargetYM").AsInteger()) + " " +
            Hours(v.FieldByName("Hours").AsFloat()) + "h " +
            (v.FieldByName("AYm").AsBoolean() ? "this" : "other") + "; ";
  // AYm marks the entries of the evaluated month. The NHVOLNO 1 entry is absent from the view.
  EXPECT_EQ(view, "201703 6h this; 201703 3h this; 201704 1.5h other; ");
}

TEST_F(PrevodSalda, WithoutWithdrawalsTheMonthsLeaveIsResetInTheLoadedRowToo) {
  const RComplexSaldo c = March({{5, 201703, {}, {}, {}, h(12), h(5)}});
  // With nothing booked, only the reset runs. NHCOR is left at 1E-11 and NHNET equals NHBRUT.
  EXPECT_EQ(db_.run, (std::vector<std::string>{ResetMarch}));
  EXPECT_EQ(Hours(c.ncr0) + " " + Hours(c.net0), "0 12");
  TkbmMemTable &rows = saldo_.SaldoTab();
  // The loaded copy of March is reset as well, so its NHNET is the full 12 h.
  ASSERT_TRUE(rows.Locate("YM", {int64_t{201703}}));
  EXPECT_EQ(Hours(rows.FieldByName("NHNET").AsFloat()), "12");
  EXPECT_NEAR(saldo_.NhCor(), 1e-11, 1e-15);
}

// Saldo is 2 h, SaldoCiste 1.5 h and ProplatitPrescas 0.5 h. The statements store them as SALBRUT
// and SALDO (0.0833…), SALNET (0.0625) and COR (0.0208…).
RResultType Result() {
  RResultType r;
  r.Gid = Gid;
  r.Saldo = 2.0 / 24;
  r.SaldoCiste = 1.5 / 24;
  r.ProplatitPrescas = 0.5 / 24;
  r.Pr = "Novák";
  r.Psid = 10;
  return r;
}

const char *const SaveGross = "update SALDO set SALBRUT='0.0833333333333333', "
                              "COR='0.0208333333333333', SALNET='0.0625' where gid=101 and "
                              "ym=201703";
const char *const SaveBalance = "update SALDO set SALDO='0.0833333333333333' where GID=101 and "
                                "YM=201703";
// The generator's answer, 57, becomes the PKEY of a row the save inserts.
const char *const NewKey = "select gen_id(saldo_gen,1) as FKEY from rdb$database";

// A stored March row is updated: the gross figures always, and SALDO only when balances are not
// locked. Without a row, one delete-and-insert block runs, which writes SALDO even when locked. A
// row of 201803 does not count as March 2017.
TEST_F(PrevodSalda, SavingTheMonthsResult) {
  testsupport::Build(db_.Answer(NewKey), {{"FKEY", TFieldType::ftLargeint}}, {{int64_t{57}}});
  // The window reset March's withdrawals: a new row stores that zero, as the reset of a stored
  // row leaves it for a later evaluation.
  const std::string insert =
      "execute block as begin delete from SALDO where GID=101 and ym=201703; insert into SALDO "
      "(PKEY,GID,MFROM,SALDO,LCK,YEAR_FROM,YM,NHB150,SALBRUT,COR,SALNET,NHBRUT,NHCOR,NHNET) "
      "VALUES (57,101,3,'0.0833333333333333',1,2017,201703,NULL,'0.0833333333333333',"
      "'0.0208333333333333','0.0625',NULL,'1E-11',NULL); end";
  const struct {
    const char *name;
    std::vector<SaldoRow> rows;
    bool lock;
    std::vector<std::string> statements;
  } cases[] = {
      {"a stored row", {{5, 201703, h(1)}}, false, {SaveGross, SaveBalance}},
      {"a stored row, balances locked", {{5, 201703, h(1)}}, true, {SaveGross}},
      {"no row yet", {{4, 201702, h(1)}}, false, {insert}},
      {"no row yet, balances locked: a new row still needs its balance", {}, true, {insert}},
      {"March of the next year is not this March", {{20, 201803, h(1)}}, false, {insert}},
  };
  for (const auto &c : cases) {
    // Each case loads its own window first, because the save works on the row the window loaded.
    March(c.rows);
    db_.run.clear();
    saldo_.SetDi(March2017);
    saldo_.SetLockSalda(c.lock);
    saldo_.SaveResult(Result());
    EXPECT_EQ(db_.run, c.statements) << c.name;
    TkbmMemTable &rows = saldo_.SaldoTab();
    // After each save, memory holds a March row with SALNET 1.5 h and YEAR_FROM and MFROM naming
    // 201703, including where the row was inserted.
    ASSERT_TRUE(rows.Locate("YM", {int64_t{201703}})) << c.name;
    EXPECT_EQ(Hours(rows.FieldByName("SALNET").AsFloat()), "1.5") << c.name;
    EXPECT_EQ(rows.FieldByName("YEAR_FROM").AsInteger() * 100 +
                  rows.FieldByName("MFROM").AsInteger(),
              201703)
        << c.name;
  }
}

TEST_F(PrevodSalda, TheFirstEvaluationOfAMonthStoresWhatALaterOneWould) {
  testsupport::Build(db_.Answer(NewKey), {{"FKEY", TFieldType::ftLargeint}}, {{int64_t{57}}});
  // The sum of NHB150 over January to March, answered with 1 h.
  testsupport::Build(db_.Answer("select sum(nhb150) as nhbSum from SALDO where ym>=201701 and "
                                "ym<=201703 and  saldo.gid=101"),
                     {{"NHBSUM", TFieldType::ftFloat}}, {{h(1)}});
  // No row for March; 9 h withdrawn for March.
  March({{4, 201702, h(1)}},
        {{int64_t{2}, int64_t{3}, 42800.25}, {int64_t{2}, int64_t{3}, 42801.125}});
  db_.run.clear();
  saldo_.SetDi(March2017);
  saldo_.SetGid(Gid);
  // No March row is stored yet, so the 2 h stays in memory and no statement runs. The sum is the
  // database's 1 h plus this 2 h.
  saldo_.SetNPP150(2.0 / 24);
  EXPECT_EQ(Hours(saldo_.GetNPP150()), "2");
  EXPECT_EQ(Hours(saldo_.GetSuma150()), "3") << "January and February, and March's 2 h";
  EXPECT_NEAR(saldo_.NhCor(), 0.375, 1e-10);
  EXPECT_TRUE(db_.run.empty()) << "nothing to update before the row is stored";

  // The insert carries the NPP150 of 2 h and NHCOR of 9 h + 1E-11. With NHBRUT null, NHNET is
  // -0.37500000001.
  saldo_.SaveResult(Result());
  // Registering 0.5 days sets NHBRUT and NHNET = 0.5 - 0.37500000001. NHCOR 10 h (0.41666…) then
  // gives NHNET 0.5 - 0.41666… = 0.0833….
  saldo_.SaveNhRegistrace(Gid, saldo_.YM(), 0.5);
  saldo_.SaveNhCor(Gid, saldo_.YM(), 10.0 / 24);
  EXPECT_EQ(
      db_.run,
      (std::vector<std::string>{
          "execute block as begin delete from SALDO where GID=101 and ym=201703; insert into "
          "SALDO (PKEY,GID,MFROM,SALDO,LCK,YEAR_FROM,YM,NHB150,SALBRUT,COR,SALNET,NHBRUT,NHCOR,"
          "NHNET) VALUES (57,101,3,'0.0833333333333333',1,2017,201703,'0.0833333333333333','0."
          "0833333333333333','0.0208333333333333','0.0625',NULL,'0.37500000001','-0."
          "37500000001'); end",
          "update SALDO set NHBRUT='0.5',NHNET='0.12499999999' where gid=101 and ym=201703",
          "update SALDO set NHCOR='0.416666666666667', NHNET='0.0833333333333333' where gid=101 "
          "and ym=201703"}));
  EXPECT_EQ(Hours(saldo_.GetNPP150()), "2");
  // Once the row exists, GetSuma150 uses the database's sum alone, and this fake does not update
  // that sum.
  EXPECT_EQ(Hours(saldo_.GetSuma150()), "1") << "now the database's sum alone, which this fake "
                                                "does not update";
}

TEST_F(PrevodSalda, Npp150FiguresAreAlwaysThoseOfThePersonAndMonthSet) {
  // March's stored row holds NPP150 1 h. Setting 2.5 h updates it at once, as 2.5 / 24 =
  // 0.104166666666667.
  March({{5, 201703, {}, {}, {}, {}, {}, h(2)}}, {{int64_t{2}, int64_t{3}, 42800.25}});
  saldo_.SetNPP150(2.5 / 24);
  EXPECT_EQ(Hours(saldo_.GetNPP150()), "2.5");
  EXPECT_EQ(db_.run.back(), "update SALDO set NHB150='0.104166666666667' where gid=101 and "
                            "ym=201703");

  // B's month is evaluated without the window (no carry-over, or B's group stores nothing).
  SaldoRows(db_.Answer(WindowSql(201703, 102)), {{15, 201703, {}, {}, {}, {}, {}, h(1)}}, 102);
  testsupport::Build(db_.Answer("select sum(nhb150) as nhbSum from SALDO where ym>=201701 and "
                                "ym<=201703 and  saldo.gid=102"),
                     {{"NHBSUM", TFieldType::ftFloat}}, {{h(4)}});
  // Setting day 10.3.2017 and person 102 reloads the figures from 102's row: NPP150 1 h, the sum 4
  // h, and no withdrawals booked.
  saldo_.SetDi(March2017 + 9);
  saldo_.SetGid(102);
  EXPECT_EQ(Hours(saldo_.GetNPP150()), "1");
  EXPECT_EQ(Hours(saldo_.GetSuma150()), "4");
  EXPECT_EQ(saldo_.NhCor(), 0) << "A's withdrawals are not B's";
  saldo_.SetNPP150(4.0 / 24);
  EXPECT_EQ(db_.run.back(), "update SALDO set NHB150='0.166666666666667' where gid=102 and "
                            "ym=201703");
  EXPECT_EQ(Hours(saldo_.GetNPP150()), "4");
}

TEST_F(PrevodSalda, Refusals) {
  // NPP150 cannot be written before a person and a day are set.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { saldo_.SetNPP150(0.1); }),
            "Pred zapsanim NPP150 nastav osobu a den");

  March({{5, 201703, h(1)}});
  // A registration must be a part of a day. 42000 has a date part and is refused with an
  // rtl::Exception.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { saldo_.SaveNhRegistrace(Gid, 201703, 42000); }),
            "Nahradni volno odecet nema korektne odebranou datovou cast 42000");
  db_.run.clear();
  // For a month that has no loaded row, the registration returns false and runs no statement.
  EXPECT_FALSE(saldo_.SaveNhRegistrace(Gid, 201612, 0.1)) << "another month without a row";
  EXPECT_TRUE(db_.run.empty());

  // December 2014 has no row, and a row cannot be made before 2015.
  SaldoRows(db_.Answer(WindowSql(201412, Gid)), {});
  // 41974 is 1.12.2014, 731 days before 42705. The save refuses YM 201412 before any statement
  // runs.
  saldo_.SetDi(41974);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { saldo_.SaveResult(Result()); }),
            "Neplatny parametr YM=201412 v rutine TprevodSalda.SaveResult");
  EXPECT_TRUE(db_.run.empty());

  TPrevodSalda unwired;
  // Selects are answered but no statement callback is set, so the save has nowhere to send its
  // insert and raises.
  unwired.OnDataSet = [](rtl::TObject *, const std::string &, TkbmMemTable &target) {
    target.Close();
    SaldoRows(target, {});
  };
  unwired.SetDi(March2017);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { unwired.SaveResult(Result()); }),
            "K TPrevodSalda neni pripojen callBack OnSql pro spusteni insertu do DB");
}

TEST_F(PrevodSalda, AFailedSaveRaises) {
  March({{5, 201703, h(1)}});
  // With failing set, the fake raises on statements. The save passes that message on and leaves
  // the loaded row as it was before.
  db_.failing = true;
  saldo_.SetDi(March2017);
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { saldo_.SaveResult(Result()); }),
            "violation of CHECK constraint");
  TkbmMemTable &rows = saldo_.SaldoTab();
  ASSERT_TRUE(rows.Locate("YM", {int64_t{201703}}));
  EXPECT_EQ(Hours(rows.FieldByName("SALBRUT").AsFloat()), "0") << "memory keeps what is stored";
}

// Operations that nothing in the programs calls, over the rows of the window of March 2017.
TEST_F(PrevodSalda, RowsByMonthNumberFiltersAndSavingRows) {
  // Two rows share month number 2: February 2017 and February 2018.
  March({{1, 201611, h(1)}, {4, 201702, h(3)}, {6, 201802, h(5)}});
  db_.run.clear();
  // GetSaldo by person and month number takes the first loaded February. GetSaldo by day takes the
  // month before, and a month number with no row gives -1.
  EXPECT_EQ(Hours(saldo_.GetSaldo(Gid, 2)), "3") << "the first February loaded";
  EXPECT_EQ(Hours(saldo_.GetSaldo(March2017)), "3") << "the month before";
  EXPECT_EQ(saldo_.GetSaldo(Gid, 5), -1);

  TkbmMemTable &rows = saldo_.SaldoTab();
  // A person of -1 matches every person. Month 0 removes the month condition, which leaves all
  // rows.
  saldo_.SetFullFilter(-1, 2);
  EXPECT_EQ(testsupport::Walk(rows, "YM"), "201702,201802");
  saldo_.SetFullFilter(102, 2);
  EXPECT_EQ(testsupport::Walk(rows, "YM"), "");
  saldo_.SetFullFilter(Gid, 0);
  EXPECT_EQ(testsupport::Walk(rows, "YM"), "201611,201702,201802") << "no filter";

  // The expected statements show SaveGid storing November's SALDO of 1 h with LCK 1, and
  // SaveNhOdecet writing NHCOR to the row of month number 2 of 2017.
  saldo_.SaveGid();
  saldo_.SaveNhOdecet(Gid, 1.0 / 24, 2);
  EXPECT_EQ(db_.run,
            (std::vector<std::string>{
                "update SALDO set SALDO='0.0416666666666667', LCK=1 where gid=101 and ym=201611",
                "update SALDO set NHCOR='0.0416666666666667' where gid=101 and ym=201702"}));
  // Month 5 resolves to 201705, which has no loaded row, so the call raises.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { saldo_.SaveNhOdecet(Gid, 0.1, 5); }),
            "SaveNhOdecet. Pro osobu GID=101 a YM=201705 neni v tabulce SALDO zaznam");
  // Group 10 has not been loaded by any call here, so it is refused.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { saldo_.SetPsid(10); }),
            "požadovaný psid=10 skupiny není k dispozici");

  TPrevodSalda unwired;
  // Loading without OnDataSet raises an rtl::Exception before any select runs.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { unwired.LoadTabSaldo(); }),
            "TprevodSalda.LoadTabSaldo, neni pripojen DataSet");
}

TEST_F(PrevodSalda, TheOpenLeaveOfEveryPerson) {
  // This select finds every person's rows from 201611 on whose NHNET lies outside ±0.001.
  testsupport::Build(
      db_.Answer(" select GROUPS.ps, PERSON.PR,PERSON.JM, SALDO.* from SALDO  inner join PERSON "
                 "ON PERSON.GID=SALDO.gid  inner join GROUPS ON GROUPS.ID=PERSON.PS  where "
                 "YM>=201611 and (nhnet>0.001 or nhNet<-0.001) order by YM,gid "),
      {{"PS", TFieldType::ftString, 25},
       {"PR", TFieldType::ftString, 20},
       {"JM", TFieldType::ftString, 20},
       {"GID", TFieldType::ftInteger},
       {"YM", TFieldType::ftInteger},
       {"NHBRUT", TFieldType::ftFloat},
       {"NHCOR", TFieldType::ftFloat},
       {"NHNET", TFieldType::ftFloat}},
      {{std::string("Kancelář"), std::string("Novák"), std::string("Jan"), int64_t{Gid},
        int64_t{201611}, h(4), h(1), h(3)}});
  SaldoRows(db_.Answer(WindowSql(201611, Gid)), {{1, 201611, {}, {}, {}, h(4), h(1)}});
  Withdrawals(db_.Answer(WithdrawalsSql), {});
  // Now is fixed at noon of 10.3.2017, so anything derived from the current time is repeatable.
  saldo_.Now = [] { return March2017 + 9 + 0.5; };
  EXPECT_TRUE(saldo_.GetGroupSaldo(10, March2017));
  TkbmMemTable &view = saldo_.NppGroupView();
  ASSERT_EQ(view.RecordCount(), 1);
  view.First();
  // The view shows the leave amounts as hh:mm, taken from the person's row. net4 comes from the
  // window: November's 4 h less 1 h withdrawn, which is 3 h.
  EXPECT_EQ(testsupport::Cell(view, "Pr") + " " + testsupport::Cell(view, "YM") + " " +
                testsupport::Cell(view, "snhBrut") + " " + testsupport::Cell(view, "snhCor") + " " +
                testsupport::Cell(view, "snhNet") + " " + Hours(view.FieldByName("net4").AsFloat()),
            "Novák 201611 04:00 01:00 03:00 3");
}

} // namespace
} // namespace engine
