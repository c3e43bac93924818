// The shift priorities without a database: the selects are answered from small tables, the groups
// copy is made as the group model holds its groups. Three shifts; group 10 allows shifts 3 and 1
// (in that order), group 11 shift 1, group 12 none.
#include "engine/aShiftPriority.h"

#include <gtest/gtest.h>

#include "support/evalcontext.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using testsupport::Build;
using testsupport::MessageOf;
using testsupport::Walk;

const std::vector<testsupport::Column> ShiftColumns = {
    {"SM_KEY", TFieldType::ftInteger}, {"NAZEV", TFieldType::ftString, 20},
    {"ZACATEK", TFieldType::ftFloat},  {"KONEC", TFieldType::ftFloat},
    {"NOC", TFieldType::ftSmallint},   {"ODP", TFieldType::ftSmallint}};

class ShiftPriorities : public ::testing::Test {
protected:
  ShiftPriorities() {
    Build(db_.Answer("select * from TSMENA"), ShiftColumns,
          {{int64_t{1}, "Ranní", 0.25, 7 / 12.0, int64_t{0}, int64_t{0}},
           {int64_t{2}, "Odpolední", 7 / 12.0, 11 / 12.0, int64_t{0}, int64_t{1}},
           {int64_t{3}, "Noční", 11 / 12.0, 0.25, int64_t{1}, int64_t{0}}});
    Priorities({{1, 3, 10}, {2, 1, 11}, {3, 1, 10}});
    // The group model's groups, group 3 among them, not in name order.
    Build(groups_,
          {{"PIT", TFieldType::ftAutoInc},
           {"PSID", TFieldType::ftInteger},
           {"SKUPINA", TFieldType::ftString, 25},
           {"SMENY", TFieldType::ftBoolean}},
          {{memtable::Value{}, int64_t{12}, "Směny C", true},
           {memtable::Value{}, int64_t{1}, "Všichni", false},
           {memtable::Value{}, int64_t{3}, "Smazané", false},
           {memtable::Value{}, int64_t{10}, "Směny A", true},
           {memtable::Value{}, int64_t{11}, "Směny B", true}});
    prior_.OnDataSet = db_.Callback();
    prior_.OnSql = db_.Statements();
  }

  // The priority rows as the join returns them: PKEY, SM_KEY, PSID, the group's name, then the
  // shift's columns, its key again as SM_KEY_1.
  void Priorities(std::initializer_list<std::array<int64_t, 3>> rows) {
    std::vector<testsupport::Row> table;
    for (const auto &[pkey, sm, psid] : rows)
      table.push_back({pkey, sm, psid, "skupina", sm, "směna " + std::to_string(sm)});
    Build(db_.Answer(TShiftPriority::PriorSql),
          {{"PKEY", TFieldType::ftInteger},
           {"SM_KEY", TFieldType::ftInteger},
           {"PSID", TFieldType::ftInteger},
           {"PS", TFieldType::ftString, 25},
           {"SM_KEY_1", TFieldType::ftInteger},
           {"NAZEV", TFieldType::ftString, 20}},
          table);
  }

  testsupport::FakeDb db_;
  memtable::TkbmMemTable groups_{"fGT"};
  TShiftPriority prior_;
};

TEST_F(ShiftPriorities, TheGroupsCopyLoadsEverythingAndHidesTheDeletedGroup) {
  prior_.SetGroup(groups_);
  EXPECT_EQ(db_.asked,
            (std::vector<std::string>{"select * from TSMENA", TShiftPriority::PriorSql}));
  EXPECT_EQ(Walk(prior_.AllGroups(), "PSID"), "10,11,12,1"); // by name, group 3 left out
  prior_.AllGroups().First();
  EXPECT_EQ(Walk(prior_.kShiftPrior(), "PKEY"), "1,3"); // the rows of the first group by name
  // The source keeps its rows and order.
  EXPECT_EQ(Walk(groups_, "PSID"), "12,1,3,10,11");
}

TEST_F(ShiftPriorities, SelectingAGroupShowsItsPrioritiesAndTheFreeShifts) {
  prior_.SetGroup(groups_);
  const struct {
    int psid;
    const char *priorities; // SM_KEY of the visible rows, in database order
    const char *free;       // SM_KEY of the shifts no visible row names
  } cases[] = {
      {10, "3,1", "2"},  {11, "1", "2,3"},
      {12, "", "1,2,3"}, // no rows: the evaluator chooses among all shifts
      {1, "3,1,1", "2"}, // group 1: the rows of every group
      {10, "3,1", "2"},  // linked again after group 1
  };
  for (const auto &c : cases) {
    prior_.SetPsid(c.psid);
    EXPECT_EQ(prior_.PSID(), c.psid);
    EXPECT_EQ(Walk(prior_.kShiftPrior(), "SM_KEY"), c.priorities) << c.psid;
    EXPECT_EQ(Walk(prior_.kVolneSmeny(), "SM_KEY"), c.free) << c.psid;
  }
  // A free shift carries the shift's columns.
  prior_.SetPsid(11);
  prior_.kVolneSmeny().Last();
  EXPECT_EQ(prior_.kVolneSmeny().FieldByName("NAZEV").AsString(), "Noční");
  EXPECT_EQ(prior_.kVolneSmeny().FieldByName("NOC").AsInteger(), 1);
}

TEST_F(ShiftPriorities, AGroupOutsideTheCopyIsRefused) {
  prior_.SetGroup(groups_);
  prior_.SetPsid(11);
  for (int psid : {3, 99})
    EXPECT_EQ(MessageOf<rtl::Exception>([&] { prior_.SetPsid(psid); }),
              "ashiftPriority.SetPsid(" + std::to_string(psid) + ") nenalezen");
}

TEST_F(ShiftPriorities, AReloadShowsEveryGroupsRowsUntilTheNextSelection) {
  prior_.SetGroup(groups_);
  prior_.SetPsid(11);
  Priorities({{1, 3, 10}, {2, 1, 11}, {4, 2, 11}});
  prior_.RefreshDB();
  EXPECT_EQ(db_.asked.size(), 4u);
  EXPECT_EQ(Walk(prior_.kShiftPrior(), "PKEY"), "1,2,4");
  prior_.SetPsid(11);
  EXPECT_EQ(Walk(prior_.kShiftPrior(), "SM_KEY"), "1,2");
  EXPECT_EQ(Walk(prior_.kVolneSmeny(), "SM_KEY"), "3");
}

TEST_F(ShiftPriorities, CopyRowFillsTheFieldsOfTheSameName) {
  memtable::TkbmMemTable from, to;
  Build(from,
        {{"A", TFieldType::ftInteger}, {"b", TFieldType::ftString, 5}, {"C", TFieldType::ftFloat}},
        {{int64_t{7}, "x", 1.5}});
  Build(
      to,
      {{"B", TFieldType::ftString, 5}, {"A", TFieldType::ftInteger}, {"D", TFieldType::ftInteger}},
      {});
  from.First();
  to.Append();
  TShiftPriority::CopyRow(from, to);
  to.Post();
  EXPECT_EQ(testsupport::Cell(to, "A"), "7");
  EXPECT_EQ(testsupport::Cell(to, "B"), "x"); // names match without regard to case
  EXPECT_EQ(testsupport::Cell(to, "D"), "-"); // no such source field: stays null
}

TEST_F(ShiftPriorities, TheGroupListNamesTheVisibleGroupsAndKeepsTheSelection) {
  prior_.SetGroup(groups_);
  prior_.SetPsid(11);
  const core::TItemList &list = prior_.GetTsGroup();
  std::string text;
  for (const core::TListItem &item : list)
    text += item.Text + "=" + std::to_string(item.Number) + ";";
  EXPECT_EQ(text, "Směny A=10;Směny B=11;Směny C=12;Všichni=1;");
  EXPECT_EQ(Walk(prior_.kShiftPrior(), "SM_KEY"), "1");
}

TEST_F(ShiftPriorities, AllowingAndWithdrawingAShiftWriteOneStatementEach) {
  prior_.AddShift(3, 12);
  prior_.RemoveShift(4);
  EXPECT_EQ(db_.run,
            (std::vector<std::string>{
                "insert into shiftprior (pkey,sm_key,psid) values(gen_id(gen_shiftprior,1),3,12) ",
                "delete from shiftprior where pkey=4"}));
  EXPECT_TRUE(db_.asked.empty()); // nothing is reloaded
}

TEST_F(ShiftPriorities, MissingCallbacksAreNamed) {
  TShiftPriority bare;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { bare.SetGroup(groups_); }),
            "aShiftPriority.LoadGroupProfiles, fOnDataSet not assigned");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { bare.RefreshDB(); }),
            "aShiftPriority.LoadGroupProfiles, fOnDataSet not assigned");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { bare.AddShift(3, 12); }),
            "shiftprior.addShift ONSQL NOT ASSIGNED ");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { bare.RemoveShift(4); }),
            "shiftprior.removeshift pkey 4 ONSQL NOT ASSIGNED ");
}

} // namespace
} // namespace engine
