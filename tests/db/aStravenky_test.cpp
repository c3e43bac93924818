// The groups left out of the meal vouchers, loaded and saved through the data module's callbacks
// against the schema: the load takes the groups with their persons, a save replaces the stored
// list whole, and a save that fails keeps the list that was there.
#include "engine/aStravenky.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/db/query.h"
#include "support/datamodule.h"

namespace engine {
namespace {

class ExcludedGroups : public ::testing::Test {
protected:
  ExcludedGroups() : fixture_({"stravenky_rows.sql"}) {}

  // A voucher object wired as the data module wires its objects, with the list loaded.
  std::unique_ptr<TStravenky> Loaded() {
    auto stravenky = std::make_unique<TStravenky>();
    web::Tdmd &dm = fixture_.Module();
    stravenky->SetOnSql(
        [&dm](rtl::TObject *sender, const std::string &sql) { dm.DoSql(sender, sql); });
    stravenky->SetOnDataSet(
        [&dm](rtl::TObject *sender, const std::string &sql, memtable::TkbmMemTable &table) {
          dm.DoDataSet(sender, sql, table);
        });
    return stravenky;
  }

  // The committed rows as "pkey:psid", read through a connection of their own.
  std::string Stored() {
    db::TIBQuery select(fixture_.Database().Transaction());
    select.SQL = "select PKEY, PSID from STRAVENKY_EXCLUDED order by PKEY";
    select.Open();
    std::string rows;
    for (select.First(); !select.Eof(); select.Next())
      rows += (rows.empty() ? "" : " ") + select.FieldByName("PKEY").AsString() + ":" +
              select.FieldByName("PSID").AsString();
    fixture_.Database().Transaction().Commit();
    return rows;
  }

  // Who of the three persons is excluded, as "101 102 103" with a dash for the others.
  static std::string Excluded(TStravenky &stravenky) {
    std::string text;
    for (int gid : {101, 102, 103})
      text += (text.empty() ? "" : " ") + (stravenky.IsExcluded(gid) ? std::to_string(gid) : "-");
    return text;
  }

  testsupport::DataModuleFixture fixture_;
};

TEST_F(ExcludedGroups, TheLoadTakesTheGroupsAndTheirPersons) {
  auto stravenky = Loaded();
  ASSERT_EQ(stravenky->ExcludedGroupsTS().size(), 1u);
  EXPECT_EQ(stravenky->ExcludedGroupsTS()[0].Text, "Dílna");
  EXPECT_EQ(stravenky->ExcludedGroupsTS()[0].Number, 10);
  EXPECT_EQ(Excluded(*stravenky), "101 - -");
  // A second load lists each group once.
  stravenky->SetOnDataSet(stravenky->OnDataSet());
  EXPECT_EQ(stravenky->ExcludedGroupsTS().size(), 1u);
}

TEST_F(ExcludedGroups, ASaveReplacesTheListWhole) {
  auto stravenky = Loaded();
  stravenky->SetExcludedGroupsTS({{"Sklad", 11}, {"Kancelář", 12}});
  EXPECT_EQ(Stored(), "1:11 2:12");
  EXPECT_EQ(Excluded(*Loaded()), "- 102 103");

  stravenky->SetExcludedGroupsTS({});
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(Excluded(*Loaded()), "- - -");
}

TEST_F(ExcludedGroups, ASaveThatFailsPartWayKeepsTheEarlierList) {
  auto stravenky = Loaded();
  EXPECT_THROW(stravenky->SetExcludedGroupsTS({{"Sklad", 11}, {"Nikdo", 99}, {"Kancelář", 12}}),
               std::exception);
  EXPECT_EQ(Stored(), "1:10");
  EXPECT_EQ(Excluded(*Loaded()), "101 - -");
}

} // namespace
} // namespace engine
