// Rounding by group, terminal and probe loaded through real selects: the lookup behind OnDynZao
// with its fallback to the group's own steps, the current group's rows and the editing statements.
#include "engine/aGround.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/query.h"
#include "support/schemadb.h"

namespace engine {
namespace {

// Each test loads ground_rows.sql; selects and statements go to that database through the two
// callbacks.
class Rounding : public ::testing::Test {
protected:
  Rounding() : database_({"ground_rows.sql"}) {
    // As the data module wires it: every select reloads the table with structure and properties.
    ground_.OnDataSet = [this](rtl::TObject *, const std::string &sql,
                               memtable::TkbmMemTable &table) {
      db::TIBQuery select(database_.Transaction());
      select.SQL = sql;
      select.Open();
      table.Close();
      table.LoadFromDataSet(select, memtable::mtcpoStructure | memtable::mtcpoProperties);
    };
    ground_.OnSql = [this](rtl::TObject *, const std::string &sql) { database_.Exec(sql); };
  }

  // The GROUND rows as "pkey:psid/tid/so=dpr,dod,dden", by key.
  std::vector<std::string> Stored() {
    db::TIBQuery select(database_.Transaction());
    select.SQL = "select * from GROUND order by PKEY";
    select.Open();
    std::vector<std::string> rows;
    for (select.First(); !select.Eof(); select.Next()) {
      auto f = [&](const char *name) { return select.FieldByName(name).AsString(); };
      rows.push_back(f("PKEY") + ":" + f("PSID") + "/" + f("TID") + "/" + f("SO") + "=" + f("DPR") +
                     "," + f("DOD") + "," + f("DDEN"));
    }
    return rows;
  }

  // The keys of a table's rows, in the order of its view.
  static std::vector<int> Keys(memtable::TkbmMemTable &table) {
    std::vector<int> keys;
    for (table.First(); !table.Eof(); table.Next())
      keys.push_back(static_cast<int>(table.FieldByName("PKEY").AsInteger()));
    return keys;
  }

  testsupport::SchemaDatabase database_;
  TGround ground_;
};

// A matching row gives its key and steps. Without one, the key becomes -1 and the group's own
// steps apply, or zeros for a group without steps or an unknown group. The terminal, probe, group
// and sp are never changed.
TEST_F(Rounding, DoDynZaoTakesTheRowOfGroupTerminalAndProbeElseTheGroupSteps) {
  ground_.LoadAll();
  const struct {
    int psid, tid, so;
    int pkey, dpr, dod, den;
    const char *why;
  } cases[] = {
      {20, 1, 1, 101, 4, 5, 6, "row of the group"},
      {20, 1, 2, 102, 7, 8, 9, "another probe of the same terminal"},
      {20, 2, 1, 106, 11, 0, 5, "the same probe at another terminal"},
      {21, 1, 1, 103, 10, 11, 0, "another group at the same terminal and probe"},
      {21, 1, 2, -1, 5, 4, 3, "a row of another group does not apply"},
      {20, 2, 7, -1, 2, 3, 1, "the row's probe is gone"},
      {20, 9, 1, -1, 2, 3, 1, "the row's terminal is gone"},
      {20, 1, 0, -1, 2, 3, 1, "no probe"},
      {22, 1, 1, -1, 0, 0, 0, "a group without steps"},
      {99, 1, 1, -1, 0, 0, 0, "an unknown group"},
  };
  for (const auto &c : cases) {
    // Steps left over from an earlier punch must not survive.
    RGroundRec rec{.pkey = 55,
                   .tid = c.tid,
                   .so = c.so,
                   .sp = 3,
                   .psid = c.psid,
                   .dpr = 9,
                   .dod = 9,
                   .den = 9};
    ground_.DoDynZao(nullptr, rec);
    EXPECT_EQ(rec.pkey, c.pkey) << c.why;
    EXPECT_EQ(rec.dpr, c.dpr) << c.why;
    EXPECT_EQ(rec.dod, c.dod) << c.why;
    EXPECT_EQ(rec.den, c.den) << c.why;
    EXPECT_EQ(rec.tid, c.tid) << c.why;
    EXPECT_EQ(rec.so, c.so) << c.why;
    EXPECT_EQ(rec.psid, c.psid) << c.why;
    EXPECT_EQ(rec.sp, 3) << c.why;
  }
}

// A failed lookup must not copy from the row a previous hit left the table on.
TEST_F(Rounding, GetZaoWithoutARowLeavesTheRecordAlone) {
  ground_.LoadAll();
  RGroundRec hit{.tid = 1, .so = 2, .psid = 20};
  ASSERT_TRUE(ground_.GetZao(hit)); // the table now stands on row 102
  RGroundRec miss{.pkey = 7, .tid = 1, .so = 5, .sp = 1, .psid = 20, .dpr = 1, .dod = 2, .den = 3};
  EXPECT_FALSE(ground_.GetZao(miss));
  EXPECT_EQ(miss.pkey, 7);
  EXPECT_EQ(miss.so, 5);
  EXPECT_EQ(miss.dpr, 1);
  EXPECT_EQ(miss.dod, 2);
  EXPECT_EQ(miss.den, 3);
}

TEST_F(Rounding, LoadAllKeepsRowsWithTheirNamesInGroupTerminalProbeOrder) {
  ground_.LoadAll();
  memtable::TkbmMemTable &all = ground_.kGroundAll();
  // Group 20 comes first, terminal 1's probes 1 and 2 before terminal 2, then group 21. Rows 104
  // and 105, whose probe or terminal is gone, are not loaded.
  EXPECT_EQ(Keys(all), (std::vector<int>{101, 102, 106, 103}));
  ASSERT_TRUE(all.Locate("PKEY", {int64_t{106}}));
  EXPECT_EQ(all.FieldByName("SOS").AsString(), "Dílna vstup");
  EXPECT_EQ(all.FieldByName("Tlds").AsString(), "Dílna");
  // kGround is only opened by SetPsid.
  EXPECT_FALSE(ground_.kGround().Active()); // no current group yet
}

TEST_F(Rounding, SetPsidLoadsTheGroupsRows) {
  ground_.SetPsid(20);
  EXPECT_EQ(ground_.Psid(), 20);
  std::vector<int> keys = Keys(ground_.kGround());
  std::sort(keys.begin(), keys.end());
  // Rows 104 and 105 are left out here too.
  EXPECT_EQ(keys, (std::vector<int>{101, 102, 106}));
  ground_.SetPsid(22);
  EXPECT_TRUE(ground_.kGround().IsEmpty());
}

TEST_F(Rounding, AddRecordUpdatesTheGroupsRowOrInsertsOne) {
  ground_.SetPsid(20);
  // The first two records update group 20's rows 102 and 106. The third has no row for group 21,
  // terminal 1 and probe 2, so it is inserted, here with key 1. Rows 104 and 105 stay untouched.
  ground_.AddRecord({.pkey = 0, .tid = 1, .so = 2, .psid = 20, .dpr = 1, .dod = 2, .den = 3});
  ground_.AddRecord({.pkey = 0, .tid = 2, .so = 1, .psid = 20, .dpr = 6, .dod = 6, .den = 6});
  ground_.AddRecord({.pkey = 0, .tid = 1, .so = 2, .psid = 21, .dpr = 8, .dod = 7, .den = 6});
  EXPECT_EQ(Stored(),
            (std::vector<std::string>{"1:21/1/2=8,7,6", "101:20/1/1=4,5,6", "102:20/1/2=1,2,3",
                                      "103:21/1/1=10,11,0", "104:20/2/7=1,1,1", "105:20/9/1=2,2,2",
                                      "106:20/2/1=6,6,6"}));
  // The current group's rows are read again after each statement.
  RGroundRec rec;
  // Row 102 in kGround already shows the new steps.
  ASSERT_TRUE(ground_.kGround().Locate("PKEY", {int64_t{102}}));
  ground_.TabLineToRec(rec);
  EXPECT_EQ(rec.dpr, 1);
}

TEST_F(Rounding, DeleteRecordRemovesTheRowAndReloadsTheGroup) {
  ground_.SetPsid(20);
  // Only the key is given; of the six stored rows, five remain.
  ground_.DeleteRecord({.pkey = 102});
  std::vector<int> keys = Keys(ground_.kGround());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<int>{101, 106}));
  EXPECT_EQ(Stored().size(), 5u);
}

} // namespace
} // namespace engine
