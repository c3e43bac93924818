// Ends of balancing periods: the day of a year's stamp, the month that holds it, the stamp text
// and the editing statements.
#include "engine/aSaldoFinish.h"

#include <gtest/gtest.h>

#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;
using testsupport::Build;
using testsupport::MessageOf;

int D(int y, int m, int d) { return static_cast<int>(rtl::EncodeDate(y, m, d)); }

// Each test gets a fresh stamps_ table that the wired callback serves as the answer to every
// select the evaluator sends.
class BalancingPeriods : public ::testing::Test {
protected:
  BalancingPeriods() {
    // In table order: 2016 and 2017 stamps at midnight, a second 2017 stamp, a row without a
    // stamp, a 2018 stamp half a second before midnight and a 2020 stamp a second before it.
    Build(stamps_, {{"PKEY", TFieldType::ftInteger}, {"FINAL", TFieldType::ftDateTime}},
          {{int64_t{1}, double(D(2016, 12, 31))},
           {int64_t{2}, double(D(2017, 6, 30))},
           {int64_t{3}, D(2017, 9, 15) + 0.5},
           {int64_t{4}, Value()},
           {int64_t{5}, D(2018, 12, 31) + rtl::EncodeTime(23, 59, 59, 500)},
           {int64_t{6}, D(2020, 12, 31) + rtl::EncodeTime(23, 59, 59, 0)}});
  }
  // Setting the data-set callback loads the stamps at once, which is why asked_ already holds one
  // select straight after Wire. Tests that skip Wire run with no stamps loaded.
  void Wire() {
    finish_.OnSql = [this](rtl::TObject *, const std::string &sql) { run_.push_back(sql); };
    finish_.SetDataSet([this](rtl::TObject *, const std::string &sql, TkbmMemTable &target) {
      asked_.push_back(sql);
      // Closing the target first makes each load rebuild it from stamps_, with structure and
      // properties, rather than add to rows from an earlier load.
      target.Close();
      target.LoadFromDataSet(stamps_, memtable::mtcpoStructure | memtable::mtcpoProperties);
    });
  }

  TkbmMemTable stamps_{"stamps"};
  TSaldoFinish finish_;
  std::vector<std::string> asked_, run_;
};

TEST_F(BalancingPeriods, FeofGivesTheDayOfTheYearsStamp) {
  Wire();
  EXPECT_EQ(asked_, (std::vector<std::string>{"select * from FINSAL"}));
  const struct {
    int day, feof;
    const char *why;
  } cases[] = {
      {D(2016, 5, 5), D(2016, 12, 31), "the stamp at the year's end"},
      {D(2017, 3, 10), D(2017, 6, 30), "a day before the stamp"},
      {D(2017, 12, 31), D(2017, 6, 30), "a day after it; the second 2017 stamp is never used"},
      {D(2018, 2, 2), D(2019, 1, 1), "half a second before midnight counts as the next day"},
      {D(2019, 1, 1), 0, "no stamp of the year"},
  };
  // The 2018 case traced: the stamp 23:59:59.5 on 31 December rounds into 1 January 2019, so the
  // 2018 answer is D(2019, 1, 1).
  for (const auto &c : cases)
    EXPECT_EQ(finish_.Feof(c.day), c.feof) << c.why;
}

TEST_F(BalancingPeriods, OnlyThePeriodHoldingTheStampEndsABalancingPeriod) {
  Wire();
  const struct {
    int od, to, konec;
    const char *why;
  } cases[] = {
      {D(2017, 6, 1), D(2017, 6, 30), D(2017, 6, 30), "the month of the stamp"},
      {D(2017, 7, 1), D(2017, 7, 31), 0, "the next month of the same year"},
      {D(2017, 1, 1), D(2017, 1, 31), 0, "a month before the stamp"},
      {D(2017, 9, 1), D(2017, 9, 30), 0, "the second stamp of a year"},
      {D(2017, 6, 15), D(2017, 7, 14), D(2017, 6, 30), "a period across two months"},
      {D(2016, 12, 1), D(2016, 12, 31), D(2016, 12, 31), "a stamp on the last day"},
      {D(2018, 12, 1), D(2018, 12, 31), 0, "a stamp just before midnight of the last day..."},
      {D(2019, 1, 1), D(2019, 1, 31), D(2019, 1, 1), "...ends the period on the next day"},
      {D(2021, 1, 1), D(2021, 1, 31), D(2021, 1, 1), "so does a stamp at 23:59:59"},
      {D(2020, 12, 1), D(2020, 12, 31), 0, "which leaves its own month open"},
  };
  // A period ends a balancing period only when the stamp's rounded day lies inside od..to. For the
  // 2020 stamp that day is 1 January 2021, so December 2020 stays open.
  for (const auto &c : cases)
    EXPECT_EQ(finish_.KonecObdobi(c.od, c.to), c.konec) << c.why;
}

TEST_F(BalancingPeriods, NoStampsBeforeTheFirstLoad) {
  // Nothing has been loaded yet, so both lookups give 0 rather than raising.
  EXPECT_EQ(finish_.Feof(D(2017, 3, 10)), 0);
  EXPECT_EQ(finish_.KonecObdobi(D(2017, 6, 1), D(2017, 6, 30)), 0);
}

TEST_F(BalancingPeriods, StampsAreAddedAndDeletedByStatementThenLoadedAgain) {
  Wire();
  finish_.AddStamp(D(2024, 6, 30));
  finish_.DeleteStamp(6);
  // The stamp is written through TiToStr as month/day/year. Both statements go to OnSql only;
  // stamps_ itself is not changed.
  EXPECT_EQ(run_, (std::vector<std::string>{
                      "insert into FINSAL (PKEY,FINAL) VALUES (gen_id(gen_finsal,1),'06/30/2024 "
                      "00:00:00') ",
                      "delete from FINSAL where Pkey=6"}));
  // The three selects are one from Wire and one reload after each statement.
  EXPECT_EQ(asked_.size(), 3u);
  // The reload reads the unchanged stamps_, so lookups answer as before the statements.
  EXPECT_EQ(finish_.Feof(D(2017, 1, 1)), D(2017, 6, 30));
}

TEST(BalancingPeriodStamps, TiToStrWritesMonthDayYearWithSlashes) {
  // Month and day are zero-padded, and the time is always written, even at midnight.
  EXPECT_EQ(TiToStr(D(2024, 6, 30)), "06/30/2024 00:00:00");
  EXPECT_EQ(TiToStr(D(2024, 1, 5) + rtl::EncodeTime(13, 7, 9, 0)), "01/05/2024 13:07:09");
}

TEST(BalancingPeriodStamps, MissingCallbacksRaise) {
  TSaldoFinish finish;
  // A null data-set callback raises instead of leaving the evaluator without a source.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { finish.SetDataSet(nullptr); }),
            "TsaldoFinish.LoadTable, neni pripojen OnDataset");
  // Without OnSql, AddStamp raises before any statement is built.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { finish.AddStamp(D(2024, 6, 30)); }),
            "Neni pripojen callback na OnSql");
}

} // namespace
} // namespace engine
