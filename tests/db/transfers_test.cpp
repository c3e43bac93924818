// Overtime transfers, automatic-balance groups, NPP150 persons and ends of balancing periods
// loaded and saved through the data module's callbacks against the schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/aAutoSaldo.h"
#include "engine/aNpp150.h"
#include "engine/aPrescas.h"
#include "engine/aSaldoFinish.h"
#include "platform/db/query.h"
#include "support/datamodule.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

// Converts a date to the whole day number that EncodeDate gives, dropping any fraction, so it can
// be compared with the int days that Feof and KonecObdobi return.
int D(int y, int m, int d) { return static_cast<int>(rtl::EncodeDate(y, m, d)); }

// Each test gets a database loaded from model_rows.sql and transfer_rows.sql; the objects under
// test reach it only through the callbacks wired to the fixture's data module.
class TransferLists : public ::testing::Test {
protected:
  TransferLists() : fixture_({"model_rows.sql", "transfer_rows.sql"}) {}

  // Works for any type with OnSql and OnDataSet members. The lambdas capture this, so a wired
  // object must not outlive the fixture.
  template <class T> void Wire(T &object) {
    object.OnSql = [this](rtl::TObject *sender, const std::string &sql) {
      fixture_.Module().DoExecSql(sender, sql);
    };
    object.OnDataSet = DataSet();
  }
  // Used alone for TPrescas, which only selects, and for TSaldoFinish, which takes it through
  // SetDataSet.
  core::TOnDataSet DataSet() {
    return [this](rtl::TObject *sender, const std::string &sql, memtable::TkbmMemTable &table) {
      fixture_.Module().DoDataSet(sender, sql, table);
    };
  }

  // One column of a select, read in a transaction of its own: what other programs see.
  std::vector<std::string> Committed(const std::string &sql) {
    db::TIBTransaction transaction(fixture_.Database().Database());
    db::TIBQuery select(transaction);
    select.SQL = sql;
    select.Open();
    std::vector<std::string> values;
    // Takes only the first field of each row, as text; a select with no rows gives an empty
    // vector.
    for (select.First(); !select.Eof(); select.Next())
      values.push_back(select.Fields(0).AsString());
    transaction.Commit();
    return values;
  }

  // Sorted so that the checks do not depend on the order the lists were filled in.
  static std::vector<int> Numbers(const core::TItemList &list) {
    std::vector<int> numbers;
    for (const core::TListItem &item : list)
      numbers.push_back(item.Number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  testsupport::DataModuleFixture fixture_;
};

TEST_F(TransferLists, TransfersLoadWithTheNamesOfPersonAndUser) {
  TPrescas prescas;
  prescas.OnDataSet = DataSet();
  prescas.VyctiTabulkuPrescasu(2024);
  // Amounts are in days: 1.0/24 is one hour received in January and 1.0/48 is half an hour sent.
  EXPECT_NEAR(prescas.Prijate(101, 2024, 1), 1.0 / 24, 1e-12);
  EXPECT_NEAR(prescas.Odeslane(101, 2024, 1), 1.0 / 48, 1e-12);
  // March sums two persons: half an hour for 101 plus 0.125, which is three hours, for 104.
  EXPECT_NEAR(prescas.Prijate(101, 2024, 3) + prescas.Prijate(104, 2024, 3), 1.0 / 48 + 0.125,
              1e-12);
  EXPECT_EQ(testsupport::Walk(prescas.kmPrijato(), "LGNAME"), "vedouci,admin,vedouci");
  EXPECT_EQ(testsupport::Walk(prescas.kmPrijato(), "PR"), "Novák,Novák,Cibulka");
  // After a second load 104 still has 0.125 and not double, so loading replaces the tables instead
  // of adding to them.
  prescas.VyctiTabulkuPrescasu(2024);
  EXPECT_NEAR(prescas.Prijate(104, 2024, 3), 0.125, 1e-12) << "loaded again";
}

TEST_F(TransferLists, AssignedGroupsAndPersons) {
  TAutoSaldo autoSaldo;
  Wire(autoSaldo);
  autoSaldo.Load();
  EXPECT_EQ(Numbers(autoSaldo.TSPrirazene()), (std::vector<int>{0, 10})) << "group 99 is gone";
  EXPECT_EQ(Numbers(autoSaldo.TSDostupne()), (std::vector<int>{2, 11, 12}));
  EXPECT_TRUE(autoSaldo.GetAutoSaldo(10));
  EXPECT_FALSE(autoSaldo.GetAutoSaldo(99));
  EXPECT_FALSE(autoSaldo.GetAutoSaldo(11));

  TNPP150 npp;
  Wire(npp);
  npp.Load();
  ASSERT_EQ(npp.TSPrirazene().size(), 1u);
  EXPECT_EQ(npp.TSPrirazene()[0].Text, "Cibulka Adam 1004");
  EXPECT_EQ(Numbers(npp.TSDostupne()),
            (std::vector<int>{101, 102, 103, 105, 106, 107, 108, 109, 110}));
  // On TNPP150, GetAutoSaldo takes a person number: 104 is assigned and 101 is not.
  EXPECT_TRUE(npp.GetAutoSaldo(104));
  EXPECT_FALSE(npp.GetAutoSaldo(101));
}

TEST_F(TransferLists, AFailedSaveLeavesEveryRowAndRaises) {
  TAutoSaldo autoSaldo;
  Wire(autoSaldo);
  autoSaldo.Load();
  // Another program assigns group 12 after the lists were read; group 98 cannot be stored.
  fixture_.Database().Exec("insert into AUTOSALDO (PKEY, PSID, GID) values (103, 12, -1)");
  fixture_.Database().Exec("alter table AUTOSALDO add constraint NO_GROUP_98 check (PSID <> 98)");
  fixture_.Database().Transaction().Commit();

  // The rows afterwards are 10, 99 and 12: the other program's 12 stays, and nothing of 11 or 98
  // is stored.
  EXPECT_THROW(autoSaldo.SaveItems({{"Dílna", 11}, {"Zrušená", 98}}), db::EIBInterBaseError);
  EXPECT_EQ(Committed("select PSID from AUTOSALDO order by PKEY"),
            (std::vector<std::string>{"10", "99", "12"}));

  // A save that succeeds leaves exactly the given groups. Group 12, already stored by the other
  // program, ends up with one row.
  autoSaldo.SaveItems({{"Dílna", 11}, {"Směny", 12}});
  EXPECT_EQ(Committed("select PSID from AUTOSALDO order by PSID"),
            (std::vector<std::string>{"11", "12"}));
  EXPECT_EQ(Numbers(autoSaldo.TSPrirazene()), (std::vector<int>{11, 12}));
  EXPECT_TRUE(autoSaldo.GetAutoSaldo(12));
  EXPECT_FALSE(autoSaldo.GetAutoSaldo(10));

  TNPP150 npp;
  Wire(npp);
  npp.SaveItems({{"Novák Jan 1001", 101}});
  EXPECT_EQ(Committed("select GID from NPP150"), (std::vector<std::string>{"101"}));
  EXPECT_TRUE(npp.GetAutoSaldo(101));
}

TEST_F(TransferLists, StampsEndTheirYearsBalancingPeriod) {
  TSaldoFinish finish;
  finish.OnSql = [this](rtl::TObject *sender, const std::string &sql) {
    fixture_.Module().DoExecSql(sender, sql);
  };
  finish.SetDataSet(DataSet());
  // In 2023 the period ends on 30 June. For 2024 the end is 1 January 2025.
  EXPECT_EQ(finish.Feof(D(2023, 2, 1)), D(2023, 6, 30));
  EXPECT_EQ(finish.Feof(D(2024, 2, 1)), D(2025, 1, 1));
  // A period end within the given range is returned, whether it lies at the range's end or at its
  // start.
  EXPECT_EQ(finish.KonecObdobi(D(2023, 6, 1), D(2023, 6, 30)), D(2023, 6, 30));
  EXPECT_EQ(finish.KonecObdobi(D(2025, 1, 1), D(2025, 1, 31)), D(2025, 1, 1));

  // A stamp of 2 March, not 3 February: the text is month first.
  finish.AddStamp(D(2026, 3, 2) + rtl::EncodeTime(13, 7, 9, 0));
  // The new stamp becomes the end of 2026's period.
  EXPECT_EQ(finish.Feof(D(2026, 1, 1)), D(2026, 3, 2));
  EXPECT_EQ(Committed("select FINAL from FINSAL where PKEY < 100"),
            (std::vector<std::string>{"2.3.2026 13:07:09"}));
  // After key 101 goes, 2023 has no end and Feof gives 0; key 102 remains.
  finish.DeleteStamp(101);
  EXPECT_EQ(finish.Feof(D(2023, 2, 1)), 0);
  EXPECT_EQ(Committed("select PKEY from FINSAL where PKEY > 100"),
            (std::vector<std::string>{"102"}));
}

} // namespace
} // namespace engine
