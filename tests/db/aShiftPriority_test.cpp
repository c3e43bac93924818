// The shift priorities against the schema, wired as the data module wires them: the groups of the
// group model, the shifts and the priority rows through the select callback, and allowing or
// withdrawing a shift through the statement callback.
#include "engine/aShiftPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/datamodule.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

class ShiftPrioritiesInTheDatabase : public ::testing::Test {
protected:
  ShiftPrioritiesInTheDatabase() : fixture_({"model_rows.sql", "shiftprior_rows.sql"}) {
    web::Tdmd &dm = fixture_.Module();
    dm.fGroup = std::make_unique<core::TGroup>(1, dm.fTemp);
    dm.loadBazen();
    dm.fGroup->setLgNum(1);
    prior_.OnDataSet = [&dm](rtl::TObject *sender, const std::string &sql,
                             memtable::TkbmMemTable &table) { dm.DoDataSet(sender, sql, table); };
    prior_.OnSql = [&dm](rtl::TObject *sender, const std::string &sql) { dm.DoSql(sender, sql); };
    prior_.SetGroup(dm.fGroup->G());
  }

  // The field's values down the view, sorted: the join has no order of its own.
  static std::string Sorted(memtable::TkbmMemTable &table, const char *field) {
    std::vector<int64_t> values;
    for (table.First(); !table.Eof(); table.Next())
      values.push_back(table.FieldByName(field).AsInteger());
    std::sort(values.begin(), values.end());
    std::string text;
    for (int64_t v : values)
      text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
  }

  testsupport::DataModuleFixture fixture_;
  TShiftPriority prior_;
};

TEST_F(ShiftPrioritiesInTheDatabase, EachGroupSeesItsShiftsWithTheirColumns) {
  const struct {
    int psid;
    const char *priorities;
    const char *free;
  } cases[] = {{12, "1,3", "2"}, {11, "1", "2,3"}, {10, "", "1,2,3"}};
  for (const auto &c : cases) {
    prior_.SetPsid(c.psid);
    EXPECT_EQ(Sorted(prior_.kShiftPrior(), "SM_KEY"), c.priorities) << c.psid;
    EXPECT_EQ(Sorted(prior_.kVolneSmeny(), "SM_KEY"), c.free) << c.psid;
  }
  // A priority row carries its group's name and its shift's columns.
  prior_.SetPsid(11);
  memtable::TkbmMemTable &row = prior_.kShiftPrior();
  row.First();
  EXPECT_EQ(row.FieldByName("PS").AsString(), "Dílna");
  EXPECT_EQ(row.FieldByName("NAZEV").AsString(), "Ranní");
  EXPECT_EQ(row.FieldByName("PRJ_ENABLED").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(row.FieldByName("ZACATEK").AsFloat(), 0.25);
  // The group model holds no row for group 1 (all persons), and the copy hides group 3.
  for (int psid : {1, 3})
    EXPECT_EQ(testsupport::MessageOf<rtl::Exception>([&] { prior_.SetPsid(psid); }),
              "ashiftPriority.SetPsid(" + std::to_string(psid) + ") nenalezen");
}

TEST_F(ShiftPrioritiesInTheDatabase, AllowedAndWithdrawnShiftsShowAfterAReload) {
  prior_.AddShift(2, 10);
  prior_.RemoveShift(2);
  prior_.SetPsid(10);
  EXPECT_EQ(Sorted(prior_.kShiftPrior(), "SM_KEY"), ""); // neither reloads
  prior_.RefreshDB();
  EXPECT_EQ(Sorted(prior_.kShiftPrior(), "PKEY"), "1,3,4"); // every group's rows
  prior_.SetPsid(10);
  EXPECT_EQ(Sorted(prior_.kShiftPrior(), "SM_KEY"), "2");
  prior_.SetPsid(11);
  EXPECT_EQ(Sorted(prior_.kShiftPrior(), "SM_KEY"), "");
  EXPECT_EQ(Sorted(prior_.kVolneSmeny(), "SM_KEY"), "1,2,3");
}

} // namespace
} // namespace engine
