// The balance carry-over through the data module's callbacks against the schema: a month
// evaluated twice stores the same row, duplicates of a month are removed, and a failed save keeps
// what is stored.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/aPrevodSalda.h"
#include "platform/db/query.h"
#include "support/committed.h"
#include "support/datamodule.h"

namespace engine {
namespace {

constexpr int March2017 = 42795;
constexpr int April2017 = 42826;

// Hours to two decimals, without a negative zero.
std::string Hours(double days) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(days * 24 * 100) / 100 + 0.0);
  return text;
}

class BalanceCarryOver : public ::testing::Test {
protected:
  BalanceCarryOver() : fixture_({"model_rows.sql", "saldo_rows.sql"}) {
    saldo_.OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                              memtable::TkbmMemTable &table) {
      fixture_.Module().DoDataSet(sender, sql, table);
    };
    saldo_.setSql([this](rtl::TObject *sender, const std::string &sql) {
      fixture_.Module().DoExecSql(sender, sql);
    });
  }

  static RResultType Result() {
    RResultType r;
    r.Gid = 101;
    r.Saldo = 2.0 / 24;
    r.SaldoCiste = 1.5 / 24;
    r.ProplatitPrescas = 0.5 / 24;
    return r;
  }

  // What the month evaluator does with the carry-over for person 101 in March 2017, and the
  // figures it shows: NPP150 of the month, of the year, and the leave withdrawn.
  std::string EvaluateMarch() {
    window_ = saldo_.GetComplexSaldo(101, March2017);
    saldo_.SetDi(March2017);
    saldo_.SetGid(101);
    saldo_.SetNPP150(2.0 / 24);
    const std::string shown =
        Hours(saldo_.GetNPP150()) + " " + Hours(saldo_.GetSuma150()) + " " + Hours(saldo_.NhCor());
    saldo_.SetDi(March2017);
    saldo_.SetLockSalda(false);
    saldo_.SaveResult(Result());
    saldo_.SaveNhRegistrace(101, saldo_.YM(), 12.0 / 24);
    saldo_.SaveNhCor(101, saldo_.YM(), 10.0 / 24);
    return shown;
  }

  // The rows of a select as committed, amounts in hours.
  std::string Committed(const std::string &sql) {
    return testsupport::CommittedRows(fixture_.Database().Database(), sql, Hours, "-");
  }

  testsupport::DataModuleFixture fixture_;
  TPrevodSalda saldo_;
  RComplexSaldo window_;
};

const char *const MarchRow = "select PKEY,MFROM,YEAR_FROM,LCK,SALDO,NHB150,SALBRUT,COR,SALNET,"
                             "NHBRUT,NHCOR,NHNET from SALDO where GID=101 and YM=201703";

TEST_F(BalanceCarryOver, TheFirstEvaluationOfAMonthStoresWhatTheSecondDoes) {
  // 7.5 h withdrawn (the struck-out 3 h do not count); no NPP150 before March.
  EXPECT_EQ(EvaluateMarch(), "2 2 7.5");
  EXPECT_EQ(Hours(window_.p4) + " " + Hours(window_.p3) + " " + Hours(window_.p2) + " " +
                Hours(window_.p1) + " " + Hours(window_.SaldoFloat),
            "1 2 -1 3 3");
  EXPECT_EQ(Hours(window_.proplatitNh) + " " + std::to_string(window_.proplatitMesic) + "/" +
                std::to_string(window_.proplatitRok),
            "3 11/2016");
  const std::string stored = "PKEY=1 MFROM=3 YEAR_FROM=2017 LCK=1 SALDO=2 NHB150=2 SALBRUT=2 "
                             "COR=0.5 SALNET=1.5 NHBRUT=12 NHCOR=10 NHNET=2";
  EXPECT_EQ(Committed(MarchRow), stored);

  EXPECT_EQ(EvaluateMarch(), "2 2 7.5");
  EXPECT_EQ(Committed(MarchRow), stored);
  EXPECT_EQ(Committed("select PKEY,SALDO from SALDO where GID=101 and YM<>201703 order by YM"),
            "PKEY=201 SALDO=1; PKEY=202 SALDO=2; PKEY=205 SALDO=-1; PKEY=206 SALDO=3; PKEY=220 "
            "SALDO=5")
      << "the older rows of January are gone, March 2018 is untouched";
}

TEST_F(BalanceCarryOver, AFailedInsertKeepsTheRowAnotherProgramStored) {
  saldo_.GetComplexSaldo(101, April2017);
  // Another program stores April meanwhile; a new row of this program cannot be stored.
  fixture_.Database().Exec("insert into SALDO (PKEY, GID, MFROM, YEAR_FROM, YM, SALDO, LCK) "
                           "values (500, 101, 4, 2017, 201704, 0.25, 0)");
  fixture_.Database().Exec("alter table SALDO add constraint NO_LOCKED_ROW check (LCK <> 1)");
  fixture_.Database().Transaction().Commit();

  saldo_.SetDi(April2017);
  EXPECT_THROW(saldo_.SaveResult(Result()), db::EIBInterBaseError);
  EXPECT_EQ(Committed("select PKEY,SALDO,LCK from SALDO where YM=201704"),
            "PKEY=500 SALDO=6 LCK=0");
}

} // namespace
} // namespace engine
