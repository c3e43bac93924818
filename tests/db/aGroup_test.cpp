// The groups and persons each user sees, over the person pool the data module loads.
#include "core/aGroup.h"

#include <gtest/gtest.h>

#include "support/datamodule.h"

namespace core {
namespace {

// Every test starts from the rows of model_rows.sql. The constructor installs a TGroup built from
// user number 1 and the module's fTemp, loads the person pool, and only then calls setLgNum(1), so
// each test begins as user 1 over a loaded pool.
class GroupModel : public ::testing::Test {
protected:
  GroupModel() : fixture_({"model_rows.sql"}) {
    web::Tdmd &module = fixture_.Module();
    module.fGroup = std::make_unique<TGroup>(1, module.fTemp);
    module.loadBazen();
    Group().setLgNum(1);
  }

  TGroup &Group() { return *fixture_.Module().fGroup; }

  // Joins the item texts with "|" between them and none in front. For example, {"A", "B"} gives
  // "A|B", and an empty list gives "".
  static std::string Texts(const TItemList &list) {
    std::string text;
    for (const TListItem &item : list)
      text += (text.empty() ? "" : "|") + item.Text;
    return text;
  }

  testsupport::DataModuleFixture fixture_;
};

// Each row sets the user and then the group. maxDoba is in hours and is compared after dividing by
// 24, so MaxDoba is expected in days: 14 gives 0.5833.
TEST_F(GroupModel, WhatEachUserSees) {
  const struct {
    int user;
    int group;
    const char *groups;
    const char *persons;
    const char *gids;
    double maxDoba;
  } cases[] = {
      {1, 1, "Dílna|Kancelář|Nezařazení|Směny|VŠECHNY",
       "Cibulka Adam  |Čermák Tomáš  |Dvořák Lukáš  |Hrubý Karel  |Chalupa Řehoř  |Novák Jan  |"
       "Novák Petr Ing. |Svoboda Eva  |Šťastný Ivo  |Žák Ondřej  ",
       "104, 103, 110, 106, 105, 101, 102, 108, 107, 109", 14},
      {1, 10, "Dílna|Kancelář|Nezařazení|Směny|VŠECHNY",
       "Čermák Tomáš  |Novák Jan  |Novák Petr Ing. ", "103, 101, 102", 10},
      {1, 3, "Dílna|Kancelář|Nezařazení|Směny|VŠECHNY", "Adámek Jiří  |Beneš Pavel  ", "112, 111",
       12},
      // The supervisor: group 10 granted for viewing, group 11 not, person 107 of group 12 alone.
      {2, 1, "Kancelář|Směny|VŠECHNY", "Čermák Tomáš  |Novák Jan  |Novák Petr Ing. |Šťastný Ivo  ",
       "103, 101, 102, 107", 10},
      {2, 12, "Kancelář|Směny|VŠECHNY", "Šťastný Ivo  ", "107", 16},
      {3, 1, "Směny|VŠECHNY", "Žák Ondřej  ", "109", 16},
      {4, 1, "VŠECHNY", "", "", 0}, // only the row of group 3, which has no DMAX
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "user " << c.user << " group " << c.group);
    Group().setLgNum(c.user);
    // Rows for group 1 call only setLgNum, so they rely on setLgNum leaving group 1 selected.
    if (c.group != 1)
      Group().SetPsid(c.group);
    EXPECT_EQ(Texts(Group().Skupiny()), c.groups);
    EXPECT_EQ(Texts(Group().Osoby()), c.persons);
    EXPECT_EQ(Group().gids(), c.gids);
    EXPECT_DOUBLE_EQ(Group().MaxDoba(), c.maxDoba / 24);
  }
}

TEST_F(GroupModel, SelectionOfThePerson) {
  // 104 heads user 1's list in group 1. In that list (104, 103, 110, 106, 105, 101, 102, 108,
  // 107), person 107 stands at zero-based position 8, which GidIndex reports below.
  EXPECT_EQ(Group().GID(), 104); // the first person listed
  EXPECT_EQ(Group().JmenoSkupiny(), "VŠECHNY");
  Group().setGID(107);
  EXPECT_EQ(Group().PR(), "Šťastný");
  EXPECT_TRUE(Group().Smeny());
  EXPECT_EQ(Group().JmenoSkupinyGid(), "Směny");
  EXPECT_EQ(Group().GidIndex(), 8);

  Group().setLgNum(4); // a user who sees no one has no selected person
  EXPECT_EQ(Group().GidIndex(), -1);
  EXPECT_EQ(Group().GidPsid(), 0);
}

// Each call must throw; FAIL() runs only if it returns. Person 104 is absent from user 2's group
// 1, which lists only 103, 101, 102 and 107.
TEST_F(GroupModel, Errors) {
  try {
    Group().SetPsid(0);
    FAIL();
  } catch (const EGroupException &e) {
    EXPECT_EQ(e.Message(), "PSID=0. Nejsou přiřazeny žádné oprávněné skupiny ??");
  }
  Group().setLgNum(2);
  try {
    Group().SetPsid(11);
    FAIL();
  } catch (const EGroupException &e) {
    EXPECT_EQ(e.Message(), "požadovaný psid=11 skupiny není k dispozici");
  }
  Group().SetPsid(1);
  try {
    Group().setGID(104);
    FAIL();
  } catch (const rtl::Exception &e) {
    EXPECT_EQ(e.Message(), "Gid 104 nebyl nalezen ve skupine VŠECHNY");
  }
}

// Person 101 is visible to user 2 but not to user 3, so its idZakaz is cleared again. Person 109,
// visible to user 3, keeps its mark.
TEST_F(GroupModel, MarksFollowTheLastLogin) {
  Group().setLgNum(2);
  Group().setLgNum(3);
  EXPECT_EQ(Group().gids(), "109");
  // The pool itself sees the marks written through the model.
  memtable::TkbmMemTable &pool = fixture_.Module().kBazen;
  ASSERT_TRUE(pool.Locate("GID", {int64_t{101}}));
  EXPECT_TRUE(pool.FieldByName("idZakaz").IsNull());
  ASSERT_TRUE(pool.Locate("GID", {int64_t{109}}));
  EXPECT_FALSE(pool.FieldByName("idZakaz").IsNull());
}

// Group 12 already holds person 107, so n=1499 gives 1500 persons and n=1600 gives 1601. Both
// lists hold 1499 persons, then a marker item with Number -22 and a last item with -23.
TEST_F(GroupModel, ListsStopBelowFifteenHundredPersons) {
  auto &database = fixture_.Database();
  for (int n : {1499, 1600}) {
    // Removes the rows of the previous round, so each round adds exactly n persons to the
    // fixture's own.
    database.Exec("delete from PERSON where GID >= 1000");
    for (int i = 0; i < n; ++i)
      database.Exec("insert into PERSON (GID, PS, PR, JM, PID) values (?, 12, ?, 'X', ?)",
                    {int64_t{1000 + i}, "P" + std::to_string(10000 + i), std::to_string(i)});
    // Committed before loadBazen so the reload reads the new rows. setLgNum(1) is called
    // afterwards, as in the fixture.
    database.Transaction().Commit();
    fixture_.Module().loadBazen();
    Group().setLgNum(1);
    Group().SetPsid(12);
    const TItemList &list = Group().Osoby();
    ASSERT_EQ(list.size(), 1501u) << n;
    EXPECT_EQ(list[1499].Text, "...Max_osob_ve_skupine (1500)");
    EXPECT_EQ(list[1499].Number, -22);
    EXPECT_EQ(list[1500].Number, -23);
    EXPECT_EQ(Group().SumGid(), 1499);
  }
}

} // namespace
} // namespace core
