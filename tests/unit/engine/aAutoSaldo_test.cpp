// The automatic-balance groups and the NPP150 persons: loading the assigned and available rows
// with their display lists, the lookups of the month evaluator, and saving the assignment.
#include "engine/aAutoSaldo.h"

#include <gtest/gtest.h>

#include "engine/aNpp150.h"
#include "support/evalcontext.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;
using testsupport::Build;
using testsupport::MessageOf;
using testsupport::Row;

// The fake database answers a select only when its text matches one of these strings exactly,
// spaces included.
const char *const AutoSaldoAssigned =
    "select GROUPS.* from AUTOSALDO left join GROUPS on AUTOSALDO.PSID=GROUPS.ID ";
// The available groups leave out those already assigned and groups 3 and 1.
const char *const AutoSaldoAvailable =
    " select GROUPS.* from GROUPS where GROUPS.id not in (select psid from AUTOSALDO)  and "
    "(groups.id<>3) and (groups.id<>1) order by groups.ps ";
const char *const NppAssigned = "select PERSON.* from NPP150 inner join PERSON on "
                                "NPP150.GID=PERSON.GID order by PERSON.PR,PERSON.JM,PERSON.TI";
const char *const NppAvailable =
    " select PERSON.* from PERSON where PERSON.GID not in (select gid from NPP150)  AND "
    "(PERSON.ps<>3) order by person.pr,person.jm,person.ps ";

// The lists' selects answered by the fake database, their statements logged by it.
class FakeDb : public testsupport::FakeDb {
public:
  // Connects the list's OnDataSet and OnSql to the fake database. Without this, Load and SaveItems
  // raise, as the last test shows.
  void Wire(TAssignmentList &list) {
    list.OnDataSet = Callback();
    list.OnSql = Statements();
  }
};

// Builds a table with ID and a 25-character PS column, the fields the lists display.
void Groups(TkbmMemTable &table, const std::vector<Row> &rows) {
  Build(table, {{"ID", TFieldType::ftInteger}, {"PS", TFieldType::ftString, 25}}, rows);
}

// Builds a table of the person columns that the NPP150 display text is made from.
void Persons(TkbmMemTable &table, const std::vector<Row> &rows) {
  Build(table,
        {{"GID", TFieldType::ftInteger},
         {"PS", TFieldType::ftInteger},
         {"PR", TFieldType::ftString, 20},
         {"JM", TFieldType::ftString, 20},
         {"PID", TFieldType::ftString, 20}},
        rows);
}

// A display list as "text=number; ...".
std::string Items(const core::TItemList &list) {
  // Joins the items with "; ". An item with empty text shows as "=N", which makes a row loaded
  // from nulls visible.
  std::string text;
  for (const core::TListItem &item : list)
    text += (text.empty() ? "" : "; ") + item.Text + "=" + std::to_string(item.Number);
  return text;
}

class AutoSaldoGroups : public ::testing::Test {
protected:
  // The third assigned row is all null, as for a group that no longer exists. It loads as empty
  // text with number 0.
  AutoSaldoGroups() {
    // Group 1 of all persons is assigned, and a row whose group is gone loads empty.
    Groups(db_.Answer(AutoSaldoAssigned), {{int64_t{10}, std::string("Dílna")},
                                           {int64_t{1}, std::string("Všichni")},
                                           {Value(), Value()}});
    // Both selects are answered before Wire, so Load sees them on its first call.
    Groups(db_.Answer(AutoSaldoAvailable), {{int64_t{11}, std::string("Kancelář")}});
    db_.Wire(autoSaldo_);
  }
  // Declared before autoSaldo_, so the database exists when the constructor body wires the list to
  // it.
  FakeDb db_;
  TAutoSaldo autoSaldo_;
};

// GetAutoSaldo looks only at the loaded assigned list. Group 1 counts because the table names it,
// while 0 from the null row matches nothing.
TEST_F(AutoSaldoGroups, LoadsTheAssignedAndAvailableGroups) {
  autoSaldo_.Load();
  EXPECT_EQ(Items(autoSaldo_.TSPrirazene()), "Dílna=10; Všichni=1; =0");
  EXPECT_EQ(Items(autoSaldo_.TSDostupne()), "Kancelář=11");
  const struct {
    int psid;
    bool assigned;
    const char *why;
  } cases[] = {
      {10, true, "assigned"},
      {1, true, "the group of all persons when the table names it"},
      {3, false, "deleted persons, not named"},
      {11, false, "available only"},
      {0, false, "the row of a group that is gone matches nothing"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(autoSaldo_.GetAutoSaldo(c.psid), c.assigned) << c.why;
}

// A second Load gives the same lists, so loading replaces the items rather than appending to them.
TEST_F(AutoSaldoGroups, LoadingAgainReplacesTheLists) {
  autoSaldo_.Load();
  autoSaldo_.Load();
  EXPECT_EQ(Items(autoSaldo_.TSPrirazene()), "Dílna=10; Všichni=1; =0");
  EXPECT_EQ(Items(autoSaldo_.TSDostupne()), "Kancelář=11");
}

// Before any Load the assigned list is empty, so no group is reported.
TEST_F(AutoSaldoGroups, NothingAssignedBeforeTheFirstLoad) {
  EXPECT_FALSE(autoSaldo_.GetAutoSaldo(10));
}

// Clearing the log of asked selects leaves only those made after the save. The save deletes all
// rows, then inserts one row per item with gid -1, all in one execute block, and then reloads both
// lists in order.
TEST_F(AutoSaldoGroups, SaveItemsReplacesTheRowsInOneStatementAndLoadsAgain) {
  autoSaldo_.Load();
  db_.asked.clear();
  autoSaldo_.SaveItems({{"Dílna", 10}, {"Kancelář", 11}});
  ASSERT_EQ(db_.run.size(), 1u);
  EXPECT_EQ(db_.run[0],
            "execute block as begin delete from AUTOSALDO; insert into AUTOSALDO (pkey,psid,gid) "
            "values (gen_id(GEN_AUTOSALDO_ID,1),10,-1); insert into AUTOSALDO (pkey,psid,gid) "
            "values (gen_id(GEN_AUTOSALDO_ID,1),11,-1); end");
  EXPECT_EQ(db_.asked, (std::vector<std::string>{AutoSaldoAssigned, AutoSaldoAvailable}));

  // An empty list still sends the block with just the delete.
  autoSaldo_.SaveItems({});
  EXPECT_EQ(db_.run.back(), "execute block as begin delete from AUTOSALDO; end");
}

// With the database failing, the save raises its message and does not reload, so the lists keep
// what the first Load gave.
TEST_F(AutoSaldoGroups, AFailedSaveRaisesAndKeepsTheLists) {
  autoSaldo_.Load();
  db_.asked.clear();
  db_.failing = true;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] {
              autoSaldo_.SaveItems({{"Kancelář", 11}});
            }),
            "violation of CHECK constraint");
  EXPECT_TRUE(db_.asked.empty());
  EXPECT_EQ(Items(autoSaldo_.TSPrirazene()), "Dílna=10; Všichni=1; =0");
}

// Only the available select is answered here. Each test sets the assigned answer itself.
class Npp150Persons : public ::testing::Test {
protected:
  Npp150Persons() {
    Persons(db_.Answer(NppAvailable), {{int64_t{102}, int64_t{10}, std::string("Novák"),
                                        std::string("Petr"), std::string("106")}});
    db_.Wire(npp_);
  }
  FakeDb db_;
  TNPP150 npp_;
};

// The display text is PR, JM and PID joined by spaces, and the number is GID.
TEST_F(Npp150Persons, LoadsThePersonsWithNameAndNumber) {
  Persons(db_.Answer(NppAssigned), {{int64_t{101}, int64_t{10}, std::string("Nováková"),
                                     std::string("Jana"), std::string("105")}});
  npp_.Load();
  EXPECT_EQ(Items(npp_.TSPrirazene()), "Nováková Jana 105=101");
  EXPECT_EQ(Items(npp_.TSDostupne()), "Novák Petr 106=102");
  EXPECT_TRUE(npp_.GetAutoSaldo(101));
  EXPECT_FALSE(npp_.GetAutoSaldo(102));
}

// An empty table gives no persons, and 0 is not treated as assigned.
TEST_F(Npp150Persons, NobodyWhileTheTableIsEmpty) {
  Persons(db_.Answer(NppAssigned), {});
  npp_.Load();
  EXPECT_EQ(Items(npp_.TSPrirazene()), "");
  EXPECT_FALSE(npp_.GetAutoSaldo(101));
  EXPECT_FALSE(npp_.GetAutoSaldo(0));
}

// Unlike the groups, the person number goes into gid and psid is -1. No Load happens before this,
// and only the one block is run.
TEST_F(Npp150Persons, SaveItemsAssignsPersons) {
  Persons(db_.Answer(NppAssigned), {});
  npp_.SaveItems({{"Nováková Jana 105", 101}});
  EXPECT_EQ(db_.run, (std::vector<std::string>{
                         "execute block as begin delete from NPP150; insert into NPP150 "
                         "(pkey,psid,gid) values (gen_id(GEN_NPP150,1),-1,101); end"}));
}

// Both list kinds raise their own message for each missing callback.
TEST(AssignmentListsWithoutCallbacks, LoadAndSaveRaise) {
  TAutoSaldo autoSaldo;
  TNPP150 npp;
  for (TAssignmentList *list :
       {static_cast<TAssignmentList *>(&autoSaldo), static_cast<TAssignmentList *>(&npp)}) {
    EXPECT_EQ(MessageOf<rtl::Exception>([&] { list->Load(); }),
              "Neni pripojen callback na OnDataSet");
    EXPECT_EQ(MessageOf<rtl::Exception>([&] { list->SaveItems({}); }),
              "Neni pripojen callback na OnSql");
  }
}

} // namespace
} // namespace engine
