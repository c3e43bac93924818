// The users and rights model against the users of the model fixture: what it loads, the lists of
// the current user, the statements of the editing operations (run against the database too), the
// writing of rights edits, and the messages of missing callbacks.
#include "core/aShad.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/memtable_rows.h"
#include "support/schemadb.h"

namespace core {
namespace {

using testsupport::GoTo;
using testsupport::MessageOf;
using testsupport::Walk;

// Every statement the model issues goes through Wire's callback, so a test can compare the exact
// text and still see its effect in the database.
class Shad : public ::testing::Test {
protected:
  Shad() : database_({"model_rows.sql"}) {
    // New users and rights number on from the fixture's.
    Count("select gen_id(SHAD_GEN, 4) from RDB$DATABASE");
    // With the user generator moved on by 4, the first new user gets number 5, as the AddUser test
    // expects.
    Count("select gen_id(CRPERM_GID, 4) from RDB$DATABASE");
    Wire(shad_);
    Reload(shad_);
  }

  // Every statement is recorded and then run; failAt makes the statement of that number (from 1)
  // fail instead, once.
  void Wire(TShad &shad) {
    // The statement is recorded before it is run, so a failing one still appears in statements_.
    // The size only grows, so a failAt_ of 0 never matches and any other value fails exactly one
    // statement.
    shad.setSql([this](rtl::TObject *, const std::string &sql) {
      statements_.push_back(sql);
      if (static_cast<int>(statements_.size()) == failAt_)
        throw rtl::Exception("lock conflict");
      database_.Exec(sql);
    });
    // Captures shad by reference, so the TShad must outlive its callbacks. A new user is followed
    // by a full reload of that model.
    shad.OnNewUser = [this, &shad](rtl::TObject *, const std::string &) { Reload(shad); };
  }

  // The loads of the data module, in its order.
  void Reload(TShad &shad) {
    db::TIBQuery query(database_.Transaction());
    Select(query, "select * from SHAD order by LGNAME");
    shad.setShadTable(query);
    Select(query, "select * from CRPERM,GROUPS where CRPERM.PSID=GROUPS.ID order by GROUPS.PS");
    shad.SetGroupTable(query);
    Select(query, "select * from CRPERM,PERSON where CRPERM.GID=PERSON.GID order by "
                  "PERSON.PR,PERSON.JM,PERSON.PID");
    shad.SetPersonTable(query);
  }

  // Closed before the SQL changes, then opened on the new statement.
  static void Select(db::TIBQuery &query, const std::string &sql) {
    query.Close();
    query.SQL = sql;
    query.Open();
  }

  // Returns the first column of the first row. It serves both for gen_id calls and for counts.
  int64_t Count(const std::string &sql) {
    db::TIBQuery query(database_.Transaction());
    Select(query, sql);
    return query.Fields(0).AsInteger();
  }

  // Finds the row by PKEY and posts one changed field, which the model later writes as an update.
  static void SetRight(memtable::TkbmMemTable &rights, int pkey, const char *field, int value) {
    GoTo(rights, pkey, "PKEY");
    rights.Edit();
    rights.FieldByName(field).SetAsInteger(value);
    rights.Post();
  }

  // GID -1 marks a group right. In the expected statements, person rights carry PSID=-1 instead.
  static void AddGroupRight(memtable::TkbmMemTable &rights, int lgnum, int psid, int edt,
                            int prhl) {
    rights.Append();
    rights.FieldByName("LGNUM").SetAsInteger(lgnum);
    rights.FieldByName("PSID").SetAsInteger(psid);
    rights.FieldByName("GID").SetAsInteger(-1);
    rights.FieldByName("EDT").SetAsInteger(edt);
    rights.FieldByName("PRHL").SetAsInteger(prhl);
    rights.Post();
  }

  // User 2's edits: group right 2 deleted, group right 1 changed, group 12 granted, group 1
  // granted and taken back, and person right 3 changed.
  void EditRightsOfUser2() {
    shad_.setLgNum(2);
    memtable::TkbmMemTable &groups = shad_.getPerm();
    GoTo(groups, 2, "PKEY");
    groups.Delete();
    SetRight(groups, 1, "EDT", 0);
    AddGroupRight(groups, 2, 12, 0, 1);
    AddGroupRight(groups, 2, 1, 1, 1);
    groups.Delete();
    SetRight(shad_.getPerson(), 3, "EDT", 1);
  }

  testsupport::SchemaDatabase database_;
  std::vector<std::string> statements_;
  int failAt_ = 0;
  TShad shad_;
};

// The statements expected from EditRightsOfUser2, in order: the deletion, the group update with
// every field written, the group insert numbered by crperm_gid, and finally the person update.
const std::vector<std::string> EditStatements = {
    "delete from CRPERM where PKEY=2",
    "update CRPERM set PSID=10,GID=-1,EDT=0,PRHL=1 where PKEY=1",
    "insert into CRPERM (PKEY,LGNUM,PSID,GID,EDT,PRHL) VALUES (gen_id(crperm_gid,1),2,12,-1,0,1)",
    "update CRPERM set PSID=-1,GID=107,EDT=1,PRHL=1 where PKEY=3",
};

// Uzivatele lists users in name order and leaves out user 1, admin. Setting user 1 adds nothing to
// told, an unknown number throws, and none of these reads issues a statement.
TEST_F(Shad, ListsTheUsersAndTheRightsOfTheCurrentUser) {
  EXPECT_EQ(shad_.Uzivatele(), (TNumberedTexts{{"brigadnik", 3}, {"host", 4}, {"vedouci", 2}}));
  std::vector<int> told;
  shad_.OnLgNum = [&](rtl::TObject *sender, int id) {
    EXPECT_EQ(sender, &shad_);
    told.push_back(id);
  };

  shad_.setLgNum(2);
  EXPECT_EQ(shad_.Skupiny(), (TNumberedTexts{{"Dílna", 11}, {"Kancelář", 10}}));
  EXPECT_EQ(shad_.Osoby(), (TNumberedTexts{{"Šťastný Ivo", 107}}));
  EXPECT_EQ(shad_.UserName(), "vedouci");
  EXPECT_TRUE(shad_.Aktualizace());
  EXPECT_FALSE(shad_.CteniBran());
  EXPECT_FALSE(shad_.OmezPlatnost());

  shad_.setLgNum(3);
  EXPECT_EQ(shad_.Skupiny(), TNumberedTexts{});
  EXPECT_EQ(shad_.Osoby(), (TNumberedTexts{{"Žák Ondřej", 109}}));
  EXPECT_FALSE(shad_.Aktualizace());
  EXPECT_TRUE(shad_.OmezPlatnost());
  EXPECT_EQ(shad_.PlatiOD(), rtl::EncodeDate(2017, 6, 1));
  EXPECT_EQ(shad_.PlatiDO(), rtl::EncodeDate(2017, 8, 31) + rtl::EncodeTime(23, 59, 59, 0));

  shad_.setLgNum(1);
  EXPECT_EQ(shad_.lgNum(), 1);
  EXPECT_EQ(told, (std::vector<int>{2, 3}));
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { shad_.setLgNum(99); }), "Nelze najít lgNum=99");
  EXPECT_TRUE(statements_.empty());
}

// After Reload, ReadEDT and ReadPRHL still answer for user 2, so they follow the current lgNum
// rather than the cursor of the users table. A gid of 0 asks about the group right alone; a person
// right for 107 can grant viewing where its group does not.
TEST_F(Shad, ReadsRightsOfTheCurrentUserWhereverTheUsersStand) {
  shad_.setLgNum(2);
  Reload(shad_); // leaves the users table on its first row, the administrator
  const struct {
    int psid, gid;
    bool edt, prhl;
  } cases[] = {
      {10, 0, true, true},     // group right
      {11, 0, true, false},    // group right without viewing
      {11, 107, true, true},   // viewing through the person right
      {12, 107, false, true},  // no group right: the person right alone
      {12, 108, false, false}, // neither
  };
  for (const auto &c : cases) {
    EXPECT_EQ(shad_.ReadEDT(c.psid, c.gid), c.edt) << c.psid << "/" << c.gid;
    EXPECT_EQ(shad_.ReadPRHL(c.psid, c.gid), c.prhl) << c.psid << "/" << c.gid;
  }
}

// The persons query is ordered by GID, and VolneOsoby keeps that order: 108, 109 and 110 rather
// than name order.
TEST_F(Shad, OffersTheGroupsAndPersonsNotGranted) {
  db::TIBQuery groups(database_.Transaction()), persons(database_.Transaction());
  Select(groups, "select ID as PSID, PS as SKUPINA from GROUPS order by ID");
  Select(persons, "select GID, PS as PSID, PR, JM, TI from PERSON order by GID");
  shad_.setAllGroups(groups);
  shad_.setAllPerson(&persons);
  shad_.CreatePersonCompl(persons);
  // The cursor is placed on 105 so the check below can show that VolneOsoby returns it there.
  GoTo(persons, 105, "GID");

  shad_.setLgNum(2);
  EXPECT_EQ(shad_.VolneSkupiny(),
            (TNumberedTexts{{"Všichni", 1}, {"Nezařazení", 2}, {"Směny", 12}}));
  EXPECT_EQ(shad_.VolneOsoby(),
            (TNumberedTexts{{"Svoboda Eva", 108}, {"Žák Ondřej", 109}, {"Dvořák Lukáš", 110}}));
  EXPECT_EQ(persons.FieldByName("GID").AsInteger(), 105) << "the caller's cursor stays";

  shad_.setLgNum(4);
  EXPECT_EQ(shad_.VolneSkupiny().size(), 5u);
  EXPECT_EQ(shad_.VolneOsoby().size(), 10u) << "all but the two deleted persons";
}

// Unlike Uzivatele, getShad includes user 1 and keeps the name order of the load: 1, 3, 4, 2.
TEST_F(Shad, GetShadHandsOutNumbersAndNamesOnly) {
  memtable::TkbmMemTable &users = shad_.getShad();
  ASSERT_EQ(users.FieldCount(), 2);
  EXPECT_EQ(users.Fields(0).FieldName(), "LGNUM");
  EXPECT_EQ(users.Fields(1).FieldName(), "LGNAME");
  EXPECT_EQ(Walk(users, "LGNUM"), "1,3,4,2");
  EXPECT_EQ(Walk(users, "LGNAME"), "admin,brigadnik,host,vedouci");
}

// Quotes in both name and password are doubled, and the other rights columns take fixed values.
// OnNewUser reloads the model, after which user 5 is current and "O'Neil" sorts before "admin".
// The Count reads the password back exactly as typed. A duplicate name throws before any statement
// is issued, so the count stays at one.
TEST_F(Shad, AddUserWritesNameAndPasswordAsLiterals) {
  EXPECT_TRUE(shad_.AddUser("O'Neil", "pa'ss'); delete from SHAD; --"));
  EXPECT_EQ(statements_,
            (std::vector<std::string>{
                "insert into SHAD (LGNUM,LGNAME,LGPASS,AKT,ACT,RD,RECEPCE,TESTVSE) VALUES "
                "(gen_id(shad_gen,1),'O''Neil','pa''ss''); delete from SHAD; --',0,1,0,1,0)"}));
  EXPECT_EQ(shad_.lgNum(), 5);
  EXPECT_EQ(shad_.UserName(), "O'Neil");
  EXPECT_EQ(Walk(shad_.getShad(), "LGNAME"), "O'Neil,admin,brigadnik,host,vedouci");
  EXPECT_EQ(Count("select count(*) from SHAD where LGPASS='pa''ss''); delete from SHAD; --'"), 1);

  EXPECT_EQ(MessageOf<rtl::Exception>([&] { shad_.AddUser("host", "x"); }),
            "Uživatel host již existuje pod číslem 4");
  EXPECT_EQ(statements_.size(), 1u);
}

// Writes to user 3 even after Reload moves the users table. When the user is not limited, AOD and
// ADO are left out and the database keeps 2017-06-01. When limited, the dates are written without
// zero padding and read back in the database's padded form.
TEST_F(Shad, ModifyUserWritesTheRightsOfTheCurrentUser) {
  RRights rights;
  rights.AAkt = rights.AInfo = rights.ARecepce = true;
  rights.AOd = rtl::EncodeDate(2024, 1, 1);
  rights.ADo = rtl::EncodeDate(2024, 12, 31) + rtl::EncodeTime(23, 59, 59, 0);
  // The window is written only when it limits the user; the fixture's stays until then.
  const struct {
    bool limited;
    std::string sql;
    const char *aod;
  } cases[] = {
      {false,
       "update SHAD set AKT=1, RD=0,ZMENACIPU=0,CIPINFO=1,PRIDEJOSOBU=0,ODEBEROSOBU=0, "
       "OMEZPLATNOST=0,MAZATSKRTY=0, Recepce=1, TestVse=0 where LGNUM=3",
       "2017-06-01 00:00:00"},
      {true,
       "update SHAD set AKT=1, RD=0,ZMENACIPU=0,CIPINFO=1,PRIDEJOSOBU=0,ODEBEROSOBU=0, "
       "OMEZPLATNOST=1, AOD='2024-1-1 0:0:0',ADO='2024-12-31 23:59:59',MAZATSKRTY=0, "
       "Recepce=1, TestVse=0 where LGNUM=3",
       "2024-01-01 00:00:00"},
  };
  for (const auto &c : cases) {
    statements_.clear();
    shad_.setLgNum(3);
    Reload(shad_); // the users table stands on another user now
    rights.AOmezPlatnost = c.limited;
    shad_.ModifyUser(rights);
    EXPECT_EQ(statements_, std::vector<std::string>{c.sql});
    // No Reload comes between, so these reads show that ModifyUser also updated the in-memory row.
    shad_.setLgNum(3); // reads the rights back from the memory row
    EXPECT_TRUE(shad_.Aktualizace());
    EXPECT_TRUE(shad_.ChipInfo());
    EXPECT_TRUE(shad_.Recepce());
    EXPECT_FALSE(shad_.CteniBran());
    EXPECT_EQ(shad_.OmezPlatnost(), c.limited);
    EXPECT_EQ(Count("select count(*) from SHAD where LGNUM=3 and AKT=1 and OMEZPLATNOST=" +
                    std::to_string(c.limited ? 1 : 0) + " and AOD='" + c.aod + "'"),
              1);
  }
}

// Events of REGISTER under user 3 are moved to user 1 first, then the user's rights are deleted,
// then the user. The in-memory lists drop user 3 as well.
TEST_F(Shad, DeleteUserRemovesTheUserAndItsRights) {
  shad_.setLgNum(3);
  shad_.DeleteUser();
  EXPECT_EQ(statements_, (std::vector<std::string>{"update REGISTER set SP=1 where SP=3",
                                                   "delete from CRPERM where LGNUM=3",
                                                   "delete from SHAD where LGNUM=3"}));
  EXPECT_EQ(shad_.Uzivatele(), (TNumberedTexts{{"host", 4}, {"vedouci", 2}}));
  EXPECT_EQ(Walk(shad_.getShad(), "LGNUM"), "1,4,2");
  EXPECT_EQ(Count("select count(*) from CRPERM where LGNUM=3"), 0);
}

// The second UlozDelty writes nothing. After the reload, group 11 (Dílna) is gone and 12 is
// granted, and ReadEDT(11, 107) now holds through the edited person right alone.
TEST_F(Shad, UlozDeltyWritesEachEditOnceInPhysicalOrder) {
  EditRightsOfUser2();
  // An added person right writes nothing.
  memtable::TkbmMemTable &persons = shad_.getPerson();
  persons.Append();
  persons.FieldByName("LGNUM").SetAsInteger(2);
  persons.FieldByName("PSID").SetAsInteger(-1);
  persons.FieldByName("GID").SetAsInteger(108);
  persons.Post();

  shad_.UlozDelty();
  EXPECT_EQ(statements_, EditStatements);
  shad_.UlozDelty();
  EXPECT_EQ(statements_.size(), EditStatements.size()) << "the edits are the new base";

  Reload(shad_);
  shad_.setLgNum(2);
  EXPECT_EQ(shad_.Skupiny(), (TNumberedTexts{{"Kancelář", 10}, {"Směny", 12}}));
  EXPECT_FALSE(shad_.ReadEDT(10, 0));
  EXPECT_TRUE(shad_.ReadEDT(11, 107));
}

// Leaving user 2 writes the three group statements but not the person edit. The next UlozDelty
// writes only that remaining edit.
TEST_F(Shad, ChangingTheUserWritesTheGroupEditsOnly) {
  EditRightsOfUser2();
  shad_.setLgNum(3);
  EXPECT_EQ(statements_,
            std::vector<std::string>(EditStatements.begin(), EditStatements.end() - 1));
  shad_.UlozDelty();
  EXPECT_EQ(statements_, EditStatements);
}

// The second statement throws and UlozDelty passes the message on. The retry does not repeat the
// first statement; it resumes at the failed one, which is recorded twice.
TEST_F(Shad, AfterAFailedStatementOnlyTheRestIsWritten) {
  EditRightsOfUser2();
  failAt_ = 2;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { shad_.UlozDelty(); }), "lock conflict");
  shad_.UlozDelty();
  EXPECT_EQ(statements_,
            (std::vector<std::string>{EditStatements[0], EditStatements[1], EditStatements[1],
                                      EditStatements[2], EditStatements[3]}));
}

// Each case uses a fresh TShad, and only "add without reload" is wired; its OnNewUser is cleared.
// Every case must throw before any statement, which the empty statements_ and the unchanged counts
// of 4 users and 4 rights confirm.
TEST_F(Shad, AMissingCallbackWritesNothing) {
  const struct {
    const char *what;
    bool withSql; // the statement callback set, the reload callback not
    std::function<void(TShad &)> act;
    std::string message;
  } cases[] = {
      {"add", false, [](TShad &s) { s.AddUser("novy", "x"); },
       "Nelze založit uživatel novy, není nastaven callback OnSql"},
      {"add without reload", true, [](TShad &s) { s.AddUser("novy", "x"); },
       "Není nastaveno zpětné načtení nového seznamu uživatelů"},
      {"modify", false,
       [](TShad &s) {
         s.setLgNum(3);
         s.ModifyUser(RRights{});
       },
       "Nelze upravit uživatel brigadnik, není nastaven callback OnSql"},
      {"delete", false,
       [](TShad &s) {
         s.setLgNum(3);
         s.DeleteUser();
       },
       "Nelze upravit editovane udalosti v REGISTER. Neni nastaven callback OnSql"},
      {"group insert", false,
       [](TShad &s) {
         s.setLgNum(2);
         AddGroupRight(s.getPerm(), 2, 12, 0, 1);
         s.UlozDelty();
       },
       "K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni insertu do DB"},
      {"group modify", false,
       [](TShad &s) {
         s.setLgNum(2);
         SetRight(s.getPerm(), 1, "EDT", 0);
         s.UlozDelty();
       },
       "K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni query do DB"},
      {"group delete", false,
       [](TShad &s) {
         s.setLgNum(2);
         GoTo(s.getPerm(), 1, "PKEY");
         s.getPerm().Delete();
         s.UlozDelty();
       },
       "K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni delete v DB"},
      {"person modify", false,
       [](TShad &s) {
         s.setLgNum(2);
         SetRight(s.getPerson(), 3, "PRHL", 0);
         s.UlozDelty();
       },
       "K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni Person query  do DB"},
  };
  for (const auto &c : cases) {
    TShad shad;
    if (c.withSql) {
      Wire(shad);
      shad.OnNewUser = nullptr;
    }
    Reload(shad);
    EXPECT_EQ(MessageOf<rtl::Exception>([&] { c.act(shad); }), c.message) << c.what;
  }
  EXPECT_TRUE(statements_.empty());
  EXPECT_EQ(Count("select count(*) from SHAD"), 4);
  EXPECT_EQ(Count("select count(*) from CRPERM"), 4);
}

} // namespace
} // namespace core
